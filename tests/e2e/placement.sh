#!/bin/bash
# Where the window is and how the player moves it.
#   placement.sh openbox   under a window manager: the window stays where it is as the clue
#                          panel grows and shrinks, and the manager moves it when dragged
#   placement.sh none      without one: the window follows a drag by itself
# Either way a drag on the grid moves the cursor instead, and loading a puzzle centres again.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

manager=${1:?openbox or none}
screen_w=1024
screen_h=768

if [[ $manager == openbox ]]; then start_window_manager; fi

expect_centred() { # what
    geometry "$WIN"
    expect_eq "$1: left" $(((screen_w - WW) / 2)) "$WX"
    expect_eq "$1: top" $(((screen_h - WH) / 2)) "$WY"
}

# Walks the cursor along the first row, where the clues through the cursor change and with them
# the panel's height, and checks that the window's top-left corner never moves.
expect_stays_put() { # what
    local x=$WX y=$WY heights=" $WH " step
    click_cell "$WIN" 0 0
    for ((step = 0; step < 12; step++)); do
        press "$KEY_RIGHT"
        sleep 0.1
        geometry "$WIN"
        expect_eq "$1: top-left after cursor step $step" "$x $y" "$WX $WY"
        [[ $heights == *" $WH "* ]] || heights+="$WH "
    done
    (($(wc -w <<<"$heights") > 1)) || fail "$1: the clue panel never changed its height ($heights)"
}

for start in 1 2 3; do
    note "start $start"
    start_app "$PUZZLES/Harbour.qxv"
    wait_window "$MAIN_TITLE"
    focus "$WIN"
    expect_centred "start $start"
    expect_stays_put "start $start"
    [[ $start == 3 ]] || exit_app "$WIN"
done
main=$WIN
main_n=$APP_N

note "dragging the clue panel moves the window"
geometry "$main"
x=$WX y=$WY height=$WH
# A point in the clue panel, below the 13-row grid.
xdotool mousemove --window "$main" 100 $((13 * 20 + 10)) mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove_relative -- $((step * 20 - (step - 1) * 20)) $((step * 10 - (step - 1) * 10))
    sleep 0.05
done
xdotool mouseup 1
moved_to() { # x y
    geometry "$main"
    [[ "$WX $WY" == "$1 $2" ]]
}
eventually 5 moved_to $((x + 100)) $((y + 50)) ||
    fail "after a drag by (100, 50) from ($x, $y) the window is at ($WX, $WY)"
expect_eq "height after the drag" "$height" "$WH"
expect_stays_put "after the drag"

note "a drag on the grid moves the cursor, not the window"
geometry "$main"
x=$WX y=$WY
xdotool mousemove --window "$main" $((2 * 20 + 11)) $((4 * 20 + 11)) mousedown 1
xdotool mousemove_relative -- 60 40
xdotool mouseup 1
sleep 0.3
geometry "$main"
expect_eq "top-left after a drag on the grid" "$x $y" "$WX $WY"

note "the next load centres again"
start_app "$PUZZLES/Starter.qxv"
wait_exit 10
expect_eq "second launch's exit code" 0 "$EXIT_CODE"
small() {
    geometry "$main"
    ((WW == 142))
}
eventually 5 small || fail "the handed-over puzzle did not open (width $WW)"
centred() {
    geometry "$main"
    ((WX == (screen_w - WW) / 2 && WY == (screen_h - WH) / 2))
}
eventually 5 centred || fail "not centred after the hand-over: ($WX, $WY), ${WW}x$WH"
if [[ $manager == openbox ]]; then
    [[ $(xdotool getactivewindow 2>/dev/null) == "$main" ]] || fail "the window was not activated"
fi
# The running copy, not the launch that handed over, is the one to wait for.
APP_N=$main_n
exit_app "$main"
