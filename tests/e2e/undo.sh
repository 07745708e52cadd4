#!/bin/bash
# Ctrl+Z takes typed letters back and Ctrl+Shift+Z and Ctrl+Y make them again, under a given X
# keyboard layout; the letters kept as the player goes are those left after the undo.
#   undo.sh <X keyboard layout>
# The shortcuts go by the layout's labels: on a German keyboard Z and Y swap places, and
# xdotool presses the keys labelled Z and Y there.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

layout=${1:?layout}
puzzle=$PUZZLES/Starter.qxv
progress=$(progress_file "$puzzle")
read_puzzle "$puzzle"

setxkbmap "$layout"
[[ $(setxkbmap -query) =~ layout:\ +$layout ]] || fail "the X server did not take the layout $layout"

progress_of() { # letters of the first row; the rest of the grid empty
    local blanks
    blanks=$(printf '%*s' $((MX * MY - ${#1})) '')
    printf '%s%s' "$1" "$blanks" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
        tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

progress_is() { # letters
    [[ -f $progress && $(progress_hex "$progress") == "$(progress_of "$1")" ]]
}

start_app "$puzzle"
wait_window "$MAIN_TITLE"
focus "$WIN"
click_cell "$WIN" 0 0
# With nothing to undo, Ctrl+Z must not type: a letter would move the cursor off the first cell.
press ctrl+z
# Q is wrong; taken back, the cursor returns to its cell and T goes there.
press "${KEY_OF[S]}" "${KEY_OF[A]}" "${KEY_OF[Q]}" ctrl+z "${KEY_OF[T]}"
eventually 10 progress_is "SAT" || fail "the letters after an undo and a new letter are not kept"
press ctrl+z ctrl+z
eventually 10 progress_is "S" || fail "the letters kept after two undos: $(progress_hex "$progress")"
press ctrl+shift+z ctrl+y
eventually 10 progress_is "SAT" || fail "the letters kept after two redos: $(progress_hex "$progress")"
press ctrl+z
eventually 10 progress_is "SA" || fail "the letters kept after an undo: $(progress_hex "$progress")"

exit_app "$WIN"
expect_eq "progress after Exit" "$(progress_of "SA")" "$(progress_hex "$progress")"
