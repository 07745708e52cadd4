#!/bin/bash
# A screen reader's view of a game: through the desktop's accessibility bus (AT-SPI) a listener
# finds the grid as a table, hears each cell's name as letters are typed, the focus follow the
# arrow keys, the clue of each new word, the menu open from the keyboard, and the "Try
# another?" box of a solved puzzle, and the table start afresh for another puzzle, the cells of
# the last one gone. accessibility.py reads what a listener reads and prints it.
# The bus is started for this test alone, in a private D-Bus session; a missing tool fails it.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

PYTHON=/usr/bin/python3
use_private_accessibility_bus "$@"

other=$PUZZLES/Harbour.qxv
read_puzzle "$other"
other_rows=$MX other_columns=$MY
puzzle=$PUZZLES/Starter.qxv
read_puzzle "$puzzle"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app "$puzzle"
wait_window "$MAIN_TITLE"
focus "$WIN"

"$PYTHON" "$E2E_DIR/accessibility.py" --rows "$MX" --columns "$MY" --other "$other" \
    --other-rows "$other_rows" --other-columns "$other_columns" --patience "$E2E_PATIENCE" \
    >"$E2E_WORK/heard.txt" ||
    { cat "$E2E_WORK/heard.txt" >&2; fail "a listener did not hear what the player did"; }
cat "$E2E_WORK/heard.txt" >&2

# The program went through the change of puzzle with a listener asking about the old one.
exit_app "$WIN"
