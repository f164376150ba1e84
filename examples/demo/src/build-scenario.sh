#!/usr/bin/env bash
# The demo is played from its UTF-8 source demo.snr; this writes its classic
# Shift-JIS copy with CR LF (demo-sjis.snr) and the Shift-JIS sample text.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
iconv -f UTF-8 -t CP932 "$here/../demo.snr" | sed 's/$/\r/' > "$here/../demo-sjis.snr"
iconv -f UTF-8 -t CP932 "$here/sample.txt.utf8" | sed 's/$/\r/' > "$here/../sample.txt"
