#!/usr/bin/env bash
# Installs the build into a fresh prefix and plays the whole game from there,
# headless, from a folder without data, with no --data: the installed kelpo
# must find its own.
#   install_test.sh BUILD_DIR VICTORY_SCRIPT
set -eu
build=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
prefix=$work/prefix
for file in bin/kelpo bin/kelpo-img share/kelpo/ind/kelpo.stg share/kelpo/palettes/kelpo.pal \
            share/kelpo/tiles/olim.bsv share/applications/kelpo.desktop share/metainfo/org.example.kelpo.metainfo.xml \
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

# The installed window, when this build has one: it opens (SDL's dummy driver) and a replay ends it.
if [ -e "$prefix/bin/kelpo-windowed" ]; then
  printf '@1 quit\n' >"$work/quit.txt"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$prefix/bin/kelpo" --config "$work/kelpo.cfg" --replay "$work/quit.txt" \
    2>"$work/err.txt" || fail "the installed window: $(cat "$work/err.txt")"
fi
# The Debian package holds the same.
if command -v dpkg-deb >/dev/null 2>&1; then
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
  deb=$(ls "$work"/package/kelpo_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "no Debian package"
  dpkg-deb -c "$deb" | awk '{print $6}' >"$work/package.txt"
  for file in ./usr/bin/kelpo ./usr/share/kelpo/ind/kelpo.stg ./usr/share/applications/kelpo.desktop \
              ./usr/share/man/man6/kelpo.6; do
    grep -qx "$file" "$work/package.txt" || fail "not in the package: $file"
  done
fi
echo "installed and played to the victory"
