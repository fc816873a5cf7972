#!/usr/bin/env bash
# Compares two saved-output corpora made by scripts/corpus.sh (see there):
# prints the differences of their manifests, of the captured outputs (status
# lines, standard error, exit status, log, folder list, tasks) and of the
# saved files that differ, and exits with 1 when anything differs, 0 when
# both are byte for byte the same (2: usage, or a corpus whose files no
# longer match its own MANIFEST).
#
#   scripts/corpus-compare.sh OUTDIR_A OUTDIR_B
#
# CORPUS_DIFF_LINES (default 400) bounds the lines shown for the saved files.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/corpus-compare.sh OUTDIR_A OUTDIR_B" >&2; exit 2; }
a="$1"
b="$2"
for dir in "$a" "$b"; do
  [ -f "$dir/MANIFEST" ] || { echo "no corpus (MANIFEST missing): $dir" >&2; exit 2; }
  # A corpus changed after its MANIFEST was written compares as nothing.
  (cd "$dir" && sha256sum --quiet --strict -c MANIFEST) ||
    { echo "files of $dir do not match its MANIFEST" >&2; exit 2; }
done

if diff -q "$a/MANIFEST" "$b/MANIFEST" >/dev/null; then
  echo "corpora equal: $(wc -l <"$a/MANIFEST") files"
  exit 0
fi

echo "== MANIFEST"
diff -u "$a/MANIFEST" "$b/MANIFEST"
echo
echo "== Captured outputs"
diff -ru -x saved -x MANIFEST "$a" "$b"
echo
echo "== Saved files"
# The saved files whose hash differs or that only one side has.
LC_ALL=C comm -3 <(LC_ALL=C sort "$a/MANIFEST") <(LC_ALL=C sort "$b/MANIFEST") |
  sed 's/^\t//; s/^[0-9a-f]*  //' | grep '^runs/[^/]*/saved/' | LC_ALL=C sort -u |
  while IFS= read -r path; do
    if [ -f "$a/$path" ] && [ -f "$b/$path" ]; then
      diff -u --label "A/$path" --label "B/$path" "$a/$path" "$b/$path"
    elif [ -f "$a/$path" ]; then
      echo "only in A: $path"
    else
      echo "only in B: $path"
    fi
  done | head -n "${CORPUS_DIFF_LINES:-400}"
exit 1
