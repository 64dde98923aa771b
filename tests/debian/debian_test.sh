#!/usr/bin/env bash
# The Debian package built from debian/ as Debian builds it, in steps (each a test):
#   debian_test.sh build SOURCE WORK         the source package and the binaries, from a copy of SOURCE,
#                                            by dpkg-buildpackage into WORK/first
#   debian_test.sh rebuild SOURCE WORK       the binaries again from that source package, unpacked
#                                            elsewhere, in another time zone, locale and umask
#   debian_test.sh reproducible SOURCE WORK  both builds gave the same bytes
#   debian_test.sh lintian SOURCE WORK       lintian finds no error and no warning in the source or binaries
#   debian_test.sh play SOURCE WORK          unpacked into a throwaway root, it plays to the victory
set -eu
step=$1
source=$2
work=$3
first=$work/first
second=$work/second/elsewhere

fail() {
  echo "FAIL: $*"
  exit 1
}
arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
# The binary package of a build folder.
the_deb() {
  local deb="$1/kelpo_${version}_$arch.deb"
  [ -f "$deb" ] || fail "no $(basename "$deb") in $1"
  echo "$deb"
}
# dpkg-buildpackage in the current folder, its log in $1.
build_here() {
  local log=$1
  shift
  DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc "$@" >"$log" 2>&1 ||
    fail "dpkg-buildpackage $*: $(tail -n 40 "$log")"
}

case "$step" in
build)
  rm -rf "$first"
  tree=$first/kelpo-$upstream
  mkdir -p "$tree"
  # The sources as they are now, without build folders: what git knows and
  # would add, or the whole folder outside a checkout.
  if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z -co --exclude-standard | while IFS= read -r -d '' file; do
      [ -e "$file" ] && printf '%s\0' "$file"
    done | tar -cf - --null -T -) | tar -xf - -C "$tree"
  else
    tar -cf - -C "$source" --exclude='./build*' --exclude=./.git --exclude=node_modules . | tar -xf - -C "$tree"
  fi
  # The upstream tarball is the sources without debian/.
  epoch=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)
  (cd "$first" && tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
    --exclude="kelpo-$upstream/debian" -cJf "kelpo_$upstream.orig.tar.xz" "kelpo-$upstream")
  (cd "$tree" && TZ=UTC LC_ALL=C build_here "$first/build.log")
  changes=$first/kelpo_${version}_$arch.changes
  [ -f "$changes" ] || fail "no $(basename "$changes")"
  grep -qx "Architecture: source $arch" "$changes" || fail "$(basename "$changes") is not of the source and binaries"
  [ -f "$first/kelpo_$version.dsc" ] || fail "no source package"
  ls -l "$first"
  ;;
rebuild)
  rm -rf "$work/second"
  mkdir -p "$second"
  dpkg-source -x "$first/kelpo_$version.dsc" "$second/kelpo-$upstream" >"$work/source.log" 2>&1 ||
    fail "dpkg-source -x: $(cat "$work/source.log")"
  (cd "$second/kelpo-$upstream" && umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build_here "$second/build.log" -b)
  ls -l "$second"
  ;;
reproducible)
  (cd "$first" && ls ./*.deb) >"$work/first.txt"
  (cd "$second" && ls ./*.deb) >"$work/second.txt"
  cmp -s "$work/first.txt" "$work/second.txt" || fail "not the same packages: $(diff "$work/first.txt" "$work/second.txt")"
  status=0
  while read -r deb; do
    if ! cmp -s "$first/$deb" "$second/$deb"; then
      echo "$deb differs:"
      diff <(dpkg-deb -c "$first/$deb") <(dpkg-deb -c "$second/$deb") || true
      diff <(dpkg-deb -I "$first/$deb" md5sums) <(dpkg-deb -I "$second/$deb" md5sums) || true
      status=1
    fi
  done <"$work/first.txt"
  [ "$status" = 0 ] || fail "two builds of the same source differ"
  echo "the same bytes: $(tr '\n' ' ' <"$work/first.txt")"
  ;;
lintian)
  command -v lintian >/dev/null || fail "lintian is not installed"
  changes=$first/kelpo_${version}_$arch.changes
  # Every tag shown, the pedantic, informational and overridden ones too.
  # lintian fails on an error tag (or on a package it cannot read); a warning
  # is ours to see.
  status=0
  lintian --pedantic --display-info --show-overrides "$changes" >"$work/lintian.txt" 2>&1 || status=$?
  cat "$work/lintian.txt"
  [ "$status" = 0 ] || fail "lintian on $(basename "$changes"): status $status"
  ! grep -qE '^[EW]: ' "$work/lintian.txt" || fail "lintian on $(basename "$changes"): a warning"
  echo "lintian: no error, no warning"
  ;;
play)
  deb=$(the_deb "$first")
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  root=$scratch/root
  dpkg-deb -x "$deb" "$root"
  for file in usr/games/kelpo usr/games/kelpo-windowed usr/games/kelpo-stage usr/games/kelpo-img \
              usr/share/games/kelpo/ind/kelpo.stg usr/share/games/kelpo/palettes/kelpo.pal \
              usr/share/games/kelpo/tiles/olim.bsv usr/share/metainfo/org.example.kelpo.metainfo.xml \
              usr/share/icons/hicolor/256x256/apps/kelpo.png \
              usr/share/man/man6/kelpo.6.gz usr/share/man/man6/kelpo-windowed.6.gz usr/share/man/man6/kelpo-stage.6.gz usr/share/man/man1/kelpo-img.1.gz \
              usr/share/doc/kelpo/copyright usr/share/doc/kelpo/changelog.Debian.gz usr/share/doc/kelpo/README.md.gz; do
    [ -e "$root/$file" ] || fail "not in the package: /$file"
  done
  for file in usr/bin usr/share/kelpo usr/share/doc/kelpo/README.md; do
    [ ! -e "$root/$file" ] || fail "in the package: /$file"
  done
  # The desktop entry is named after the AppStream id.
  id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$root/usr/share/metainfo/org.example.kelpo.metainfo.xml")
  [ -e "$root/usr/share/applications/$id.desktop" ] || fail "no desktop entry $id.desktop"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the metadata does not launch $id.desktop"
  # Every program and module links the system's C++ runtime, none carries its own.
  elves=0
  while IFS= read -r -d '' binary; do
    file -b "$binary" | grep -q '^ELF' || continue
    elves=$((elves + 1))
    readelf -d "$binary" | grep -q 'NEEDED.*\[libstdc++\.so\.6\]' || fail "$binary does not link the system's C++ runtime"
  done < <(find "$root/usr/games" "$root/usr/lib" -type f -print0 2>/dev/null)
  [ "$elves" -ge 3 ] || fail "only $elves programs in the package"
  # The system's libpng and zlib, not copies of them.
  readelf -d "$root/usr/games/kelpo" | grep -q 'NEEDED.*\[libpng16\.so' || fail "kelpo does not link the system's libpng"
  ldd "$root/usr/games/kelpo" | grep -q 'libz\.so' || fail "kelpo does not use the system's zlib"
  # SDL is its window program's alone: a headless run maps none of it.
  ! readelf -d "$root/usr/games/kelpo" | grep -qi 'NEEDED.*sdl' || fail "kelpo links SDL"

  # From a folder without data and with no --data: the unpacked kelpo finds its own.
  mkdir "$scratch/elsewhere"
  cd "$scratch/elsewhere"
  for program in kelpo kelpo-stage kelpo-img; do
    "$root/usr/games/$program" --version | grep -qx "$program $upstream" || fail "$program --version"
  done
  "$root/usr/games/kelpo" --headless --script "$source/tests/e2e/victory.script" --trace "$scratch/trace.txt" \
    2>"$scratch/err.txt" || fail "the unpacked kelpo: $(cat "$scratch/err.txt")"
  [ "$(grep -c ' victory$' "$scratch/trace.txt")" = 1 ] || fail "no victory in the trace"
  # The game ends in the victory and comes back to its menu.
  grep ' game-over ' "$scratch/trace.txt" | tail -n 1 | grep -q ' reason=victory$' || fail "the game did not end in the victory"
  ! grep -q ' error ' "$scratch/trace.txt" || fail "an error in the trace: $(grep ' error ' "$scratch/trace.txt")"
  "$root/usr/games/kelpo-stage" check "$root/usr/share/games/kelpo/ind/kelpo.stg" >"$scratch/check.txt" 2>&1 ||
    fail "the unpacked kelpo-stage: $(cat "$scratch/check.txt")"
  "$root/usr/games/kelpo-img" to-png "$root/usr/share/games/kelpo/tiles/olim.bsv" "$scratch/olim.png" 2>"$scratch/err.txt" ||
    fail "the unpacked kelpo-img: $(cat "$scratch/err.txt")"
  # The unpacked kelpo hands the window to its window program, which opens it (SDL's dummy driver), and a replay ends it.
  printf '@1 quit\n' >"$scratch/quit.txt"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$root/usr/games/kelpo" --config "$scratch/kelpo.cfg" \
    --replay "$scratch/quit.txt" 2>"$scratch/err.txt" || fail "the unpacked window: $(cat "$scratch/err.txt")"
  echo "unpacked from $(basename "$deb") and played to the victory"
  ;;
*)
  fail "unknown step $step"
  ;;
esac
