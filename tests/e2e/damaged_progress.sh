#!/bin/bash
# A damaged progress file at start-up opens the puzzle as one chosen during play does: the window
# shows the letters that could be read, the error box shows over it, play goes on, and Exit
# writes a whole file. Under a window manager, as a player has it.
#   1. a progress file that ends early: kept aside as .damaged, a whole one written in its place
#   2. a symbolic link to such a file: left as it is, the letters kept in the fallback folder,
#      and the next start opens without a box
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_window_manager

puzzle=$PUZZLES/Starter.qxv
progress=$(progress_file "$puzzle")

# Both the window and the error box are captioned Plenwick; sets MAIN and BOX.
find_window_and_box() {
    MAIN='' BOX=''
    local window
    for window in $(xdotool search --onlyvisible --name "$MAIN_TITLE" 2>/dev/null); do
        if [[ $(xprop -id "$window" _NET_WM_WINDOW_TYPE) == *_NET_WM_WINDOW_TYPE_DIALOG* ]]; then
            BOX=$window
        else
            MAIN=$window
        fi
    done
    [[ -n $MAIN && -n $BOX ]]
}

letters_read_shown() {
    shot "$MAIN" "$E2E_WORK/shown.txt"
    # shellcheck disable=SC2046
    (($(count_dark "$E2E_WORK/shown.txt" $(cell_box 0 0)) > 0)) &&
        (($(count_dark "$E2E_WORK/shown.txt" $(cell_box 1 0)) > 0))
}

hex() { # entries
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' '  ' |
        sed 's/^ //; s/ $//'
}

# S and A read from the damaged file, Q typed in a cell of the third row.
expected=$(hex "SA                Q                ")

# Starts on the puzzle, answers the box over the window, types Q and exits.
open_answer_type_exit() { # what
    start_app "$puzzle"
    eventually 10 find_window_and_box || fail "$1: no window with the error box over it"
    expect_eq "$1: Application Error boxes" 0 "$(count_windows '^Application Error$')"
    focus "$BOX"
    press "$KEY_RETURN"
    eventually 5 no_box || fail "$1: the box did not close"
    has_ended "$APP_N" && fail "$1: the program ended with the box"
    eventually 5 letters_read_shown || fail "$1: the letters read are not drawn"
    focus "$MAIN"
    click_cell "$MAIN" 4 2
    press "${KEY_OF[Q]}"
    exit_app "$MAIN"
}

no_box() {
    (($(count_windows "$MAIN_TITLE") == 1))
}

note "a progress file that ends early"
printf 'S\0A\0' >"$progress"
open_answer_type_exit "short file"
[[ -f $progress && ! -L $progress ]] || fail "short file: no progress file written"
expect_eq "short file: progress file" "$expected" "$(progress_hex "$progress")"
expect_eq "short file: kept aside" "$(hex SA)" "$(progress_hex "$progress.damaged")"

note "a symbolic link to a progress file that ends early"
rm -f "$progress" "$progress.damaged"
mkdir -p "$E2E_WORK/elsewhere"
printf 'S\0A\0' >"$E2E_WORK/elsewhere/short.RES_CW"
ln -s "$E2E_WORK/elsewhere/short.RES_CW" "$progress"
open_answer_type_exit "link"
[[ -L $progress ]] || fail "link: the link was replaced"
expect_eq "link: the file it leads to" "$(hex SA)" "$(progress_hex "$E2E_WORK/elsewhere/short.RES_CW")"
real=$(realpath "$puzzle")
fallback=$XDG_DATA_HOME/plenwick/progress/$(printf '%s' "$real" | sha1sum | cut -c1-8)-Starter.RES_CW
expect_eq "link: progress in the fallback folder" "$expected" "$(progress_hex "$fallback")"

note "the next start opens without a box"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
sleep 1
expect_eq "windows captioned Plenwick" 1 "$(count_windows "$MAIN_TITLE")"
exit_app "$WIN"
expect_eq "link: progress after a second start" "$expected" "$(progress_hex "$fallback")"
