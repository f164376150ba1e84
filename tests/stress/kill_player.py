#!/usr/bin/env python3
"""kill -9 at random moments of the real player's own writes.

Two ways in, alternating:
  - the window (offscreen platform), killed during its start: it writes the
    recent list and the working copy in its program folder and creates the
    story's save file;
  - the headless player, killed while it reads, saves bookmarks and sets
    global flags: the save file created and then changed line by line.
Each round starts from a known save file (none, or one a whole run left),
kills the player after a random wait and checks what it left: every file is
one that a whole run passes through (as before or after some write), never
torn. A kill may leave a temporary file beside its target; the next write in
that folder removes it, so after the next whole runs (the window's start and
a bookmark save) nothing stray is left in either folder.

Usage: kill_player.py QORIX [kills]   (exits 1 on any failure)
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCENARIO = (
    b"Kill\r\nline one\r\n.w\r\n.f g01 on\r\nline two\r\n.w\r\n.f g02 on\r\n.f f03 on\r\n"
    b"line three\r\n.w\r\nfour\r\n.w\r\nfive\r\n.w\r\n"
)
INPUTS = ["click", "save 1", "click", "save 2", "click", "save 3", "click", "save 1", "click"]
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def run_headless(qorix, story, inputs, kill_after=None):
    p = subprocess.Popen([qorix, "--headless", os.path.join(story, "s.snr")] + inputs, env=ENV,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return finish(p, kill_after)


def run_window(prog, story, kill_after):
    p = subprocess.Popen([os.path.join(prog, "qorix"), os.path.join(story, "s.snr")], env=ENV,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return finish(p, kill_after)


def finish(p, kill_after):
    if kill_after is None:
        return p.wait(timeout=30)
    time.sleep(kill_after)
    p.send_signal(signal.SIGKILL)
    return p.wait(timeout=30)


def reachable_save_files(qorix, work, start):
    """Every save file that whole headless runs pass through from `start`."""
    states = {start}
    for k in range(len(INPUTS) + 1):
        story = fresh_story(work, "reach", start)
        run_headless(qorix, story, INPUTS[:k])
        states.add(read(os.path.join(story, "s.ssv")))
    return states


def fresh_story(work, name, save_file):
    story = os.path.join(work, name)
    shutil.rmtree(story, ignore_errors=True)
    os.makedirs(story)
    with open(os.path.join(story, "s.snr"), "wb") as f:
        f.write(SCENARIO)
    if save_file is not None:
        with open(os.path.join(story, "s.ssv"), "wb") as f:
            f.write(save_file)
    return story


def main():
    qorix = os.path.abspath(sys.argv[1])
    kills = int(sys.argv[2]) if len(sys.argv) > 2 else 580
    rng = random.Random(int(os.environ.get("KILL_SEED", "20261212")))
    work = tempfile.mkdtemp(prefix="qorix-kill-player-")
    # The headless player keeps its recent list and working copy in a
    # temporary folder of its own; keep those inside the work folder.
    ENV["TMPDIR"] = os.path.join(work, "tmp")
    os.makedirs(ENV["TMPDIR"])
    prog = os.path.join(work, "prog")
    os.makedirs(prog)
    shutil.copy2(qorix, os.path.join(prog, "qorix"))
    # Both ways in use this copy, so that a build meanwhile changes nothing.
    qorix = os.path.join(prog, "qorix")

    # The save files a round may start from, and what whole runs make of them.
    story = fresh_story(work, "seed", None)
    run_headless(qorix, story, INPUTS)
    full = read(os.path.join(story, "s.ssv"))
    starts = [None, full]
    reachable = {s: reachable_save_files(qorix, work, s) for s in starts}
    # The window's start from either: the save file as it was, or created.
    story = fresh_story(work, "story", None)
    run_window(prog, story, 1.5)
    created = read(os.path.join(story, "s.ssv"))
    working_copy = read(os.path.join(prog, "tempsnr"))
    # The recent list: created empty, then written whole at every start; a
    # second start pads it to six lines, and it stays so.
    recent = {b"", read(os.path.join(prog, "mepla.rdf"))}
    run_window(prog, story, 1.5)
    recent.add(read(os.path.join(prog, "mepla.rdf")))
    if created is None or working_copy is None or None in recent:
        print("the window did not start within 1.5 s; no figures")
        return 1

    problems = []
    figures = {"kills": 0, "save as before": 0, "save changed": 0, "strays after a kill": 0}
    for i in range(kills):
        start = starts[i % 2]
        window = (i // 2) % 2 == 1
        story = fresh_story(work, "story", start)
        if window:
            # The list and the copy as an earlier start left them, or none.
            if i % 8 == 3:
                for f in ("tempsnr", "mepla.rdf"):
                    if os.path.exists(os.path.join(prog, f)):
                        os.remove(os.path.join(prog, f))
            run_window(prog, story, rng.uniform(0.0, 0.45))
            allowed = {start, created if start is None else start}
        else:
            run_headless(qorix, story, INPUTS, rng.uniform(0.0, 0.4))
            allowed = reachable[start]
        figures["kills"] += 1
        save = read(os.path.join(story, "s.ssv"))
        if save not in allowed:
            problems.append(f"round {i} ({'window' if window else 'headless'}): a save file no run makes "
                            f"({0 if save is None else len(save)} bytes)")
        figures["save as before" if save == start else "save changed"] += 1
        for name, whole in (("tempsnr", {working_copy}), ("mepla.rdf", recent)):
            got = read(os.path.join(prog, name))
            if got is not None and got not in whole:
                problems.append(f"round {i}: {name} torn ({len(got)} bytes: {got[:80]!r})")
        stray = [n for n in os.listdir(story) if n not in ("s.snr", "s.ssv")]
        stray += [n for n in os.listdir(prog) if n not in ("qorix", "tempsnr", "mepla.rdf")]
        figures["strays after a kill"] += bool(stray)
        # What a kill left goes at the next write in its folder: the next
        # whole run writes in both folders and must leave nothing behind.
        run_window(prog, story, 1.0)
        run_headless(qorix, story, ["click", "save 3"])
        stray = [n for n in os.listdir(story) if n not in ("s.snr", "s.ssv")]
        stray += [n for n in os.listdir(prog) if n not in ("qorix", "tempsnr", "mepla.rdf")]
        if stray:
            problems.append(f"round {i}: left after the next run: {stray}")
        if len(problems) > 20:
            break
    headless_leftovers = len(os.listdir(ENV["TMPDIR"]))
    print(", ".join(f"{k} {v}" for k, v in figures.items()) +
          f"; the headless tools' folders left by kills and not yet cleaned: {headless_leftovers}")
    for p in problems:
        print("  " + p)
    shutil.rmtree(work, ignore_errors=True)
    return 1 if problems or figures["kills"] != kills else 0


if __name__ == "__main__":
    sys.exit(main())
