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
"$build/bench/startup/make_puzzle" 15 "$work/p15.qxv"
"$build/bench/startup/make_puzzle" 255 "$work/p255.qxv"
program=$build/plenwick

inner=$(mktemp "$work/inner.XXXX")
cat > "$inner" <<INNER
set -euo pipefail
# xdotool's own --sync waits half a second between looks, far coarser than what is measured.
shown() {
  "\$@" 2>"$work/stderr.txt" & pid=\$!
  # A program that dies before its window shows (a busy server may refuse a connection) fails
  # the run instead of leaving it waiting for ever.
  until xdotool search --onlyvisible --name '^Plenwick\$' >/dev/null 2>&1; do
    kill -0 \$pid 2>/dev/null || { echo "\$1 ended before showing its window:" >&2; cat "$work/stderr.txt" >&2; return 1; }
    sleep 0.002
  done
  kill \$pid; wait \$pid 2>/dev/null || true
}
export -f shown
"$program" "$work/p15.qxv" 2>/dev/null & pid=\$!   # the first start registers the file type
xdotool search --sync --onlyvisible --name '^Plenwick\$' >/dev/null; kill \$pid; wait \$pid 2>/dev/null || true
hyperfine --warmup 3 --runs 30 -N \
  "bash -c 'shown $build/bench/startup/qt_empty_window'" \
  "bash -c 'shown $program $work/p15.qxv'"
for n in 15 255; do
  "$program" "$work/p\$n.qxv" 2>/dev/null & pid=\$!
  w=\$(xdotool search --sync --onlyvisible --name '^Plenwick\$' | head -1)
  xdotool key --window "\$w" 38 38 38; sleep 1
  echo "peak resident memory, \${n}x\${n}: \$(awk '/VmHWM/ {print \$2, \$3}' /proc/\$pid/status)"
  kill \$pid; wait \$pid 2>/dev/null || true
done
INNER
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$inner"
