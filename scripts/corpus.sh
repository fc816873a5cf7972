#!/usr/bin/env bash
# Saved-output corpus: what a given skarrow program saves and prints for a
# fixed set of odd threads in every setting that changes saved files, so that
# a rebuilt inside can be shown to change no byte.
#
#   scripts/corpus.sh SKARROW_BINARY OUTDIR
#   scripts/corpus-compare.sh OUTDIR_A OUTDIR_B      (differences; non-zero if any)
#
# The forum is bench/CorpusServer.cpp (skarrow_corpus_server) on
# 127.0.0.1:$CORPUS_PORT (default 28617): a 6-page thread of 30 posts with
# short replies and pictures; characters outside GBK and character
# references (also in a title); UTF-8 pages with the charset only in the HTTP
# header; scripts, frames, on* attributes and javascript: links; broken and
# page-swallowing markup with control characters and a NUL; a starter who
# skips pages; pictures that are saved, 404, redirected, share a name, repeat,
# have no file name or a name too long; a second thread with the first one's
# title; a thread started on page 3; a redirected task address; a thread whose
# page 3 answers 404; a title with / : ? * " | < > too long for a file name;
# a page that is no thread page; a 404 thread address. The port is part of
# every address, so of saved pages, picture and record names: corpora are
# comparable only when made on the same port and with the same server.
# CORPUS_SERVER names a built server (e.g. the one kept beside a baseline);
# else it is built here into build-bench/ (SKARROW_BENCH_BUILD), with g++.
#
# Every run takes all the tasks in one `skarrow --grab -i`, in a private HOME
# without config.ini (the defaults) and C.UTF-8, TZ=UTC, with the settings as
# command-line options, into OUTDIR/runs/<name>/saved. Runs (72 + 1):
#   html: {all, --only-starter, --skip-without-starter} x {-, --min-text 12}
#         x {pictures, --no-pictures} x {flat, --folder-per-thread --epub}
#         x {-j 1, -j 4}
#   text: the same without the pictures axis (text mode saves none)
#   again: html, defaults, -j 4, saved twice into one folder, then
#         `--update` of that folder (steps 1-3)
# Beside saved/ each run keeps cmd, stdout, stderr, status (exit status) and
# tolm.log (when written), normalised: the time stamp that starts each status
# and log line becomes TIME, the duration in the summary ("用时 ...") T, the
# absolute path of OUTDIR the word OUTDIR, the temporary work folder TMP.
#
# OUTDIR/MANIFEST: "sha256  relative/path" for every file under OUTDIR,
# sorted bytewise, except the folders' lock files (.skarrow-lock, empty, made
# by whoever takes a lock) and temporary files (.skarrow-*.tmp; none should
# be left, and any is reported). The saved records (.skarrow/thread-*.json)
# and picture indexes hold no time stamps and are in it as they are.
# OUTDIR/DIRECTORIES lists every folder (so an empty one counts too);
# OUTDIR/tasks.txt the addresses crawled.
#
# The whole corpus (73 runs, about 7300 files, 42 MB) takes about a minute
# on the 2-core machine with nothing else running, 2.5 minutes under load.
set -euo pipefail
usage() {
  echo "usage: scripts/corpus.sh SKARROW_BINARY OUTDIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
binary="$(realpath "$1")"
[ -x "$binary" ] || { echo "not a program: $1" >&2; exit 2; }
if [ -e "$2" ] && [ -n "$(ls -A "$2")" ]; then
  echo "$2 exists and is not empty" >&2
  exit 2
fi
mkdir -p "$2"
out="$(realpath "$2")"
cd "$(dirname "$0")/.."
port="${CORPUS_PORT:-28617}"

server="${CORPUS_SERVER:-}"
if [ -z "$server" ]; then
  build="${SKARROW_BENCH_BUILD:-build-bench}"
  scripts/setup.sh
  cmake --preset bench -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target skarrow_corpus_server >/dev/null
  server="$build/bench/skarrow_corpus_server"
fi
server="$(realpath "$server")"

# Nothing may already answer on the port (the server's socket allows a second
# listener on it).
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "something already listens on 127.0.0.1:$port (set CORPUS_PORT)" >&2
  exit 1
fi

work="$(mktemp -d /tmp/skarrow-corpus-XXXXXX)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --port "$port" --tasks "$work/tasks.txt" >"$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ "$(head -n 1 "$work/port")" = "$port" ] || { echo "the corpus server did not start" >&2; exit 1; }
cp "$work/tasks.txt" "$out/tasks.txt"

# The program in a folder of its own with the stylesheets it expects beside
# itself: those beside the given binary (a build folder), else the source's.
mkdir -p "$work/prog"
cp "$binary" "$work/prog/skarrow"
for css in res/*.css; do
  name="$(basename "$css")"
  if [ -f "$(dirname "$binary")/$name" ]; then
    cp "$(dirname "$binary")/$name" "$work/prog/"
  else
    cp "$css" "$work/prog/"
  fi
done

normalise() {
  OUT="$out" WORK="$work" perl -pe '
    s/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(?=    |\t)/TIME/;
    s/用时 [^，]*，/用时 T，/g;
    s/\Q$ENV{OUT}\E/OUTDIR/g;
    s/\Q$ENV{WORK}\E/TMP/g;
  '
}

# run NAME STEP OPTION...: one run of the program into runs/NAME/saved (the
# captured files get the suffix .STEP when STEP is not empty).
run() {
  local name="$1" step="${2:+.$2}"
  shift 2
  local dir="$out/runs/$name" home="$work/home-$name"
  mkdir -p "$dir/saved" "$home"
  printf '%s\n' "$*" | normalise >"$dir/cmd$step"
  local status=0
  (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME= XDG_STATE_HOME= \
    LC_ALL=C.UTF-8 TZ=UTC SKARROW_STALL_SECONDS=10 \
    timeout 300 "$work/prog/skarrow" "$@" \
    </dev/null >"$work/stdout" 2>"$work/stderr") || status=$?
  echo "$status" >"$dir/status$step"
  normalise <"$work/stdout" >"$dir/stdout$step"
  normalise <"$work/stderr" >"$dir/stderr$step"
  local log="$home/.local/state/skarrow/tolm.log"
  if [ -f "$log" ]; then
    normalise <"$log" >"$dir/tolm.log$step"
    rm "$log"
  fi
}

start=$(date +%s)
runs=0
for mode in html text; do
  for filter in all lz lzskip; do
    for short in all min12; do
      for pictures in pics nopics; do
        [ "$mode" = text ] && [ "$pictures" = nopics ] && continue
        for layout in flat folders-epub; do
          for conn in 1 4; do
            options=(--grab)
            [ "$mode" = text ] && options+=(--text)
            [ "$filter" = lz ] && options+=(--only-starter)
            [ "$filter" = lzskip ] && options+=(--skip-without-starter)
            [ "$short" = min12 ] && options+=(--min-text 12)
            [ "$pictures" = nopics ] && options+=(--no-pictures)
            [ "$layout" = folders-epub ] && options+=(--folder-per-thread --epub)
            options+=(-j "$conn")
            name="$mode-$filter-$short"
            [ "$mode" = html ] && name+="-$pictures"
            name+="-$layout-j$conn"
            run "$name" "" "${options[@]}" -o "$out/runs/$name/saved" -i "$out/tasks.txt"
            runs=$((runs + 1))
          done
        done
      done
    done
  done
done
# Saving again into the same folder, then continuing it.
for step in 1 2; do
  run again "$step" --grab -j 4 -o "$out/runs/again/saved" -i "$out/tasks.txt"
done
run again 3 --update -j 4 "$out/runs/again/saved"
runs=$((runs + 1))

cd "$out"
leftovers="$(find runs -name '.skarrow-*.tmp')"
if [ -n "$leftovers" ]; then
  echo "temporary files left behind (not in MANIFEST):" >&2
  echo "$leftovers" >&2
fi
find . -mindepth 1 -type d -printf '%P/\n' | LC_ALL=C sort >DIRECTORIES
find . -type f ! -name MANIFEST ! -name .skarrow-lock ! -name '.skarrow-*.tmp' -printf '%P\0' |
  LC_ALL=C sort -z | xargs -0 sha256sum >"$work/manifest"
mv "$work/manifest" MANIFEST
echo "corpus: $runs runs, $(wc -l <MANIFEST) files in MANIFEST, $(($(date +%s) - start)) s: $out"
