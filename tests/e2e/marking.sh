#!/bin/bash
# "Mark bad entries" from the context menu: wrong letters turn red, right ones blue, and the
# choice is kept in the settings for the next start.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

puzzle=$PUZZLES/Starter.qxv
RED='#FF0000'
BLUE='#0000FF'

# Right-clicks the cell and picks "Mark bad entries", the seventh item that is not a separator;
# "Cheat one field" before it is enabled because the cell is a letter cell.
toggle_marking() { # window column row
    choose_in_context_menu "$1" "$2" "$3" "$KEY_DOWN" "$KEY_DOWN" "$KEY_DOWN" "$KEY_DOWN" \
        "$KEY_DOWN" "$KEY_DOWN" "$KEY_DOWN" "$KEY_RETURN"
}

# Counts the pixels of a colour in a cell of a fresh capture of the window.
cell_colour() { # window column row colour
    shot "$1" "$E2E_WORK/shot.txt"
    # shellcheck disable=SC2046
    count_colour "$E2E_WORK/shot.txt" $(cell_box "$2" "$3") "$4"
}

has_colour() { # window column row colour
    (($(cell_colour "$@") > 0))
}

start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
toggle_marking "$main" 0 0
focus "$main"
# Q is wrong in (0, 0), A right in (1, 0).
press "${KEY_OF[Q]}" "${KEY_OF[A]}"
eventually 5 has_colour "$main" 0 0 "$RED" || fail "the wrong Q is not red while marking is on"
exit_app "$main"
expect_eq "Mark correct after switching it on" 1 "$(setting 'Mark correct')"

note "marking stays on after a restart"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
eventually 5 has_colour "$main" 0 0 "$RED" || fail "the wrong Q is not red after a restart"
eventually 5 has_colour "$main" 1 0 "$BLUE" || fail "the right A is not blue after a restart"
expect_eq "red pixels in the right A" 0 "$(cell_colour "$main" 1 0 "$RED")"

note "switching it off draws the letters black"
focus "$main"
toggle_marking "$main" 0 0
# shellcheck disable=SC2046
letters_black() {
    (($(cell_colour "$main" 0 0 "$RED") == 0 && $(cell_colour "$main" 1 0 "$BLUE") == 0)) &&
        (($(count_dark "$E2E_WORK/shot.txt" $(cell_box 1 0)) > 0))
}
eventually 5 letters_black || fail "the letters keep their marking colours after switching it off"
exit_app "$main"
expect_eq "Mark correct after switching it off" 0 "$(setting 'Mark correct')"
