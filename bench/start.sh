#!/usr/bin/env bash
# Start of the program to its mapped main window, and its resident memory
# then, against a bare Qt main window built here; medians of 15 runs under
# Xvfb on a new, empty database.
#   bench/start.sh [build folder, default build-release]
# Needs Xvfb (apt-get install xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
if [ ! -x "$build/bench/start_probe" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target Quilmar4 Quilmar4-mkdb start_probe bench_bare_window >/dev/null
home=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$home"' EXIT
Xvfb :77 -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=:77 HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home"
# The program opens the database in DATA beside it: a copy in the temporary
# folder, so the build's own folder is left as it was.
mkdir -p "$home/prog/DATA"
cp "$build/src/Quilmar4" "$home/prog/"
cp "$build/src/libqm_media.so" "$home/prog/" 2>/dev/null || true
"$build/src/Quilmar4-mkdb" "$home/prog/DATA" >/dev/null
"$build/bench/start_probe" 15 Bare "$build/bench/bench_bare_window"
"$build/bench/start_probe" 15 Quilmar "$home/prog/Quilmar4"
