#!/usr/bin/env bash
# Start of the program to its mapped main window, and its resident memory
# then, against a bare Qt main window built here; medians of 15 runs under
# Xvfb: on a new, empty database at a first start (no settings yet) and at a
# later one (the printer of the last session stored), and on a school-size
# database (bench_school_db). The bare window and the three starts run in
# turns, so the ratios come from the same minutes. Then the peak memory on
# the school-size database after the grade page, the overview and the
# calendar.
#   bench/start.sh [build folder, default build-release] [window manager]
# Needs Xvfb (apt-get install xvfb); a window manager given (openbox, for
# one) runs on the display, so its frames and mapping are timed too.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
wm="${2:-}"
if [ ! -x "$build/bench/start_probe" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target Quilmar4 Quilmar4-mkdb start_probe bench_bare_window bench_school_db >/dev/null
home=$(mktemp -d)
wmpid=
trap 'kill $wmpid $xvfb 2>/dev/null; rm -rf "$home"' EXIT
# Xvfb picks a display nobody holds and names it: on a fixed one taken by
# another server the probe would time that server's windows.
Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$home/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$home/display" ] && break; sleep 0.1; done
[ -s "$home/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$home/display")" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home"
if [ -n "$wm" ]; then
  "$wm" >/dev/null 2>&1 &
  wmpid=$!
  sleep 1
fi
# The program opens the database in DATA beside it: a copy in the temporary
# folder, so the build's own folder is left as it was.
for prog in prog school; do
  mkdir -p "$home/$prog"
  cp "$build/src/Quilmar4" "$home/$prog/"
  cp "$build/src/libqm_media.so" "$home/$prog/" 2>/dev/null || true
done
"$build/src/Quilmar4-mkdb" "$home/prog/DATA" >/dev/null
"$build/bench/bench_school_db" fill "$home/school/DATA"
# A first start reads settings of a folder of its own, which is empty; a
# later one what a session stores when it ends, as far as the start reads it
# before its window shows: the printer.
mkdir -p "$home/first" "$XDG_CONFIG_HOME/Selvan-Works"
printf '[Param]\nDrucker=Als PDF speichern\n' >"$XDG_CONFIG_HOME/Selvan-Works/RA4.ini"
echo "Bare window; empty database, first start; empty database, later start; school-size database, later start:"
"$build/bench/start_probe" 15 \
  Bare /usr/bin/env "$build/bench/bench_bare_window" -- \
  Quilmar /usr/bin/env XDG_CONFIG_HOME="$home/first" "$home/prog/Quilmar4" -- \
  Quilmar /usr/bin/env "$home/prog/Quilmar4" -- \
  Quilmar /usr/bin/env "$home/school/Quilmar4"
"$build/bench/bench_school_db" peak "$home/school"
