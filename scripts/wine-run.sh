#!/usr/bin/env bash
# Runs one Windows program under Wine for the tests, quietly, in the test
# prefix. The win32 build sets it as CMAKE_CROSSCOMPILING_EMULATOR, so a
# plain add_test(NAME x COMMAND some.exe args...) there runs through it.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#   scripts/wine-run.sh --prepare        (only make the prefix, if missing)
#   scripts/wine-run.sh --aliases        (make the prefix if missing, then
#                                         the test aliases in it, see below)
#
# Exit status: the program's own. Its working folder is the caller's. Its
# standard output and error come out together when it has ended, and its
# standard input is empty.
#
# Environment it honours:
#   PINWELL_WINEPREFIX  the Wine prefix (default: build/wine-prefix of this
#                       repository). scripts/test.sh makes it afresh for each
#                       run; when it is missing it is made here, once.
#   PINWELL_WINE_USER   when called as root, the unprivileged user Wine runs as
#                       (default: pinwell-test, made by scripts/test.sh). As
#                       root Wine would write over and delete read-only files,
#                       which Windows refuses. Set it empty to run as root; the
#                       program then sees PINWELL_WINE_AS_ROOT=1. When called
#                       as another user, Wine runs as that user.
#   DISPLAY             the X display for windows; scripts/test.sh starts an
#                       Xvfb and exports it. Without it, windows cannot open.
#   PINWELL_WINEARCH    win32 (the default: a 32-bit Windows) or win64 (a
#                       64-bit Windows, where the 32-bit programs run under
#                       WOW64). Programs are started with the 64-bit loader
#                       there, so that reg, msiexec and cmd are the 64-bit
#                       ones, as an administrator's or the system's would be.
#   WINEDEBUG           default -all (quiet).
#   PINWELL_WINE_STDERR when set, a file (made afresh) that takes the
#                       program's standard error instead of its output. The
#                       Windows programs it starts write there too: Wine gives
#                       a child the unix standard error of its parent, whatever
#                       handles it is started with, so a test reads its
#                       children's Wine debug output there.
#   Every other variable reaches the program's environment as usual.
#
# The test aliases: one folder, C:\pinwell-aliases\folder, holding the folder
# "inner" and the file "file.txt", under two more names:
#   E:\pinwell-aliases\folder   E: a second drive letter on drive_c
#                                (dosdevices/e: -> ../drive_c)
#   C:\pinwell-aliases\link     a Linux symbolic link to the folder
# and C:\pinwell-aliases\into, a Linux symbolic link to the folder "Sub" of the
# Quick Launch folder of C:\pinwell-aliases\reference, which one test program lays out.
# Made as the user Wine runs as; making them again changes nothing. The tests
# that ctest runs at the same time share them: none renames or removes the
# folder, its two entries, the links or the drive letter; a test may make and
# remove a folder of a name of its own inside the folder.
#
# Safe to call from several tests at once: they share the prefix's one
# wineserver, and the prefix is made under a lock.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARGS...] | --prepare" >&2
  exit 2
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
prefix="${PINWELL_WINEPREFIX:-$here/../build/wine-prefix}"
mkdir -p "$(dirname "$prefix")"
prefix="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH="${PINWELL_WINEARCH:-win32}"
wine=wine
case "$WINEARCH" in
  win32) ;;
  win64) wine="$(command -v wine64 || echo /usr/lib/wine/wine64)" ;;
  *) echo "wine-run.sh: PINWELL_WINEARCH must be win32 or win64, not $WINEARCH" >&2; exit 2 ;;
esac
# No desktop integration, no Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"

run_as=()
if [ "$(id -u)" -eq 0 ]; then
  user="${PINWELL_WINE_USER-pinwell-test}"
  if [ -n "$user" ]; then
    if ! id -u "$user" >/dev/null 2>&1; then
      echo "wine-run.sh: no user $user (scripts/test.sh makes it); set PINWELL_WINE_USER= to run as root" >&2
      exit 2
    fi
    home="$prefix.home"
    mkdir -p "$home"
    chown "$user:" "$home"
    [ -d "$prefix" ] && [ "$(stat -c %U "$prefix")" != "$user" ] && chown -R "$user:" "$prefix"
    [ -d "$prefix" ] || { mkdir -p "$prefix"; chown "$user:" "$prefix"; }
    # runuser keeps the environment given with env; HOME and USER are the user's.
    run_as=(runuser -u "$user" -- env HOME="$home" USER="$user" LOGNAME="$user")
  else
    export PINWELL_WINE_AS_ROOT=1
  fi
fi

# Make the prefix once, under a lock, when the test script did not.
lock="$prefix.lock"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    # Wine finds a prefix's wineserver by the prefix folder's device and
    # inode: one left running for a folder since removed (a run cut short)
    # would serve this new prefix, should its folder get the same inode, with
    # the old prefix's registry. Stop any such server first.
    "${run_as[@]}" wineserver -k >/dev/null 2>&1 || true
    "${run_as[@]}" wineserver -w >/dev/null 2>&1 || true
    "${run_as[@]}" wineboot -i >/dev/null 2>&1
    "${run_as[@]}" wineserver -w
  fi
) 9>"$lock"

[ "$1" = "--prepare" ] && exit 0
if [ "$1" = "--aliases" ]; then
  (
    flock 9
    aliases="$prefix/drive_c/pinwell-aliases"
    "${run_as[@]}" mkdir -p "$aliases/folder/inner"
    [ -f "$aliases/folder/file.txt" ] ||
      "${run_as[@]}" sh -c 'printf aliased > "$1"' sh "$aliases/folder/file.txt"
    # A link already right is left as it is: the tests that run meanwhile
    # may be using it.
    [ "$(readlink "$aliases/link")" = folder ] ||
      "${run_as[@]}" ln -sfn folder "$aliases/link"
    [ "$(readlink "$prefix/dosdevices/e:")" = ../drive_c ] ||
      "${run_as[@]}" ln -sfn ../drive_c "$prefix/dosdevices/e:"
    into="reference/Application Data/Microsoft/Internet Explorer/Quick Launch/Sub"
    [ "$(readlink "$aliases/into")" = "$into" ] ||
      "${run_as[@]}" ln -sfn "$into" "$aliases/into"
  ) 9>"$lock"
  exit 0
fi

# Wine starts its background processes (services, the desktop) from the first
# program that needs them, and they inherit that program's output. Were it
# the caller's pipe, ctest would wait for them forever: the program writes to
# a file instead, shown when it ends. Standard input is empty.
out="$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -f "$out"' EXIT
status=0
if [ -n "${PINWELL_WINE_STDERR:-}" ]; then
  : >"$PINWELL_WINE_STDERR"
  [ ${#run_as[@]} -gt 0 ] && chown "$user:" "$PINWELL_WINE_STDERR"
  "${run_as[@]}" "$wine" "$@" </dev/null >"$out" 2>"$PINWELL_WINE_STDERR" || status=$?
else
  "${run_as[@]}" "$wine" "$@" </dev/null >"$out" 2>&1 || status=$?
fi
cat "$out"
exit "$status"
