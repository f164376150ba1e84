#!/usr/bin/env bash
# qorix --check as an author runs it in a terminal: a story with faults of
# several kinds, reported as compilers report (file:line: severity: text
# [code]) and as JSON that a tool can load; the demo clean; exit statuses.
# No window is needed.
#
#   tests/e2e/test-check.sh BUILD_DIR
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
source "$HERE/xvfb-helpers.sh"
unset QT_QPA_PLATFORM SDL_AUDIODRIVER
WORK=$(mktemp -d /tmp/qorix-check-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

printf 'not music\n' >bgm.ogg
cp "$ROOT/examples/demo/room.jpg" theme.mid
: >empty.jpg
cat >story.snr <<'STORY'
試しの物語
.m bgm.ogg
.a theme.mid
.b empty.jpg
☃の夜、♔が来た。
...と彼は言った。
.? はい、いいえ
.. yes
.. no
.. nothing
**yes
.f f01 on
はい。
.e
**no
**loop
.j loop
STORY

"$BUILD/qorix" --check story.snr >text.out 2>text.err
status=$?
check "a story with errors exits 1" test "$status" -eq 1
check "nothing on standard error" test ! -s text.err
expect() { grep -qxF "$1" text.out; }
check "music that is text is reported at its line" expect 'story.snr:2: error: music “bgm.ogg” cannot be decoded: Not an Ogg Vorbis audio stream [audio-undecodable]'
check "a picture named as a sound is reported" grep -q '^story.snr:3: error: sound “theme.mid” cannot be decoded: .* \[audio-undecodable\]$' text.out
check "an empty picture is reported" grep -q '^story.snr:4: error: picture “empty.jpg” cannot be decoded: .* \[picture-undecodable\]$' text.out
check "each character without a Shift-JIS form is reported" test "$(grep -c '^story.snr:5: error: character “.” has no Shift-JIS form \[char-unconvertible\]$' text.out)" -eq 2
check "a text line read as a command is reported" grep -q '^story.snr:6: warning: .* \[text-as-command\]$' text.out
check "an answer emptied by 、 is reported" grep -q '^story.snr:7: warning: answer B has an empty caption: .*“、” is part of a caption) \[caption-empty\]$' text.out
check "a flag set and never tested is reported" grep -q '^story.snr:12: warning: flag f01 is set but never tested \[flag-never-tested\]$' text.out
check "the empty-page loop is reported where the run enters it" grep -q '^story.snr:15: error: .* \[loop-empty-pages\]$' text.out
check "every report line names the file, the line and a code" sh -c "! grep -vE '^story\.snr:[0-9]+: (error|warning): .* \[[a-z-]+\]$' text.out"

"$BUILD/qorix" --check --format=json story.snr >json.out
status=$?
check "JSON: the same exit status" test "$status" -eq 1
check "JSON: the same findings, line and code" python3 - <<'PY'
import json, re, sys
doc = json.load(open("json.out", encoding="utf-8"))
found = [(f["line"], f["severity"], f["code"]) for f in doc["files"][0]["findings"]]
text = [(int(m.group(1)), m.group(2), m.group(3))
        for m in (re.match(r"^story\.snr:(\d+): (error|warning): .* \[([a-z-]+)\]$", l)
                  for l in open("text.out", encoding="utf-8"))]
sys.exit(0 if found == text and doc["errors"] == sum(s == "error" for _, s, _ in found) else 1)
PY

"$BUILD/qorix" --check --format=xml story.snr >/dev/null 2>xml.err
status=$?
check "an unknown format is a usage error" sh -c "[ $status -eq 2 ] && grep -q 'unknown format' xml.err"

"$BUILD/qorix" --check "$ROOT/examples/demo/demo.snr" "$ROOT/examples/demo/sample.txt" >demo.out
status=$?
check "the demo checks clean" sh -c "[ $status -eq 0 ] && [ ! -s demo.out ]"

echo "check: $E2E_PASSED passed, $E2E_FAILED failed"
[ "$E2E_FAILED" -eq 0 ]
