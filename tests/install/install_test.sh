#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays the whole game from there,
# headless, from a folder without data, with no --data: the installed kelpo
# must find its own.
#   install_test.sh BUILD_DIR VICTORY_SCRIPT window|headless
set -eu
build=$1
script=$2
kind=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
prefix=$work/prefix
for file in bin/kelpo bin/kelpo-img share/kelpo/ind/kelpo.stg share/kelpo/palettes/kelpo.pal \
            share/kelpo/tiles/olim.bsv share/applications/org.example.kelpo.desktop share/metainfo/org.example.kelpo.metainfo.xml \
            share/man/man6/kelpo.6 share/man/man6/kelpo-stage.6 share/man/man1/kelpo-img.1 \
            share/icons/hicolor/16x16/apps/kelpo.png share/icons/hicolor/256x256/apps/kelpo.png; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done

mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/kelpo" --version | grep -q '^kelpo ' || fail "--version"
"$prefix/bin/kelpo" --headless --script "$script" --trace "$work/trace.txt" 2>"$work/err.txt" ||
  fail "the installed kelpo: $(cat "$work/err.txt")"
grep -q ' victory$' "$work/trace.txt" || fail "no victory in the trace"
grep -q ' game-over reason=victory$' "$work/trace.txt" || fail "the game did not end in victory"

# The installed window, when this build has one: kelpo hands it to its window
# program, which opens it (SDL's dummy driver), and a replay ends it.
if [ "$kind" = window ]; then
  for file in bin/kelpo-windowed share/man/man6/kelpo-windowed.6; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
  done
  printf '@1 quit\n' >"$work/quit.txt"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$prefix/bin/kelpo" --config "$work/kelpo.cfg" --replay "$work/quit.txt" \
    2>"$work/err.txt" || fail "the installed window: $(cat "$work/err.txt")"
fi
echo "installed and played to the victory"
