#!/usr/bin/env bash
# Outputs killed while they are written: the file that was there stays whole,
# nothing half-written or empty is left beside it. strace kills the program at
# the syscall named (SIGKILL: nothing of the program runs after it).
#   killed_write.sh RUN_DIR [CLOSE_WINDOW_TOOL]
# Exits 77 (skipped) without strace; the window's case needs Xvfb too.
set -u

run_dir=$1
close_tool=${2:-}
command -v strace >/dev/null 2>&1 || { echo "skipped: no strace"; exit 77; }
# strace needs ptrace; a container may forbid it.
strace -f -qq -o /dev/null true 2>/dev/null || { echo "skipped: strace cannot trace here"; exit 77; }

work=$(mktemp -d)
x_server_pid=""
trap '[ -n "$x_server_pid" ] && kill "$x_server_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The leak checker stops the world with ptrace, which a traced program cannot.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Runs the command under strace, killed at the first call of $1 ("fsync"),
# or with $1 "write:PATH" at its first write to PATH.
killed_at() {
  local at=$1
  shift
  case "$at" in
    write:*) strace -f -qq -o /dev/null -P "${at#write:}" -e inject=write:signal=SIGKILL "$@" ;;
    *) strace -f -qq -o /dev/null -e trace="$at" -e inject="$at":signal=SIGKILL "$@" ;;
  esac
}

# The folder holds exactly the files named (sorted, one a line).
only_files() {
  local folder=$1
  shift
  local want
  want=$(printf '%s\n' "$@" | sort)
  local have
  have=$(cd "$folder" && ls -A | sort)
  [ "$have" = "$want" ] || fail "$folder holds '$have', not '$want'"
}

pal="$run_dir/palettes/kelpo.pal"
"$run_dir/kelpo-img" to-png "$run_dir/tiles/olim.bsv" "$work/olim.png" --palette "$pal" || fail "to-png"

# An image file a maker edits, killed mid-write: the old tile stays.
for at in fsync "write:$work/art/olim.bsv"; do
  rm -rf "$work/art" && mkdir "$work/art"
  printf 'a maker'"'"'s tile' >"$work/art/olim.bsv"
  killed_at "$at" "$run_dir/kelpo-img" from-png "$work/olim.png" "$work/art/olim.bsv" --palette "$pal" >/dev/null 2>&1
  status=$?
  case "$at" in
    write:*)
      # Nothing writes to the target itself: the run ends, the new tile whole.
      [ $status -eq 0 ] || fail "from-png, strace at $at: status $status"
      cmp -s "$work/art/olim.bsv" "$run_dir/tiles/olim.bsv" || fail "from-png, strace at $at: the tile is not the new one"
      ;;
    *)
      [ $status -eq 137 ] || fail "from-png killed at $at: status $status, not killed"
      [ "$(cat "$work/art/olim.bsv")" = "a maker's tile" ] || fail "from-png killed at $at: the old tile is lost"
      ;;
  esac
  only_files "$work/art" olim.bsv
done

# Killed between naming its new file and the rename, a writer leaves that
# file; the next write of the same name takes the dead writer's file away.
rm -rf "$work/art" && mkdir "$work/art"
printf 'a maker'"'"'s tile' >"$work/art/olim.bsv"
killed_at rename "$run_dir/kelpo-img" from-png "$work/olim.png" "$work/art/olim.bsv" --palette "$pal" >/dev/null 2>&1
[ $? -eq 137 ] || fail "from-png was not killed at rename"
[ "$(ls -A "$work/art" | wc -l)" -eq 2 ] || fail "a kill at rename left $(ls -A "$work/art"), not the tile and a temporary file"
"$run_dir/kelpo-img" from-png "$work/olim.png" "$work/art/olim.bsv" --palette "$pal" >/dev/null 2>&1 || fail "from-png after the kill"
only_files "$work/art" olim.bsv

# The stage tools' script and picture, and a headless shot: killed, nothing is left.
mkdir "$work/out" "$work/stages"
{
  printf 'NSTG 1\r\n[ STG 1] a floor\r\nKELPOX=0\r\nKELPOY=160\r\n'
  for _ in 1 2 3 4 5 6 7 8 9; do printf '|0000000000000000|\r\n'; done
  printf '|1111111111111111|\r\nthe end\r\n'
} >"$work/stages/floor.stg"
killed_at fsync "$run_dir/kelpo-stage" solve "$work/stages/floor.stg" --script "$work/out/win.script" >/dev/null 2>&1
[ $? -eq 137 ] || fail "solve --script was not killed"
killed_at fsync "$run_dir/kelpo-stage" render "$run_dir/ind/kelpo.stg" --stage 1 "$work/out/stage.png" >/dev/null 2>&1
[ $? -eq 137 ] || fail "render was not killed"
printf '@1 shot intro.png\n@1 key enter\n' >"$work/shot.script"
killed_at fsync "$run_dir/kelpo" --headless --data "$run_dir" --script "$work/shot.script" --shots "$work/out" \
  --until 100 >/dev/null 2>&1
[ $? -eq 137 ] || fail "the headless shot was not killed"
only_files "$work/out"

# The trace and the recording, killed at every call of their writers: each
# file is the old one or the whole new one, and the next run leaves no
# temporary file behind.
mkdir "$work/lines"
printf '20 key enter\n60 key enter\n160 down right\n175 up right\n185 key up\n210 key esc\n270 quit\n' >"$work/lines.script"
play_lines() {
  "$@" "$run_dir/kelpo" --headless --data "$run_dir" --script "$work/lines.script" \
    --trace "$work/lines/trace.txt" --record "$work/lines/game.rec" >/dev/null 2>&1
}
play_lines env || fail "the trace and recording run failed"
cp "$work/lines/trace.txt" "$work/new-trace.txt"
cp "$work/lines/game.rec" "$work/new-game.rec"
# How often each call comes in a whole run (the writes are all the writers': nothing else is written).
strace -f -qq -o "$work/calls.txt" -e trace=write,fsync,rename "$run_dir/kelpo" --headless --data "$run_dir" \
  --script "$work/lines.script" --trace "$work/lines/trace.txt" --record "$work/lines/game.rec" >/dev/null 2>&1
kills=0
for call in write fsync rename; do
  count=$(grep -c "${call}(" "$work/calls.txt")
  [ "$count" -gt 0 ] || fail "no $call in a run with a trace and a recording"
  for n in $(seq 1 "$count"); do
    printf 'old trace\n' >"$work/lines/trace.txt"
    printf '@1 key x\n' >"$work/lines/game.rec"
    { play_lines strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":signal=SIGKILL:when="$n"; } 2>/dev/null
    status=$?
    [ $status -eq 137 ] || fail "not killed at $call $n: status $status"
    kills=$((kills + 1))
    for kept in trace.txt:new-trace.txt:'old trace' game.rec:new-game.rec:'@1 key x'; do
      IFS=: read -r file new old <<<"$kept"
      [ "$(cat "$work/lines/$file")" = "$old" ] || cmp -s "$work/lines/$file" "$work/$new" ||
        fail "killed at $call $n: $file is neither the old one nor the whole new one: $(head -c 200 "$work/lines/$file")"
    done
    # The next run takes the dead writer's temporary files away.
    play_lines env || fail "the run after the kill at $call $n failed"
    only_files "$work/lines" game.rec trace.txt
  done
done
echo "the trace and recording killed at $kills calls"

# The window's settings write-back, killed when it writes the player's file.
if [ -n "$close_tool" ] && [ -x "$close_tool" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  . "$(dirname "$0")/window_rig.sh"
  x_server
  window_case() {
    local at=$1
    local config="$work/config/kelpo/kelpo.cfg"
    rm -rf "$work/config" && mkdir -p "$work/config/kelpo"
    printf '# mine\nfullscreen = no   # as I like it\nscale = 2\n' >"$config"
    cp "$config" "$work/mine.cfg"
    XDG_CONFIG_HOME="$work/config" XDG_PICTURES_DIR="$work/pictures" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 \
      bash -c '
        killed_at() { '"$(declare -f killed_at | sed 1,2d | sed '$d')"'; }
        run_dir=$1 at=$2 close_tool=$3
        (cd "$run_dir" && killed_at "$at" ./kelpo --fullscreen) >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 1 100); do
          wid=$(xdotool search --onlyvisible --name "^kelpo$" 2>/dev/null | head -n 1)
          [ -n "$wid" ] && break
          sleep 0.1
        done
        [ -n "$wid" ] && "$close_tool" "$wid"
        wait $pid
        echo $? >"$4"
      ' _ "$run_dir" "$at" "$close_tool" "$work/status"
    status=$(cat "$work/status" 2>/dev/null || echo none)
    # Status 2 is kelpo finding no display: the X server, busy with the other
    # tests, refused it before anything was written. Once more, then it counts.
    if [ "$status" = 2 ] && [ -z "${retried:-}" ]; then
      retried=yes
      window_case "$at"
      return
    fi
    retried=""
    case "$at" in
      write:*)
        [ "$status" = 0 ] || fail "window, strace at $at: status $status"
        [ "$(cat "$config")" = "$(printf '# mine\nfullscreen = yes   # as I like it\nscale = 2')" ] ||
          fail "window, strace at $at: the settings are not the player's with fullscreen = yes: $(cat "$config")"
        ;;
      *)
        [ "$status" = 137 ] || fail "window killed at $at: status $status, not killed"
        cmp -s "$config" "$work/mine.cfg" || fail "window killed at $at: the player's settings are lost: $(cat "$config")"
        ;;
    esac
    only_files "$work/config/kelpo" kelpo.cfg
  }
  window_case fsync
  window_case "write:$work/config/kelpo/kelpo.cfg"
else
  echo "the window's case skipped: no Xvfb, xdotool or close_window tool"
fi

[ $failures -eq 0 ] && echo "all killed writes left whole files"
[ $failures -eq 0 ]
