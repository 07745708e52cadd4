#!/bin/bash
# Runs one end-to-end test script in a private X server and a private temporary folder.
#   run.sh <test script> <plenwick binary> [arguments of the test script]
# The X screen is 1024x768 unless E2E_SCREEN names another size (e.g. 1920x1080x24).
# The sample puzzles come from the Data folder of the source tree, or from $E2E_DATA.
# The X server chooses its own free display (-displayfd), so any number of tests can run side
# by side; xvfb-run -a guesses a number and two runs started together can pick the same one.
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 <test script> <plenwick binary> [arguments of the test script]" >&2
    exit 2
fi
script=$1
export PLENWICK=$2
shift 2
export E2E_DATA=${E2E_DATA:-$(cd "$(dirname "$0")/../../Data" && pwd)}
export E2E_DIR
E2E_DIR=$(cd "$(dirname "$0")" && pwd)
export E2E_WORK
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/plenwick-e2e.XXXXXX")

xvfb_pid=
cleanup() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    if [[ -n ${E2E_KEEP:-} ]]; then
        echo "kept $E2E_WORK" >&2
    else
        rm -rf "$E2E_WORK"
    fi
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${E2E_SCREEN:-1024x768x24}" \
    3>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1 &
xvfb_pid=$!
# For the tests of a display that goes away in mid-session.
export E2E_XVFB_PID=$xvfb_pid
for _ in $(seq 100); do
    [[ -s $E2E_WORK/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ ! -s $E2E_WORK/display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$E2E_WORK/xvfb.log" >&2
    exit 1
fi
DISPLAY=:$(tr -d '[:space:]' <"$E2E_WORK/display")
export DISPLAY

bash "$script" "$@"
