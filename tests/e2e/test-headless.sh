#!/usr/bin/env bash
# The headless runner plays the demo with no window: each answer of the
# first choice read to the end, with a bookmark saved and loaded and a page
# re-read on the way. Its transcript must match the reference word for word.
#
#   tests/e2e/test-headless.sh BUILD_DIR
#   E2E_UPDATE_REFERENCE=1 tests/e2e/test-headless.sh BUILD_DIR   (writes them anew)
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
REF=$HERE/reference
OUT=${E2E_OUT:-$HERE/out}/headless
UPDATE=${E2E_UPDATE_REFERENCE:-0}
mkdir -p "$OUT"
source "$HERE/xvfb-helpers.sh"
WORK=$(mktemp -d /tmp/qorix-headless-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

clicks() { for _ in $(seq 1 "$1"); do echo click; done; }

for answer in a b c; do
  rm -rf "$WORK/demo" && cp -r "$ROOT/examples/demo" "$WORK/demo" && rm -f "$WORK"/demo/*.ssv
  # To the first choice, a bookmark, the answer, on to the end and once more
  # into the second reading, with a re-read and the bookmark loaded on the way.
  { clicks 7; echo "save 1"; clicks 6; echo "$answer"; clicks 4; echo reread; clicks 1; echo "$answer"
    clicks 30; echo "load 1"; clicks 2; } >"$WORK/inputs"
  (cd "$WORK" && DISPLAY= "$BUILD/qorix" --headless demo/demo.snr <"$WORK/inputs") >"$OUT/demo-$answer.txt" 2>"$OUT/demo-$answer.err"
  status=$?
  check "answer $answer: the runner ends normally" test "$status" -eq 0
  check "answer $answer: no error box" sh -c "! grep -v 'しおり「.」' '$OUT/demo-$answer.txt' | grep -q '^box '"
  if [ "$UPDATE" = 1 ]; then cp "$OUT/demo-$answer.txt" "$REF/headless-demo-$answer.txt"; fi
  check "answer $answer: the transcript is the reference" cmp -s "$OUT/demo-$answer.txt" "$REF/headless-demo-$answer.txt"
  check "answer $answer: the story ends and starts again" grep -q '^music stops$' "$OUT/demo-$answer.txt"
done
echo "headless: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
