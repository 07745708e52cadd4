#!/bin/bash
# A puzzle solved with the solving aids on, under a window manager: typing straight on from word
# to word fills the grid, the question that follows says how long the solving took, and
# declining it keeps the finished grid on screen with the program still running; Exit ends it.
# The box's text is read as a screen reader reads it, through the accessibility bus, which is
# started for this test alone in a private D-Bus session.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

PYTHON=/usr/bin/python3
use_private_accessibility_bus "$@"

start_window_manager

# Prints the text of the program's "Try another?" question once it can be read, or fails.
read_question() {
    "$PYTHON" - "$((15 * E2E_PATIENCE))" <<'EOF'
import sys
import time

import pyatspi


def question(root, depth=0):
    try:
        name = root.name or ""
        if root.getRole() == pyatspi.ROLE_LABEL and name.endswith("Try another?"):
            return name
        # The grid's cells and the clues are many and hold no box.
        if root.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST) or depth > 12:
            return None
        for i in range(root.childCount):
            found = question(root.getChildAtIndex(i), depth + 1)
            if found:
                return found
    except Exception:  # an object that went away meanwhile
        return None
    return None


deadline = time.monotonic() + float(sys.argv[1])
while time.monotonic() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == "plenwick":
            text = question(app)
            if text:
                print(text)
                sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
EOF
}

puzzle=$PUZZLES/Starter.qxv
progress=$(progress_file "$puzzle")
read_puzzle "$puzzle"
mkdir -p "$(dirname "$SETTINGS")"
printf '[General]\nSolving aids=1\n' >"$SETTINGS"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"

# Starter.qxv: the across words SAT POT ORB APE EYE OLD fill rows 0, 2 and 4; after the last
# of them typing goes on to 1 Down and its first empty cell. In a down word a letter passes the
# full cell of row 2, and the last one of row 3 goes on to row 4, full as well: H R E (SHORE),
# A L E (TABLE), I N O (PIANO), R N D (TREND).
note "typing the whole solution from the first cell"
keys=()
for letter in S A T P O T O R B A P E E Y E O L D H R E A L E I N O R N D; do
    keys+=("${KEY_OF[$letter]}")
done
press "${keys[@]}"
eventually 10 test ! -e "$progress" || fail "the progress file stays after the puzzle was solved"
wait_window '^Confirm' 30
confirm=$WIN
question=$(read_question) || fail "no readable \"Try another?\" question after the puzzle was solved"
note "asked: $question"
[[ $question =~ ^Solved\ in\ [0-9]+:[0-5][0-9]\.\ Try\ another\?$ ]] ||
    fail "the question does not say the solving time: '$question'"
[[ -z $(find "$XDG_DATA_HOME" -name '*.clock') ]] || fail "the clock file stays after the puzzle was solved"

note "declining another puzzle"
focus "$confirm"
press "$KEY_ESCAPE"
eventually 5 no_window '^Confirm' || fail "the question did not close"
eventually 5 grid_shows_letters "$main" || fail "the finished grid is not on screen after declining"
# Time for a program that ends on declining to have ended.
sleep 1
has_ended "$APP_N" && fail "the program ended when another puzzle was declined"
(($(count_windows "$MAIN_TITLE") > 0)) || fail "the window went away when another puzzle was declined"
exit_app "$main"
[[ ! -e $progress ]] || fail "a progress file was written for the solved puzzle"
