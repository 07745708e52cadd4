#!/bin/bash
# "Solving aids" switched on from the context menu, under a window manager: the cursor's word
# stands out, typing goes on from word to word, Tab and Shift+Tab go between words, Backspace
# erases and Ctrl+Z takes it back; the letters kept are those on screen, and the switch is kept
# for the next start. After it, a click on a clue in the lists beside the grid takes the cursor to
# the first empty cell of its word, in its direction, with the keyboard still on the grid, and
# "Cheat the word" (Ctrl+Shift+Return) fills the word, which Ctrl+Z takes back.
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
# The clue of the word being typed and the crossing one.
CURRENT='#2B5CB8'
CROSSING='#DCE8F8'

start_window_manager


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

# Sets ROW to "x0 y0 x1 y1", the smallest rectangle [x0,x1) x [y0,y1) right of the grid that
# holds every pixel of the colour in a fresh capture; false when there is none.
row_in_lists() { # window colour
    shot "$1" "$E2E_WORK/lists.txt"
    ROW=$(awk -v left=$((MY * 20 + 1)) -v want="$2" '
        NR > 1 && $3 == want {
            split($1, p, /[,:]/)
            x = p[1] + 0
            y = p[2] + 0
            if (x < left) next
            if (!n++) { x0 = x1 = x; y0 = y1 = y }
            if (x < x0) x0 = x
            if (x > x1) x1 = x
            if (y < y0) y0 = y
            if (y > y1) y1 = y
        }
        END { if (n) print x0, y0, x1 + 1, y1 + 1 }' "$E2E_WORK/lists.txt")
    [[ -n $ROW ]]
}

row_is() { # window colour "x0 y0 x1 y1"
    row_in_lists "$1" "$2" && [[ $ROW == "$3" ]]
}

click_row() { # window "x0 y0 x1 y1"
    local x0 y0 x1 y1
    read -r x0 y0 x1 y1 <<<"$2"
    xdotool mousemove --window "$1" $(((x0 + x1) / 2)) $(((y0 + y1) / 2)) click 1
}

# The clue that stands out lies below the given row; sets ROW to it.
current_below() { # window "x0 y0 x1 y1"
    local above_bottom top
    read -r _ _ _ above_bottom <<<"$2"
    row_in_lists "$1" "$CURRENT" || return 1
    read -r _ top _ _ <<<"$ROW"
    ((top >= above_bottom))
}

# Clicks the row that follows the given one in its list.
click_below() { # window "x0 y0 x1 y1"
    local x0 y0 x1 y1
    read -r x0 y0 x1 y1 <<<"$2"
    xdotool mousemove --window "$1" $(((x0 + x1) / 2)) $((y1 + 2)) click 1
}

start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
has_colour "$main" 1 0 "$WORD" && fail "the word stands out before the aids are on"

# Counted up from Exit, the last entry: Print..., then Solving aids ("Cheat the word" is hidden
# while they are off).
choose_in_context_menu "$main" 0 0 Up Up Up Return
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
eventually 5 has_colour "$main" 0 0 "$YELLOW" || fail "the cursor is not on the first cell"

# The clue lists right of the grid: the cursor's across clue, 1 Across, stands out in the first
# list, its down clue, 1 Down, lightly in the second. Rows are found by these colours and never
# by font sizes: a clicked row stands out, and the next one starts just below it.
note "a click on the lightly marked Down clue"
eventually 5 row_in_lists "$main" "$CURRENT" || fail "no clue stands out in the lists"
across_row=$ROW
eventually 5 row_in_lists "$main" "$CROSSING" || fail "the crossing clue is not marked"
read -r _ _ across_right _ <<<"$across_row"
read -r down_left _ _ _ <<<"$ROW"
((across_right <= down_left)) || fail "the crossing clue ($ROW) is not in the list right of $across_row"
down_row=$ROW
note "1 Across at $across_row, 1 Down at $down_row (x0 y0 x1 y1)"
click_row "$main" "$down_row"
# 1 Down, SHORE, has its S; the cursor goes to H, and the lists stay off the keyboard.
eventually 5 has_colour "$main" 0 1 "$YELLOW" || fail "the click did not take the cursor to 1 Down"
eventually 5 row_is "$main" "$CURRENT" "$down_row" || fail "the clicked clue does not stand out: $ROW"
press "${KEY_OF[H]}"
# Down: the cursor passes the O already there.
eventually 5 has_colour "$main" 0 3 "$YELLOW" || fail "typing after the click did not go down"
press "${KEY_OF[R]}"
rows="SAT    |H      |ORQ    |R      |       "
eventually 10 progress_is "$rows" || fail "the letters after the click: $(progress_hex "$progress")"

note "clicks on the Down clues below: 2 TABLE, 3 PIANO, 4 TREND"
# The first empty cell of each, as column and row: TABLE has its T.
for cursor in "2 1" "4 0" "6 0"; do
    above=$ROW
    click_below "$main" "$above"
    # shellcheck disable=SC2086
    eventually 5 has_colour "$main" $cursor "$YELLOW" ||
        fail "the click below $above did not take the cursor to the first empty cell $cursor"
    eventually 5 current_below "$main" "$above" || fail "the clue below $above does not stand out"
done
# T, R and a wrong Q into 4 Down.
press "${KEY_OF[T]}" "${KEY_OF[R]}" "${KEY_OF[Q]}"
rows="SAT   T|H     R|ORQ   Q|R      |       "
eventually 10 progress_is "$rows" || fail "the letters typed into 4 Down: $(progress_hex "$progress")"

note "Cheat the word, and Ctrl+Z"
press ctrl+shift+Return
rows="SAT   T|H     R|ORQ   E|R     N|      D"
eventually 10 progress_is "$rows" || fail "4 Down after Cheat the word: $(progress_hex "$progress")"
press ctrl+z
rows="SAT   T|H     R|ORQ   Q|R      |       "
eventually 10 progress_is "$rows" || fail "4 Down after Ctrl+Z: $(progress_hex "$progress")"
exit_app "$main"
expect_eq "progress after Exit" "$(progress_of "$rows")" "$(progress_hex "$progress")"
