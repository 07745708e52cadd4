#!/bin/bash
# At a device pixel ratio above 1 (QT_SCALE_FACTOR) the grid is drawn at the screen's pixels:
# every edge is as many pixels wide as the ratio says, alike in every cell, and the letters are
# drawn in a larger font, not as the pixels of the small one blown up.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

puzzle=$PUZZLES/Starter.qxv

# Starts the program at a scale, types W into the first cell and moves the cursor away from
# the first row; sets S (cell), L (line) and E (edge offset) in device pixels.
open_at_scale() { # factor
    QT_SCALE_FACTOR=$1 start_app "$puzzle"
    wait_window "$MAIN_TITLE"
    focus "$WIN"
    press "${KEY_OF[W]}" "$KEY_DOWN" "$KEY_DOWN" "$KEY_DOWN"
    read -r S L E <<<"$(awk -v f="$1" 'function r(v) { return int(v * f + 0.5) }
        BEGIN { print r(20), r(1), r(1) }')"
    sleep 0.5
}

# Dark pixels of cell (0, 0), and how many pixel rows they span.
letter_ink() {
    shot_area "$WIN" 0 0 "$((S + E + L))" "$((S + E + L))" "$E2E_WORK/cell.txt"
    INK=$(count_dark "$E2E_WORK/cell.txt" $((E + L)) $((E + L)) $((S + E)) $((S + E)))
    INK_ROWS=$(awk -v lo=$((E + L)) -v hi=$((S + E)) 'NR > 1 {
            split($1, p, /[,:]/); split($2, c, /[(),]/)
            if (p[1] >= lo && p[1] < hi && p[2] >= lo && p[2] < hi && c[2] < 96 && c[3] < 96 && c[4] < 96) rows[p[2]] = 1
        }
        END { n = 0; for (y in rows) n++; print n }' "$E2E_WORK/cell.txt")
}

# The edges between the cells of the first row, across its middle: each is exactly L pixels of
# the pen between white ones.
check_edges() { # factor
    local y=$((E + S / 2)) c x k
    shot_area "$WIN" 0 "$y" $((4 * S + E + L)) 1 "$E2E_WORK/row.txt"
    for ((c = 1; c <= 3; c++)); do
        x=$((c * S + E))
        expect_eq "scale $1, left of edge $c" 1 "$(count_colour "$E2E_WORK/row.txt" $((x - 1)) 0 "$x" 1 '#FFFFFF')"
        expect_eq "scale $1, right of edge $c" 1 "$(count_colour "$E2E_WORK/row.txt" $((x + L)) 0 $((x + L + 1)) 1 '#FFFFFF')"
        k=$(($(count_colour "$E2E_WORK/row.txt" "$x" 0 $((x + L)) 1 '#000080') +
            $(count_colour "$E2E_WORK/row.txt" "$x" 0 $((x + L)) 1 '#000000')))
        expect_eq "scale $1, pen pixels of edge $c" "$L" "$k"
    done
}

# An aligned 2x2 block of the letter that is neither all ink nor all paper: drawn at the
# device's pixels, not doubled.
mixed_blocks() {
    awk 'NR > 1 { split($1, p, /[,:]/); split($2, c, /[(),]/)
            dark[p[1], p[2]] = c[2] < 96 && c[3] < 96 && c[4] < 96 }
        END { n = 0
            for (x = 4; x + 1 < 42; x += 2) for (y = 4; y + 1 < 42; y += 2) {
                s = dark[x, y] + dark[x + 1, y] + dark[x, y + 1] + dark[x + 1, y + 1]
                if (s > 0 && s < 4) n++ }
            print n }' "$E2E_WORK/cell.txt"
}

open_at_scale 1
check_edges 1
letter_ink
ink1=$INK
rows1=$INK_ROWS
((ink1 > 10)) || fail "no letter W at scale 1 ($ink1 dark pixels)"
exit_app "$WIN"

for factor in 1.5 2; do
    note "QT_SCALE_FACTOR=$factor"
    open_at_scale "$factor"
    geometry "$WIN"
    want=$(awk -v f="$factor" 'BEGIN { print int(142 * f + 0.5) }')
    ((WW >= want - 2 && WW <= want + 2)) || fail "scale $factor: window $WW pixels wide, not about $want"
    check_edges "$factor"
    letter_ink
    # The letter's ink grows with the square of the ratio and its height with the ratio.
    awk -v a="$INK" -v b="$ink1" -v f="$factor" 'BEGIN { exit !(a >= 0.6 * b * f * f && a <= 1.6 * b * f * f) }' ||
        fail "scale $factor: the letter has $INK dark pixels, against $ink1 at scale 1"
    awk -v a="$INK_ROWS" -v b="$rows1" -v f="$factor" 'BEGIN { exit !(a >= b * f - 2 && a <= b * f + 2) }' ||
        fail "scale $factor: the letter is $INK_ROWS pixels high, against $rows1 at scale 1"
    if [[ $factor == 2 ]]; then
        (($(mixed_blocks) > 0)) || fail "scale 2: the letter is the small one's pixels doubled"
    fi
    exit_app "$WIN"
done
