#!/bin/bash
# Starts from a puzzle whose name is not UTF-8 text, and from an environment without HOME: the
# puzzle opens and its progress keeps the name's bytes; the settings go to the account's home.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

note "a puzzle name with a Latin-1 byte"
name=$'caf\xe9'
cp "$PUZZLES/Starter.qxv" "$PUZZLES/$name.qxv"
start_app "$PUZZLES/$name.qxv"
wait_window "$MAIN_TITLE"
focus "$WIN"
click_cell "$WIN" 0 0
press "${KEY_OF[S]}"
exit_app "$WIN"
progress=$PUZZLES/$name.RES_CW
[[ -f $progress ]] || fail "no progress file of the same bytes: $(ls "$PUZZLES" | od -c)"
expect_eq "first record of the progress file" "53 00" "$(head -c 2 "$progress" | progress_hex /dev/stdin)"
expect_eq "progress files" 1 "$(find "$PUZZLES" -name '*.RES_CW' | wc -l)"
expect_eq "folder of the file dialog" "$PUZZLES" "$(setting Solve)"

note "no HOME: the settings go to the home of the account"
wrapper=$(find /usr/lib /usr/lib64 -maxdepth 2 -name libnss_wrapper.so 2>/dev/null | head -n 1)
[[ -n $wrapper ]] || fail "libnss_wrapper.so is not installed; make deps installs libnss-wrapper"
account=$E2E_WORK/account
mkdir -p "$account"
printf 'player:x:%s:%s:Player:%s:/bin/sh\n' "$(id -u)" "$(id -g)" "$account" >"$E2E_WORK/passwd"
printf 'players:x:%s:\n' "$(id -g)" >"$E2E_WORK/group"
[[ -e /.config ]] && root_config_before=yes || root_config_before=no
program=$PLENWICK
PLENWICK=env start_app -u HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    LD_PRELOAD="$wrapper" NSS_WRAPPER_PASSWD="$E2E_WORK/passwd" NSS_WRAPPER_GROUP="$E2E_WORK/group" \
    "$program" "$PUZZLES/Starter.qxv"
wait_window "$MAIN_TITLE"
exit_app "$WIN"
[[ -s $account/.config/quarnel/crossword.conf ]] ||
    fail "no settings in the account's home: $(find "$account" | head -n 20)"
[[ -e /.config ]] && root_config_after=yes || root_config_after=no
expect_eq "a .config folder at the root" "$root_config_before" "$root_config_after"
