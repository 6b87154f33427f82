#!/usr/bin/env bash
# The project's test command, for root on Debian 12 (a fresh machine too):
#
#   bash scripts/test.sh
#
# Installs what is missing, builds both presets (native: Linux g++ with
# AddressSanitizer and UndefinedBehaviorSanitizer; win32: mingw-w64 i686), and
# runs every test in one ctest run over build/: the native tests directly, the
# Windows test programs under Wine (scripts/wine-run.sh) as the unprivileged
# user pinwell-test, in a Wine prefix made afresh under build/, with an Xvfb
# display for windows. Stops Xvfb and the wineserver at the end. Exits
# non-zero when anything fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# PINWELL_JOBS caps the build and test jobs (several checkouts building at once).
jobs="${PINWELL_JOBS:-$(nproc)}"
user=pinwell-test
export PINWELL_WINE_USER="$user"
export PINWELL_WINEPREFIX="$root/build/wine-prefix"

step() { printf '\n== %s\n' "$*"; }

step "Dependencies"
bash scripts/install-deps.sh

step "Build: native"
cmake --preset native
cmake --build --preset native -j "$jobs"

step "Build: win32"
cmake --preset win32
cmake --build --preset win32 -j "$jobs"

step "Test user, Wine prefix and display"
# Wine run as root may write over and delete read-only files, which Windows
# refuses: the Windows tests run as an unprivileged user.
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user"
fi
# The user must reach the build tree: open the way (search rights only) on
# folders above it that shut others out, and let it read the tree.
dir="$root"
while [ "$dir" != "/" ]; do
  if ! runuser -u "$user" -- test -x "$dir"; then
    echo "giving others search rights on $dir, for $user"
    chmod o+x "$dir"
  fi
  dir="$(dirname "$dir")"
done
if ! runuser -u "$user" -- test -r "$root/README.md"; then
  chmod -R o+rX "$root"
fi
chmod -R o+rX "$root/build/win32"

rm -rf "$PINWELL_WINEPREFIX" "$PINWELL_WINEPREFIX.home" "$PINWELL_WINEPREFIX.lock"
bash scripts/wine-run.sh --prepare
# A copy whose screen has 120 dpi, for the window's scaling test (tests/e2e);
# every other test needs 96.
prefix_120dpi="$root/build/wine-prefix-120dpi"
rm -rf "$prefix_120dpi" "$prefix_120dpi.home" "$prefix_120dpi.lock"
cp -a "$PINWELL_WINEPREFIX" "$prefix_120dpi"
PINWELL_WINEPREFIX="$prefix_120dpi" bash scripts/wine-run.sh reg add \
  'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null

display=99
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
wine_env=(runuser -u "$user" -- env WINEPREFIX="$PINWELL_WINEPREFIX"
          HOME="$PINWELL_WINEPREFIX.home")
stop() {
  "${wine_env[@]}" wineserver -k >/dev/null 2>&1 || true
  "${wine_env[@]}" WINEPREFIX="$prefix_120dpi" wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap stop EXIT
export DISPLAY=":$display"
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
runuser -u "$user" -- env DISPLAY="$DISPLAY" xdpyinfo >/dev/null
# One wineserver for the whole run, so each test program starts quickly.
"${wine_env[@]}" wineserver -p

step "Tests: native and Wine, one ctest run"
cat > build/CTestTestfile.cmake <<'CTEST'
# Both builds' tests in one run: ctest --test-dir build
subdirs("native")
subdirs("win32")
CTEST
ctest --test-dir build --output-on-failure -j "$jobs"
