#!/bin/bash
# A grid larger than the screen: the window stays inside the screen, and walking the cursor to
# the far corner with the arrow keys keeps the cursor cell and the clue panel in view.
#   big_grid.sh MAKE_PUZZLE SIZE    (a generated SIZE x SIZE puzzle)
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

make_puzzle=$1
size=$2
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
puzzle=$PUZZLES/big.qxv
"$make_puzzle" "$size" "$puzzle" || fail "could not write a ${size}x$size puzzle"

inside_screen() {
    geometry "$WIN"
    ((WX >= 0 && WY >= 0 && WX + WW <= screen_w && WY + WH <= screen_h)) ||
        fail "$1: window ${WW}x$WH+$WX+$WY is not inside the ${screen_w}x$screen_h screen"
}

start_app "$puzzle"
wait_window "$MAIN_TITLE"
inside_screen "opened"
# As wide as the screen, since the grid is wider; as tall, since grid and clues are taller.
expect_eq "width" "$screen_w" "$WW"
expect_eq "height" "$screen_h" "$WH"

focus "$WIN"
right=()
down=()
for ((i = 1; i < size; i++)); do
    right+=("$KEY_RIGHT")
    down+=("$KEY_DOWN")
done
xdotool key --delay 8 "${right[@]}" "${down[@]}"

# The cursor, yellow on a letter cell and red on a block cell, is the last cell of the view's
# bottom-right corner; the clue panel lies below it, the window's last rows.
cursor_box() { # shot -> "x0 y0 x1 y1" of the cursor's colours, or nothing
    awk 'NR > 1 && ($3 == "#FFFF00" || $3 == "#FF0000") {
            split($1, p, /[,:]/)
            if (n++ == 0) { x0 = x1 = p[1]; y0 = y1 = p[2] }
            if (p[1] < x0) x0 = p[1]; if (p[1] > x1) x1 = p[1]
            if (p[2] < y0) y0 = p[2]; if (p[2] > y1) y1 = p[2]
        }
        END { if (n) print x0, y0, x1 + 1, y1 + 1 }' "$1"
}
# The cursor passes through cells of the view's right edge on its way down, and a busy machine
# may show one of them; the walk has ended when two shots in a row show the same cell.
last_box=
cursor_at_corner() {
    shot_area "$WIN" $((WW - 120)) 0 120 "$WH" "$E2E_WORK/corner.txt"
    local box
    box=$(cursor_box "$E2E_WORK/corner.txt")
    read -r CX0 CY0 CX1 CY1 <<<"$box"
    local previous=$last_box
    last_box=$box
    [[ -n ${CX0:-} && $box == "$previous" ]] && ((CX1 + (WW - 120) >= WW - 4 && CY0 > WH / 2))
}
eventually 30 cursor_at_corner || fail "the cursor cell is not at the view's far corner"
inside_screen "walked to the corner"
((CX1 - CX0 >= 17 && CX1 - CX0 <= 19 && CY1 - CY0 >= 17 && CY1 - CY0 <= 19)) ||
    fail "the cursor shows $((CX1 - CX0))x$((CY1 - CY0)) pixels, not a whole cell"
# The clue panel: its cream or green below the cursor, down to the window's bottom.
panel=$(($(count_colour "$E2E_WORK/corner.txt" 0 "$CY1" 120 "$WH" '#FFFBF0') +
    $(count_colour "$E2E_WORK/corner.txt" 0 "$CY1" 120 "$WH" '#C0DCC0')))
((panel >= 100)) || fail "no clue panel below the cursor ($panel pixels)"
((WH - CY1 <= 200)) || fail "the cursor lies $((WH - CY1)) pixels above the window's bottom"

# A letter typed there is drawn in the cursor cell.
focus "$WIN"
press "${KEY_OF[Q]}"
has_letter() {
    shot_area "$WIN" $((WW - 120)) 0 120 "$WH" "$E2E_WORK/corner.txt"
    (($(count_dark "$E2E_WORK/corner.txt" "$CX0" "$CY0" "$CX1" "$CY1") > 5))
}
eventually 10 has_letter || fail "the typed letter does not show in the corner cell"
inside_screen "after typing"
exit_app "$WIN"
