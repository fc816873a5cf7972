#!/usr/bin/env bash
# Builds the page fuzzer with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time, starting from
# the committed corpus (tests/fuzz/corpus, left unchanged). A crash, a leak,
# an input that takes more than 10 s, or a file made outside the save folder
# fails the run; the input that did it is kept in <build>/fuzz-artifacts.
#   SKARROW_FUZZ_SECONDS  length of the run (default 60)
#   SKARROW_FUZZ_BUILD    build folder (default build-fuzz, the "fuzz" preset)
# The forum reader compares UTF-16 texts, so the clang build reads pages as
# every build does; the corpus also runs in the ordinary test build (test_fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="${SKARROW_FUZZ_BUILD:-build-fuzz}"
seconds="${SKARROW_FUZZ_SECONDS:-60}"
start=$(date +%s)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target skarrow_page_fuzzer
built=$(date +%s)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/fuzz-artifacts"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
"$build"/tests/fuzz/skarrow_page_fuzzer -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -dict=tests/fuzz/page.dict -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/" "$work/corpus" tests/fuzz/corpus || status=$?
end=$(date +%s)
echo "fuzz build $((built - start)) s, run $((end - built)) s, exit status $status"
exit "$status"
