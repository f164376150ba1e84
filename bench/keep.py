#!/usr/bin/env python3
"""What a hostile save file or picture costs the player, against an ordinary one.

  bench/keep.py [build/qorix] [--pairs N]

Runs `qorix --headless` on a small story, in alternating pairs, and prints the
median and minimum wall time and peak resident memory (ru_maxrss) of each side:

  ssv     a 64 MB file in place of the save file (set aside at the open)
          against a save file the player wrote
  person  an 8192 x 8192 PNG as a person (`.p 1c`), refused from its header,
          against a 640 x 480 one
  bmp     a 1,078-byte BMP whose header claims 8192 x 8192 pixels, as a person
          and as the background, against a whole 640 x 480 BMP

The ratio printed is the hostile side over the ordinary one.
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

QORIX = next((a for a in sys.argv[1:] if not a.startswith("--") and not a.isdigit()), "build/qorix")
PAIRS = int(sys.argv[sys.argv.index("--pairs") + 1]) if "--pairs" in sys.argv else 5
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")


def run(story):
    # Measured by GNU time: a child forked straight from this script would
    # report this script's own peak (the big files it made) as its own.
    with tempfile.NamedTemporaryFile("r") as figures:
        start = time.monotonic()
        out = subprocess.run(["/usr/bin/time", "-o", figures.name, "-f", "%M", QORIX, "--headless", story],
                             env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
        wall = time.monotonic() - start
        peak_kb = int(figures.read().split()[-1])
    return wall, peak_kb / 1024.0, out.decode("utf-8", "replace")


def png(w, h):
    row = b"\0" + b"\x40\x80\xc0" * w
    raw = zlib.compress(row * h, 9)
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", raw) + chunk(b"IEND", b"")


def bmp(w, h, pixels=True):
    row = (w * 3 + 3) // 4 * 4
    size = 54 + row * h
    head = b"BM" + struct.pack("<IHHI", size, 0, 0, 54) + \
        struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, row * h, 2835, 2835, 0, 0)
    return head + (b"\x80" * (row * h) if pixels else b"\0" * (1078 - len(head)))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def side(folder, name, story, files, prepare=None):
    d = os.path.join(folder, name)
    os.makedirs(d, exist_ok=True)
    write(os.path.join(d, "s.snr"), story)
    for n, data in files.items():
        write(os.path.join(d, n), data)

    def once():
        if prepare:
            prepare(d)
        return run(os.path.join(d, "s.snr"))
    return once


def restore_ssv(d):
    # The 64 MB file went aside at the last open: it comes back for the next.
    for n in os.listdir(d):
        if n.startswith("s.ssv.damaged-"):
            os.replace(os.path.join(d, n), os.path.join(d, "s.ssv"))


def compare(title, hostile, ordinary, expect):
    h, o = [], []
    for _ in range(PAIRS):
        h.append(hostile())
        o.append(ordinary())
    said = [expect in r[2] for r in h]
    print(f"== {title}  (message shown in {sum(said)} of {len(said)} runs)")
    for label, runs in (("hostile", h), ("ordinary", o)):
        t = [r[0] for r in runs]
        m = [r[1] for r in runs]
        print(f"  {label:9} wall med {statistics.median(t):6.3f} s  min {min(t):6.3f} s   "
              f"peak RSS med {statistics.median(m):7.1f} MB  max {max(m):7.1f} MB")
    ratio = lambda f: f([r[1] for r in h]) / f([r[1] for r in o])
    print(f"  peak RSS hostile/ordinary: med {ratio(statistics.median):.2f}  max {ratio(max):.2f}")
    if not all(said):
        print("  (the hostile side did not always give its message)")


def main():
    story = b"T\r\nfirst\r\n.w\r\n"
    with tempfile.TemporaryDirectory() as folder:
        big = b"".join(b"%07d garbage of no save file\r\n" % i for i in range(64 * 1024 * 1024 // 30))
        hostile = side(folder, "ssv-big", story, {"s.ssv": big}, restore_ssv)
        ordinary = side(folder, "ssv-ok", story, {})
        ordinary()  # makes its save file
        compare("64 MB save file", hostile, ordinary, "大きすぎて")

        pstory = b"T\r\n.p 1c person.png\r\nfirst\r\n.w\r\n"
        compare("8192 x 8192 person",
                side(folder, "person-big", pstory, {"person.png": png(8192, 8192)}),
                side(folder, "person-ok", pstory, {"person.png": png(640, 480)}), "大きすぎる")

        for kind, line in (("person", b".p 1c h.bmp"), ("background", b".b h.bmp")):
            bstory = b"T\r\n" + line + b"\r\nfirst\r\n.w\r\n"
            compare(f"1,078-byte BMP header of 8192 x 8192 as the {kind}",
                    side(folder, f"bmp-{kind}-big", bstory, {"h.bmp": bmp(8192, 8192, pixels=False)}),
                    side(folder, f"bmp-{kind}-ok", bstory, {"h.bmp": bmp(640, 480)}), "画像ファイル")


main()
