#!/usr/bin/env bash
# Start-up time and memory of the program in a private X server, beside a minimal Qt program
# that shows an empty window the same way. Usage: startup.sh BENCH_BUILD_DIR
set -euo pipefail
build=$(cd "${1:?bench build folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
export SDL_AUDIODRIVER=dummy
mkdir -m 0700 "$XDG_RUNTIME_DIR"
tools=$build/bench/startup
"$tools/make_puzzle" 15 "$work/p15.qxv"
"$tools/make_puzzle" 255 "$work/p255.qxv"
program=$build/plenwick

inner=$(mktemp "$work/inner.XXXX")
cat > "$inner" <<INNER
set -euo pipefail
# wait_for_window watches the server over one connection from before the launch to the map, so
# the time counts no polling interval, and a loaded server is not flooded with new clients.
"$tools/wait_for_window" Plenwick -- "$program" "$work/p15.qxv"   # the first start registers the file type
hyperfine --warmup 3 --runs 30 -N \
  "$tools/wait_for_window Plenwick -- $tools/qt_empty_window" \
  "$tools/wait_for_window Plenwick -- $program $work/p15.qxv"
for n in 15 255; do
  exec 3< <("$tools/wait_for_window" --keep Plenwick -- "$program" "$work/p\$n.qxv"); waiter=\$!
  read -r w pid <&3   # fails the run if the window never showed
  xdotool key --window "\$w" 38 38 38; sleep 1
  echo "peak resident memory, \${n}x\${n}: \$(awk '/VmHWM/ {print \$2, \$3}' /proc/\$pid/status)"
  kill \$pid; wait \$waiter; exec 3<&-
done
INNER
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$inner"
