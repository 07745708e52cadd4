#!/bin/bash
# A clue of thousands of characters never takes the grid's place: the window stays inside the
# screen, the grid's last row shows whole above the clue panel, and the down clue shows below
# the across clue, cut short.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
puzzle=$PUZZLES/long.qxv
long=$(printf 'a long clue that goes on and on %.0s' $(seq 150))
printf '{mx:3,my:3,pattern:"ABCDEFGHI",cs:0,title:"t",DotV:[],DotH:[],words:[
  {h:true,x:0,y:0,length:3,txt:"%s"},{h:false,x:0,y:0,length:3,txt:"down"}]}' "$long" >"$puzzle"

start_app "$puzzle"
wait_window "$MAIN_TITLE"
geometry "$WIN"
((WY >= 0 && WY + WH <= screen_h)) || fail "window ${WW}x$WH+$WX+$WY is not inside the screen"
((WH > screen_h - 40)) || fail "the clue panel leaves most of the screen unused: $WH of $screen_h"
expect_eq "width" 62 "$WW"

shot "$WIN" "$E2E_WORK/window.txt"
# The grid's last row: its three cells white inside, the grid's edges around them, no cream.
expect_eq "cream over the grid" 0 "$(count_colour "$E2E_WORK/window.txt" 0 0 62 61 '#FFFBF0')"
for c in 1 2; do
    expect_eq "cell ($c, 2) whole" 289 \
        "$(count_colour "$E2E_WORK/window.txt" $((c * 20 + 3)) 43 $((c * 20 + 20)) 60 '#FFFFFF')"
done
# The down clue in grey on cream, on the panel's last line above its frame.
grey=$(count_colour "$E2E_WORK/window.txt" 18 $((WH - 20)) 58 $((WH - 4)) '#808080')
((grey > 10)) || fail "no down clue at the panel's bottom ($grey grey pixels)"
exit_app "$WIN"
