#!/usr/bin/env bash
# The real-scale benchmark: Pinwell32.exe under Wine against a bare loop of the
# same Win32 calls in a program without window (tests/bench/BareLoop.cpp),
# which judges each user entry from the reference listing as Pinwell32 does,
# and against the same loop in the form that searches each counterpart (what
# Pinwell32 did before), at 100, 1,000 and 10,000 reference entries, side by
# side in one run. Then the steady state, in the same run: the user folder an
# exact copy of the reference, as a run leaves it, where Pinwell32.exe with
# PinwellSkipUnchanged on (the machine's policy) and off takes turns with a
# bare loop that lists both folders and compares them
# (tests/bench/SteadyLoop.cpp), and with the same loop writing the lines
# that Pinwell32's run log shows and setting them in an edit control of the
# log view's style and font (steady_loop.exe --log).
#
#   bash scripts/bench.sh            (Debian 12; as root or as a user with Wine)
#
# For each count N the reference folder holds N files and the user folder an
# outdated copy of every other reference file (N/2) and N/10 stale extras, so
# that each run copies N files (half of them new), judges 0.6 N user entries
# and deletes N/10 extras. Both folders are laid out afresh before every
# measurement. Pinwell32.exe is timed from its start until its window is
# shown (it does all of its work before), and so is the loop that shows its
# lines, the other loops until they end; each
# includes the start of a process, which the marginal cost (time at N minus
# time at 0) takes away. Each figure is the median of PINWELL_BENCH_REPEATS
# runs (default 3; at 10,000 entries or more PINWELL_BENCH_LARGE_REPEATS,
# default 1, as one such run takes minutes under Wine), the three programs
# taking turns at each count.
#
# Environment it honours:
#   PINWELL_BENCH_REPEATS        runs per program and count (default 3)
#   PINWELL_BENCH_LARGE_REPEATS  the same at 10,000 entries or more (default 1)
#   PINWELL_BENCH_COUNTS         the counts besides 0 (default "100 1000 10000")
#   PINWELL_BENCH_STATES         which states, "changing", "steady" or both (the default)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
repeats="${PINWELL_BENCH_REPEATS:-3}"
large_repeats="${PINWELL_BENCH_LARGE_REPEATS:-1}"
counts="${PINWELL_BENCH_COUNTS:-100 1000 10000}"
states="${PINWELL_BENCH_STATES:-changing steady}"

if [ -z "${PINWELL_BENCH_DISPLAY:-}" ]; then
  bash scripts/install-deps.sh
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target Pinwell32 bare_loop steady_loop bench_timer desktop_keeper
  # Again, on an Xvfb display of its own for Pinwell32's window.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    env PINWELL_BENCH_DISPLAY=1 bash "${BASH_SOURCE[0]}"
fi

# A prefix of its own; Wine runs as the caller (no read-only rules are timed).
export PINWELL_WINEPREFIX="$root/build/bench-prefix"
export PINWELL_WINE_USER=
export WINEPREFIX="$PINWELL_WINEPREFIX"
wine_run() { bash scripts/wine-run.sh "$@"; }
wine_run --prepare
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p

# The user's application-data folder, in both shell-folder keys (Wine's shell
# may rewrite Shell Folders from User Shell Folders when a process starts), and
# no stored switch: the prune runs.
for key in 'Shell Folders' 'User Shell Folders'; do
  wine_run reg add "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key" \
    /v AppData /t REG_SZ /d 'C:\bench\AppData' /f >/dev/null
done
wine_run reg delete 'HKCU\Software\Norvane\Halvard' /v PinwellForce /f >/dev/null 2>&1 || true
wine_run reg delete 'HKLM\Software\Norvane\Halvard' /v PinwellForce /f >/dev/null 2>&1 || true

quick_launch='Microsoft\Internet Explorer\Quick Launch'
reference_win="C:\\windows\\Application Data\\$quick_launch"
user_win="C:\\bench\\AppData\\$quick_launch"
drive_c="$PINWELL_WINEPREFIX/drive_c"
reference="$drive_c/windows/Application Data/${quick_launch//\\//}"
user="$drive_c/bench/AppData/${quick_launch//\\//}"
windows_path() { echo "Z:${1//\//\\}"; }
pinwell="$(windows_path "$root/build/win32/Pinwell32.exe")"
bare="$(windows_path "$root/build/win32/tests/bench/bare_loop.exe")"
steady="$(windows_path "$root/build/win32/tests/bench/steady_loop.exe")"
timer="$root/build/win32/tests/bench/bench_timer.exe"

# Wine's desktop kept up for the whole run (tests/bench/DesktopKeeper.cpp), so
# that no measured program pays for starting it; ended with the server.
wine_run "$(windows_path "$root/build/win32/tests/bench/desktop_keeper.exe")" >/dev/null 2>&1 &
sleep 2

# Lays out both folders afresh for N reference files: "changing", the user
# folder an outdated copy of every other reference file and N/10 stale
# extras; "steady", each reference file with a last-write time of its own and
# the user folder an exact copy (contents and times), as a run leaves it.
lay_out() {  # changing|steady count
  python3 - "$reference" "$user" "$1" "$2" <<'PY'
import os, shutil, sys
reference, user, state, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
for folder in (reference, user):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
for i in range(count):
    name = f"Shortcut {i:05}.lnk"
    path = os.path.join(reference, name)
    with open(path, "w") as f:
        f.write(f"reference shortcut {i}\n")
    if state == "steady":
        stamp = 1_700_000_000_123_456_700 + i * 1_000_000_000
        os.utime(path, ns=(stamp, stamp))
        shutil.copy2(path, os.path.join(user, name))
        continue
    if i % 2 == 0:
        with open(os.path.join(user, name), "w") as f:
            f.write("old\n")
    if i % 10 == 0:
        with open(os.path.join(user, f"Stale {i:05}.lnk"), "w") as f:
            f.write("old\n")
PY
}

# One measurement: lays out the folders, times the program, checks its work.
measure() {  # program-name count
  local name="$1" count="$2" ms
  lay_out changing "$count"
  case "$name" in
    Pinwell32) ms="$(wine_run "$timer" window "$pinwell" | tr -d '\r')" ;;
    bare) ms="$(wine_run "$timer" exit "$bare" "$reference_win" "$user_win" | tr -d '\r')" ;;
    per-entry)
      ms="$(wine_run "$timer" exit "$bare" --per-entry "$reference_win" "$user_win" | tr -d '\r')"
      ;;
  esac
  local left
  left="$(ls "$user" | wc -l)"
  if [ "$left" -ne "$count" ] || [ -n "$(ls "$user" | grep -v '^Shortcut' || true)" ]; then
    echo "bench: $name at $count left $left entries in the user folder" >&2
    exit 1
  fi
  echo "$name $count $ms"
}

if [[ " $states " == *" changing "* ]]; then
# One run of each first, not counted: the first start of a program under
# Wine loads what later starts find ready.
measure Pinwell32 0 >/dev/null
measure bare 0 >/dev/null
measure per-entry 0 >/dev/null
results="$(mktemp)"
for run in $(seq "$repeats"); do
  for count in 0 $counts; do
    # A run at 10,000 entries takes minutes, and its spread is small beside it.
    if [ "$count" -ge 10000 ] && [ "$run" -gt "$large_repeats" ]; then continue; fi
    for name in Pinwell32 bare per-entry; do
      line="$(measure "$name" "$count")"
      echo "bench: run $run: $line"
      echo "$line" >>"$results"
    done
  done
done

python3 - "$results" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, count, ms = line.split()
    times.setdefault((name, int(count)), []).append(float(ms))
median = {key: statistics.median(values) for key, values in times.items()}
counts = sorted({count for _, count in times})
print()
print(f"{'entries':>8} {'Pinwell32 ms':>13} {'bare loop ms':>13} {'per-entry ms':>13} "
      f"{'Pinwell32 +ms':>14} {'bare loop +ms':>14} {'per-entry +ms':>14} {'ratio':>6} "
      f"{'per-entry ratio':>16}")
for count in counts:
    p, b, e = (median[(name, count)] for name in ("Pinwell32", "bare", "per-entry"))
    line = f"{count:>8} {p:>13.1f} {b:>13.1f} {e:>13.1f}"
    if count:
        mp, mb, me = (median[(name, count)] - median[(name, 0)]
                      for name in ("Pinwell32", "bare", "per-entry"))
        line += f" {mp:>14.1f} {mb:>14.1f} {me:>14.1f} {mp / mb:>6.3f} {me / mb:>16.3f}"
    print(line)
runs = ", ".join(f"{count}: {len(times[('bare', count)])}" for count in counts)
print(f"(medians of the runs per count, {runs}; +ms: the time at N minus the time at 0; "
      "ratio: Pinwell32's +ms over the bare loop's; per-entry ratio: the per-entry loop's over "
      "the bare loop's)")
PY
rm -f "$results"
fi

# --- The steady state ---------------------------------------------------------

# Each user file's change time, which a copy over it moves even when it keeps
# the bytes and the last-write time.
change_times() {
  python3 - "$user" <<'PY'
import os, sys
for name in sorted(os.listdir(sys.argv[1])):
    print(name, os.stat(os.path.join(sys.argv[1], name)).st_ctime_ns)
PY
}

skip_policy() {  # 1 or 0
  wine_run reg add 'HKLM\Software\Policies\Norvane\Halvard' /v PinwellSkipUnchanged \
    /t REG_DWORD /d "$1" /f >/dev/null
}

# One measurement in the steady state: lays out the folders, times the
# program, checks that the folder is still exact, and that Pinwell32 with the
# policy on and the bare loop wrote no file.
measure_steady() {  # program-name count
  local name="$1" count="$2" ms before
  case "$name" in
    on) skip_policy 1 ;;
    off) skip_policy 0 ;;
  esac
  lay_out steady "$count"
  before="$(change_times)"
  case "$name" in
    on | off) ms="$(wine_run "$timer" window "$pinwell" | tr -d '\r')" ;;
    steady) ms="$(wine_run "$timer" exit "$steady" "$reference_win" "$user_win" | tr -d '\r')" ;;
    logged)
      ms="$(wine_run "$timer" window:SteadyLoopLog "$steady" --log "$reference_win" "$user_win" |
        tr -d '\r')"
      ;;
  esac
  if [ "$(ls "$user" | wc -l)" -ne "$count" ]; then
    echo "bench: steady $name at $count left $(ls "$user" | wc -l) entries" >&2
    exit 1
  fi
  # Off, every file is written again (which shows that the run worked on this
  # folder); on, and in the loop, none.
  if [ "$name" != off ] && [ "$(change_times)" != "$before" ]; then
    echo "bench: steady $name at $count wrote over a user file" >&2
    exit 1
  fi
  if [ "$name" = off ] && [ "$count" -gt 0 ] && [ "$(change_times)" = "$before" ]; then
    echo "bench: steady off at $count wrote no user file" >&2
    exit 1
  fi
  echo "$name $count $ms"
}

if [[ " $states " == *" steady "* ]]; then
  measure_steady on 0 >/dev/null
  measure_steady off 0 >/dev/null
  measure_steady steady 0 >/dev/null
  measure_steady logged 0 >/dev/null
  results="$(mktemp)"
  for run in $(seq "$repeats"); do
    for count in 0 $counts; do
      if [ "$count" -ge 10000 ] && [ "$run" -gt "$large_repeats" ]; then continue; fi
      for name in on off steady logged; do
        line="$(measure_steady "$name" "$count")"
        echo "bench: steady run $run: $line"
        echo "$line" >>"$results"
      done
    done
  done
  skip_policy 0
  wine_run reg delete 'HKLM\Software\Policies\Norvane\Halvard' /v PinwellSkipUnchanged /f \
    >/dev/null 2>&1 || true

  python3 - "$results" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, count, ms = line.split()
    times.setdefault((name, int(count)), []).append(float(ms))
median = {key: statistics.median(values) for key, values in times.items()}
counts = sorted({count for _, count in times})
names = ("on", "off", "steady", "logged")
print()
print("steady state (the user folder an exact copy):")
print(f"{'entries':>8} {'on ms':>9} {'off ms':>9} {'loop ms':>9} {'+log ms':>9} {'on +ms':>9} "
      f"{'off +ms':>9} {'loop +ms':>9} {'+log +ms':>9} {'on/off':>7} {'on/loop':>8} "
      f"{'on/+log':>8}")
for count in counts:
    on, off, loop, logged = (median[(name, count)] for name in names)
    line = f"{count:>8} {on:>9.1f} {off:>9.1f} {loop:>9.1f} {logged:>9.1f}"
    if count:
        mon, moff, mloop, mlogged = (median[(name, count)] - median[(name, 0)] for name in names)
        line += (f" {mon:>9.1f} {moff:>9.1f} {mloop:>9.1f} {mlogged:>9.1f} {mon / moff:>7.3f}"
                 f" {mon / mloop:>8.3f} {mon / mlogged:>8.3f}")
    print(line)
runs = ", ".join(f"{count}: {len(times[('steady', count)])}" for count in counts)
print(f"(medians of the runs per count, {runs}; on and off: Pinwell32 with PinwellSkipUnchanged "
      "on and off; loop: the bare loop that lists both folders and compares them; +log: the same "
      "loop showing the run log's lines in an edit control of the log view's style and font; "
      "+ms: the time at N minus the time at 0; on/off, on/loop and on/+log: the ratios of the "
      "+ms)")
PY
  rm -f "$results"
fi
