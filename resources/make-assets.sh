#!/bin/sh
# Remakes the sound clips and icons in this folder. Needs sox and ImageMagick; the build does
# not, because the outputs are committed. Run it from anywhere: resources/make-assets.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
sounds=$here/sounds
icons=$here/icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$sounds" "$icons"

# ---------------------------------------------------------------------------------------------
# Sounds. Every clip is 16-bit mono PCM at 22050 Hz, so that the player opens one device format
# for all of them. -R keeps the noise of the click the same from run to run; -D leaves out
# dither, which would otherwise differ on every run and add nothing to synthesised tones.
# ---------------------------------------------------------------------------------------------
rate=22050
SOX="sox -R -D"

# tone OUT SECONDS ATTACK RELEASE LEVEL FREQ...
# One note or chord in the fanfare's timbre: each pitch is a fundamental with four overtones of
# falling strength (a soft brass-like sound; all partials stay below the Nyquist limit), mixed
# to mono and shaped by a quarter-sine attack and release.
tone() {
    out=$1 len=$2 attack=$3 release=$4 level=$5
    shift 5
    synth="" remix="" ch=0
    for f in "$@"; do
        for h in 1:0.50 2:0.34 3:0.20 4:0.10 5:0.05; do
            n=${h%%:*} w=${h#*:}
            ch=$((ch + 1))
            synth="$synth sine $(awk "BEGIN { print $f * $n }")"
            remix="$remix${remix:+,}${ch}v$(awk "BEGIN { print $w * $level }")"
        done
    done
    # shellcheck disable=SC2086  # $synth is a list of words on purpose
    $SOX -r $rate -c $ch -n -b 16 -c 1 "$out" synth "$len" $synth remix "$remix" \
        fade q "$attack" "$len" "$release"
}

# Pitches, equal temperament with A4 = 440 Hz.
C3=130.81 F3=174.61 G3=196.00
G4=392.00 C5=523.25 E5=659.26 F5=698.46 G5=783.99 A5=880.00 B5=987.77 C6=1046.50 D6=1174.66

# The fanfare is made in one piece (C major, 150 beats a minute, an eighth note every 0.2 s) and
# then cut in two, so that the second clip carries on the first in key, tempo, timbre and level:
#   cue 3 (1.1 s): G4 C5 E5 G5 rising over a held C3;
#   cue 4 (4.7 s): F5 A5 C6 over F3, G5 B5 D6 over G3, then the C major chord held and fading.
m=$tmp/m
tone "${m}01.wav" 0.2 0.012 0.05 1.0 $G4
tone "${m}02.wav" 0.2 0.012 0.05 1.0 $C5
tone "${m}03.wav" 0.2 0.012 0.05 1.0 $E5
tone "${m}04.wav" 0.5 0.012 0.10 1.0 $G5
tone "${m}05.wav" 0.2 0.012 0.05 1.0 $F5
tone "${m}06.wav" 0.2 0.012 0.05 1.0 $A5
tone "${m}07.wav" 0.4 0.012 0.06 1.0 $C6
tone "${m}08.wav" 0.2 0.012 0.05 1.0 $G5
tone "${m}09.wav" 0.2 0.012 0.05 1.0 $B5
tone "${m}10.wav" 0.4 0.012 0.06 1.0 $D6
tone "${m}11.wav" 3.1 0.020 2.60 0.45 $C5 $E5 $G5 $C6
$SOX "${m}01.wav" "${m}02.wav" "${m}03.wav" "${m}04.wav" "${m}05.wav" "${m}06.wav" \
    "${m}07.wav" "${m}08.wav" "${m}09.wav" "${m}10.wav" "${m}11.wav" "$tmp/melody.wav"

b=$tmp/b
tone "${b}1.wav" 1.1 0.020 0.10 0.55 $C3
tone "${b}2.wav" 0.8 0.020 0.06 0.55 $F3
tone "${b}3.wav" 0.8 0.020 0.06 0.55 $G3
tone "${b}4.wav" 3.1 0.020 2.60 0.55 $C3
$SOX "${b}1.wav" "${b}2.wav" "${b}3.wav" "${b}4.wav" "$tmp/bass.wav"

# A little room around the brass, then one gain for the whole fanfare.
$SOX -m "$tmp/melody.wav" "$tmp/bass.wav" "$tmp/fanfare.wav" reverb 20 60 40 norm -3
$SOX "$tmp/fanfare.wav" "$sounds/cue3.wav" trim 0 1.1 fade t 0 -0 0.02
$SOX "$tmp/fanfare.wav" "$sounds/cue4.wav" trim 1.1 fade t 0.004

# Cue 1: a soft key click, a short burst of pink noise with a touch of tone, quickly damped.
$SOX -r $rate -c 2 -n -b 16 -c 1 "$sounds/cue1.wav" synth 0.03 pinknoise sine 2400 \
    remix 1v0.6,2v0.3 highpass 700 lowpass 6000 fade p 0.001 0.03 0.028 norm -14

# Cue 2: two quick notes in the fanfare's timbre.
tone "$tmp/c2a.wav" 0.06 0.005 0.02 1.0 $E5
tone "$tmp/c2b.wav" 0.06 0.005 0.04 1.0 $C6
$SOX "$tmp/c2a.wav" "$tmp/c2b.wav" "$sounds/cue2.wav" norm -9

# Cue 5: a short round blip.
$SOX -r $rate -c 2 -n -b 16 -c 1 "$sounds/cue5.wav" synth 0.06 sine 1318.51 sine 2637.02 \
    remix 1v0.8,2v0.15 fade q 0.004 0.06 0.045 norm -9

# ---------------------------------------------------------------------------------------------
# Icons, drawn straight onto the pixel grid so that even the 16-pixel ones stay crisp.
# ---------------------------------------------------------------------------------------------
CONVERT=${CONVERT:-convert}

# chevron OUT POINTS: a light-blue chevron over a short bar, 16x16 with transparency. POINTS are
# in pixel units of the 16x16 image; the shape is drawn at eight times the size and scaled down
# so that its slanted edges come out smooth, the bar is drawn on whole pixels.
chevron_blue='#55aef0'
chevron() {
    pts=$(echo "$2" | awk '{ for (i = 1; i <= NF; i++) { split($i, p, ",");
        printf "%s%g,%g", (i > 1 ? " " : ""), p[1] * 8 - 0.5, p[2] * 8 - 0.5 } }')
    $CONVERT -size 128x128 xc:none -fill "$chevron_blue" -draw "polygon $pts" \
        -filter box -resize 16x16 +antialias -draw "rectangle 4,12 11,13" \
        -define png:color-type=6 -strip "$1"
}
chevron "$icons/chevron-right.png" "4,1 7,1 12,6 7,11 4,11 9,6"
chevron "$icons/chevron-down.png" "3,2 3,5 8,10 13,5 13,2 8,7"

# appicon N CELLS INSET PAD CELL GAP RADIUS: the application icon, a small crossword grid of
# white cells and navy blocks on a rounded navy tile, with the cursor cell in yellow. The tile
# is inset from the edges, the grid padded inside the tile; every size is laid out on whole
# pixels. The 256-pixel layout is the one of the scalable SVG beside the PNGs.
navy='#1b2a5c' white='#ffffff' yellow='#ffc61a'
appicon() {
    n=$1 cells=$2 inset=$3 pad=$4 cell=$5 gap=$6 radius=$7
    if [ "$cells" = 3 ]; then rows="WWB WYW BWW"; else rows="WWWB WYWW WBWW BWWW"; fi
    far=$((n - 1 - inset))
    draw="" r=0
    for row in $rows; do
        c=0
        while [ $c -lt "$cells" ]; do
            kind=$(echo "$row" | cut -c$((c + 1)))
            x=$((inset + pad + c * (cell + gap)))
            y=$((inset + pad + r * (cell + gap)))
            case $kind in
                W) draw="$draw fill $white rectangle $x,$y $((x + cell - 1)),$((y + cell - 1))" ;;
                Y) draw="$draw fill $yellow rectangle $x,$y $((x + cell - 1)),$((y + cell - 1))" ;;
            esac
            c=$((c + 1))
        done
        r=$((r + 1))
    done
    dir="$icons/hicolor/${n}x${n}/apps"
    mkdir -p "$dir"
    $CONVERT -size "${n}x${n}" xc:none -fill "$navy" \
        -draw "roundrectangle $inset,$inset $far,$far $radius,$radius" \
        +antialias -draw "$draw" -define png:color-type=6 -strip "$dir/quarnel-plenwick.png"
}
#       N cells inset pad cell gap radius
appicon 16 3 0 1 4 1 2
appicon 22 3 0 1 6 1 2
appicon 24 4 0 1 4 2 3
appicon 32 4 1 2 5 2 5
appicon 48 4 2 3 8 2 7
appicon 64 4 3 4 11 2 9
appicon 128 4 4 10 22 4 18
appicon 256 4 8 20 44 8 36
