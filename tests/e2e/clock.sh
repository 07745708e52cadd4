#!/bin/bash
# The solving clock under a window manager: with the aids off no clock file is made; switched on
# from the context menu, the time from the first letter is kept in the player's data folder when
# the program ends, and after a restart the aids are still on and the clock goes on from there.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_window_manager

puzzle=$PUZZLES/Starter.qxv
data=$XDG_DATA_HOME/plenwick

clock_files() {
    find "$data" -maxdepth 1 -name '*.clock' 2>/dev/null || true
}

# The milliseconds the one clock file holds.
kept_time() {
    local files
    mapfile -t files < <(clock_files)
    ((${#files[@]} == 1)) || fail "expected one clock file in $data, found: ${files[*]:-none}"
    local ms
    ms=$(<"${files[0]}")
    [[ $ms =~ ^[0-9]+$ ]] || fail "the clock file holds '$ms', not a time"
    echo "$ms"
}


# Types one letter into a cell and lets the clock run for a while before the program ends.
play_and_exit() { # window column row letter
    focus "$1"
    click_cell "$1" "$2" "$3"
    press "${KEY_OF[$4]}"
    sleep 2
    exit_app "$1"
}

note "with the aids off no clock file is made"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
play_and_exit "$WIN" 0 0 S
[[ -f $(progress_file "$puzzle") ]] || fail "the letters were not kept"
expect_eq "clock files with the aids off" "" "$(clock_files)"
expect_eq "Solving aids line before the switch was used" "" "$(setting 'Solving aids')"

note "the aids switched on from the context menu"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
main=$WIN
focus "$main"
# From the bottom, with the aids off: Exit, Print..., Solving aids.
choose_in_context_menu "$main" 0 0 Up Up Up "$KEY_RETURN"
play_and_exit "$main" 1 0 A
expect_eq "Solving aids after switching them on" 1 "$(setting 'Solving aids')"
first=$(kept_time)
note "kept $first ms"
((first >= 1500)) || fail "the clock kept $first ms of about two seconds of play"
[[ -z $(find "$PUZZLES" -name '*.clock') ]] || fail "a clock file was written beside the puzzle"

note "after a restart the aids are on and the clock goes on"
start_app "$puzzle"
wait_window "$MAIN_TITLE"
play_and_exit "$WIN" 2 0 T
expect_eq "Solving aids after a restart" 1 "$(setting 'Solving aids')"
second=$(kept_time)
note "kept $second ms"
((second >= first + 1500)) || fail "the clock went from $first ms to $second ms over two more seconds"
((second < first + 30000)) || fail "the clock went from $first ms to $second ms: it ran while closed"
