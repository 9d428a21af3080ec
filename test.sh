#!/usr/bin/env bash
# Builds and runs every test headless (no display, no sound card needed).
#   ./test.sh              tests of build/
#   ./test.sh --sanitize   tests of build-san/ (what CI runs)
set -euo pipefail
cd "$(dirname "$0")"
build_dir=build
[[ "${1:-}" == "--sanitize" ]] && build_dir=build-san
[[ -f "$build_dir/CMakeCache.txt" ]] || { echo "test.sh: $build_dir is not set up: run ./setup.sh${1:+ $1} first" >&2; exit 2; }
# The tests and the benchmarks (kept compiling, never run here): ./setup.sh builds only the game.
cmake --build "$build_dir" -j "$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure --timeout 600
