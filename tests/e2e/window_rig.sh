# What the window tests share, sourced by them: their start, an X server of
# their own, the drivers, the player's files kept out of the test (and the
# test's out of theirs), the sanitizer's suppressions, and the wait for
# kelpo's window. Without window_test, needs $work and fail().

# window_test [TOOL...]: the start of a window test. Skips it (status 77)
# when Xvfb, xdotool or a TOOL is missing; makes $work and fail(); on exit
# ends kelpo ($pid) and the X server and removes $work; starts the X server
# and sets the window's environment.
window_test() {
  local tool
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
  done
  work=$(mktemp -d)
  pid=""
  x_server_pid=""
  trap window_test_cleanup EXIT
  fail() {
    echo "FAIL: $*"
    exit 1
  }
  x_server
  window_env
}

window_test_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$x_server_pid" ] && kill "$x_server_pid" 2>/dev/null
  rm -rf "$work"
}

# x_server: starts a virtual X server on a display it picks itself, so that
# tests starting theirs at the same moment never take the same one; sets
# DISPLAY and x_server_pid (the caller's cleanup ends it).
x_server() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -r 3>"$work/display" >"$work/xvfb.txt" 2>&1 &
  x_server_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$x_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "no X server: $(cat "$work/xvfb.txt")"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# window_env: the environment a window run gets.
window_env() {
  export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
  export XDG_CONFIG_HOME="$work/config" XDG_PICTURES_DIR="$work/pictures" XDG_STATE_HOME="$work/state"
  # The sanitizer build checks for leaks here too; the system libraries' own
  # (D-Bus keeps memory until exit) are suppressed by name, nothing else.
  export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# wait_for_window PID TITLE_PATTERN LOG: sets wid to the first visible window
# whose title matches, within 10 s; fails with LOG if kelpo ends first.
wait_for_window() {
  local pid=$1 pattern=$2 log=$3
  wid=""
  for _ in $(seq 1 100); do
    wid=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "kelpo ended before showing a window: $(cat "$log")"
    sleep 0.1
  done
  fail "no kelpo window"
}
