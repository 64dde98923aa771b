#!/usr/bin/env bash
# The window module and kelpo share nothing but the module's C entry: the
# module exports that one symbol, kelpo exports nothing of its own, and the
# module takes no C++ runtime symbol from anyone (it carries its own) or,
# where the build links the system's shared runtime, is on that runtime.
#   sdl_module_symbols.sh NM MODULE KELPO STATIC_RUNTIME(ON|OFF)
set -u
nm=$1
module=$2
kelpo=$3
static=${4:-OFF}

fail() {
  echo "FAIL: $*"
  exit 1
}

exports=$("$nm" -D --defined-only --format=posix "$module" | cut -d' ' -f1) || fail "nm $module"
echo "the module exports: $exports"
[ "$exports" = "kelpo_window_entry" ] || fail "the module exports more than its entry: $exports"

# A program's dynamic table holds its copies of libc's data (stderr), each
# under libc's version. Linked with the shared C++ runtime it also holds its
# copies of the runtime's templates that the runtime itself defines (and the
# sanitizers' flags); none of those is kelpo's own.
own=$("$nm" -D --defined-only --format=posix "$kelpo" | cut -d' ' -f1 | grep -v '@GLIBC_') || true
if [ "$static" != ON ]; then
  own=$(echo "$own" | grep -vE '^__(asan|ubsan|lsan)_' | { grep -v '^_Z' || true; }
        echo "$own" | grep '^_Z' | c++filt | grep kelpo) || true
fi
[ -z "$own" ] || fail "kelpo exports symbols of its own: $own"

# The C++ runtime's names: mangled ones, its ABI's and its unwinder's, but
# for libc's own (__cxa_atexit) and the weak transactional clones of new and
# delete, which libitm alone defines.
imports=$("$nm" -D --undefined-only --format=posix "$module" | cut -d' ' -f1,2)
runtime=$(echo "$imports" | grep -E '^(_Z|__cxa_|__gxx_|_Unwind_|__dynamic_cast)' | grep -v '@GLIBC_' |
  grep -vE '^_ZGTt[a-zA-Z]+ w$')
if [ "$static" = ON ]; then
  [ -z "$runtime" ] || fail "the module takes C++ runtime symbols from outside: $runtime"
  echo "the module takes no C++ runtime symbol from kelpo or anyone"
else
  # Both on the system's shared runtime (and the sanitizers' own new and delete).
  readelf -d "$module" | grep -q 'NEEDED.*libstdc++' || fail "the module is not on the shared C++ runtime"
  echo "the module takes its C++ runtime from the system's shared one"
fi
