#!/usr/bin/env bash
# Installs what is missing, builds and installs the program into the user's
# program folder and starts it on its data folder there.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
prefix="${XDG_DATA_HOME:-$HOME/.local/share}/Quilmar4"
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build" --parallel
cmake --install "$build" >/dev/null
mkdir -p "$prefix/DATA" "$prefix/BACKUP"
# A first run gets a new, empty database; an existing one is never replaced.
"$prefix/Quilmar4-mkdb" "$prefix/DATA"
exec "$prefix/Quilmar4" "$@"
