#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
#   ./test.sh --sanitize   (or QM_SANITIZE=1 ./test.sh) builds into build-sanitize
#   with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test there.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
# Every source file is kept as clang-format writes it.
if ! git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror 2>/tmp/qm-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/qm-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted (clang-format -i): /'
  rm -f /tmp/qm-format.$$
  exit 1
fi
rm -f /tmp/qm-format.$$
build=build
flags=()
if [ "${1:-}" = "--sanitize" ] || [ -n "${QM_SANITIZE:-}" ]; then
  build=build-sanitize
  sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
  flags=(-DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_C_FLAGS="$sanitize"
         -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DQM_BUILD_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build" --parallel
export QT_QPA_PLATFORM=offscreen
cd "$build"
# Each test program also runs whole, in one process, so that no test passes
# only because the process is fresh.
whole() {
  "$1" --gtest_brief=1 >"$1.whole.log" 2>&1 && return 0
  echo "$1 fails when run whole in one process (see $1.whole.log):"
  grep -E '^\[  FAILED  \] [A-Za-z]' "$1.whole.log" | grep -v ' ms)' | sort -u
  return 1
}
export -f whole
find tests -maxdepth 1 -name 'test_*' -type f -executable -print0 | xargs -0 -P "$(nproc)" -I{} bash -c 'whole {}'
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
