#!/bin/bash
# Started with SDL choosing its own audio driver, as a player's start is, the program keeps
# standard error quiet: on a machine with no sound card the sound library's complaints stay off
# it and one line of ours says that the cues are off; with a card, nothing at all.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

unset SDL_AUDIODRIVER
ours='plenwick: sound cues are off: no sound device was found'
expected=$ours
if compgen -G '/dev/snd/pcm*' >/dev/null; then
    note "this machine has a sound device: standard error must stay empty"
    expected=''
fi

start_app "$PUZZLES/Starter.qxv"
wait_window "$MAIN_TITLE"
log=$E2E_WORK/app$APP_N.log
# The device is opened on a thread of its own after the first frame.
if [[ -n $expected ]]; then
    eventually 10 grep -qF "$ours" "$log" || fail "no word that the cues are off: $(cat "$log")"
else
    sleep 2
fi
exit_app "$WIN"
expect_eq "standard error of a start" "$expected" "$(cat "$log")"
