#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and writes their seed corpora.
#
#   fuzz/build.sh                 build the targets and the seeds
#   fuzz/build.sh run [RUNS]      build, then run each target RUNS inputs (default 5000)
#   fuzz/build.sh run-long SECS   build, then run each target SECS seconds, 4 jobs each
#
# A crash leaves its input as build-fuzz/crash-* and ends the run with an error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-fuzz

./tools/install-deps.sh
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The program's libraries, instrumented for coverage and the sanitizers.
cmake -S . -B "$out/lib" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize" -DCMAKE_C_FLAGS="$sanitize" \
  -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$out/lib" --parallel "${FUZZ_JOBS:-4}" --target qm_platform

lib_platform=$(find "$out/lib" -name libqm_platform.a | head -1)
generated=$(dirname "$(find "$out/lib" -name Version.h | head -1)")
qt_flags=$(pkg-config --cflags Qt6Core Qt6Gui Qt6Widgets)
qt_libs=$(pkg-config --libs Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport Qt6Network)
compile() {  # name, sources...
  local name=$1; shift
  clang++ -std=c++20 -O1 -g -fPIC -fsanitize=fuzzer $sanitize -I"$root/src" -I"$generated" $qt_flags \
    "$@" -o "$out/$name" "$lib_platform" $qt_libs -lsqlite3 -ljpeg
}
targets=(FuzzJetSql FuzzFilter FuzzJpeg FuzzText FuzzSettings)
pids=()
for t in FuzzJetSql FuzzFilter FuzzJpeg FuzzText; do
  compile "$t" "fuzz/$t.cpp" & pids+=($!)
done
# The settings reader is the application core's; its two files suffice.
compile FuzzSettings fuzz/FuzzSettings.cpp src/core/uSettings.cpp src/core/uUtils.cpp & pids+=($!)
for p in "${pids[@]}"; do wait "$p"; done

# Seeds: the program's SQL and filter texts, typical text, the test pictures.
rm -rf "$out/seeds"
python3 fuzz/seeds.py "$out/seeds"
mkdir -p "$out/seeds/jpeg"
clang++ -std=c++20 -O1 -fPIC -I"$root/tests" $qt_flags fuzz/JpegSeeds.cpp tests/support/JpegSamples.cpp \
  -o "$out/JpegSeeds" $qt_libs -ljpeg
"$out/JpegSeeds" "$out/seeds/jpeg"

seeds_of() {
  case $1 in
    FuzzJetSql) echo jetsql ;; FuzzFilter) echo filter ;; FuzzJpeg) echo jpeg ;;
    FuzzText) echo text ;; FuzzSettings) echo settings ;;
  esac
}
# Each target keeps what it found in build-fuzz/corpus/<target>, so a later
# run starts from there.
run_target() {  # target, libFuzzer options...
  local t=$1; shift
  local corpus="$out/corpus/$t"
  mkdir -p "$corpus"
  (cd "$out" && QT_QPA_PLATFORM=offscreen ./"$t" "$corpus" "$out/seeds/$(seeds_of "$t")" \
     -max_len=4096 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 "$@" 2>&1 | tail -25)
}
case ${1:-} in
  run)
    for t in "${targets[@]}"; do run_target "$t" -runs="${2:-5000}"; done ;;
  run-long)
    for t in "${targets[@]}"; do
      run_target "$t" -max_total_time="${2:?seconds}" -jobs=4 -workers=4
    done ;;
esac
