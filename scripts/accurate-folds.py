#!/usr/bin/env python3
"""Leave-writers-out figures of `glyphon-batch --accurate` as the program reads, without and with
the writer's size:

    scripts/accurate-folds.py --work WORK --uji UJI [--build build] [--seeds 7,8] [--jobs 6]

WORK is the folder of scripts/select-samples.py in which scripts/cross-validate.sh
(VARIANTS=fixed4) chose each group's four blocks (as for scripts/accuracy.py measure). For each of
the README's 6 groups: the group's file of many drawings (its 4 chosen blocks, then every further
drawing of its training writers and the fonts), and beside it the group's parameter file (vote,
shortlist and case rule chosen on the training writers only, as scripts/accuracy.py chooses
them). Every held-out writer's drawings are made into a stream with glyphon-stream --extents and
read with glyphon-batch --accurate --jobs 1, without --extents and with them (the writer's median
over all his drawings), and with --prototypes 4 for the cost; pooled figures and CPU ms per
image are printed as a table. With --upright the --accurate runs (and the own ones) set samples
and images upright (glyphon-batch --upright); the files and parameters are the same."""
import argparse
import os
import resource
import subprocess
import sys
from multiprocessing import Pool

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accuracy  # noqa: E402
import accuracy_lib as lib  # noqa: E402


def params_text(c):
    size = c["size"]
    text = ["# Decision parameters of this fold, chosen on its training writers only",
            "vote %d" % c["k"], "shortlist %d" % c["n"], "own-weight %d" % c["own"],
            "size-measure %s" % size["measure"], "size-margin %g" % size["margin"]]
    for g in size["groups"]:
        text.append("case " + " ".join(g))
    for g in size["groups"]:
        for ch in g:
            mean, sd = size["models"][ch]
            text.append("size %s %.4f %.4f" % (ch, mean, sd))
    return text


def own_size_line(c):
    """The case rule made the writer's own, as chosen on the training writers' own readings."""
    o = c["own_size"]
    return "own-size %g %g %g" % (o["blend"], o["sd"], o["margin"])


def own_shape_line(c):
    """The writer's own boxes in the rule, as chosen on the training writers' own readings."""
    return "own-shape %g %g %g %g %g" % tuple(c["own_shape"]["shape"])


def own_strokes_lines(c):
    """The boxes with the strokes, as chosen on the training writers' own readings (the own-shape
    line chosen with them; no own-strokes line when they gain nothing)."""
    st = c["own_shape"]["strokes"]
    lines = "own-shape %g %g %g %g %g\n" % tuple(st["shape"])
    return lines + ("own-strokes %g\n" % st["p"] if st["p"] > 0 else "")


def write_strokes(uji_file, index, path):
    """The strokes of the writer's drawings `index`, one line per character (- none), as the
    extents of glyphon-stream --index list them."""
    counts = {label: n for label, i, n in lib.read_uji_strokes(uji_file) if i == index}
    with open(path, "w") as f:
        f.write("".join("%s\n" % (counts[ch] if ch in counts else "-") for ch in lib.CHARS))


def run_cpu(task):
    """Runs one glyphon-batch; its output and the CPU seconds it took (user + system)."""
    command, out_path = task
    if not os.path.exists(out_path):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        with open(out_path + ".tmp", "w") as out:
            subprocess.run(command, check=True, stdout=out, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        seconds = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        os.replace(out_path + ".tmp", out_path)
        with open(out_path + ".cpu", "w") as f:
            f.write("%.3f\n" % seconds)
    return out_path


def accuracy_line(path):
    """(images, top-1 hits, top-3 hits, folded top-1 hits) from glyphon-batch's accuracy line."""
    for line in open(path):
        if line.startswith("accuracy:"):
            f = line.replace("%", "").replace(",", "").split()
            n = int(f[1])
            return n, round(float(f[4]) * n / 100), round(float(f[6]) * n / 100), round(float(f[9]) * n / 100)
    raise SystemExit("no accuracy line in " + path)


def median(values):
    values = sorted(values)
    half = len(values) // 2
    return values[half] if len(values) % 2 == 1 else (values[half - 1] + values[half]) / 2


def own_tag(args):
    return "" if args.own_shortlist is None else "-own-n%d" % args.own_shortlist


def own_tasks(args, base, tag, blocks, writer, seeds, vt=""):
    """The runs of one held-out writer's own handwriting, both ways round: the pad's samples of
    the taught drawing of each character (scripts/accuracy.py make_own) after the group's file,
    read with --accurate and the writer's own blocks weighed; with --extents, the read drawings'
    ink extents against the median of the taught ones (as the pad takes the kept drawings')."""
    tool = lambda name: os.path.join(args.build, name)  # noqa: E731
    uji_file = os.path.join(args.uji, "UJIpenchars-w%02d" % writer)
    tasks = []
    for teach in (0, 1):
        own = accuracy.make_own(args, args.work, writer, teach, args.variants)
        run = "%s-w%d-t%d%s" % (base, writer, teach, tag)
        mine = own + ("-mine-%s.pos" % accuracy.variant_tag(args.variants) if args.variants else "-mine.pos")
        with open(run + ".pos", "wb") as f:
            f.write(open(base + "-all%s.pos" % vt, "rb").read() + open(mine, "rb").read())
        with open(run + ".params", "w") as f:
            f.write(open(base + "-all%s.params" % tag).read())
            if args.own_sizes:
                f.write(own_size_line(args.chosen[base]) + "\n")
        if args.own_shapes:
            # The same file read with the own-shape line too (a parameter file beside a link).
            with open(run + "-shape.params", "w") as f:
                f.write(open(run + ".params").read() + own_shape_line(args.chosen[base]) + "\n")
            if not os.path.lexists(run + "-shape.pos"):
                os.symlink(os.path.basename(run + ".pos"), run + "-shape.pos")
        if args.own_strokes:
            with open(run + "-strokes.params", "w") as f:
                f.write(open(run + ".params").read() + own_strokes_lines(args.chosen[base]))
            if not os.path.lexists(run + "-strokes.pos"):
                os.symlink(os.path.basename(run + ".pos"), run + "-strokes.pos")
            for index in (0, 1):
                write_strokes(uji_file, index, "%s-x%d.strokes" % (run, index))
        stream = [tool("glyphon-stream"), "--uji", uji_file, "--chars", "".join(lib.CHARS)]
        sizes = {}
        for index in (0, 1):
            subprocess.run(stream + ["--index", str(index), "-o", run + "-x.1", "--extents",
                                     "%s-x%d.extents" % (run, index)], check=True, capture_output=True)
            sizes[index] = [[float(x) for x in l.split()] for l in open("%s-x%d.extents" % (run, index))
                            if l.strip() != "-"]
        os.remove(run + "-x.1")
        measure = [l.split()[1] for l in open(run + ".params") if l.startswith("size-measure")][0]
        writer_size = median([h if measure == "height" else max(wd, h) for wd, h in sizes[teach]])
        common = [tool("glyphon-batch"), "--accurate", "--samples", run + ".pos", "--images", own + ".1",
                  "--labels", own + ".labels", "--own-from-block", str(blocks), "--jobs", "1"]
        if args.own_shortlist is not None:
            common += ["--shortlist", str(args.own_shortlist)]
        if args.upright:
            common += ["--upright"]
        out = "%s-w%d-t%d-%%s%s-s%%d.out" % (base, writer, teach, tag + own_tag(args))
        for seed in seeds:
            tasks.append((common + ["--seed", str(seed)], out % ("ownacc", seed)))
            sized = common + ["--seed", str(seed), "--extents", "%s-x%d.extents" % (run, 1 - teach),
                              "--writer-size", "%g" % writer_size]
            tasks.append((sized, out % ("ownaccsize", seed)))
            if args.own_sizes:
                # The case rule with the writer's sizes of the taught drawings.
                tasks.append((sized + ["--own-extents", "%s-x%d.extents" % (run, teach)],
                              out % ("ownaccownsize", seed)))
            if args.own_shapes:
                shaped = [run + "-shape.pos" if a == run + ".pos" else a for a in sized]
                tasks.append((shaped + ["--own-extents", "%s-x%d.extents" % (run, teach)],
                              out % ("ownaccownshape", seed)))
            if args.own_strokes:
                stroked = [run + "-strokes.pos" if a == run + ".pos" else a for a in sized]
                tasks.append((stroked + ["--own-extents", "%s-x%d.extents" % (run, teach),
                                         "--strokes", "%s-x%d.strokes" % (run, 1 - teach),
                                         "--own-strokes", "%s-x%d.strokes" % (run, teach)],
                              out % ("ownaccownstrokes", seed)))
    return tasks


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--work", required=True)
    ap.add_argument("--uji", required=True)
    ap.add_argument("--build", default="build")
    ap.add_argument("--seeds", default="7,8")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--nested", action="store_true",
                    help="N chosen with first stages chosen without each training writer, as "
                         "scripts/accuracy.py measure --nested chooses it")
    ap.add_argument("--own", action="store_true",
                    help="also own handwriting the pad's way: one drawing of each character taught, "
                         "its blocks after the group's file, the other drawing read")
    ap.add_argument("--own-shortlist", type=int, default=None,
                    help="the own handwriting's runs with this shortlist (0: every block matched)")
    ap.add_argument("--variants", default="",
                    help="the group's further blocks again in each of these variants (glyphon-samples "
                         "--variants), and the own rounds too; parameters chosen on the drawings")
    ap.add_argument("--vary-first", action="store_true",
                    help="the variants of the first 4 blocks too (after the further blocks' variants "
                         "of each drawing: every block of the file again per variant)")
    ap.add_argument("--shortlist", type=int, default=None,
                    help="read with this shortlist instead of the parameter file's (for comparison)")
    ap.add_argument("--own-sizes", action="store_true",
                    help="with --own, also the own runs with the case rule made the writer's own "
                         "(glyphon-batch --own-extents of the taught drawings; the blend, SD factor "
                         "and margin chosen on the training writers' own readings)")
    ap.add_argument("--own-shapes", action="store_true",
                    help="with --own-sizes, also the own runs with the writer's own boxes (aspect and "
                         "size of the taught drawings) in the rule, chosen on the training writers' "
                         "own readings (the parameter file's own-shape line)")
    ap.add_argument("--own-strokes", action="store_true",
                    help="with --own-shapes, also the own runs with the strokes in the boxes (the ink's "
                         "stroke count against the taught drawing's, glyphon-batch --strokes and "
                         "--own-strokes; the own-shape and own-strokes lines chosen together on the "
                         "training writers' own readings)")
    ap.add_argument("--upright", action="store_true",
                    help="read with glyphon-batch --upright: samples and images set upright by their slant")
    args = ap.parse_args()
    if args.own_shapes and not args.own_sizes:
        ap.error("--own-shapes needs --own-sizes")
    if args.own_strokes and not args.own_shapes:
        ap.error("--own-strokes needs --own-shapes")
    extra = ([] if args.shortlist is None else ["--shortlist", str(args.shortlist)]) + \
        (["--upright"] if args.upright else [])
    vt = "-" + accuracy.variant_tag(args.variants) if args.variants else ""
    vt += "-first" if args.vary_first and args.variants else ""
    first_blocks = 0 if args.vary_first else 4
    variants = [v for v in args.variants.split(",") if v]
    tag = ("" if args.shortlist is None else "-n%d" % args.shortlist) + ("-nested" if args.nested else "") + vt + \
        ("-upright" if args.upright else "")
    work, build = args.work, args.build
    tool = lambda name: os.path.join(build, name)  # noqa: E731
    seeds = [int(s) for s in args.seeds.split(",")]
    listing = accuracy.read_lines(os.path.join(work, "candidates-f2.24.txt"))
    uji = sorted(os.path.join(args.uji, f) for f in os.listdir(args.uji) if f.startswith("UJIpenchars-w"))

    fold_lines = {}
    for held, train in accuracy.GROUPS:
        base = accuracy.fold_paths(work, held)
        first = accuracy.read_lines(os.path.join(work, "cv-%s-fixed4.choices" % held.replace(",", "_")))
        lines = accuracy.all_choices(first, listing, lib.parse_set(train))
        fold_lines[held] = lines
        accuracy.write_lines(base + "-all%s.choices" % vt, accuracy.with_variants(lines, variants, first_blocks))
        if not os.path.exists(base + "-all%s.pos" % vt):
            subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "select-samples.py"),
                            "--build", build, "--uji", args.uji, "--assemble", base + "-all%s.choices" % vt,
                            "-o", base + "-all%s.pos" % vt], check=True, stderr=subprocess.DEVNULL)

    nested = accuracy.nested_choices(args, work) if args.nested else {h: None for h, _ in accuracy.GROUPS}
    print("choosing on the training writers", file=sys.stderr, flush=True)
    with Pool(args.jobs) as pool:
        chosen = pool.starmap(accuracy.choose_worker,
                              [(work, args.uji, fold_lines[h], h, nested[h]) for h, _ in accuracy.GROUPS])
    tasks = []
    table = []
    args.chosen = {accuracy.fold_paths(work, held): c for (held, _), c in zip(accuracy.GROUPS, chosen)}
    for (held, _), c in zip(accuracy.GROUPS, chosen):
        base = accuracy.fold_paths(work, held)
        accuracy.write_lines(base + "-all%s.params" % tag, params_text(c))
        with open(base + "-all%s.pos" % tag, "wb") as f:
            f.write(open(base + "-all%s.pos" % vt, "rb").read())
        table.append("| %s | %d | %d | %s, %g, %s | %d | %s |" % (
            held, c["k"], c["n"], c["size"]["measure"], c["size"]["margin"], " ".join(c["size"]["groups"]),
            c["own"], own_size_line(c)[len("own-size "):].replace(" ", ", ")) +
            (" %s |" % own_shape_line(c)[len("own-shape "):].replace(" ", ", ") if args.own_shapes else "") +
            (" %s, p %g |" % (", ".join("%g" % v for v in c["own_shape"]["strokes"]["shape"]),
                              c["own_shape"]["strokes"]["p"]) if args.own_strokes else ""))
        for w in lib.parse_set(held):
            stream = "%s-w%d" % (base, w)
            subprocess.run([tool("glyphon-stream"), "--uji", *uji, "--writers", str(w), "-o", stream + ".1",
                            "--labels", stream + ".labels", "--extents", stream + ".extents"],
                           check=True, capture_output=True)
            for seed in seeds:
                common = ["--samples", base + "-all%s.pos" % tag, "--images", stream + ".1", "--labels",
                          stream + ".labels", "--seed", str(seed), "--jobs", "1"]
                tasks.append(([tool("glyphon-batch"), "--accurate"] + extra + common,
                              "%s-acc%s-s%d.out" % (stream, tag, seed)))
                tasks.append(([tool("glyphon-batch"), "--accurate", "--extents", stream + ".extents"] + extra + common,
                              "%s-accsize%s-s%d.out" % (stream, tag, seed)))
                tasks.append(([tool("glyphon-batch"), "--prototypes", "4"] + common, "%s-p4-s%d.out" % (stream, seed)))
            if args.own:
                blocks = len(accuracy.with_variants(fold_lines[held], variants, first_blocks)) // 62
                tasks += own_tasks(args, base, tag, blocks, w, seeds, vt)
    print("reading: %d runs on %d processes" % (len(tasks), args.jobs), file=sys.stderr, flush=True)
    with Pool(args.jobs) as pool:
        for path in pool.imap_unordered(run_cpu, tasks):
            print("  " + os.path.basename(path), file=sys.stderr, flush=True)

    print("| held out | k | N | size rule: measure, margin, groups | W | own sizes: blend, SD factor, margin |"
          + (" own shape |" if args.own_shapes else "") + (" own shape with strokes, p |" if args.own_strokes else ""))
    print("|---|---|---|---|---|---|" + ("---|" if args.own_shapes else "") + ("---|" if args.own_strokes else ""))
    print("\n".join(table))
    print()
    print("| reading | " + " | ".join("seed %d top-1 / top-3 / folded" % s for s in seeds) +
          " | CPU ms per image | x --prototypes 4 |")
    print("|---|" + "---|" * len(seeds) + "---|---|")
    shown = " ".join(extra)
    for kind, name in (("p4", "--prototypes 4 (the fold's 4 chosen blocks), described ranking"),
                       ("acc" + tag, ("--accurate %s, no size" % shown).replace("  ", " ")),
                       ("accsize" + tag, ("--accurate %s --extents (writer's median of all drawings)" % shown).replace("  ", " "))):
        cells = []
        cpu = images = p4 = 0.0
        for seed in seeds:
            n = t1 = t3 = f1 = 0
            for held, _ in accuracy.GROUPS:
                base = accuracy.fold_paths(work, held)
                for w in lib.parse_set(held):
                    path = "%s-w%d-%s-s%d.out" % (base, w, kind, seed)
                    a, b, c3, d = accuracy_line(path)
                    n, t1, t3, f1 = n + a, t1 + b, t3 + c3, f1 + d
                    cpu += float(open(path + ".cpu").read())
                    p4 += float(open("%s-w%d-p4-s%d.out.cpu" % (base, w, seed)).read())
                    images += a
            cells.append("%.1f / %.1f / %.1f" % (100.0 * t1 / n, 100.0 * t3 / n, 100.0 * f1 / n))
        print("| %s | %s | %.0f | %.2f |" % (name, " | ".join(cells), 1000.0 * cpu / images, cpu / p4))
    if args.own:
        print()
        print("| own handwriting, the other drawing read | " +
              " | ".join("seed %d top-1 / top-3 / folded" % s for s in seeds) + " |")
        print("|---|" + "---|" * len(seeds))
        kinds = [("ownacc", "own round after the group's file, --accurate, own votes x W"),
                 ("ownaccsize", "the same --extents (writer's median of the taught drawings)")]
        if args.own_sizes:
            kinds.append(("ownaccownsize", "the same, the case rule with the writer's own sizes (--own-extents)"))
        if args.own_shapes:
            kinds.append(("ownaccownshape", "the same, with the writer's own boxes (own-shape)"))
        if args.own_strokes:
            kinds.append(("ownaccownstrokes", "the same, the boxes with the strokes (own-strokes)"))
        for kind, name in kinds:
            cells = []
            for seed in seeds:
                n = t1 = t3 = f1 = 0
                for held, _ in accuracy.GROUPS:
                    base = accuracy.fold_paths(work, held)
                    for w in lib.parse_set(held):
                        for teach in (0, 1):
                            a, b, c3, d = accuracy_line("%s-w%d-t%d-%s%s-s%d.out" % (base, w, teach, kind,
                                                                                  tag + own_tag(args), seed))
                            n, t1, t3, f1 = n + a, t1 + b, t3 + c3, f1 + d
                cells.append("%.1f / %.1f / %.1f" % (100.0 * t1 / n, 100.0 * t3 / n, 100.0 * f1 / n))
            print("| %s | %s |" % (name, " | ".join(cells)))


if __name__ == "__main__":
    main()
