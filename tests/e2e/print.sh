#!/bin/bash
# "Print..." from the context menu, under a window manager: the print dialog offers "Print to
# File (PDF)", the file it proposes is written, and it holds the puzzle as text.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

for tool in pdftotext openbox; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
start_window_manager

cp "$E2E_DATA/Sandy.puz" "$PUZZLES/"
pdf=$HOME/Sandy.pdf

start_app "$PUZZLES/Sandy.puz"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
# The menu's next-to-last entry, "Print...".
click_cell "$main" 0 0 3
sleep 0.5
press Up Up "$KEY_RETURN"
dialog_open() { (($(count_windows '^Print Sandy') > 0)); }
eventually 10 dialog_open || fail "Print... opened no print dialog"
wait_window '^Print Sandy' 10
dialog=$WIN
focus "$dialog"
# The printer: the PDF one, the last in the printer list (Alt+N), into the file the dialog
# proposes: the puzzle's name in the home folder, which has no Documents folder here.
press alt+n End "$KEY_RETURN"
eventually 10 test -s "$pdf" || fail "the print dialog wrote no PDF at $pdf"
eventually 5 no_window '^Print Sandy' || fail "the print dialog stays open"
text=$(pdftotext "$pdf" -)
for expected in "Sandy" "Like a beach" "Shaggy ox of Tibet"; do
    [[ $text == *"$expected"* ]] || fail "the printed PDF lacks \"$expected\": $text"
done
exit_app "$main"
