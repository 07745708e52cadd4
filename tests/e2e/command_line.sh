#!/bin/bash
# The command line: --help and --version answer on standard output with code 0, an unknown
# option with one line on standard error and code 2, all without a display, a window, the
# single-instance lock or a hand-over to a running copy; "--" ends the options, so that a puzzle
# whose name begins with "-" opens.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# Runs the program to its end; sets EXIT_CODE, OUT and ERR.
run_to_end() { # env-arguments... program arguments...
    EXIT_CODE=0
    timeout $((10 * E2E_PATIENCE)) env "$@" >"$E2E_WORK/out" 2>"$E2E_WORK/err" || EXIT_CODE=$?
    ((EXIT_CODE != 124)) || fail "the program was still running after $((10 * E2E_PATIENCE))s"
    OUT=$(<"$E2E_WORK/out")
    ERR=$(<"$E2E_WORK/err")
}

# Each answer, with no display at all and with one: neither is looked at.
check_answers() { # what env-arguments...
    local what=$1
    shift
    run_to_end "$@" "$PLENWICK" --help
    expect_eq "$what: --help exit code" 0 "$EXIT_CODE"
    [[ $OUT == "Usage: plenwick "* && $OUT == *--version* ]] || fail "$what: --help printed: $OUT"
    expect_eq "$what: --help standard error" "" "$ERR"

    run_to_end "$@" "$PLENWICK" -h "$PUZZLES/Starter.qxv"
    expect_eq "$what: -h exit code" 0 "$EXIT_CODE"
    [[ $OUT == "Usage: plenwick "* ]] || fail "$what: -h printed: $OUT"

    run_to_end "$@" "$PLENWICK" --version
    expect_eq "$what: --version exit code" 0 "$EXIT_CODE"
    [[ $OUT =~ ^plenwick\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$what: --version printed: $OUT"
    expect_eq "$what: --version standard error" "" "$ERR"

    run_to_end "$@" "$PLENWICK" --colour "$PUZZLES/Starter.qxv"
    expect_eq "$what: unknown option exit code" 2 "$EXIT_CODE"
    expect_eq "$what: unknown option standard output" "" "$OUT"
    expect_eq "$what: unknown option, lines on standard error" 1 "$(wc -l <"$E2E_WORK/err")"
    [[ $ERR == *'"--colour"'* ]] || fail "$what: the line does not name the option: $ERR"

    run_to_end "$@" "$PLENWICK" "$PUZZLES/Starter.qxv" -platform
    expect_eq "$what: a Qt option without its value, exit code" 2 "$EXIT_CODE"
    expect_eq "$what: a Qt option without its value, lines" 1 "$(wc -l <"$E2E_WORK/err")"
}

note "no copy running, no display"
check_answers "no display" -u DISPLAY -u WAYLAND_DISPLAY
[[ ! -e $LOCK_FILE ]] || fail "the single-instance lock file was made"
expect_eq "windows after the answers" 0 "$(count_windows .)"

note "a copy running"
start_app "$PUZZLES/Starter.qxv"
wait_window "$MAIN_TITLE"
main=$WIN
check_answers "copy running"
# A hand-over of "--help" or "--colour" would have made the running copy say that no such file
# exists.
sleep 1
expect_eq "windows of the running copy" 1 "$(count_windows "$MAIN_TITLE")"
has_ended "$APP_N" && fail "the running copy ended"
exit_app "$main"

note "a puzzle whose name begins with -, after --"
cp "$PUZZLES/Starter.qxv" "$PUZZLES/-reverse.qxv"
PLENWICK=$(realpath "$PLENWICK")
cd "$PUZZLES"
start_app -platform xcb -- -reverse.qxv
wait_window "$MAIN_TITLE"
[[ $(xprop -id "$WIN" _NET_WM_WINDOW_TYPE) != *_NET_WM_WINDOW_TYPE_DIALOG* ]] ||
    fail "a box opened instead of the puzzle: $(<"$E2E_WORK/app$APP_N.log")"
focus "$WIN"
click_cell "$WIN" 0 0
press "${KEY_OF[S]}"
exit_app "$WIN"
[[ -f $PUZZLES/-reverse.RES_CW ]] || fail "no progress written for -reverse.qxv"
