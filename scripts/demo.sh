#!/usr/bin/env bash
# Shows Pinwell32 at work, from a fresh Debian 12 machine (run as root):
#
#   bash scripts/demo.sh
#
# It installs what the build needs, cross-builds Pinwell32.exe, makes a demo
# Wine prefix (build/demo-prefix) whose Windows directory holds a reference
# Quick Launch folder with a few shortcuts (one named outside code page 1252,
# Łódź.lnk) and whose user Quick Launch folder holds an outdated and a stale
# one, and starts Pinwell32.exe with an argument, so that its window stays
# open after the run. It saves a picture of the window and prints where.
#
# On a reachable $DISPLAY the window stays there until you press Close.
# Without one, the demo runs on an Xvfb display of its own and closes the
# window itself once the picture is taken.
#
# Environment it honours:
#   PINWELL_DEMO_BUILD   the build folder (default: the win32 preset's, build/win32)
#   PINWELL_DEMO_PREFIX  the Wine prefix (default build/demo-prefix)
#   PINWELL_DEMO_SHOT    where the picture goes (default build/demo/pinwell32-window.png)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

say() { printf 'demo: %s\n' "$*"; }

bash scripts/install-deps.sh
if [ -n "${PINWELL_DEMO_BUILD:-}" ]; then
  cmake --preset win32 -B "$PINWELL_DEMO_BUILD"
  cmake --build "$PINWELL_DEMO_BUILD" --target Pinwell32 -j 8
  exe="$(cd "$PINWELL_DEMO_BUILD" && pwd)/Pinwell32.exe"
else
  cmake --preset win32
  cmake --build --preset win32 --target Pinwell32
  exe="$root/build/win32/Pinwell32.exe"
fi
[ -f "$exe" ] || { say "no $exe after the build" >&2; exit 1; }

export WINEPREFIX="${PINWELL_DEMO_PREFIX:-$root/build/demo-prefix}"
export WINEARCH=win32
export WINEDEBUG=-all
# No desktop integration, no Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
shot="${PINWELL_DEMO_SHOT:-$root/build/demo/pinwell32-window.png}"
mkdir -p "$(dirname "$shot")"

# The display: the user's when it answers, otherwise an Xvfb of our own.
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

own_display=0
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  say "showing the window on display $DISPLAY"
else
  own_display=1
  n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { say "Xvfb did not come up on $DISPLAY" >&2; exit 1; }
  say "no display reachable: running on Xvfb $DISPLAY"
fi

# The demo prefix, made once.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

# The user's application-data folder, as the prefix's registry gives it.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
appdata="$(wine reg query "$shell_folders" /v AppData 2>/dev/null | tr -d '\r' |
           sed -n 's/^ *AppData *REG_SZ *//p')"
if [ -z "$appdata" ]; then
  appdata='C:\users\demo\Application Data'
  wine reg add "$shell_folders" /v AppData /t REG_SZ /d "$appdata" /f >/dev/null
fi
drive_c="$WINEPREFIX/drive_c"
quick_launch='Microsoft/Internet Explorer/Quick Launch'
reference="$drive_c/windows/Application Data/$quick_launch"
user="$(realpath -m "$(winepath -u "$appdata" 2>/dev/null)")/$quick_launch"

# Shell links (the Quick Launch shortcuts) with a name and a relative target.
make_links() {
  python3 - "$@" <<'PY'
import struct, sys
folder, pairs = sys.argv[1], sys.argv[2:]
def text(s):
    return struct.pack('<H', len(s)) + s.encode('utf-16-le')
for name, target in zip(pairs[0::2], pairs[1::2]):
    flags = 0x04 | 0x08 | 0x80  # HasName, HasRelativePath, IsUnicode
    header = struct.pack('<I16sII8s8s8sIIIHHII', 0x4C,
                         bytes.fromhex('0114020000000000c000000000000046'),
                         flags, 0, b'\0' * 8, b'\0' * 8, b'\0' * 8, 0, 0, 1, 0, 0, 0, 0)
    with open(f'{folder}/{name}', 'wb') as f:
        f.write(header + text(name[:-4]) + text(target) + b'\0' * 4)
PY
}

rm -rf "$reference" "$user"
mkdir -p "$reference" "$user"
make_links "$reference" \
  "Internet Explorer.lnk" '..\..\..\..\..\Program Files\Internet Explorer\iexplore.exe' \
  "Show Desktop.lnk" '..\..\..\..\..\windows\explorer.exe' \
  "Notepad.lnk" '..\..\..\..\..\windows\notepad.exe' \
  "Command Prompt.lnk" '..\..\..\..\..\windows\system32\cmd.exe' \
  "Łódź.lnk" '..\..\..\..\..\Program Files\Maps\lodz.exe'
make_links "$user" \
  "Notepad.lnk" '..\..\..\..\..\old\notepad.exe' \
  "Old Game.lnk" '..\..\..\..\..\Games\old.exe'
say "reference folder: $reference"
say "user folder:      $user (before: $(ls "$user" | tr '\n' ',' | sed 's/,$//'))"

# Any argument keeps the window open after the run.
wine "$exe" /demo &
wine_pid=$!

# The shown X window of the form: the largest viewable one named Pinwell32 (the
# application window bears the same title and has no size of its own).
shown_window() {
  local id info best="" best_area=0 area
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Pinwell32"/ { print $1 }'); do
    info="$(xwininfo -id "$id" 2>/dev/null)" || continue
    grep -q 'IsViewable' <<<"$info" || continue
    area=$(awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w * h }' <<<"$info")
    if [ "$area" -gt "$best_area" ]; then best="$id"; best_area=$area; fi
  done
  if [ "$best_area" -gt 10000 ]; then echo "$best"; fi
}
window=""
for _ in $(seq 600); do
  window="$(shown_window)"
  [ -n "$window" ] && break
  kill -0 "$wine_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { say "the Pinwell32 window did not appear" >&2; exit 1; }

sleep 1  # let it paint
if [ "$own_display" = 1 ]; then
  # No window manager on Xvfb: Wine draws the frame, so the X window is the whole window.
  import -window "$window" "$shot"
else
  # A window manager may frame the window; the root picture cut to it shows it as seen.
  geometry="$(xwininfo -id "$window" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { printf "%dx%d+%d+%d", w, h, x, y }')"
  import -window root -crop "$geometry" +repage "$shot"
fi
say "window picture saved to $shot"
say "user folder after: $(ls "$user" | tr '\n' ',' | sed 's/,$//')"

if [ "$own_display" = 1 ]; then
  # Ask it to close, as its close box does.
  wine taskkill /im Pinwell32.exe >/dev/null 2>&1 || true
else
  say "press Close in the Pinwell32 window to end the demo"
fi
status=0
wait "$wine_pid" || status=$?
say "Pinwell32.exe ended with exit code $status"
