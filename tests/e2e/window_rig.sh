# What the window tests share, sourced by them: the drivers, the player's
# files kept out of the test (and the test's out of theirs), the sanitizer's
# suppressions, and the wait for kelpo's window. Needs $work and fail().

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
