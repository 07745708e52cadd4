#!/bin/bash
# The player's zoom: Ctrl+plus three times draws the grid and its clues at 175%, the window
# grows by that much, and the zoom is kept for the next run; Ctrl+0 goes back to the window of
# a run that never zoomed.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

puzzle=$PUZZLES/Starter.qxv

# The pen's pixels (navy or black) across the middle of the first row's first three cells: their
# left edges and the cursor's frame in the first cell.
edge_starts() { # window cell-size edge line
    local y=$(($3 + $2 / 2))
    shot_area "$1" 0 "$y" $((3 * $2 + $3 + $4)) 1 "$E2E_WORK/row.txt"
    awk 'NR > 1 { split($1, p, /[,:]/); if ($3 == "#000080" || $3 == "#000000") print p[1] }' \
        "$E2E_WORK/row.txt" | tr '\n' ' '
}

start_app "$puzzle"
wait_window "$MAIN_TITLE"
focus "$WIN"
sleep 0.3
geometry "$WIN"
w100=$WW
h100=$WH
note "at 100%: ${WW}x${WH}"
expect_eq "pen pixels of the first row at 100%" "1 2 20 21 41 61 " "$(edge_starts "$WIN" 20 1 1)"

# About as wide as the window should be: every length is rounded to whole pixels once.
width_near() { # pixels
    geometry "$WIN"
    ((WW >= $1 - 3 && WW <= $1 + 3))
}

# Three ways to say plus: Ctrl with the keypad's plus, with "=" and with Shift+"=" ("+").
press ctrl+KP_Add ctrl+equal ctrl+plus
eventually 5 width_near $((w100 * 7 / 4)) || fail "the window is $WW pixels wide, not 175% of $w100"
sleep 0.3
geometry "$WIN"
note "at 175%: ${WW}x${WH}"
((WH > h100 * 3 / 2)) || fail "the window is $WH pixels high at 175%, against $h100 at 100%"
# The cells are 35 pixels with 2-pixel edges, drawn afresh at that size: the edges at 2, 37, 72
# and 107, the cursor's frame 2 pixels wide inside the first cell's edges.
at175="2 3 4 5 35 36 37 38 72 73 107 108 "
expect_eq "pen pixels of the first row at 175%" "$at175" "$(edge_starts "$WIN" 35 2 2)"
# The window stays inside the screen.
((WX >= 0 && WY >= 0 && WX + WW <= $(xdpyinfo | sed -n 's/ *dimensions: *\([0-9]*\)x.*/\1/p'))) ||
    fail "the window at ${WX},${WY} ${WW}x${WH} leaves the screen"

exit_app "$WIN"
expect_eq "the zoom kept" 175 "$(setting Zoom)"

# The next run starts at 175%, and Ctrl+0 gives the window of 100% back.
start_app "$puzzle"
wait_window "$MAIN_TITLE"
focus "$WIN"
sleep 0.3
geometry "$WIN"
w175=$WW
((w175 >= w100 * 7 / 4 - 3 && w175 <= w100 * 7 / 4 + 3)) || fail "restarted at $w175 pixels wide, not 175% of $w100"
expect_eq "pen pixels of the first row after a restart" "$at175" "$(edge_starts "$WIN" 35 2 2)"
press ctrl+0
eventually 5 width_near "$w100" || fail "Ctrl+0 left the window $WW pixels wide, not $w100"
expect_eq "window width after Ctrl+0" "$w100" "$WW"
expect_eq "window height after Ctrl+0" "$h100" "$WH"
sleep 0.3
expect_eq "pen pixels of the first row after Ctrl+0" "1 2 20 21 41 61 " "$(edge_starts "$WIN" 20 1 1)"
exit_app "$WIN"
expect_eq "the zoom kept after Ctrl+0" 100 "$(setting Zoom)"
