#!/usr/bin/env bash
# Builds the crawl and download tests with ThreadSanitizer and runs them: the
# crawl thread, the page loader, the download driver and the picture workers
# share the picture queue, the index and the stop flag. Any report fails the
# run. Not part of CI (a third instrumented build); run it after changing
# anything those threads share. Build folder: build-tsan
# (SKARROW_TSAN_BUILD overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="${SKARROW_TSAN_BUILD:-build-tsan}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -Wno-tsan: g++ 12 warns wherever std::atomic_thread_fence is used, which
# ThreadSanitizer does not instrument. Warnings are not errors here: the
# ordinary build is the warnings gate.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS="-fsanitize=thread -Wno-maybe-uninitialized -Wno-tsan" \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DSKARROW_TESTS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target test_crawl
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$build"/tests/core/crawl/test_crawl
