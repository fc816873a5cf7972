#!/usr/bin/env bash
# Builds in Release and runs the benchmarks: the page-processing
# micro-benchmark, then the crawl benchmark (skarrow --grab with 1 and 4
# connections against sequential and parallel curl and the chain limit, over
# a generated thread of 50, 100 and 500 pages, without and with 20 ms per
# request). Prints both tables. Arguments go to the crawl benchmark, e.g.
#   scripts/bench.sh --runs 5 --pages 100 --delays 0,20
# Build folder: build-bench, the "bench" preset (SKARROW_BENCH_BUILD overrides
# the folder).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="${SKARROW_BENCH_BUILD:-build-bench}"
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target skarrow skarrow_crawl_bench skarrow_page_bench

echo "== Page processing (one 30-post page, against the parse alone) =="
# Repetitions of the cases interleave, so that a change of load on the
# machine weighs on the floor and on the cases alike; medians are compared.
"$build"/bench/skarrow_page_bench --benchmark_repetitions=9 --benchmark_min_time=0.2 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
echo
echo "== Crawl =="
"$build"/bench/skarrow_crawl_bench --skarrow "$build"/skarrow "$@"
