#!/usr/bin/env bash
# The X server going away under an open window: one "kelpo:" line and status 1.
#   lost_display.sh RUN_DIR
# Exits 77 (skipped) when the tools are missing.
set -u
run_dir=$1
# An X server of our own, so that it can be ended under the window.
. "$(dirname "$0")/window_rig.sh"
window_test

(cd "$run_dir" && exec ./kelpo) >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
wait_for_window "$pid" '^kelpo$' "$work/err.txt"

kill "$x_server_pid"
wait "$x_server_pid" 2>/dev/null
x_server_pid=""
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
