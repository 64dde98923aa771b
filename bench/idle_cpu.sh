#!/usr/bin/env bash
# How much of one core the program uses while it idles in a key loop.
#
#   bench/idle_cpu.sh PROGRAM [--seconds N] [--menu] [--shots DIR] [-- ARGS...]
#
# PROGRAM is build/run/kelpo (or bench's kelpo-window-demo); it runs from
# its own directory in a virtual X server. Phase 1 measures it on its first
# screen (the intro's wait for Enter); with --menu, Enter is then typed and
# phase 2 measures the screen that follows (the menu's key loop). Prints the
# CPU time (user + system) as a percentage of one core for each phase.
set -euo pipefail

usage() { echo "usage: $0 PROGRAM [--seconds N] [--menu] [--shots DIR] [-- ARGS...]" >&2; exit 2; }

[ $# -ge 1 ] || usage
program=$(realpath "$1"); shift
seconds=10
menu=0
shots=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
    --menu) menu=1; shift ;;
    --shots) [ $# -ge 2 ] || usage; shots=$(realpath "$2"); shift 2 ;;
    --) shift; args=("$@"); break ;;
    *) usage ;;
  esac
done
[ -x "$program" ] || { echo "$0: $program is not an executable" >&2; exit 2; }

# Inside a virtual X server of its own: no auto-repeat, no TCP.
if [ -z "${KELPO_IDLE_INNER:-}" ]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "$0: needs $tool" >&2; exit 2; }
  done
  inner=("$program" --seconds "$seconds")
  [ "$menu" = 1 ] && inner+=(--menu)
  [ -n "$shots" ] && inner+=(--shots "$shots")
  exec env KELPO_IDLE_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24 -r -nolisten tcp" \
    "$0" "${inner[@]}" -- "${args[@]}"
fi

hz=$(getconf CLK_TCK)
cpu_ticks() {
  # utime and stime, fields 14 and 15, counted after the ")" that ends the name.
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}
now() { date +%s.%N; }

shot() {
  [ -n "$shots" ] || return 0
  mkdir -p "$shots"
  import -window root "$shots/$1.png" 2>/dev/null || true
}

cd "$(dirname "$program")"
SDL_AUDIODRIVER=dummy "$program" "${args[@]}" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=""
for _ in $(seq 100); do
  window=$(xdotool search --pid "$pid" --name kelpo 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "$0: $program ended before its window opened" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "$0: no window" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true

measure() {
  local name=$1 start_ticks start_time end_ticks end_time
  start_ticks=$(cpu_ticks "$pid"); start_time=$(now)
  sleep "$seconds"
  end_ticks=$(cpu_ticks "$pid"); end_time=$(now)
  awk -v n="$name" -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v a="$start_time" -v b="$end_time" \
    'BEGIN { printf "%-8s %5.1f %% of one core (%.2f s CPU in %.1f s)\n", n, 100 * t / hz / (b - a), t / hz, b - a }'
  shot "$name"
}

sleep 2  # start-up: loading and the first screen
measure intro
if [ "$menu" = 1 ]; then
  xdotool key --window "$window" Return
  sleep 5  # the fades and the change of screen
  measure menu
fi
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
trap - EXIT
