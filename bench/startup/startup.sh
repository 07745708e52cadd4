#!/usr/bin/env bash
# Launch-to-window time of the program beside a minimal Qt program that shows an empty window the
# same way, in a private X server, and its resident memory.
# Usage: startup.sh BENCH_BUILD_DIR [ROUNDS]   (ROUNDS, or STARTUP_ROUNDS, defaults to 20)
#
# wait_for_window times each start from the launch to the window's mapping, over one X
# connection. The cases take turns, round after round, so that a machine whose load changes
# during the run weighs on all of them alike; each is reported as its median and as the ratio of
# that median to the minimal Qt window's, all from this one run:
#   minimal Qt window   the yardstick (empty_window.cpp)
#   15x15               a 15x15 puzzle, the file type registered by an earlier start
#   255x255             a 255x255 puzzle, likewise
#   first start         the 15x15 puzzle with an empty XDG data and config home each time, so
#                       that the start finds no settings and registers the file type
#   255x255 aids on     the 255x255 puzzle with the solving aids kept on, its clue lists shown
set -euo pipefail
build=$(cd "${1:?bench build folder}" && pwd)
rounds=${2:-${STARTUP_ROUNDS:-20}}
warmups=2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
export SDL_AUDIODRIVER=dummy
mkdir -m 0700 "$XDG_RUNTIME_DIR"
tools=$build/bench/startup
"$tools/make_puzzle" 15 "$work/p15.qxv"
"$tools/make_puzzle" 255 "$work/p255.qxv"
mkdir -p "$work/aids/quarnel"
printf '[General]\nSolving aids=1\n' > "$work/aids/quarnel/crossword.conf"
program=$build/plenwick

inner=$(mktemp "$work/inner.XXXX")
cat > "$inner" <<INNER
set -euo pipefail
names=("minimal Qt window" "15x15" "255x255" "first start" "255x255 aids on")
# Prints the launch-to-window milliseconds of one start of case \$1.
start_once() {
  case \$1 in
    0) "$tools/wait_for_window" --time Plenwick -- "$tools/qt_empty_window" ;;
    1) "$tools/wait_for_window" --time Plenwick -- "$program" "$work/p15.qxv" ;;
    2) "$tools/wait_for_window" --time Plenwick -- "$program" "$work/p255.qxv" ;;
    3) fresh=\$(mktemp -d "$work/fresh.XXXX")
       XDG_CONFIG_HOME=\$fresh/config XDG_DATA_HOME=\$fresh/data \
         "$tools/wait_for_window" --time Plenwick -- "$program" "$work/p15.qxv"
       # The desktop's cache tools that the registration started go on by themselves; the
       # next start is not to share the machine with them.
       while pgrep -f -- "\$fresh" > /dev/null; do sleep 0.05; done ;;
    4) XDG_CONFIG_HOME="$work/aids" \
         "$tools/wait_for_window" --time Plenwick -- "$program" "$work/p255.qxv" ;;
  esac
}
# A start that registers the file type, so that the other cases find it registered.
exec 3< <("$tools/wait_for_window" --keep Plenwick -- "$program" "$work/p15.qxv"); waiter=\$!
read -r w pid <&3
sleep 1; kill \$pid; wait \$waiter; exec 3<&-
[[ -e $work/data/applications/quarnel-plenwick.desktop ]] || { echo "the file type was not registered"; exit 1; }
echo "load average before: \$(cut -d' ' -f1-3 /proc/loadavg)"
for ((w = 0; w < $warmups; w++)); do
  for c in 0 1 2 3 4; do start_once \$c > /dev/null; done
done
for ((r = 0; r < $rounds; r++)); do
  for ((k = 0; k < 5; k++)); do
    c=\$(((r + k) % 5))   # each case leads in turn
    start_once \$c >> "$work/times.\$c"
  done
done
echo "load average after:  \$(cut -d' ' -f1-3 /proc/loadavg)"
median() { sort -n "\$1" | awk '{v[NR] = \$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
base=\$(median "$work/times.0")
echo "launch to window, $rounds starts of each case taking turns after $warmups warm-ups:"
printf '  %-18s %9s %9s %9s   %s\n' case "median ms" "min ms" "max ms" "median / minimal Qt window"
for c in 0 1 2 3 4; do
  m=\$(median "$work/times.\$c")
  printf '  %-18s %9.1f %9.1f %9.1f   %.2f\n' "\${names[c]}" "\$m" \
    "\$(sort -n "$work/times.\$c" | head -1)" "\$(sort -n "$work/times.\$c" | tail -1)" \
    "\$(awk -v m="\$m" -v b="\$base" 'BEGIN {print m / b}')"
done
# The first starts are stopped as soon as their window shows; those that got as far registered.
registered=\$(find "$work" -path '*/fresh.*/data/applications/quarnel-plenwick.desktop' | wc -l)
echo "  first starts that registered the file type before they were stopped: \$registered of $((rounds + warmups))"

for run in 15 255 "255 aids"; do
  n=\${run%% *}
  config=$work/config
  [[ \$run == *aids ]] && config=$work/aids
  exec 3< <(XDG_CONFIG_HOME=\$config "$tools/wait_for_window" --keep Plenwick -- "$program" "$work/p\$n.qxv"); waiter=\$!
  read -r w pid <&3   # fails the run if the window never showed
  xdotool key --window "\$w" 38 38 38; sleep 1
  echo "peak resident memory, \${n}x\${n}\${run#\$n}: \$(awk '/VmHWM/ {print \$2, \$3}' /proc/\$pid/status)"
  kill \$pid; wait \$waiter; exec 3<&-
done
INNER
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$inner"
