#!/bin/bash
# A start without a display ends at once with code 1 and one line on standard error, and leaves
# the single-instance lock free. A puzzle that cannot be opened at start-up is reported in a box
# and ends the program: a missing file with code 0, a file that cannot be read with code 1. The
# settings are written either way.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# Runs the program to its end through env with the given changes; sets EXIT_CODE and ERR, the
# whole of its standard error.
run_to_end() { # env-arguments... program arguments...
    EXIT_CODE=0
    timeout $((10 * E2E_PATIENCE)) env "$@" >"$E2E_WORK/out" 2>"$E2E_WORK/err" || EXIT_CODE=$?
    ((EXIT_CODE != 124)) || fail "the program was still running after $((10 * E2E_PATIENCE))s"
    [[ ! -s $E2E_WORK/out ]] || fail "something on standard output: $(<"$E2E_WORK/out")"
    ERR=$(<"$E2E_WORK/err")
}

no_display="plenwick: no display to show the window on"

note "neither DISPLAY nor WAYLAND_DISPLAY"
run_to_end -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$PLENWICK" "$PUZZLES/Starter.qxv"
expect_eq "no display: exit code" 1 "$EXIT_CODE"
expect_eq "no display: standard error" \
    "$no_display: neither DISPLAY nor WAYLAND_DISPLAY is set" "$ERR"

note "DISPLAY names a display with no X server"
free=59321
while [[ -e /tmp/.X11-unix/X$free ]]; do free=$((free + 1)); done
run_to_end -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$free "$PLENWICK" "$PUZZLES/Starter.qxv"
expect_eq "no X server: exit code" 1 "$EXIT_CODE"
expect_eq "no X server: standard error" \
    "$no_display: no X server accepts a connection on display \":$free\"; WAYLAND_DISPLAY is not set" \
    "$ERR"
[[ ! -e $LOCK_FILE ]] || flock -n "$LOCK_FILE" true || fail "the single-instance lock is still held"

# Answers the box with Return and checks the exit code and that the settings were written.
answer_box_and_expect() { # what exit-code
    focus "$WIN"
    press "$KEY_RETURN"
    wait_exit 10
    expect_eq "$1: exit code" "$2" "$EXIT_CODE"
    [[ -s $SETTINGS ]] || fail "$1: no settings written"
}

is_dialog() { # window
    [[ $(xprop -id "$1" _NET_WM_WINDOW_TYPE) == *_NET_WM_WINDOW_TYPE_DIALOG* ]]
}

note "missing puzzle file"
missing=$PUZZLES/gone/Missing.qxv
start_app "$missing"
wait_window "$MAIN_TITLE"
is_dialog "$WIN" || fail "missing file: a puzzle window opened instead of the message box"
answer_box_and_expect "missing file" 0
# Only a puzzle that opened tells the file dialog where to start.
expect_eq "missing file: folder not taken" "$(dirname "$PLENWICK")/Data" "$(setting Solve)"
[[ ! -e $(progress_file "$missing") && ! -e $PUZZLES/gone ]] || fail "missing file: something was created"

spoil() { # case file
    local starter
    starter=$(<"$PUZZLES/Starter.qxv")
    case $1 in
    truncated) printf '{mx:3,' >"$2" ;;
    empty) : >"$2" ;;
    "short pattern") printf '{mx:2,my:2,pattern:"AB",DotH:[],DotV:[],cs:0,title:t,words:[]}' >"$2" ;;
    "words not an array") printf '{mx:1,my:1,pattern:"A",DotH:[],DotV:[],cs:0,title:t,words:7}' >"$2" ;;
    "UTF-8 mark") printf '\357\273\277%s' "$starter" >"$2" ;;
    "a folder") mkdir "$2" ;;
    *) fail "unknown case $1" ;;
    esac
}

for name in truncated empty "short pattern" "words not an array" "UTF-8 mark" "a folder"; do
    note "$name"
    rm -f "$SETTINGS"
    file=$PUZZLES/broken-${name// /-}.qxv
    spoil "$name" "$file"
    start_app "$file"
    wait_window '^Application Error'
    expect_eq "$name: main window beside the error" 0 "$(count_windows "$MAIN_TITLE")"
    answer_box_and_expect "$name" 1
done
