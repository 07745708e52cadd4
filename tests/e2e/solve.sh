#!/bin/bash
# Solving a puzzle by keyboard and mouse under a given X keyboard layout: progress is kept over a
# restart, deleted once the puzzle is solved, and declining "Try another?" ends the program.
#   solve.sh <puzzle file name> <X keyboard layout>
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

puzzle=$PUZZLES/${1:?puzzle}
layout=${2:?layout}
progress=$(progress_file "$puzzle")
read_puzzle "$puzzle"
first_rows=$((MX / 2))

# The keys are sent by position; the layout only changes what the X server would call them.
setxkbmap "$layout"
[[ $(setxkbmap -query) =~ layout:\ +$layout ]] || fail "the X server did not take the layout $layout"

note "first $first_rows rows, then Exit"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
focus "$WIN"
type_rows "$WIN" 0 $((first_rows - 1))
exit_app "$WIN"
typed=${PATTERN:0:first_rows*MY}
blanks=$(printf '%*s' $((MX * MY - ${#typed})) '')
expected=$(printf '%s%s' "$typed" "$blanks" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
    tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
[[ -f $progress ]] || fail "Exit wrote no progress file"
expect_eq "progress after Exit" "$expected" "$(progress_hex "$progress")"

note "the other rows after a restart"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
type_rows "$main" "$first_rows" $((MX - 1))
eventually 10 test ! -e "$progress" || fail "the progress file stays after the puzzle was solved"
wait_window '^Confirm' 30
confirm=$WIN

# The blinking ends with the solution on show. The box covers part of the grid; with no window
# manager it can simply be moved aside.
xdotool windowmove "$confirm" 0 0
eventually 5 grid_shows_letters "$main" || fail "the grid does not show the solution when the dialog comes"

note "declining another puzzle"
focus "$confirm"
press "$KEY_ESCAPE"
wait_exit 10
expect_eq "exit code after declining" 0 "$EXIT_CODE"
[[ ! -e $progress ]] || fail "a progress file was written after the solved puzzle"
