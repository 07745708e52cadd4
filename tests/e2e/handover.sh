#!/bin/bash
# A second launch hands its puzzle to the copy that runs: that copy keeps the letters of the
# puzzle it had, opens the new one and comes to the front; the second launch ends with code 0.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

starter=$PUZZLES/Starter.qxv
# A name that is not UTF-8 must reach the running copy byte for byte.
odd_name=$PUZZLES/$'Harbour-\xe9\xff'.qxv
cp "$PUZZLES/Harbour.qxv" "$odd_name"

start_app "$starter"
first=$APP_N
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
click_cell "$main" 0 0
press "${KEY_OF[S]}" "${KEY_OF[A]}"

width_is() { # expected
    geometry "$main"
    [[ $WW == "$1" ]]
}

note "a second launch with another puzzle"
start_app "$odd_name"
wait_exit 10
expect_eq "second launch's exit code" 0 "$EXIT_CODE"
[[ ! -s $E2E_WORK/app$APP_N.log ]] || fail "the second launch wrote: $(<"$E2E_WORK/app$APP_N.log")"
# Harbour is 13 columns wide, Starter 7.
eventually 5 width_is 262 || fail "the running copy does not show the handed-over puzzle (width $WW)"
if has_ended "$first"; then fail "the running copy ended"; fi
expect_eq "windows" 1 "$(count_windows "$MAIN_TITLE")"
entries=$(printf "SA%33s" "")  # Starter has 5 x 7 cells
expected=$(printf '%s' "$entries" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
    tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
[[ -f $(progress_file "$starter") ]] || fail "Starter's letters were not saved before the switch"
expect_eq "Starter's letters" "$expected" "$(progress_hex "$(progress_file "$starter")")"
# Centred on the screen once more, with the new size.
geometry "$main"
expect_eq "left after the hand-over" $(((1024 - WW) / 2)) "$WX"
expect_eq "top after the hand-over" $(((768 - WH) / 2)) "$WY"

note "letters typed in the handed-over puzzle are kept under its own name"
focus "$main"
click_cell "$main" 0 0
press "${KEY_OF[Q]}"

note "a second launch with a missing file"
start_app "$PUZZLES/no such puzzle.qxv"
wait_exit 10
expect_eq "exit code of the launch with a missing file" 0 "$EXIT_CODE"
box=
find_box() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Plenwick$' 2>/dev/null); do
        [[ $w != "$main" ]] && box=$w && return 0
    done
    return 1
}
eventually 5 find_box || fail "no message box for the missing file"
focus "$box"
press "$KEY_RETURN"
no_box() { ! find_box; }
eventually 5 no_box || fail "the message box stays after OK"
if has_ended "$first"; then fail "the running copy ended after the missing file"; fi
geometry "$main"
expect_eq "puzzle still open after the missing file (width)" 262 "$WW"
focus "$main"
press "${KEY_OF[Z]}"

note "a launch without a puzzle only brings the window to the front"
start_app
wait_exit 10
expect_eq "exit code of the launch without a puzzle" 0 "$EXIT_CODE"
geometry "$main"
expect_eq "puzzle after the launch without a puzzle (width)" 262 "$WW"

# The running copy, not the last launch, is the one to wait for.
APP_N=$first
exit_app "$main"
odd_progress=$(progress_file "$odd_name")
[[ -f $odd_progress ]] || fail "no progress file beside the handed-over puzzle: $(ls "$PUZZLES")"
# Q then Z typed rightwards from the first cell.
[[ $(head -c 4 "$odd_progress" | od -An -tx1 | tr -d ' \n') == 51005a00 ]] ||
    fail "the handed-over puzzle's letters: $(progress_hex "$odd_progress" | head -c 40)"
