#!/usr/bin/env bash
# The game in a real window, in a virtual X server: the intro's red title bar,
# Return, the menu, then the window closed (status 0).
#   window_smoke.sh RUN_DIR CLOSE_WINDOW_TOOL
# Exits 77 (skipped) when the tools are missing.
set -u

run_dir=$1
close_tool=$2
[ -x "$close_tool" ] || { echo "skipped: no close_window tool"; exit 77; }
. "$(dirname "$0")/window_rig.sh"
window_test import convert

(cd "$run_dir" && exec ./kelpo) >"$work/out.txt" 2>&1 &
pid=$!

wait_for_window "$pid" '^kelpo$' "$work/out.txt"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
# The window's class names the game, as the desktop entry does, whichever
# program opened it.
if command -v xprop >/dev/null 2>&1; then
  class=$(xprop -id "$wid" WM_CLASS 2>/dev/null)
  [ "$class" = 'WM_CLASS(STRING) = "kelpo", "kelpo"' ] || fail "the window's class: $class"
fi

# Share of the capture in the intro bar's red (EGA red, 170 0 0).
red_share() {
  import -window "$wid" "$work/shot.png" 2>/dev/null || { echo 0; return; }
  convert "$work/shot.png" -fill black +opaque 'rgb(170,0,0)' -fill white -opaque 'rgb(170,0,0)' \
    -colorspace gray -format '%[fx:mean]' info: 2>/dev/null || echo 0
}

# Waits until the red share satisfies the awk test $1 (given as "r > 0.01").
wait_for() {
  for _ in $(seq 1 100); do
    share=$(red_share)
    awk -v r="$share" "BEGIN { exit !($1) }" && return 0
    sleep 0.1
  done
  return 1
}

wait_for "r > 0.01" || fail "no red title bar on the intro (red share $share)"
cp "$work/shot.png" "$work/intro.png"

xdotool key --window "$wid" Return
# The menu: the intro's bar gone and the ground row lit along the bottom,
# where the intro is black.
menu=0
for _ in $(seq 1 150); do
  share=$(red_share)
  bottom=$(convert "$work/shot.png" -gravity south -crop 100%x5%+0+0 +repage -colorspace gray \
    -format '%[fx:mean]' info: 2>/dev/null || echo 0)
  awk -v r="$share" -v b="$bottom" 'BEGIN { exit !(r < 0.001 && b > 0.05) }' && { menu=1; break; }
  sleep 0.1
done
[ "$menu" = 1 ] || fail "the intro did not give way to the menu (red share $share, bottom $bottom)"

"$close_tool" "$wid" || fail "could not ask the window to close"
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "kelpo still running after its window was closed"
fi
wait "$pid"
status=$?
pid=""
[ "$status" = 0 ] || fail "closing the window gave status $status: $(cat "$work/out.txt")"
echo "ok: intro, menu, closed with status 0"
