#!/bin/bash
# Only one copy runs at a time: later copies hand their puzzle over (see handover.sh) and end,
# silently, with code 0.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

note "a second copy of the open puzzle while the first runs"
start_app "$PUZZLES/Starter.qxv"
first=$APP_N
wait_window "$MAIN_TITLE"
first_win=$WIN
geometry "$first_win"
before="$WX $WY $WW $WH"
start_app "$PUZZLES/Starter.qxv"
wait_exit 10
expect_eq "second copy's exit code" 0 "$EXIT_CODE"
[[ ! -s $E2E_WORK/app$APP_N.log ]] || fail "the second copy wrote: $(<"$E2E_WORK/app$APP_N.log")"
if has_ended "$first"; then fail "the first copy ended too"; fi
expect_eq "windows after the second copy" 1 "$(count_windows "$MAIN_TITLE")"
geometry "$first_win"
expect_eq "first copy's window (the open puzzle is not opened again)" "$before" "$WX $WY $WW $WH"
exit_app "$first_win"

note "ten copies started together"
copies=()
START_GATE=$E2E_WORK/go
for _ in $(seq 10); do
    start_app "$PUZZLES/Starter.qxv"
    copies+=("$APP_N")
done
touch "$START_GATE"
unset START_GATE
for n in "${copies[@]}"; do app_pid "$n"; done
wait_window "$MAIN_TITLE"
ended_copies() {
    local n count=0
    for n in "${copies[@]}"; do
        if has_ended "$n"; then ((++count)); fi
    done
    echo "$count"
}
running_copies() {
    local n
    for n in "${copies[@]}"; do
        if ! has_ended "$n"; then ps -o pid=,stat=,etime=,wchan:32=,args= -p "$(<"$E2E_WORK/app$n.pid")" || true; fi
    done
}
all_but_one_ended() {
    (($(ended_copies) >= 9))
}
eventually 10 all_but_one_ended ||
    fail "$(ended_copies) of ten copies ended, not 9; running: $(running_copies)"
survivor=
for n in "${copies[@]}"; do
    if has_ended "$n"; then
        wait_exit 1 "$n"
        expect_eq "exit code of copy $n" 0 "$EXIT_CODE"
    else
        survivor=$n
    fi
done
expect_eq "windows of ten copies" 1 "$(count_windows "$MAIN_TITLE")"

note "a killed copy leaves no stale lock"
# The lock file itself stays behind; only the lock on it goes with the process.
[[ -e $LOCK_FILE ]] || fail "no lock file in the runtime folder"
kill -9 "$(<"$E2E_WORK/app$survivor.pid")"
wait_exit 10 "$survivor"
eventually 5 no_window "$MAIN_TITLE" || fail "the killed copy's window stays"
start_app "$PUZZLES/Starter.qxv"
wait_window "$MAIN_TITLE"
if has_ended "$APP_N"; then fail "the copy after kill -9 ended"; fi
exit_app "$WIN"
