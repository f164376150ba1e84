#!/usr/bin/env python3
"""The explorer on a story at the scale of a novel.

Writes a story of about LINES lines (UTF-8, with the demo's pictures beside it)
whose first FLAGS scenes each end in a choice that sets a story flag, and whose
later scenes test those flags now and then, so that every combination of
answers is a state of its own. Then runs `qorix --explore` on it and prints its
wall time and peak resident memory (ru_maxrss of the child), and the explorer's
own first line (how many states it visited).

    bench/explore-story.py build/qorix [--lines 10000] [--flags 10] [--pictures]
                           [--baseline OLDER/qorix] [--pairs N] [--keep DIR]

With --baseline, the two players are run turn about (PAIRS times each), and the
median and minimum of each side are printed with their ratios.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "examples", "demo")
BACKGROUNDS = ["room.jpg", "home.jpg", "sky.jpg"]
PERSONS = ["akari.bmp", "neko.bmp", "kai.bmp"]


def write_story(folder, lines, flags, pictures):
    out = ["探索の試験"]
    scene = 0
    while len(out) < lines:
        s = scene
        out.append(f"**s{s}")
        if pictures:
            out.append(f".b {BACKGROUNDS[s % len(BACKGROUNDS)]}")
            out.append(f".p 1{'lcr'[s % 3]} {PERSONS[s % len(PERSONS)]}")
        for k in range(6):
            if k == 0:
                out.append(f"「第{s}場の{k}行目の台詞です」")
            else:
                out.append(f"第{s}場の地の文、その{k}。")
        if s < flags:
            out += [f".? 右へ行く,左へ行く", f".. s{s}on", f".. s{s}off", ".. nothing",
                    f"**s{s}on", f".f f{s:02} on", ".. nothing", f".j s{s}next",
                    f"**s{s}off", f".f f{s:02} off", f"**s{s}next"]
        elif flags and s % 5 == 0:
            f = s % flags
            out += [f".! f{f:02}", f".. s{s}yes", ".. nothing",
                    f"第{s}場、旗{f:02}が立っていない道。", ".. nothing", f".j s{s}end",
                    f"**s{s}yes", f"第{s}場、旗{f:02}が立っている道。", f"**s{s}end"]
        out.append(".r")
        scene += 1
    out.append("― おしまい ―")
    out.append(".e")
    path = os.path.join(folder, "novel.snr")
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    if pictures:
        for name in BACKGROUNDS + PERSONS:
            shutil.copy(os.path.join(DEMO, name), folder)
    return path, len(out)


def run_alone(player, story):
    # A fresh Python child per run, so that ru_maxrss is this run's own.
    code = ("import sys,resource,subprocess,time,os;"
            "t=time.monotonic();"
            "p=subprocess.run([sys.argv[1],'--explore',sys.argv[2]],capture_output=True,"
            "env=dict(os.environ,QT_QPA_PLATFORM='offscreen',SDL_AUDIODRIVER='dummy'));"
            "w=time.monotonic()-t;"
            "m=resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss;"
            "l=(p.stdout.decode('utf-8','replace').splitlines() or [p.stderr.decode('utf-8','replace')[:200]])[0];"
            "print(p.returncode,w,m,l,sep='\\t')")
    res = subprocess.run([sys.executable, "-c", code, player, story], capture_output=True, check=True)
    rc, wall, peak, first = res.stdout.decode("utf-8").rstrip("\n").split("\t", 3)
    return int(rc), float(wall), int(peak), first


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("player")
    ap.add_argument("--lines", type=int, default=10000)
    ap.add_argument("--flags", type=int, default=10)
    ap.add_argument("--pictures", action="store_true")
    ap.add_argument("--baseline")
    ap.add_argument("--pairs", type=int, default=3)
    ap.add_argument("--keep")
    a = ap.parse_args()
    folder = a.keep or tempfile.mkdtemp(prefix="qorix-explore-")
    os.makedirs(folder, exist_ok=True)
    story, count = write_story(folder, a.lines, a.flags, a.pictures)
    print(f"story: {count} lines, {a.flags} flags, {'with' if a.pictures else 'without'} pictures ({story})")
    sides = [("qorix", a.player)] + ([("baseline", a.baseline)] if a.baseline else [])
    results = {name: [] for name, _ in sides}
    rounds = a.pairs if a.baseline else 1
    for r in range(rounds):
        for name, player in (sides if r % 2 == 0 else list(reversed(sides))):
            rc, wall, peak, first = run_alone(player, story)
            results[name].append((wall, peak))
            print(f"{name:8} round {r + 1}: exit {rc}, {wall:7.2f} s, peak {peak / 1024:8.1f} MB  | {first}")
    for name, _ in sides:
        walls = [w for w, _ in results[name]]
        peaks = [p / 1024 for _, p in results[name]]
        print(f"{name:8} wall median {statistics.median(walls):.2f} s min {min(walls):.2f} s; "
              f"peak median {statistics.median(peaks):.1f} MB min {min(peaks):.1f} MB")
    if a.baseline:
        q = results["qorix"]
        b = results["baseline"]
        print(f"qorix / baseline: wall median {statistics.median([w for w, _ in q]) / statistics.median([w for w, _ in b]):.3f}, "
              f"peak median {statistics.median([p for _, p in q]) / statistics.median([p for _, p in b]):.3f}")
    if not a.keep:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
