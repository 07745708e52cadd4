#!/bin/bash
# Starts the built program on broken puzzles and progress files in a real X server and checks
# what the player gets: the box, the exit code, and that none of the player's files (puzzle,
# progress, settings) changed, except where Exit writes the progress back whole. A broken puzzle
# ends the start; a damaged progress file opens the puzzle with the error box over the window. The text of
# each box comes from the start-up load, whose messages the window tests check case by case:
# Qt 6.4 on X11 does not copy a box's text to the clipboard on Ctrl+C, so a script cannot read it.
#
# usage: startup_failures.sh PLENWICK SETTINGS_WRITER
# Ends with 77 (skipped) when there is no virtual X server or xdotool.

set -u

if [ "${1:-}" != --inside ]; then
    for tool in Xvfb xdotool; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    # The server picks a free display itself (-displayfd): xvfb-run -a guesses one, and two
    # tests started together can guess the same. -ac: the unprivileged user's copy must reach
    # the server too.
    displayfile=$(mktemp "${TMPDIR:-/tmp}/plenwick-display.XXXXXX")
    Xvfb -displayfd 3 -ac -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$displayfile" \
        >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    display=$(tr -d '[:space:]' <"$displayfile")
    rm -f "$displayfile"
    if [ -z "$display" ]; then
        echo "Xvfb did not start" >&2
        kill "$xvfb_pid" 2>/dev/null
        exit 1
    fi
    DISPLAY=:$display bash "$0" --inside "$@"
    status=$?
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    exit $status
fi
shift
plenwick=$(realpath "$1")
settings_writer=$(realpath "$2")
# Sanitizer builds only: the system's D-Bus library leaks, and that is not ours to report.
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d "${TMPDIR:-/tmp}/plenwick-startup-XXXXXX")
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL [$name]: $*"
    failures=$((failures + 1))
}

# Every file, folder and link below $1 with its kind, link target, mode and checksum.
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %l %m\n' | sort &&
        find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

# Records of 16-bit little-endian entries.
records() {
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE
}

# A fresh case: its puzzle folder, and the per-user folders of whoever runs the program, with
# settings that already hold what the program stores on closing (this folder, marking off,
# sounds on), so any change to them shows.
new_case() {
    name=$1
    case_dir=$work/$name
    puzzles=$case_dir/puzzles
    mkdir -p "$puzzles" "$case_dir"/{config,data,run,home}
    chmod 755 "$case_dir" "$puzzles"
    chmod 700 "$case_dir/run"
    XDG_CONFIG_HOME=$case_dir/config "$settings_writer" write 0 1 "$puzzles" ||
        fail "cannot write the settings"
    settings=$case_dir/config/quarnel/crossword.conf
    as_user=()
}

# Where the program keeps the progress of puzzle $1 when its folder cannot take it.
fallback_progress() {
    local real name hash
    real=$(realpath "$1")
    name=$(basename "${real%.*}")
    hash=$(printf '%s' "$real" | sha1sum | cut -c1-8)
    echo "$case_dir/data/plenwick/progress/$hash-$name.RES_CW"
}

# Runs the program as an unprivileged user: root reads every file whatever its mode.
unprivileged() {
    if [ "$(id -u)" = 0 ]; then
        chown -R 65534:65534 "$case_dir/config" "$case_dir/data" "$case_dir/run" "$case_dir/home"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
}

start() {
    before=$(snapshot "$puzzles")
    settings_before=$(sha256sum <"$settings")
    env XDG_CONFIG_HOME="$case_dir/config" XDG_DATA_HOME="$case_dir/data" \
        XDG_RUNTIME_DIR="$case_dir/run" HOME="$case_dir/home" QT_QPA_PLATFORM=xcb \
        SDL_AUDIODRIVER=dummy "${as_user[@]}" "$plenwick" "$1" >"$case_dir/out" 2>&1 &
    pid=$!
}

# The same with standard input on a pipe whose writer, this script, stays and never writes.
start_reading_a_pipe() {
    before=$(snapshot "$puzzles")
    settings_before=$(sha256sum <"$settings")
    mkfifo "$case_dir/input"
    exec 7<>"$case_dir/input"
    env XDG_CONFIG_HOME="$case_dir/config" XDG_DATA_HOME="$case_dir/data" \
        XDG_RUNTIME_DIR="$case_dir/run" HOME="$case_dir/home" QT_QPA_PLATFORM=xcb \
        SDL_AUDIODRIVER=dummy "${as_user[@]}" "$plenwick" "$1" <&7 >"$case_dir/out" 2>&1 &
    pid=$!
}

# The id of the window captioned exactly $1, waiting up to 20 s for it.
find_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1
}

# Answers the box with Return, as the player would.
answer_box() {
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null
    sleep 0.2
    xdotool key --clearmodifiers Return
}

# The program's exit code, waiting up to 20 s; kills it when it does not end.
finish() {
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 200 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program did not end"
        kill -9 "$pid"
    fi
    wait "$pid"
}

expect_unchanged() {
    [ "$(snapshot "$puzzles")" = "$before" ] || fail "the puzzle folder changed:
$(diff <(echo "$before") <(snapshot "$puzzles"))"
    [ "$(sha256sum <"$settings")" = "$settings_before" ] || fail "the settings changed:
$(cat "$settings")"
}

# Starts on $1 (with standard input on a pipe when $2 is "pipe") and expects the start-up error
# box, then exit code 1 and every file as it was.
expect_start_up_error() {
    if [ "${2:-}" = pipe ]; then start_reading_a_pipe "$1"; else start "$1"; fi
    local window
    window=$(find_window "Application Error")
    if [ -z "$window" ]; then
        fail "no Application Error box"
    else
        answer_box "$window"
    fi
    finish
    local code=$?
    [ $code = 1 ] || fail "exit code $code, not 1"
    expect_unchanged
    echo "done [$name]"
}

# Starts on $1, expects the window to open without a box, closes it with Alt+F4 (Exit) and
# expects exit code 0 and the progress file $2 to hold the records $3 afterwards.
expect_opens_and_saves() {
    local path=$1 progress=$2 entries=$3
    start "$path"
    local window
    window=$(find_window "Plenwick")
    sleep 0.5
    if [ -n "$(xdotool search --name '^Application Error$' 2>/dev/null)" ]; then
        fail "an Application Error box opened"
    fi
    if [ -z "$window" ]; then
        fail "the window did not open"
    else
        timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key --clearmodifiers alt+F4
    fi
    finish
    local code=$?
    [ $code = 0 ] || fail "exit code $code, not 0"
    cmp -s "$progress" <(records "$entries") || fail "the progress file holds $(od -c "$progress")"
    [ "$(sha256sum <"$settings")" = "$settings_before" ] || fail "the settings changed"
    echo "done [$name]"
}

# Starts on $1, whose progress file is damaged, and expects what a damaged progress file gets
# during play: the window open with the letters read and the error box over it, both captioned
# Plenwick. Answers the box, closes the window with Alt+F4 (Exit) and expects exit code 0 and
# the progress file $2 to hold the records $3, written whole.
expect_opens_with_box_and_saves() {
    local path=$1 progress=$2 entries=$3
    start "$path"
    local waited=0 window box='' main=''
    while [ $waited -lt 200 ]; do
        for window in $(xdotool search --onlyvisible --name '^Plenwick$' 2>/dev/null); do
            if xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG; then
                box=$window
            else
                main=$window
            fi
        done
        [ -n "$box" ] && [ -n "$main" ] && break
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ -n "$(xdotool search --name '^Application Error$' 2>/dev/null)" ]; then
        fail "an Application Error box opened"
    fi
    [ -n "$main" ] || fail "the window did not open"
    [ -n "$box" ] || fail "no box over the window"
    [ -n "$box" ] && answer_box "$box"
    if [ -n "$main" ]; then
        sleep 0.3
        timeout 5 xdotool windowfocus --sync "$main" 2>/dev/null
        xdotool key --clearmodifiers alt+F4
    fi
    finish
    local code=$?
    [ $code = 0 ] || fail "exit code $code, not 0"
    cmp -s "$progress" <(records "$entries") || fail "the progress file holds $(od -c "$progress")"
    [ "$(sha256sum <"$settings")" = "$settings_before" ] || fail "the settings changed"
    echo "done [$name]"
}

good='{mx:2, my:3, pattern:"LMNOPR", cs:0, title:"Other", DotV:[], DotH:[],
  words:[{h:true,x:0,y:0,length:3,txt:"across"}]}'

# --- broken puzzles ---------------------------------------------------------------------------

new_case not-json
printf 'Dear player,\nno puzzle today.\n' >"$puzzles/text.qxv"
expect_start_up_error "$puzzles/text.qxv"

new_case truncated
printf '%s' "${good:0:40}" >"$puzzles/cut.qxv"
expect_start_up_error "$puzzles/cut.qxv"

new_case missing-members
printf '{mx:2,my:3,cs:0,title:"t",DotV:[],DotH:[],words:[]}' >"$puzzles/nopattern.qxv"
expect_start_up_error "$puzzles/nopattern.qxv"

new_case short-pattern
printf '{mx:2,my:3,pattern:"LMN",cs:0,title:"t",DotV:[],DotH:[],words:[]}' >"$puzzles/short.qxv"
expect_start_up_error "$puzzles/short.qxv"

new_case zero-rows
printf '{mx:0,my:3,pattern:"",cs:0,title:"t",DotV:[],DotH:[],words:[]}' >"$puzzles/empty.qxv"
expect_start_up_error "$puzzles/empty.qxv"

new_case folder
mkdir "$puzzles/folder.qxv"
expect_start_up_error "$puzzles/folder.qxv"

new_case unreadable
printf '%s' "$good" >"$puzzles/locked.qxv"
chmod 000 "$puzzles/locked.qxv"
unprivileged
expect_start_up_error "$puzzles/locked.qxv"

# A named pipe no one writes must not keep the program waiting.
new_case named-pipe
mkfifo "$puzzles/pipe.qxv"
expect_start_up_error "$puzzles/pipe.qxv"

# Nor must standard input on a pipe, and no progress file is made beside it. The file dialog
# keeps the player's folder: /dev is none.
new_case standard-input
expect_start_up_error /dev/stdin pipe
exec 7<&-
[ ! -e /dev/stdin.RES_CW ] || fail "/dev/stdin.RES_CW was made"

# --- broken progress files --------------------------------------------------------------------

# The folder stays; Exit writes into the fallback folder.
new_case progress-folder
printf '%s' "$good" >"$puzzles/other.qxv"
mkdir "$puzzles/other.RES_CW"
expect_opens_with_box_and_saves "$puzzles/other.qxv" "$(fallback_progress "$puzzles/other.qxv")" \
    "      "
[ -d "$puzzles/other.RES_CW" ] || fail "the folder in the progress file's place is gone"

# The damaged file is kept aside, so Exit writes a whole one with the letters read from it.
new_case progress-short
printf '%s' "$good" >"$puzzles/other.qxv"
records "LMXO" | head -c 7 >"$puzzles/other.RES_CW"
records "LMXO" | head -c 7 >"$case_dir/damaged"
expect_opens_with_box_and_saves "$puzzles/other.qxv" "$puzzles/other.RES_CW" "LMX   "
cmp -s "$puzzles/other.RES_CW.damaged" "$case_dir/damaged" || fail "the damaged file was not kept"

# A progress file the player may not read, in a folder the player may not write: Exit writes
# into the fallback folder and leaves the file as it is.
new_case progress-unreadable
printf '%s' "$good" >"$puzzles/other.qxv"
records "LMXOPY" >"$puzzles/other.RES_CW"
chmod 000 "$puzzles/other.RES_CW"
chmod 555 "$puzzles"
unprivileged
expect_opens_with_box_and_saves "$puzzles/other.qxv" "$(fallback_progress "$puzzles/other.qxv")" \
    "      "
chmod 755 "$puzzles"
chmod 644 "$puzzles/other.RES_CW"
cmp -s "$puzzles/other.RES_CW" <(records "LMXOPY") || fail "the unreadable file changed"

# The entries come back and Exit writes them whole, without the bytes beyond the grid.
new_case progress-long
printf '%s' "$good" >"$puzzles/other.qxv"
{ records "LMXOPY"; printf 'trailing bytes'; } >"$puzzles/other.RES_CW"
expect_opens_and_saves "$puzzles/other.qxv" "$puzzles/other.RES_CW" "LMXOPY"

# Nothing to restore; Exit never writes through the link, but into the fallback folder.
new_case progress-dangling-link
printf '%s' "$good" >"$puzzles/other.qxv"
mkdir "$case_dir/kept"
ln -s "$case_dir/kept/other.RES_CW" "$puzzles/other.RES_CW"
expect_opens_and_saves "$puzzles/other.qxv" "$(fallback_progress "$puzzles/other.qxv")" "      "
[ -L "$puzzles/other.RES_CW" ] || fail "the link was replaced"
[ -z "$(ls -A "$case_dir/kept")" ] || fail "something was written through the link"

# A folder the player may not write: Exit saves into the fallback folder instead.
new_case read-only-folder
printf '%s' "$good" >"$puzzles/other.qxv"
{ records "LMXOPY"; } >"$puzzles/other.RES_CW"
chmod 555 "$puzzles"
unprivileged
expect_opens_and_saves "$puzzles/other.qxv" "$(fallback_progress "$puzzles/other.qxv")" "LMXOPY"
cmp -s "$puzzles/other.RES_CW" <(records "LMXOPY") || fail "the file beside the puzzle changed"
chmod 755 "$puzzles"

# --- a missing puzzle -------------------------------------------------------------------------

new_case missing
start "$puzzles/gone.qxv"
window=$(find_window "Plenwick")
if [ -z "$window" ]; then
    fail "no box"
else
    answer_box "$window"
fi
finish
code=$?
[ $code = 0 ] || fail "exit code $code, not 0"
expect_unchanged
echo "done [$name]"

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all cases passed"
