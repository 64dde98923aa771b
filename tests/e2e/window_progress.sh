#!/usr/bin/env bash
# Progress kept between two window runs, in a virtual X server: a first run
# plays stage 2 (--stage 2), the second one's F2 picks it in the menu, and
# Jouer starts there; the title names the stage both times.
#   window_progress.sh RUN_DIR CLOSE_WINDOW_TOOL
# Exits 77 (skipped) when the tools are missing.
set -u

run_dir=$1
close_tool=$2
[ -x "$close_tool" ] || { echo "skipped: no close_window tool"; exit 77; }
. "$(dirname "$0")/window_rig.sh"
window_test

start() {
  : >"$work/trace.txt"
  (cd "$run_dir" && exec ./kelpo --scale 1 --trace "$work/trace.txt" "$@") >"$work/out.txt" 2>&1 &
  pid=$!
  wait_for_window "$pid" '^kelpo' "$work/out.txt"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
}

# Waits until the trace has a line ending in $1.
wait_event() {
  for _ in $(seq 1 200); do
    grep -q " $1\$" "$work/trace.txt" && return 0
    sleep 0.05
  done
  fail "no '$1' in the trace: $(cat "$work/trace.txt")"
}

# Waits until the window's title matches the pattern $1.
wait_title() {
  for _ in $(seq 1 200); do
    title=$(xdotool getwindowname "$wid" 2>/dev/null)
    [[ "$title" =~ $1 ]] && return 0
    sleep 0.05
  done
  fail "the title stays '$title', not $1"
}

stop() {
  "$close_tool" "$wid" || fail "could not ask the window to close"
  wait "$pid"
  status=$?
  pid=""
  [ "$status" = 0 ] || fail "closing the window gave status $status: $(cat "$work/out.txt")"
}

start --stage 2
wait_event "screen mode=text"
xdotool key --window "$wid" Return
wait_event "menu"
xdotool key --window "$wid" Return
wait_title '^kelpo - niveau 2, .+'
stop
ls "$work/state/kelpo"/progress-*.txt >/dev/null 2>&1 || fail "no progress file in $work/state/kelpo"
grep -q '^furthest = 2$' "$work/state/kelpo"/progress-*.txt || fail "progress: $(cat "$work/state/kelpo"/progress-*.txt)"

start
wait_event "screen mode=text"
xdotool key --window "$wid" Return
wait_event "menu"
# F2 is the window's; the game never sees it.
xdotool key --window "$wid" F2
sleep 0.3
xdotool key --window "$wid" Return
wait_title '^kelpo - niveau 2, .+'
stop

# Two windows of one player: this one starts (stage 2 reached so far); the
# other meanwhile reaches stage 5 and turns fullscreen on. This one then
# reaches stage 3 and quits: the file keeps 5, and fullscreen stays on.
progress=$(ls "$work/state/kelpo"/progress-*.txt)
config="$work/config/kelpo/kelpo.cfg"
grep -q '^fullscreen = no$' "$config" || fail "settings: $(cat "$config")"
start --stage 3
wait_event "screen mode=text"
sed -i 's/^furthest = .*/furthest = 5/' "$progress"
sed -i 's/^fullscreen = no$/fullscreen = yes/' "$config"
xdotool key --window "$wid" Return
wait_event "menu"
xdotool key --window "$wid" Return
wait_title '^kelpo - niveau 3, .+'
stop
grep -q '^furthest = 5$' "$progress" || fail "the other window's stage 5 is lost: $(cat "$progress")"
grep -q '^fullscreen = yes$' "$config" || fail "the other window's fullscreen is lost: $(cat "$config")"
echo "ok: stage 2 kept, picked with F2 and played; two windows merged"
