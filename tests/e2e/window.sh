#!/bin/bash
# The window opens sized to the grid plus its clue panel, centred on the screen, borderless and
# kept on top.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

screen_w=1024
screen_h=768

# puzzle, width = columns x 20 + 2, grid height = rows x 20 + 2
cases=(
    "Starter.qxv 142 102"
    "Harbour.qxv 262 262"
    "Srpski.qxv 182 182"
)
for case in "${cases[@]}"; do
    read -r puzzle width grid_height <<<"$case"
    note "$puzzle"
    start_app "$PUZZLES/$puzzle"
    wait_window "$MAIN_TITLE"
    geometry "$WIN"
    expect_eq "$puzzle: width" "$width" "$WW"
    ((WH > grid_height)) || fail "$puzzle: height $WH leaves no room for the clues below the grid ($grid_height)"
    # Centred on the screen's work area, with the clue panel counted in.
    expect_eq "$puzzle: left" $(((screen_w - width) / 2)) "$WX"
    expect_eq "$puzzle: top" $(((screen_h - WH) / 2)) "$WY"

    state=$(xprop -id "$WIN" _NET_WM_STATE)
    [[ $state == *_NET_WM_STATE_ABOVE* ]] || fail "$puzzle: not kept on top: $state"
    # Motif hints: flags, functions, decorations, ...; flag 2 says the decorations count.
    IFS=', ' read -r flags _ decorations _ <<<"$(xprop -id "$WIN" _MOTIF_WM_HINTS | sed 's/.*= *//')"
    (((flags & 2) && decorations == 0)) || fail "$puzzle: window asks for a frame: $flags $decorations"
    exit_app "$WIN"
done
