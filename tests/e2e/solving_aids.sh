#!/bin/bash
# "Solving aids" switched on from the context menu, under a window manager: the cursor's word
# stands out, typing goes on from word to word, Tab and Shift+Tab go between words, Backspace
# erases and Ctrl+Z takes it back; the letters kept are those on screen, and the switch is kept
# for the next start.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# 5 rows x 7 columns; across SAT, POT in row 0, ORB, APE in row 2, EYE, OLD in row 4; down the
# even columns. In clue order: 1 SAT, 3 POT, 5 ORB, 6 APE, 7 EYE, 8 OLD across, then down.
puzzle=$PUZZLES/Starter.qxv
progress=$(progress_file "$puzzle")
read_puzzle "$puzzle"
WORD='#DCEEFF'
YELLOW='#FFFF00'

wm_running() {
    wmctrl -m >/dev/null 2>&1
}
openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
STARTED_PIDS+=("$!")
eventually 10 wm_running || fail "openbox did not start"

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

# Counts the pixels of a colour in a cell of a fresh capture of the window.
cell_colour() { # window column row colour
    shot "$1" "$E2E_WORK/shot.txt"
    # shellcheck disable=SC2046
    count_colour "$E2E_WORK/shot.txt" $(cell_box "$2" "$3") "$4"
}

has_colour() { # window column row colour
    (($(cell_colour "$@") > 0))
}

# The progress file's cells, rows given as text and joined by '|', as the hex of UTF-16LE.
progress_of() { # rows
    local text=${1//|/}
    printf '%s' "$text" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
        tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

progress_is() { # rows
    [[ -f $progress && $(progress_hex "$progress") == "$(progress_of "$1")" ]]
}

start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
has_colour "$main" 1 0 "$WORD" && fail "the word stands out before the aids are on"

# Counted up from Exit, the last entry: Print..., then Solving aids ("Cheat the word" is hidden
# while they are off).
click_cell "$main" 0 0 3
eventually 5 menu_open "$main" || fail "the context menu did not open"
press Up Up Up Return
eventually 5 menu_closed "$main" || fail "the context menu stays open"
focus "$main"
eventually 5 has_colour "$main" 1 0 "$WORD" || fail "the cursor's word does not stand out"
has_colour "$main" 0 0 "$YELLOW" || fail "the cursor cell is not yellow"
has_colour "$main" 4 0 "$WORD" && fail "a cell past the block stands out with the word"

# SAT, then on to POT past the block; P, and Backspace on the empty O takes P back.
press "${KEY_OF[S]}" "${KEY_OF[A]}" "${KEY_OF[T]}" "${KEY_OF[P]}" BackSpace
# Tab to ORB; O R and a wrong Q, then on to APE.
press Tab "${KEY_OF[O]}" "${KEY_OF[R]}" "${KEY_OF[Q]}"
eventually 5 has_colour "$main" 5 2 "$WORD" || fail "typing did not go on to the next word"
# Shift+Tab back to the full ORB, onto its first cell; Backspace erases O there.
press shift+Tab BackSpace
rows="SAT    |       | RQ    |       |       "
eventually 10 progress_is "$rows" || fail "the letters kept: $(progress_hex "$progress")"
# Ctrl+Z takes the Backspace back.
press ctrl+z
rows="SAT    |       |ORQ    |       |       "
eventually 10 progress_is "$rows" || fail "the letters after Ctrl+Z: $(progress_hex "$progress")"

exit_app "$main"
expect_eq "Solving aids after switching them on" 1 "$(setting 'Solving aids')"
expect_eq "progress after Exit" "$(progress_of "$rows")" "$(progress_hex "$progress")"

note "the aids stay on after a restart"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
eventually 5 has_colour "$main" 1 0 "$WORD" || fail "the aids are off after a restart"
exit_app "$main"
