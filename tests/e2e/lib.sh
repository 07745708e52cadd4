#!/bin/bash
# Shared set-up and helpers of the end-to-end tests; sourced by each test script, which run.sh
# starts inside its own X server with PLENWICK, E2E_DIR, E2E_DATA, E2E_WORK and DISPLAY set.
# Every wait here has a deadline, so a program that hangs fails the test instead of stalling it.
# shellcheck disable=SC2034  # globals set here (WIN, EXIT_CODE, ...) are read by the tests

: "${PLENWICK:?run the test through run.sh}" "${E2E_WORK:?}" "${E2E_DATA:?}" "${E2E_DIR:?}"
: "${DISPLAY:?}"

# A private home, so the tests never see or change the real user's settings, and several tests
# can run at once without meeting in one lock file or settings file.
export HOME=$E2E_WORK/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$E2E_WORK/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export SDL_AUDIODRIVER=dummy
# Splitting Cyrillic patterns into letters needs a UTF-8 locale.
export LC_ALL=C.UTF-8

PUZZLES=$E2E_WORK/puzzles
SETTINGS=$XDG_CONFIG_HOME/quarnel/crossword.conf
LOCK_FILE="$XDG_RUNTIME_DIR/Quarnel Plenwick.lock"
mkdir -p "$PUZZLES"
cp "$E2E_DATA"/*.qxv "$PUZZLES"/
if compgen -G "$E2E_DIR/fixtures/*" >/dev/null; then cp "$E2E_DIR"/fixtures/* "$PUZZLES"/; fi

# X key codes of the US layout's key positions; the program reads keys by position, so these
# give the same letters whatever layout the X server has.
declare -A KEY_OF=(
    [A]=38 [B]=56 [C]=54 [D]=40 [E]=26 [F]=41 [G]=42 [H]=43 [I]=31 [J]=44 [K]=45 [L]=46 [M]=58
    [N]=57 [O]=32 [P]=33 [Q]=24 [R]=27 [S]=39 [T]=28 [U]=30 [V]=55 [W]=25 [X]=53 [Y]=29 [Z]=52
    # Serbian Cyrillic letters on the keys of the Serbian layout.
    [Љ]=24 [Њ]=25 [Е]=26 [Р]=27 [Т]=28 [З]=29 [У]=30 [И]=31 [О]=32 [П]=33 [Ш]=34 [Ђ]=35
    [А]=38 [С]=39 [Д]=40 [Ф]=41 [Г]=42 [Х]=43 [Ј]=44 [К]=45 [Л]=46 [Ч]=47 [Ћ]=48 [Ж]=51
    [Ѕ]=52 [Џ]=53 [Ц]=54 [В]=55 [Б]=56 [Н]=57 [М]=58
)
KEY_RIGHT=114
KEY_DOWN=116
# By name: xdotool reads a one-digit number such as 9 (Escape's code) as the digit's key.
KEY_RETURN=Return
KEY_ESCAPE=Escape

MAIN_TITLE='^Plenwick$'
APP_COUNT=0
STARTED_PIDS=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() {
    echo "-- $*" >&2
}

expect_eq() { # what expected actual
    [[ $2 == "$3" ]] || fail "$1: expected '$2', got '$3'"
}

stop_leftovers() {
    local pid
    for pid in "${STARTED_PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
}
trap stop_leftovers EXIT

# Every wait below is for something that must happen; on a loaded machine it may take several
# times as long as on a quiet one, and waiting longer only delays a failure.
E2E_PATIENCE=${E2E_PATIENCE:-3}

# Runs the command until it succeeds, for at most the given seconds (times the patience).
eventually() { # seconds command...
    local deadline=$((SECONDS + $1 * E2E_PATIENCE))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# Starts the program in the background. Sets APP_N, the number by which the other helpers find
# this copy, and APP_PID, the program's own process. With START_GATE set, the copy waits until
# that file exists, so that several copies can be let go at the same moment; app_pid then finds
# each one's process.
start_app() { # args...
    APP_N=$((++APP_COUNT))
    local base=$E2E_WORK/app$APP_N
    (
        if [[ -n ${START_GATE:-} ]]; then eventually 10 test -e "$START_GATE" || exit 1; fi
        "$PLENWICK" "$@" >"$base.log" 2>&1 &
        echo $! >"$base.pid"
        rc=0
        wait $! || rc=$?
        echo "$rc" >"$base.rc.tmp"
        mv "$base.rc.tmp" "$base.rc"
    ) 2>>"$base.log" &
    [[ -n ${START_GATE:-} ]] || app_pid "$APP_N"
}

app_pid() { # n
    local pid_file=$E2E_WORK/app$1.pid
    eventually 10 test -s "$pid_file" || fail "program $1 did not start"
    APP_PID=$(<"$pid_file")
    STARTED_PIDS+=("$APP_PID")
}

# Waits for program number n (default: the last started) to end; sets EXIT_CODE.
wait_exit() { # [seconds] [n]
    local seconds=${1:-10} n=${2:-$APP_N}
    local rc_file=$E2E_WORK/app$n.rc
    eventually "$seconds" test -s "$rc_file" || fail "program $n still running after ${seconds}s"
    EXIT_CODE=$(<"$rc_file")
}

has_ended() { # n
    [[ -s $E2E_WORK/app$1.rc ]]
}

# Waits for a visible window whose title matches the regular expression; sets WIN.
wait_window() { # title-regex [seconds]
    local seconds=$((${2:-10} * E2E_PATIENCE))
    WIN=$(timeout "$seconds" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [[ -n $WIN ]] || fail "no window titled /$1/ within ${seconds}s"
}

count_windows() { # title-regex
    { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | wc -l
}

no_window() { # title-regex
    (($(count_windows "$1") == 0))
}

# Sets WX, WY, WW, WH from the window's position on the screen and its size.
geometry() { # window
    local info
    info=$(xwininfo -id "$1") || fail "window $1 is gone"
    WX=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
    WY=$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
    WW=$(sed -n 's/^ *Width: *\([0-9]*\).*/\1/p' <<<"$info")
    WH=$(sed -n 's/^ *Height: *\([0-9]*\).*/\1/p' <<<"$info")
}

# Gives the window the keyboard focus; with no window manager nobody else does.
focus() { # window
    xdotool windowfocus "$1" 2>/dev/null || true
    eventually 5 focus_is "$1" || fail "window $1 did not get the keyboard focus"
}

focus_is() {
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]
}

# Presses keys given as X key codes or key names, in order, to the focused window.
press() { # keys...
    xdotool key --delay 40 "$@"
}

click_cell() { # window column row [button]
    xdotool mousemove --window "$1" $(($2 * 20 + 11)) $(($3 * 20 + 11)) click "${4:-1}"
}

# Captures the window as text, one pixel a line: "x,y: (r,g,b)  #RRGGBB  name".
shot() { # window file
    import -window "$1" -depth 8 txt:- >"$2" 2>/dev/null || fail "could not capture window $1"
}

# Captures a part of the window, [x, x+w) x [y, y+h) in its own pixels, as shot does.
shot_area() { # window x y w h file
    import -window "$1" -crop "$4x$5+$2+$3" -depth 8 txt:- >"$6" 2>/dev/null ||
        fail "could not capture window $1"
}

# Counts the pixels of an exact colour (#RRGGBB) in the rectangle [x0,x1) x [y0,y1).
count_colour() { # shot x0 y0 x1 y1 colour
    awk -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" -v want="$6" '
        NR > 1 {
            split($1, p, /[,:]/)
            if (p[1] >= x0 && p[1] < x1 && p[2] >= y0 && p[2] < y1 && $3 == want) n++
        }
        END { print n + 0 }' "$1"
}

# Counts the dark pixels (every channel below 0x60) in the rectangle [x0,x1) x [y0,y1).
count_dark() { # shot x0 y0 x1 y1
    awk -v x0="$2" -v y0="$3" -v x1="$4" -v y1="$5" '
        NR > 1 {
            split($1, p, /[,:]/)
            if (p[1] >= x0 && p[1] < x1 && p[2] >= y0 && p[2] < y1) {
                split($2, c, /[(),]/)
                if (c[2] < 96 && c[3] < 96 && c[4] < 96) n++
            }
        }
        END { print n + 0 }' "$1"
}

# The inside of a cell, clear of its edges and the cursor's outline.
cell_box() { # column row -> "x0 y0 x1 y1"
    echo $(($1 * 20 + 4)) $(($2 * 20 + 4)) $(($1 * 20 + 19)) $(($2 * 20 + 19))
}

progress_file() { # puzzle
    echo "${1%.*}.RES_CW"
}

progress_hex() { # file
    od -An -v -tx1 "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

# Reads a puzzle's size and solution; sets MX (rows), MY (columns) and PATTERN.
read_puzzle() { # file
    local text
    if [[ $(od -An -N2 -tx1 "$1" | tr -d ' ') == fffe ]]; then
        text=$(tail -c +3 "$1" | iconv -f UTF-16LE -t UTF-8) || fail "$1 is not UTF-16"
    else
        text=$(<"$1")
    fi
    MX=$(sed -n 's/.*"mx": *\([0-9]*\).*/\1/p' <<<"$text")
    MY=$(sed -n 's/.*"my": *\([0-9]*\).*/\1/p' <<<"$text")
    PATTERN=$(sed -n 's/.*"pattern": *"\([^"]*\)".*/\1/p' <<<"$text")
    [[ -n $MX && -n $MY && ${#PATTERN} -eq $((MX * MY)) ]] || fail "cannot read the solution of $1"
}

solution() { # column row (after read_puzzle)
    echo "${PATTERN:$(($2 * MY + $1)):1}"
}

# Types the solution of the given rows: clicks the row's first cell, then types its letters
# rightwards, stepping over block cells with the Right arrow.
type_rows() { # window first-row last-row
    local r c ch keys
    for ((r = $2; r <= $3; r++)); do
        click_cell "$1" 0 "$r"
        keys=()
        for ((c = 0; c < MY; c++)); do
            ch=$(solution "$c" "$r")
            if [[ $ch == " " ]]; then
                keys+=("$KEY_RIGHT")
            else
                [[ -n ${KEY_OF[$ch]:-} ]] || fail "no key for the letter '$ch'"
                keys+=("${KEY_OF[$ch]}")
            fi
        done
        press "${keys[@]}"
    done
}

# Ends the program with its Exit shortcut and checks that it ended cleanly.
exit_app() { # window
    focus "$1"
    press alt+F4
    wait_exit 10
    expect_eq "exit code after Alt+F4" 0 "$EXIT_CODE"
}

setting() { # key
    sed -n "s/^$1=//p" "$SETTINGS"
}

window_manager_running() {
    wmctrl -m >/dev/null 2>&1
}

# Starts openbox for the rest of the test, as on a player's desktop.
start_window_manager() {
    command -v openbox >/dev/null || fail "openbox is not installed (tools/packages.txt)"
    openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
    STARTED_PIDS+=("$!")
    eventually 10 window_manager_running || fail "openbox did not start: $(cat "$E2E_WORK/openbox.log")"
}

# Whether every letter cell of the puzzle read by read_puzzle shows ink in a fresh capture of the
# window: the solution, or the letters of a finished grid.
grid_shows_letters() { # window
    local r c
    shot "$1" "$E2E_WORK/letters.txt"
    for ((r = 0; r < MX; r++)); do
        for ((c = 0; c < MY; c++)); do
            [[ $(solution "$c" "$r") == " " ]] && continue
            # shellcheck disable=SC2046
            (($(count_dark "$E2E_WORK/letters.txt" $(cell_box "$c" "$r")) > 0)) || return 1
        done
    done
}

# Runs the calling script anew in a D-Bus session of its own, with the desktop's accessibility
# bus, both of which end with it: call it first, with the script's arguments. A missing tool fails
# the test.
use_private_accessibility_bus() {
    local tool
    for tool in dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (tools/packages.txt)"
    done
    /usr/bin/python3 -c 'import pyatspi' || fail "python3-pyatspi is not installed (tools/packages.txt)"
    if [[ -z ${A11Y_PRIVATE_SESSION:-} ]]; then
        export A11Y_PRIVATE_SESSION=1
        exec dbus-run-session -- bash "$0" "$@"
    fi
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_WORK/at-spi.log" 2>&1 &
    STARTED_PIDS+=($!)
    eventually 10 accessibility_bus_ready ||
        fail "the accessibility bus did not start: $(cat "$E2E_WORK/at-spi.log")"
}

# Asked without starting it: a question to the bus itself would have D-Bus start a second one.
accessibility_bus_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}

# Whether a window of the program other than `main` is shown: its context menu.
menu_open() { # main window
    local w
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
        [[ $w != "$1" ]] && return 0
    done
    return 1
}

menu_closed() { # main window
    ! menu_open "$1"
}

# Right-clicks the cell, waits for the context menu, presses the keys in it and waits for it
# to close.
choose_in_context_menu() { # window column row keys...
    local window=$1 column=$2 row=$3
    shift 3
    click_cell "$window" "$column" "$row" 3
    eventually 5 menu_open "$window" || fail "the context menu did not open"
    press "$@"
    eventually 5 menu_closed "$window" || fail "the context menu stays open"
}
