#!/usr/bin/env bash
# The Debian package, in three steps (each a test):
#   debian_test.sh make BUILD_DIR PACKAGE_DIR      cpack writes PACKAGE_DIR/kelpo_*.deb
#   debian_test.sh lintian BUILD_DIR PACKAGE_DIR   lintian finds no error and no warning
#   debian_test.sh play BUILD_DIR PACKAGE_DIR VICTORY_SCRIPT
#                                                  unpacked into a throwaway root, it plays to the victory
set -eu
step=$1
build=$2
packages=$3

fail() {
  echo "FAIL: $*"
  exit 1
}
the_deb() {
  local deb
  deb=$(ls "$packages"/kelpo_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "no Debian package in $packages"
  echo "$deb"
}

case "$step" in
make)
  rm -rf "$packages"
  (cd "$build" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$packages") >"$build/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$build/cpack.log")"
  deb=$(the_deb)
  dpkg-deb --info "$deb"
  # The extended description as written, with no markup turned into entities.
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "no extended description"
  ! dpkg-deb -f "$deb" Description | grep -E '&[a-z]+;' || fail "entities in the description"
  ;;
lintian)
  deb=$(the_deb)
  command -v lintian >/dev/null || fail "lintian is not installed"
  # Every tag shown, the informational and overridden ones too. lintian fails
  # on an error tag (or on a package it cannot read); a warning is ours to see.
  status=0
  lintian --display-info --show-overrides "$deb" >"$packages/lintian.txt" 2>&1 || status=$?
  cat "$packages/lintian.txt"
  [ "$status" = 0 ] || fail "lintian on $(basename "$deb"): status $status"
  ! grep -qE '^[EW]: ' "$packages/lintian.txt" || fail "lintian on $(basename "$deb"): a warning"
  echo "lintian: no error, no warning"
  ;;
play)
  script=$4
  deb=$(the_deb)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -x "$deb" "$work/root"
  root=$work/root
  for file in usr/games/kelpo usr/games/kelpo-windowed usr/games/kelpo-stage usr/games/kelpo-img \
              usr/share/kelpo/ind/kelpo.stg usr/share/kelpo/palettes/kelpo.pal usr/share/kelpo/tiles/olim.bsv \
              usr/share/applications/kelpo.desktop usr/share/metainfo/org.example.kelpo.metainfo.xml \
              usr/share/man/man6/kelpo.6.gz usr/share/man/man6/kelpo-stage.6.gz usr/share/man/man1/kelpo-img.1.gz \
              usr/share/doc/kelpo/copyright usr/share/doc/kelpo/changelog.Debian.gz; do
    [ -e "$root/$file" ] || fail "not in the package: /$file"
  done
  # The system's libpng and zlib, not copies of them.
  ldd "$root/usr/games/kelpo" | grep -q 'libpng16\.so' || fail "kelpo does not link the system's libpng"
  ldd "$root/usr/games/kelpo" | grep -q 'libz\.so' || fail "kelpo does not link the system's zlib"
  # SDL is its window program's alone: a headless run maps none of it.
  ! ldd "$root/usr/games/kelpo" | grep -qi 'sdl' || fail "kelpo links SDL"

  # From a folder without data and with no --data: the unpacked kelpo finds its own.
  mkdir "$work/elsewhere"
  cd "$work/elsewhere"
  "$root/usr/games/kelpo" --version | grep -q '^kelpo ' || fail "--version"
  "$root/usr/games/kelpo" --headless --script "$script" --trace "$work/trace.txt" 2>"$work/err.txt" ||
    fail "the unpacked kelpo: $(cat "$work/err.txt")"
  [ "$(grep -c ' victory$' "$work/trace.txt")" = 1 ] || fail "no victory in the trace"
  # The game ends in the victory and comes back to its menu.
  grep ' game-over ' "$work/trace.txt" | tail -n 1 | grep -q ' reason=victory$' || fail "the game did not end in the victory"
  ! grep -q ' error ' "$work/trace.txt" || fail "an error in the trace: $(grep ' error ' "$work/trace.txt")"
  "$root/usr/games/kelpo-stage" check "$root/usr/share/kelpo/ind/kelpo.stg" >"$work/check.txt" 2>&1 ||
    fail "the unpacked kelpo-stage: $(cat "$work/check.txt")"
  "$root/usr/games/kelpo-img" to-png "$root/usr/share/kelpo/tiles/olim.bsv" "$work/olim.png" 2>"$work/err.txt" ||
    fail "the unpacked kelpo-img: $(cat "$work/err.txt")"
  # The unpacked kelpo hands the window to its window program (SDL's dummy driver) and a replay ends it.
  printf '@1 quit\n' >"$work/quit.txt"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$root/usr/games/kelpo" --config "$work/kelpo.cfg" \
    --replay "$work/quit.txt" 2>"$work/err.txt" || fail "the unpacked window: $(cat "$work/err.txt")"
  echo "unpacked from $(basename "$deb") and played to the victory"
  ;;
*)
  fail "unknown step $step"
  ;;
esac
