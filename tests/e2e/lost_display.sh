#!/usr/bin/env bash
# The X server going away under an open window: one "kelpo:" line and status 1.
#   lost_display.sh RUN_DIR
# Exits 77 (skipped) when the tools are missing.
set -u
run_dir=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
server=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# An X server of our own, so that it can be ended under the window.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -r >"$work/xvfb.txt" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "no X server: $(cat "$work/xvfb.txt")"
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
export XDG_CONFIG_HOME="$work/config" XDG_PICTURES_DIR="$work/pictures" XDG_STATE_HOME="$work/state"

(cd "$run_dir" && exec ./kelpo) >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
. "$(dirname "$0")/window_rig.sh"
wait_for_window "$pid" '^kelpo$' "$work/err.txt"

kill "$server"
wait "$server" 2>/dev/null
server=""
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "kelpo still running after its display went away"
wait "$pid"
status=$?
pid=""
[ "$status" = 1 ] || fail "status $status, not 1: $(cat "$work/err.txt")"
[ "$(wc -l <"$work/err.txt")" = 1 ] || fail "not one line: $(cat "$work/err.txt")"
grep -q '^kelpo: lost the display' "$work/err.txt" || fail "not our line: $(cat "$work/err.txt")"
echo "ok: $(cat "$work/err.txt")"
