#!/bin/bash
# Where no session bus runs, a start launches none (no dbus-daemon left behind, no ~/.dbus);
# where one runs, the program still uses it.
# Ends with 77 (skipped) without dbus-launch, which alone launches a bus.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

if ! command -v dbus-launch >/dev/null; then
    echo "SKIP: dbus-launch is not installed, so nothing could launch a bus"
    exit 77
fi

# The D-Bus processes started with this test's private home in their environment, as a bus
# launched for the program would be.
ours() {
    local process
    for process in /proc/[0-9]*; do
        [[ $(cat "$process/comm" 2>/dev/null) == dbus-* ]] || continue
        tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qxF "HOME=$HOME" &&
            basename "$process"
    done
    return 0
}

# Starts the program, lets it finish its start (sound and file type included), and exits.
play_and_exit() {
    start_app "$PUZZLES/Starter.qxv"
    wait_window "$MAIN_TITLE"
    focus "$WIN"
    sleep 2
}

note "no session bus"
unset DBUS_SESSION_BUS_ADDRESS
# Qt asks the bus whether a screen reader runs; with this it goes to the bus whatever it learns.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
play_and_exit
exit_app "$WIN"
sleep 1
left=$(ours)
for pid in $left; do
    note "left behind: $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)"
    kill "$pid" 2>/dev/null || true
done
[[ -z $left ]] || fail "processes left behind"
[[ ! -e $HOME/.dbus ]] || fail "$HOME/.dbus was made"

note "a session bus in the runtime folder"
dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile \
    >"$E2E_WORK/bus.log" 2>&1 &
STARTED_PIDS+=("$!")
bus_ready() {
    dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.GetId \
        >/dev/null 2>&1
}
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
eventually 10 bus_ready || fail "the test's own bus did not start"
unset DBUS_SESSION_BUS_ADDRESS
play_and_exit
connected() {
    local name pid
    for name in $(DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus dbus-send --session \
        --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.ListNames |
        grep -o '":1\.[0-9]*"' | tr -d '"'); do
        pid=$(DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus dbus-send --session \
            --dest=org.freedesktop.DBus --print-reply / \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            awk '/uint32/ { print $2 }')
        [[ $pid == "$APP_PID" ]] && return 0
    done
    return 1
}
eventually 5 connected || fail "the program did not connect to the session bus"
exit_app "$WIN"
