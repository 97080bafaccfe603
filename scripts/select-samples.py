#!/usr/bin/env python3
"""Measures candidate samples with glyphon-batch and chooses one per character.

Steps (each skipped when its output is already in the work folder):
  1. glyphon-stream: every UJI drawing as a 120 x 120 image (all.1, all.labels, all.writers).
  2. glyphon-batch over all.1 once: every image's input point count; the median per character
     over the --median-writers gives each candidate's point count (--factor times the median).
  3. glyphon-samples --any-order: every candidate (each UJI drawing, each glyph of the --fonts)
     into sample files of 62 records; glyphon-batch --energies over all.1 for each, in parallel.
  4. glyphon-select: greedy choice on the choosing writers, figures on the test writers.

Usage: scripts/select-samples.py --build build --uji DIR --work DIR [--jobs 10] [selections...]
       scripts/select-samples.py --build build --uji DIR --assemble CHOICES -o FILE.pos
The second form writes the sample file of a glyphon-select choice of several samples per
character: one block of 62 records per 62 lines, a line "C empty 0" as a record without points.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import time

CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def run(command, **kw):
    print("+", " ".join(command), file=sys.stderr, flush=True)
    return subprocess.run(command, check=True, **kw)


def assemble(args, uji):
    """Sample file of blocks from a choices file of 62 lines a block."""
    lines = [l for l in open(args.assemble).read().split("\n") if l.strip()]
    if not lines or len(lines) % 62:
        sys.exit("%s: %d lines, not blocks of 62" % (args.assemble, len(lines)))
    out = b""
    tmp = args.output + ".block"
    for start in range(0, len(lines), 62):
        block = lines[start:start + 62]
        # glyphon-samples makes every record; the empty ones are written as a zero count.
        filled = [l if l.split()[1] != "empty" else lines[k] for k, l in enumerate(block)]
        with open(tmp + ".choices", "w") as f:
            f.write("\n".join(filled) + "\n")
        run([os.path.join(args.build, "glyphon-samples"), "--choices", tmp + ".choices",
             "--uji", *uji, "-o", tmp + ".pos"])
        data = open(tmp + ".pos", "rb").read()
        at = 0
        for line in block:
            count = struct.unpack_from("<i", data, at)[0]
            end = at + 4 + 8 * count
            out += struct.pack("<i", 0) if line.split()[1] == "empty" else data[at:end]
            at = end
    os.remove(tmp + ".choices")
    os.remove(tmp + ".pos")
    with open(args.output + ".tmp", "wb") as f:
        f.write(out)
    os.replace(args.output + ".tmp", args.output)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--build", required=True)
    ap.add_argument("--uji", required=True, help="folder of the UJIpenchars-wNN files")
    ap.add_argument("--work")
    ap.add_argument("--assemble", help="choices of several samples per character")
    ap.add_argument("-o", "--output", help="with --assemble: the sample file to write")
    ap.add_argument("--jobs", type=int, default=10)
    ap.add_argument("--seed", default="1")
    ap.add_argument("--factors", default="2.24", help="count factors, comma-separated")
    ap.add_argument("--fonts", default="futural,rowmans")
    ap.add_argument("--median-writers", default="1-9")
    ap.add_argument("--candidate-writers", default="1-11",
                    help="UJI writers whose drawings are measured as candidates")
    args = ap.parse_args()
    uji = sorted(os.path.join(args.uji, f) for f in os.listdir(args.uji) if f.startswith("UJIpenchars-w"))
    if args.assemble:
        if not args.output:
            sys.exit("--assemble needs -o FILE")
        assemble(args, uji)
        return
    if not args.work:
        sys.exit("--work is needed")

    b = lambda name: os.path.join(args.build, name)
    w = lambda name: os.path.join(args.work, name)
    os.makedirs(args.work, exist_ok=True)

    if not os.path.exists(w("all.writers")):
        run([b("glyphon-stream"), "--uji", *uji, "-o", w("all.1"), "--labels", w("all.labels"),
             "--writer-list", w("all.writers")])
    labels = open(w("all.labels")).read().split("\n")[:-1]
    writers = [int(x) for x in open(w("all.writers")).read().split()]

    def writer_set(text):
        out = set()
        for part in text.split(","):
            if "-" in part:
                a, z = part.split("-")
                out.update(range(int(a), int(z) + 1))
            else:
                out.add(int(part))
        return out

    # 2. input point counts
    if not os.path.exists(w("medians.txt")):
        run([b("glyphon-samples"), "--font", "futural", "--count", "60", "-o", w("probe.pos")])
        with open(w("probe.txt"), "w") as out:
            run([b("glyphon-batch"), "--samples", w("probe.pos"), "--images", w("all.1"),
                 "--seed", args.seed, "--chars", "3", "--jobs", "1"], stdout=out)
        points = {}
        for line in open(w("probe.txt")):
            if line.startswith("image "):
                f = line.split()
                points[int(f[3])] = int(f[5])
        with open(w("points.txt"), "w") as out:
            for i in range(len(labels)):
                out.write("%s %d %d\n" % (labels[i], writers[i], points.get(i, 0)))
        mw = writer_set(args.median_writers)
        with open(w("medians.txt"), "w") as out:
            for c in CHARS:
                values = [points[i] for i in points if labels[i] == c and writers[i] in mw]
                out.write("%s %g\n" % (c, statistics.median(values)))
    medians = {}
    for line in open(w("medians.txt")):
        c, m = line.split()
        medians[c] = float(m)

    # 3. candidates, 62 to a sample file
    cw = writer_set(args.candidate_writers)
    for factor in args.factors.split(","):
        tag = "f" + factor
        listing = w("candidates-%s.txt" % tag)
        if not os.path.exists(listing):
            lines = []
            for c in CHARS:
                count = round(float(factor) * medians[c])
                for font in args.fonts.split(","):
                    if font:
                        lines.append("%s font:%s %d" % (c, font, count))
                for writer in sorted(cw):
                    for index in (0, 1):
                        lines.append("%s uji:%d:%d %d" % (c, writer, index, count))
            with open(listing, "w") as out:
                out.write("\n".join(lines) + "\n")
        lines = open(listing).read().split("\n")[:-1]
        jobs = []
        for k in range(0, len(lines), 62):
            chunk = lines[k:k + 62]
            while len(chunk) < 3:          # glyphon-batch tries at least three characters
                chunk.append(chunk[-1])
            part = w("cand-%s-%03d" % (tag, k // 62))
            energies = part + ".energies"
            if os.path.exists(energies) and os.path.getsize(energies) > 0:
                continue
            with open(part + ".choices", "w") as out:
                out.write("\n".join(chunk) + "\n")
            run([b("glyphon-samples"), "--choices", part + ".choices", "--any-order", "--uji", *uji,
                 "-o", part + ".pos"])
            jobs.append((part, len(chunk)))
        running = []
        for part, n in jobs:
            out = open(part + ".tmp", "w")
            running.append((subprocess.Popen(
                [b("glyphon-batch"), "--samples", part + ".pos", "--images", w("all.1"),
                 "--seed", args.seed, "--chars", str(n), "--energies", "--jobs", "1"], stdout=out), part, out))
            while len([p for p in running if p[0].poll() is None]) >= args.jobs:
                time.sleep(2)
        for proc, part, out in running:
            if proc.wait() != 0:
                sys.exit("glyphon-batch failed for %s" % part)
            out.close()
            os.replace(part + ".tmp", part + ".energies")
    print("energies ready", file=sys.stderr)


if __name__ == "__main__":
    main()
