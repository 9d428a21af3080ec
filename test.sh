#!/usr/bin/env bash
# Builds and runs every test headless (no display, no sound card needed).
#   ./test.sh              tests of build/
#   ./test.sh --sanitize   tests of build-san/ (what CI runs)
#   ./test.sh --tsan       builds the thread tests with ThreadSanitizer into build-tsan/ and runs them
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == "--tsan" ]]; then
  cmake -S . -B build-tsan -G Ninja -DTOV_TSAN=ON
  cmake --build build-tsan --target thread_tests -j "$(nproc)"
  # The software GL driver is not instrumented: its own threads' hand-overs look like races.
  export TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan_gl_driver.supp allocator_may_return_null=1 ${TSAN_OPTIONS:-}"
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
  exec ctest --test-dir build-tsan -L threads -j "$(nproc)" --output-on-failure --timeout 1500
fi
build_dir=build
[[ "${1:-}" == "--sanitize" ]] && build_dir=build-san
[[ -f "$build_dir/CMakeCache.txt" ]] || { echo "test.sh: $build_dir is not set up: run ./setup.sh${1:+ $1} first" >&2; exit 2; }
# The tests and the benchmarks (kept compiling, never run here): ./setup.sh builds only the game.
cmake --build "$build_dir" -j "$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --timeout 1800
