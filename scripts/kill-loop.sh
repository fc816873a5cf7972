#!/usr/bin/env bash
# Kill loop: a crawl of a thread with large pictures is killed with SIGKILL at
# random moments, again and again, each time continued with --update; then it
# is continued to its end and compared, file by file, with a clean save of the
# same thread. Nothing may differ, no truncated picture may survive, and no
# temporary file may be left behind.
#
#   scripts/kill-loop.sh [ROUNDS] [PAGES]      (defaults: 25 rounds, 12 pages)
#
# Builds the program and the benchmark's forum server into build-bench (the
# "bench" preset, or SKARROW_BENCH_BUILD) when they are missing; the server serves a generated
# thread with 512 KiB pictures, 5 ms per reply, on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-25}"
pages="${2:-12}"
build="${SKARROW_BENCH_BUILD:-build-bench}"
if [ ! -x "$build/skarrow" ] || [ ! -x "$build/bench/skarrow_crawl_bench" ]; then
  scripts/setup.sh
  cmake --preset bench -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target skarrow skarrow_crawl_bench >/dev/null
fi
program="$(cd "$build" && pwd)/skarrow"

work="$(mktemp -d /tmp/skarrow-kill-loop-XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bench/skarrow_crawl_bench" --serve "$pages" --delays 5 --picture-kib 512 >"$work/address" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
address="$(head -n 1 "$work/address")"
[ -n "$address" ] || { echo "the forum server did not start" >&2; exit 1; }

# Settings of its own, so that the user's config.ini plays no part.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
mkdir -p "$work/clean" "$work/killed"

(cd "$work/clean" && "$program" --grab -q -j 4 "$address" >/dev/null)

killed=0
for round in $(seq "$rounds"); do
  (cd "$work/killed" && exec "$program" --update -q -j 4 "$address" >/dev/null 2>&1) &
  pid=$!
  # 20 to 600 ms: before the first page, among the pictures, at the end.
  sleep "0.$(printf '%03d' $((20 + RANDOM % 580)))"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
  wait "$pid" 2>/dev/null || true
done

# Continued to the end: one run that is not killed.
(cd "$work/killed" && "$program" --update -q -j 4 "$address" >/dev/null)

status=0
# Every file a reader sees (the hidden records and indexes differ in order
# and time stamps) is byte-identical to the clean save.
if ! diff -r -q -x '.skarrow*' "$work/clean" "$work/killed"; then
  echo "the continued save differs from the clean one" >&2
  status=1
fi
leftovers="$(find "$work/killed" -name '*.tmp')"
if [ -n "$leftovers" ]; then
  echo "temporary files left behind:" >&2
  echo "$leftovers" >&2
  status=1
fi
echo "kill loop: $rounds rounds, $killed killed mid-run, $(find "$work/killed" -type f | wc -l) files compared: $([ $status -eq 0 ] && echo identical || echo DIFFERENT)"
exit $status
