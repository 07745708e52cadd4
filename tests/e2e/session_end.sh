#!/bin/bash
# The player's letters survive every way a session can end without the window being closed.
#   session_end.sh signals       SIGTERM, SIGHUP and SIGINT: the program saves, writes its
#                                settings and exits with code 0
#   session_end.sh killed        kill -9 a little after typing: the letters were written as
#                                they were typed
#   session_end.sh display-gone  the X server ends: progress and settings are still written
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

how=${1:?signals, killed or display-gone}
puzzle=$PUZZLES/Starter.qxv
progress=$(progress_file "$puzzle")
read_puzzle "$puzzle"

# The progress file's bytes of the grid whose first cells hold the letters, the rest empty.
entries_hex() { # letters
    local blanks
    blanks=$(printf '%*s' $((MX * MY - ${#1})) '')
    printf '%s%s' "$1" "$blanks" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
        tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

progress_is() { # letters
    [[ -f $progress && $(progress_hex "$progress") == "$(entries_hex "$1")" ]]
}

# Types the letters into the first cells of the top row and waits until the last one is drawn,
# so that the program has handled every key before anything else happens to it.
type_letters() { # window letters
    local keys=() i
    for ((i = 0; i < ${#2}; i++)); do keys+=("${KEY_OF[${2:i:1}]}"); done
    focus "$1"
    click_cell "$1" 0 0
    press "${keys[@]}"
    eventually 5 letter_drawn "$1" $((${#2} - 1)) || fail "the letters $2 are not drawn"
}

letter_drawn() { # window column
    shot "$1" "$E2E_WORK/shot.txt"
    # shellcheck disable=SC2046
    (($(count_dark "$E2E_WORK/shot.txt" $(cell_box "$2" 0)) > 0))
}

show_log() {
    note "the program's output:"
    cat "$E2E_WORK/app$APP_N.log" >&2 || true
}

case $how in
signals)
    # Each signal with letters of its own, so that each run's file is its own save.
    while read -r signal letters; do
        note "SIG$signal"
        rm -f "$SETTINGS"
        start_app "$puzzle"
        wait_window "$MAIN_TITLE"
        type_letters "$WIN" "$letters"
        kill -"$signal" "$APP_PID"
        wait_exit 10
        expect_eq "SIG$signal: exit code" 0 "$EXIT_CODE"
        progress_is "$letters" ||
            fail "SIG$signal: progress '$(progress_hex "$progress")', not the letters $letters"
        expect_eq "SIG$signal: settings written, with the puzzle's folder" "$PUZZLES" "$(setting Solve)"
    done <<'TABLE'
TERM QW
HUP ER
INT TY
TABLE
    ;;
killed)
    start_app "$puzzle"
    wait_window "$MAIN_TITLE"
    type_letters "$WIN" SAQ
    eventually 3 progress_is SAQ || fail "no progress file with the letters while playing"
    kill -9 "$APP_PID"
    wait_exit 10
    progress_is SAQ || fail "progress '$(progress_hex "$progress")' after kill -9"
    [[ ! -e $SETTINGS ]] || fail "settings written although the program was killed"
    ;;
display-gone)
    : "${E2E_XVFB_PID:?run the test through run.sh}"
    start_app "$puzzle"
    wait_window "$MAIN_TITLE"
    type_letters "$WIN" ZX
    # One more letter just before the display goes, likely still waiting for its autosave.
    eventually 3 progress_is ZX || fail "no progress file with the letters while playing"
    click_cell "$WIN" 2 0
    press "${KEY_OF[C]}"
    eventually 5 letter_drawn "$WIN" 2 || fail "the letter C is not drawn"
    kill "$E2E_XVFB_PID"
    wait_exit 10
    note "exit code $EXIT_CODE once the display was gone"
    progress_is ZXC || {
        show_log
        fail "progress '$(progress_hex "$progress")' after the display went, not ZXC"
    }
    [[ -s $SETTINGS ]] || {
        show_log
        fail "no settings written after the display went"
    }
    expect_eq "settings: the puzzle's folder" "$PUZZLES" "$(setting Solve)"
    ;;
*) fail "unknown way of ending: $how" ;;
esac
