#!/bin/bash
# The player's letters survive closing the program and come back on the next start.
#   progress.sh alt-f4    closed by the program's own Alt+F4 (Exit), no window manager
#   progress.sh wm-close  closed from outside through a window manager (WM_DELETE_WINDOW)
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

how=${1:?alt-f4 or wm-close}
puzzle=$PUZZLES/Starter.qxv
progress=$(progress_file "$puzzle")

close_app() { # window
    case $how in
    alt-f4) exit_app "$1" ;;
    wm-close)
        wmctrl -c Plenwick || fail "wmctrl found no window to close"
        wait_exit 10
        expect_eq "exit code after the window manager's close" 0 "$EXIT_CODE"
        ;;
    *) fail "unknown way of closing: $how" ;;
    esac
}

if [[ $how == wm-close ]]; then start_window_manager; fi

start_app "$puzzle"
wait_window "$MAIN_TITLE"
focus "$WIN"
# S and A are right, Q is wrong in a letter cell; all must be kept alike.
click_cell "$WIN" 0 0
press "${KEY_OF[S]}" "${KEY_OF[A]}"
click_cell "$WIN" 4 2
press "${KEY_OF[Q]}"
close_app "$WIN"

entries="SA                Q                "
expected=$(printf '%s' "$entries" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
    tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
[[ -f $progress ]] || fail "no progress file after closing"
expect_eq "progress file" "$expected" "$(progress_hex "$progress")"

note "letters back after a restart"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN

letters_shown() {
    shot "$main" "$E2E_WORK/restored.txt"
    # shellcheck disable=SC2046
    (($(count_dark "$E2E_WORK/restored.txt" $(cell_box 1 0)) > 0)) &&
        (($(count_dark "$E2E_WORK/restored.txt" $(cell_box 4 2)) > 0))
}
eventually 5 letters_shown || fail "the restored letters A and Q are not drawn"
# An empty letter cell beside them stays white, so the dark pixels are the letters.
# shellcheck disable=SC2046
expect_eq "dark pixels in the empty cell (0, 1)" 0 "$(count_dark "$E2E_WORK/restored.txt" $(cell_box 0 1))"

close_app "$main"
expect_eq "progress file after a second close" "$expected" "$(progress_hex "$progress")"
