#!/usr/bin/env bash
# The files that describe kelpo to the desktop and to readers:
#   metadata_test.sh appstream METAINFO.xml     appstreamcli accepts it, offline
#   metadata_test.sh desktop ENTRY.desktop      desktop-file-validate accepts it
#   metadata_test.sh manual PAGE PROGRAM...     groff reads PAGE without a warning, and it names
#                                               every option and command each PROGRAM's --help lists
# Status 77 (skipped) when the checker is not installed; ./test installs it.
set -eu
what=$1
file=$2
shift 2

fail() {
  echo "FAIL: $*"
  exit 1
}
need() {
  command -v "$1" >/dev/null || { echo "$1 is not installed"; exit 77; }
}

case "$what" in
appstream)
  need appstreamcli
  appstreamcli validate --no-net --pedantic "$file" || fail "appstreamcli validate $file"
  ;;
desktop)
  need desktop-file-validate
  out=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate $file: $out"
  # It reports hints and warnings with status 0.
  [ -z "$out" ] || fail "desktop-file-validate $file: $out"
  ;;
manual)
  need man
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null) ||
    fail "man $file: $warnings"
  [ -z "$warnings" ] || fail "groff warns about $file: $warnings"
  for program in "$@"; do
    options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$options" ] || fail "$program --help lists no option"
    for option in $options; do
      # Manual pages write each - of an option as \-.
      grep -qF -- "${option//-/\\-}" "$file" || fail "$(basename "$file") does not name $option ($program --help does)"
    done
    # The tool's commands, from its usage lines ("usage: kelpo-stage check FILE ...").
    name=$(basename "$program")
    commands=$("$program" --help | sed -n -E "s/^(usage:)? *$name ([a-z][a-z-]*).*/\2/p" | sort -u)
    for command in $commands; do
      grep -qE -- "(^|[ .])${command//-/\\\\-}( |$)" "$file" ||
        fail "$(basename "$file") does not describe the command $command ($program --help lists it)"
    done
  done
  ;;
*)
  fail "unknown check $what"
  ;;
esac
echo "$(basename "$file"): $what check passed"
