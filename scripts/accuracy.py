#!/usr/bin/env python3
"""Leave-writers-out measurements of many samples per character and the decisions over them.

    scripts/accuracy.py all-choices --first F.choices --candidates candidates-f2.24.txt
                        --writers 1-11 -o OUT.choices
        The choices of a file of many drawings per character: the blocks of F.choices first,
        then one block per further candidate of every character (the fonts, then the UJI
        drawings of --writers, in the listing's order), each with the listing's point count.

    scripts/accuracy.py measure --work WORK --uji UJI [--build build] [--seeds 7,8] [--jobs 6]
        WORK is the folder of scripts/select-samples.py (candidates measured on every image) in
        which scripts/cross-validate.sh (VARIANTS=fixed4) chose each group's four blocks. For
        each of the 6 groups: the group's file of every training drawing, its held-out images
        matched with glyphon-batch --prototypes all --energies (and --prototypes 4, for the
        time), the own-handwriting runs; then k, N, the size rule and the own weight are chosen
        on the training writers (from the candidates' energies in WORK) and the held-out
        figures are printed as a table.

    scripts/accuracy.py params --work WORK --choices ALL.choices -o FILE.params
        The vote, shortlist, own weight and size rule chosen on every writer of WORK, for the
        shipped file of many drawings (the format: docs/accuracy-notes.md).
"""
import argparse
import math
import os
import random
import statistics
import struct
import subprocess
import sys
import time
from multiprocessing import Pool

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accuracy_lib as lib  # noqa: E402

GROUPS = [("1,2", "3-11"), ("3,4", "1,2,5-11"), ("5,6", "1-4,7-11"), ("7,8", "1-6,9-11"),
          ("9", "1-8,10,11"), ("10,11", "1-9")]
VOTES = [4, 6, 8, 10, 12, 16, 20, 24, 32]
SHORTLISTS = [4, 6, 8, 10, 12, 16]
MARGINS = [0.0, 0.5, 1.0, 2.0]
OWN_WEIGHTS = [1, 2, 3, 4, 6, 8, 12, 16, 24]
# The writer's own sizes in the case rule: the weight of the training writers' mean against the
# size of the writer's own drawing, the factor of the SD, and the margin (fixed grids).
OWN_SIZE_BLENDS = [0.0, 0.25, 0.5, 0.75, 1.0]
OWN_SIZE_SDS = [0.5, 0.75, 1.0, 1.5, 2.0]
# The writer's own boxes: the SD of the log aspect in the case groups with its margin, then the
# box among the first three: the log aspect's SD, the log size's (0: the aspect alone), the
# margin (fixed grids, set in advance wide around the values first tried). An aspect SD of 0
# leaves its step out; that is the starting point of each step, so it is not listed.
OWN_ASPECT_SDS = [0.1, 0.15, 0.2, 0.3, 0.5]
OWN_ASPECT_MARGINS = [0.0, 0.5, 1.0, 2.0, 4.0]
OWN_BOX_ASPECT_SDS = [0.1, 0.15, 0.2, 0.3, 0.5]
OWN_BOX_SIZE_SDS = [0.0, 0.25, 0.4, 0.6]
OWN_BOX_MARGINS = [0.5, 1.0, 2.0, 3.0, 4.0, 6.0]
# The strokes in the box: how often a writer draws a character with another stroke count than
# the taught drawing's (log-odds 2.9 to 0.85, across the box margins), chosen with the box's
# grids above; 0 (the strokes left out) first, so it wins ties.
OWN_STROKE_PS = [0.05, 0.1, 0.2, 0.3]
MEASURES = ("height", "side")


# ---------------------------------------------------------------- files of many drawings

def all_choices(first_lines, listing_lines, writers):
    """The lines of the many-drawings choices: first_lines' blocks, then the further ones."""
    used = {}
    for line in first_lines:
        c, source = line.split()[:2]
        used.setdefault(c, set()).add(source)
    further = {c: [] for c in lib.CHARS}
    for line in listing_lines:
        c, source = line.split()[:2]
        if source.startswith("uji:") and int(source.split(":")[1]) not in writers:
            continue
        if source not in used.get(c, set()):
            further[c].append(line)
    blocks = min(len(v) for v in further.values())
    if blocks != max(len(v) for v in further.values()):
        sys.exit("the characters have %d to %d further candidates: not whole blocks"
                 % (blocks, max(len(v) for v in further.values())))
    out = list(first_lines)
    for b in range(blocks):
        out += [further[c][b] for c in lib.CHARS]
    return out


def with_variants(lines, variants, first_blocks=4):
    """The lines of a file of many drawings with each further block (after the first_blocks
    chosen ones) again per variant: "C SOURCE@VARIANT COUNT", the original's count, so that
    glyphon-samples resamples the varied drawing as the original (pen/variants.h)."""
    further = [l for l in lines[62 * first_blocks:] if "@" not in l.split()[1]]
    out = [l for l in lines if "@" not in l.split()[1]]
    for v in variants:
        for line in further:
            f = line.split()
            out.append(" ".join([f[0], f[1] + "@" + v] + f[2:]))
    return out


def without_variants(lines):
    """The lines of the drawings themselves (the candidates measured by select-samples.py)."""
    return [l for l in lines if "@" not in l.split()[1]]


def read_lines(path):
    return [l for l in open(path).read().split("\n") if l.strip()]


def write_lines(path, lines):
    with open(path + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".tmp", path)


# ---------------------------------------------------------------- runs

def run_timed(task):
    command, out_path = task
    start = time.monotonic()
    with open(out_path + ".tmp", "w") as out:
        subprocess.run(command, check=True, stdout=out, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    os.replace(out_path + ".tmp", out_path)
    with open(out_path + ".seconds", "w") as f:
        f.write("%.3f\n" % seconds)
    return out_path, seconds


def make_own(args, work, writer, teach, variants=""):
    """The pad's own samples of a writer (one drawing of each character taught, as
    scripts/own-samples.py makes them) and the stream of the other drawings on the pad."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "pad"))
    from pad_test import CHARS, on_pad, read_fixture, uji_text  # noqa: E402
    tool = lambda name: os.path.join(args.build, name)  # noqa: E731
    name = "UJIpenchars-w%02d" % writer
    base = os.path.join(work, "own-%d-%d" % (writer, teach))
    pad_file = os.path.join(work, name + ".pad")
    if not os.path.exists(pad_file):
        drawings = [(label, on_pad([s for s in strokes if s], 400))
                    for label, _, strokes in read_fixture(os.path.join(args.uji, name))]
        with open(pad_file, "w") as f:
            f.write(uji_text(drawings))
    stream = [tool("glyphon-stream"), "--uji", pad_file, "--chars", CHARS]
    subprocess.run(stream + ["--index", str(teach), "-o", base + "-teach.1", "--labels",
                             base + "-teach.labels"], check=True, capture_output=True)
    batch = subprocess.run([tool("glyphon-batch"), "--samples", "data/numeng.pos", "--images",
                            base + "-teach.1", "--seed", "1", "--jobs", "1"], check=True,
                           capture_output=True, text=True).stdout
    counts = [l.split()[5] for l in batch.splitlines() if l.startswith("image ")]
    with open(base + ".medians", "w") as f:
        f.write("".join("%s %s\n" % (c, n) for c, n in zip(CHARS, counts)))
    with open(base + ".choices", "w") as f:
        f.write("".join("%s uji:%d:%d\n" % (c, writer, teach) for c in CHARS))
    subprocess.run([tool("glyphon-samples"), "--choices", base + ".choices", "--uji", pad_file,
                    "--medians", base + ".medians", "-o", base + "-mine.pos"], check=True)
    if variants:
        # The round again in each variant, as the pad makes its sample file with them.
        subprocess.run([tool("glyphon-samples"), "--choices", base + ".choices", "--uji", pad_file,
                        "--medians", base + ".medians", "--variants", variants,
                        "-o", base + "-mine-" + variant_tag(variants) + ".pos"], check=True)
    subprocess.run(stream + ["--index", str(1 - teach), "-o", base + ".1", "--labels",
                             base + ".labels"], check=True, capture_output=True)
    return base


# ---------------------------------------------------------------- the data of the decisions

class Writers:
    """Every UJI drawing's ink extent, the writers' medians and the relative sizes."""

    def __init__(self, uji):
        self.extent = {}
        self.order = {}
        for w in range(1, 12):
            rows = lib.read_uji_extents(os.path.join(uji, "UJIpenchars-w%02d" % w))
            self.order[w] = [(label, index) for label, index, _, _ in rows]
            for label, index, width, height in rows:
                self.extent[(w, label, index)] = (width, height)
        self.strokes = {}
        for w in range(1, 12):
            for label, index, count in lib.read_uji_strokes(os.path.join(uji, "UJIpenchars-w%02d" % w)):
                self.strokes[(w, label, index)] = count

    def measure(self, key, how):
        width, height = self.extent[key]
        return max(height, 1.0) if how == "height" else max(width, height, 1.0)

    def aspect(self, key):
        """log(width / height) of the drawing's ink (each at least 1)."""
        width, height = self.extent[key]
        return math.log(max(width, 1.0) / max(height, 1.0))

    def median(self, writer, how, keys=None):
        keys = keys if keys is not None else [(writer, l, i) for l, i in self.order[writer]]
        return statistics.median(self.measure(k, how) for k in keys)

    def relative(self, key, how, others=None):
        """log of the drawing's size over the writer's median: of all the writer's drawings,
        or (others = n) of n other drawings of the writer drawn at random (seeded by the key)."""
        w = key[0]
        if others:
            pool = [(w, l, i) for l, i in self.order[w] if (w, l, i) != key]
            rng = random.Random("%d %s %d" % key)
            keys = rng.sample(pool, others)
        else:
            keys = None
        import math
        return math.log(self.measure(key, how) / self.median(w, how, keys))


def stream_keys(writers_list, labels):
    """(writer, label, index) of every image of a stream, the index by order of appearance."""
    seen = {}
    out = []
    for w, l in zip(writers_list, labels):
        i = seen.get((w, l), 0)
        seen[(w, l)] = i + 1
        out.append((w, l, i))
    return out


def load_select(work):
    """The candidates' energies on every image of WORK: (listing, images, keys), images[s] the
    nine columns over the whole listing."""
    listing = read_lines(os.path.join(work, "candidates-f2.24.txt"))
    parts = sorted(f for f in os.listdir(work) if f.startswith("cand-f2.24-") and f.endswith(".energies"))
    columns = None
    for part in parts:
        got = lib.read_energies(os.path.join(work, part))
        if columns is None:
            columns = {s: [lib.array("d") for _ in range(9)] for s in got}
        start = int(part[len("cand-f2.24-"):-len(".energies")]) * 62
        count = min(62, len(listing) - start)
        for s, (cols, _, _) in got.items():
            for e in range(9):
                if len(columns[s][e]) != start:
                    sys.exit("%s: out of order" % part)
                columns[s][e].extend(cols[e][:count])
    labels = read_lines(os.path.join(work, "all.labels"))
    writers = [int(x) for x in open(os.path.join(work, "all.writers")).read().split()]
    return listing, columns, stream_keys(writers, labels)


# ---------------------------------------------------------------- decisions

def decide(ranked_chars, k):
    return lib.vote(ranked_chars, k) if k > 1 else lib.first_distinct(ranked_chars)


def shortlist_ranked(columns, ids, chars, blocks, n, first=None):
    """Two stages: the first 4 blocks (or the candidates first) ranked, then every candidate of
    their n best characters ranked together."""
    if first is None:
        first = [i for i in ids if blocks[i] < 4]
    best = lib.first_distinct([chars[i] for i in lib.rank(columns, first)], n)
    second = [i for i in ids if chars[i] in best]
    return [chars[i] for i in lib.rank(columns, second)]


class Case:
    """One image: its energies, its candidates' characters, blocks and weights."""

    def __init__(self, label, key, columns, ids, chars, blocks, own=None):
        self.label, self.key = label, key
        self.columns, self.ids, self.chars, self.blocks = columns, ids, chars, blocks
        self.own = own or set()
        self.first = None   # the shortlist's first stage, when not the first 4 blocks
        self.cache = {}

    def ranked(self, what):
        if what not in self.cache:
            if what == "all":
                ids = self.ids
            elif what == "own":
                ids = [i for i in self.ids if i in self.own]
            elif isinstance(what, tuple):
                self.cache[what] = shortlist_ranked(self.columns, self.ids, self.chars,
                                                    self.blocks, what[1], self.first)
                return self.cache[what]
            else:
                ids = [i for i in self.ids if self.blocks[i] < what]
            r = lib.rank(self.columns, ids)
            self.cache[what] = ([self.chars[i] for i in r], [i in self.own for i in r])
        return self.cache[what]


def chars_of(what, case):
    got = case.ranked(what)
    return got if isinstance(what, tuple) else got[0]


def own_vote(case, k, weight):
    chars, own = case.ranked("all")
    return lib.vote(chars, k, [weight if o else 1 for o in own[:k]])


def score(cases, decision):
    s = lib.Score()
    for c in cases:
        s.add(c.label, decision(c))
    return s


def choose_size(cases, tops, writers, size_of):
    """The size rule's parameters that read the cases best: measure, margin, groups (each kept
    only when it gains on these cases), the models fitted on them."""
    best = None
    for how in lib_measures():
        rel = [size_of(c, how) for c in cases]
        models = lib.fit_models([(c.label, r) for c, r in zip(cases, rel)])
        for margin in MARGINS:
            groups = []
            for g in lib.CASE_GROUPS:
                params = {"groups": [g], "models": models, "margin": margin}
                gain = sum((lib.size_rule(t, r, params)[:1] == [c.label]) - (t[:1] == [c.label])
                           for c, t, r in zip(cases, tops, rel))
                if gain > 0:
                    groups.append(g)
            params = {"groups": groups, "models": models, "margin": margin, "measure": how}
            right = sum(lib.size_rule(t, r, params)[:1] == [c.label] for c, t, r in zip(cases, tops, rel))
            if best is None or right > best[0]:
                best = (right, params)
    return best[1]


def lib_measures():
    return MEASURES


# ---------------------------------------------------------------- choosing on training writers

def training_cases(select, fold_lines, writers_held, own_teach=None, nested=None):
    """Cases of the training writers' images from the candidates' energies of WORK: the
    candidates of the fold's file, less the image's own writer's drawings; with own_teach, that
    writer's drawing own_teach of every character first as its own block, only images of the
    other drawing."""
    listing, columns, keys = select
    where = {}
    for n, line in enumerate(listing):
        c, source = line.split()[:2]
        where[(c, source)] = n
    cand = []   # (listing number, char, block) in candidate order
    for n, line in enumerate(fold_lines):
        c, source = line.split()[:2]
        cand.append((where[(c, source)], c, n // 62))
    chars = {}
    blocks = {}
    for m, c, b in cand:
        chars[m], blocks[m] = c, b + (1 if own_teach is not None else 0)
    cases = []
    for s, key in enumerate(keys):
        w = key[0]
        if w in writers_held:
            continue
        if own_teach is not None and key[2] == own_teach:
            continue
        mine = "uji:%d:" % w
        ids = [m for m, c, b in cand if not listing[m].split()[1].startswith(mine)]
        own = set()
        if own_teach is not None:
            own_ids = [where[(c, "uji:%d:%d" % (w, own_teach))] for c in lib.CHARS]
            for m, c in zip(own_ids, lib.CHARS):
                chars[m], blocks[m] = c, 0
            ids = own_ids + ids
            own = set(own_ids)
        case = lib_case(key, columns[s], ids, chars, blocks, own)
        if nested and w in nested:
            case.first = [where[tuple(l.split()[:2])] for l in nested[w]]
        cases.append(case)
    return cases


def lib_case(key, columns, ids, chars, blocks, own):
    return Case(key[1], key, columns, ids, chars, blocks, own)


def choose(select, fold_lines, held, writers, nested=None):
    """k, N, the size rule and the own weight chosen on the fold's training writers; nested:
    {training writer: the 4 blocks chosen without him}, the first stage of the shortlist on his
    images."""
    cases = training_cases(select, fold_lines, held, nested=nested)
    by_k = {k: score(cases, lambda c, k=k: decide(chars_of("all", c), k)).top1() for k in VOTES}
    k = max(VOTES, key=lambda v: (by_k[v], -v))
    full = by_k[k]
    by_n = {}
    for v in SHORTLISTS:
        got = score(cases, lambda c, v=v: decide(chars_of(("short", v), c), k))
        by_n[v] = (got.top1(), got.t3 / max(got.n, 1))
    # The shortlist with the most top-1 plus top-3 (a short list loses top-3 first), the
    # smaller of equals.
    n = max(SHORTLISTS, key=lambda v: (round(by_n[v][0] + by_n[v][1], 9), -v))
    tops = [decide(chars_of("all", c), k) for c in cases]
    size = choose_size(cases, tops, writers, lambda c, how: writers.relative(c.key, how))
    by_w = {}
    for teach in (0, 1):
        own_cases = training_cases(select, fold_lines, held, own_teach=teach)
        for wgt in OWN_WEIGHTS:
            s = score(own_cases, lambda c, wgt=wgt: own_vote(c, k, wgt))
            by_w[wgt] = by_w.get(wgt, 0) + s.t1
    own_weight = max(OWN_WEIGHTS, key=lambda v: (by_w[v], -v))
    own_cases_of = {t: training_cases(select, fold_lines, held, own_teach=t) for t in (0, 1)}
    own_size = choose_own_size(cases, size, writers, k, own_weight, own_cases_of)
    own_shape = choose_own_shape(cases, size, writers, k, own_weight, own_cases_of, own_size)
    return {"k": k, "n": n, "size": size, "own": own_weight, "own_size": own_size,
            "own_shape": own_shape, "by_k": by_k,
            "by_n": by_n, "full": full}


def personal_models(models, own_relative, blend, sd_factor):
    """The case rule's models of one writer: the mean of each character the writer drew moved
    towards the log of its drawing's relative size (blend: the weight of the models' mean), the
    SD scaled; characters not drawn keep theirs (as decision/vote.h's personal_case_rule)."""
    out = dict(models)
    for ch, (mean, sd) in models.items():
        if own_relative.get(ch) is not None:
            out[ch] = (blend * mean + (1 - blend) * own_relative[ch], sd_factor * sd)
    return out


def own_relatives(writers, w, teach, how):
    """{char: log(size of drawing `teach` / median of the writer's drawings `teach`)}, and the
    log relative size of the other drawing of each character, against the same median."""
    med = statistics.median(writers.measure((w, c, teach), how) for c in lib.CHARS)
    own = {c: math.log(writers.measure((w, c, teach), how) / med) for c in lib.CHARS}
    read = {c: math.log(writers.measure((w, c, 1 - teach), how) / med) for c in lib.CHARS}
    return own, read


def own_training_readings(cases, size, writers, own_cases_of):
    """(case, writer, teach, the size models fitted without the writer, the writer's own
    relative sizes, the read drawings' relative sizes) of every training writer's own reading."""
    how = size["measure"]
    rel = [writers.relative(c.key, how) for c in cases]
    loo = {}
    for teach, own_cases in own_cases_of.items():
        for c in own_cases:
            w = c.key[0]
            if w not in loo:
                loo[w] = lib.fit_models([(d.label, r) for d, r in zip(cases, rel) if d.key[0] != w])
            own, read = own_relatives(writers, w, teach, how)
            yield c, w, teach, loo[w], own, read


def choose_own_size(cases, size, writers, k, own_weight, own_cases_of):
    """The blend, SD factor and margin of the case rule personalised by the writer's own
    drawings, chosen on the training writers' own readings (one drawing of each character
    taught, the other read, both ways round), each writer's models fitted without him. The
    shipped rule (blend 1, SD factor 1, its margin) wins ties."""
    right = {}
    for c, w, teach, fitted, own, read in own_training_readings(cases, size, writers, own_cases_of):
        top = own_vote(c, k, own_weight)
        for blend in OWN_SIZE_BLENDS:
            for sd in OWN_SIZE_SDS:
                models = personal_models(fitted, own, blend, sd)
                for margin in MARGINS:
                    params = {"groups": size["groups"], "models": models, "margin": margin}
                    got = lib.size_rule(top, read[c.label], params)[:1] == [c.label]
                    key = (blend, sd, margin)
                    right[key] = right.get(key, 0) + got
    best = max(right, key=lambda p: (right[p], p == (1.0, 1.0, size["margin"]), p[0], -abs(math.log(p[1]))))
    return {"blend": best[0], "sd": best[1], "margin": best[2], "right": right[best],
            "shipped_right": right[(1.0, 1.0, size["margin"])]}


def own_shape_readings(cases, size, writers, k, own_weight, own_cases_of, own_size):
    """[(label, top, log relative size, log aspect, params, own boxes)] of the training writers'
    own readings, with the case rule made each writer's own by own_size."""
    out = []
    for c, w, teach, fitted, own, read in own_training_readings(cases, size, writers, own_cases_of):
        models = personal_models(fitted, own, own_size["blend"], own_size["sd"])
        params = {"groups": size["groups"], "models": models, "margin": own_size["margin"]}
        boxes = {ch: (writers.aspect((w, ch, teach)), own[ch], writers.strokes.get((w, ch, teach), 0))
                 for ch in lib.CHARS}
        out.append((c.label, own_vote(c, k, own_weight), read[c.label],
                    writers.aspect((w, c.label, 1 - teach)), params, boxes,
                    writers.strokes.get((w, c.label, 1 - teach), 0)))
    return out


def choose_own_shape(cases, size, writers, k, own_weight, own_cases_of, own_size):
    """The writer's own boxes in the rule, chosen on the training writers' own readings as
    choose_own_size: first the aspect in the case groups (SD, margin), then with it the box among
    the first three (aspect SD, size SD, margin). Leaving a step out wins ties. "strokes": the
    box step chosen again with the ink's strokes against the box's (OWN_STROKE_PS, with the
    same case step; p 0 when the strokes gain nothing)."""
    readings = own_shape_readings(cases, size, writers, k, own_weight, own_cases_of, own_size)

    def right(shape, p=0.0):
        return sum(lib.shape_rule(top, x, a, dict(q, shape=shape, strokes=p), boxes, ink)[:1] == [label]
                   for label, top, x, a, q, boxes, ink in readings)
    off = (0.0, 0.0, 0.0, 0.0, 0.0)
    base = right(off)
    best, best_right = off, base
    for sa in OWN_ASPECT_SDS:
        for ma in OWN_ASPECT_MARGINS:
            got = right((sa, ma, 0.0, 0.0, 0.0))
            if got > best_right:
                best, best_right = (sa, ma, 0.0, 0.0, 0.0), got
    case_step = best
    for ga in OWN_BOX_ASPECT_SDS:
        for gs in OWN_BOX_SIZE_SDS:
            for gm in OWN_BOX_MARGINS:
                shape = case_step[:2] + (ga, gs, gm)
                got = right(shape)
                if got > best_right:
                    best, best_right = shape, got
    with_strokes, p_best, strokes_right = best, 0.0, best_right
    for p in OWN_STROKE_PS:
        for ga in OWN_BOX_ASPECT_SDS:
            for gs in OWN_BOX_SIZE_SDS:
                for gm in OWN_BOX_MARGINS:
                    shape = case_step[:2] + (ga, gs, gm)
                    got = right(shape, p)
                    if got > strokes_right:
                        with_strokes, p_best, strokes_right = shape, p, got
    return {"shape": list(best), "right": best_right, "case_right": right(case_step),
            "own_size_right": base,
            "strokes": {"shape": list(with_strokes), "p": p_best, "right": strokes_right}}


# ---------------------------------------------------------------- measuring

def held_cases(path, stream_key):
    images = lib.read_energies(path)
    out = []
    for s in sorted(images):
        columns, chars, blocks = images[s]
        ids = list(range(len(chars)))
        key = stream_key[s]
        out.append(Case(key[1], key, columns, ids, chars, blocks))
    return out


def own_cases(path, writer, read_index):
    images = lib.read_energies(path)
    out = []
    for s in sorted(images):
        columns, chars, blocks = images[s]
        ids = list(range(len(chars)))
        key = (writer, lib.CHARS[s], read_index)
        own = set(i for i in ids if blocks[i] == 0)
        out.append(Case(key[1], key, columns, ids, chars, blocks, own))
    return out


def variant_tag(variants):
    """A file-name tag of a variant list ("" for none)."""
    return "".join(ch if ch.isalnum() or ch in ".-" else "_" for ch in variants)


def fold_paths(work, held):
    return os.path.join(work, "acc-" + held.replace(",", "_"))


def measure(args):
    work = args.work
    build = args.build
    tool = lambda name: os.path.join(build, name)  # noqa: E731
    listing = read_lines(os.path.join(work, "candidates-f2.24.txt"))
    seeds = [int(s) for s in args.seeds.split(",")]
    tasks = []
    fold_lines = {}
    keys_of = {}
    for held, train in GROUPS:
        base = fold_paths(work, held)
        first = read_lines(os.path.join(work, "cv-%s-fixed4.choices" % held.replace(",", "_")))
        lines = all_choices(first, listing, lib.parse_set(train))
        fold_lines[held] = lines
        write_lines(base + "-all.choices", lines)
        if not os.path.exists(base + "-all.pos"):
            subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "select-samples.py"),
                            "--build", build, "--uji", args.uji, "--assemble", base + "-all.choices",
                            "-o", base + "-all.pos"], check=True, stderr=subprocess.DEVNULL)
        uji = sorted(os.path.join(args.uji, f) for f in os.listdir(args.uji) if f.startswith("UJIpenchars-w"))
        subprocess.run([tool("glyphon-stream"), "--uji", *uji, "--writers", held, "-o", base + ".1",
                        "--labels", base + ".labels", "--writer-list", base + ".writers"],
                       check=True, capture_output=True)
        keys_of[held] = stream_keys([int(x) for x in open(base + ".writers").read().split()],
                                    read_lines(base + ".labels"))
        for seed in seeds:
            for proto in ("all", "4"):
                out = "%s-p%s-s%d.energies" % (base, proto, seed)
                if not os.path.exists(out):
                    tasks.append(([tool("glyphon-batch"), "--samples", base + "-all.pos", "--images",
                                   base + ".1", "--prototypes", proto, "--energies", "--seed", str(seed),
                                   "--jobs", "1"], out))
        for w in lib.parse_set(held):
            for teach in (0, 1):
                own = make_own(args, work, w, teach)
                with open(own + "-shipped.pos", "wb") as f:
                    f.write(open(own + "-mine.pos", "rb").read() + open(base + "-all.pos", "rb").read())
                for seed in seeds:
                    out = "%s-s%d.energies" % (own, seed)
                    if not os.path.exists(out):
                        tasks.append(([tool("glyphon-batch"), "--samples", own + "-shipped.pos",
                                       "--images", own + ".1", "--prototypes", "all", "--energies",
                                       "--seed", str(seed), "--jobs", "1"], out))
    # Longest first, at most --jobs at once.
    tasks.sort(key=lambda t: ("own-" in t[1], "-p4-" in t[1]))
    if tasks:
        print("matching: %d runs on %d processes" % (len(tasks), args.jobs), file=sys.stderr, flush=True)
        with Pool(args.jobs) as pool:
            for path, seconds in pool.imap_unordered(run_timed, tasks):
                print("  %s: %.0f s" % (os.path.basename(path), seconds), file=sys.stderr, flush=True)

    nested = {h: None for h, _ in GROUPS}
    if args.nested:
        nested = nested_choices(args, work)
    writers = Writers(args.uji)
    print("choosing on the training writers", file=sys.stderr, flush=True)
    with Pool(args.jobs) as pool:
        chosen = pool.starmap(choose_worker, [(work, args.uji, fold_lines[h], h, nested[h])
                                              for h, _ in GROUPS])
    chosen = dict(zip([h for h, _ in GROUPS], chosen))
    report(args, work, seeds, chosen, keys_of, writers)


_select_cache = {}


def choose_worker(work, uji, lines, held, nested):
    if "select" not in _select_cache:
        _select_cache["select"] = load_select(work)
        _select_cache["writers"] = Writers(uji)
    return choose(_select_cache["select"], lines, lib.parse_set(held), _select_cache["writers"],
                  nested)


def select_run(task):
    command, out = task
    if not os.path.exists(out):
        with open(out + ".log", "w") as log:
            subprocess.run(command + ["-o", out + ".tmp"], check=True, stdout=log, stderr=log)
        os.replace(out + ".tmp", out)
    return out


def nested_choices(args, work, groups=GROUPS):
    """{group: {training writer w: the lines of 4 blocks chosen as cross-validate.sh chooses
    them, on the group's training writers less w's third of them}}: the training writers in 3
    parts (an inner leave-writers-out), glyphon-select, --jobs at once."""
    energies = sorted(os.path.join(work, f) for f in os.listdir(work)
                      if f.startswith("cand-f2.24-") and f.endswith(".energies"))
    common = [os.path.join(args.build, "glyphon-select"), "--candidates",
              os.path.join(work, "candidates-f2.24.txt"), "--energies", *energies, "--labels",
              os.path.join(work, "all.labels"), "--writer-list", os.path.join(work, "all.writers"),
              "--fonts", "futural,rowmans", "--skip-own-writer", "--passes", "10"]
    jobs = {}
    for held, train in groups:
        train_writers = sorted(lib.parse_set(train))
        for part in range(3):
            out_writers = train_writers[part::3]
            rest = ",".join(str(v) for v in train_writers if v not in out_writers)
            base = os.path.join(work, "nested-%s-%s" % (held.replace(",", "_"),
                                                        "_".join(map(str, out_writers))))
            sel = common + ["--candidate-writers", rest, "--choose-writers", rest, "--weights", "1,2,1,2"]
            jobs[(held, tuple(out_writers))] = (sel, base + "-first.choices", base + "-fixed4.choices")
    print("nested first stages: %d choices" % (2 * len(jobs)), file=sys.stderr, flush=True)
    with Pool(args.jobs) as pool:
        list(pool.imap_unordered(select_run, [(sel, first) for sel, first, _ in jobs.values()]))
        list(pool.imap_unordered(select_run, [(sel + ["--start", first, "--prototypes", "4",
                                                      "--allocate", "fixed"], fixed)
                                              for sel, first, fixed in jobs.values()]))
    out = {h: {} for h, _ in groups}
    for (held, part), (_, _, fixed) in jobs.items():
        for w in part:
            out[held][w] = read_lines(fixed)
    return out


def report(args, work, seeds, chosen, keys_of, writers):
    out = []
    say = lambda s="": (out.append(s), print(s, flush=True))  # noqa: E731
    say("| fold (held out) | k | N | size rule: measure, margin, groups | own weight |")
    say("|---|---|---|---|---|")
    for held, _ in GROUPS:
        c = chosen[held]
        say("| %s | %d | %d | %s, %.1f, %s | %d |" % (held, c["k"], c["n"], c["size"]["measure"],
                                                   c["size"]["margin"], " ".join(c["size"]["groups"]),
                                                   c["own"]))
    say()
    rows = {}
    seconds = {}
    for seed in seeds:
        for held, _ in GROUPS:
            base = fold_paths(work, held)
            c = chosen[held]
            k, n, size = c["k"], c["n"], c["size"]
            cases = held_cases("%s-pall-s%d.energies" % (base, seed), keys_of[held])
            blocks = max(cases[0].blocks) + 1
            for proto in ("all", "4"):
                t = float(open("%s-p%s-s%d.energies.seconds" % (base, proto, seed)).read())
                seconds.setdefault(proto, []).append(1000.0 * t / len(cases))
            seconds.setdefault("blocks", []).append(blocks)
            seconds.setdefault("16", []).append(16.0 / blocks * seconds["all"][-1])
            seconds.setdefault("short", []).append(
                1000.0 * float(open("%s-p4-s%d.energies.seconds" % (base, seed)).read()) / len(cases)
                + (n * (blocks - 4)) / (62.0 * blocks) * seconds["all"][-1])

            def add(name, decision):
                rows.setdefault(name, {}).setdefault(seed, lib.Score())
                for case in cases:
                    rows[name][seed].add(case.label, decision(case))

            def sized(top, case, others):
                r = writers.relative(case.key, size["measure"], others)
                return lib.size_rule(top, r, size)

            add("K = 4, described ranking", lambda c: lib.first_distinct(chars_of(4, c)))
            add("K = 16, described ranking", lambda c: lib.first_distinct(chars_of(16, c)))
            add("K = 16, vote of the k best", lambda c: decide(chars_of(16, c), k))
            add("every training drawing, described ranking", lambda c: lib.first_distinct(chars_of("all", c)))
            add("every training drawing, vote", lambda c: decide(chars_of("all", c), k))
            add("every training drawing, vote + size rule (median of all drawings)",
                lambda c: sized(decide(chars_of("all", c), k), c, None))
            add("every training drawing, vote + size rule (median of 5 other drawings)",
                lambda c: sized(decide(chars_of("all", c), k), c, 5))
            add("shortlist: 4 chosen blocks, then the N best characters' drawings, vote",
                lambda c: decide(chars_of(("short", n), c), k))
            for v in SHORTLISTS:
                add("shortlist of N = %d at every fold (not chosen: for comparison), vote" % v,
                    lambda c, v=v: decide(chars_of(("short", v), c), k))
                seconds.setdefault("short%d" % v, []).append(
                    1000.0 * float(open("%s-p4-s%d.energies.seconds" % (base, seed)).read()) / len(cases)
                    + (v * (blocks - 4)) / (62.0 * blocks) * seconds["all"][-1])
            add("the same + size rule (median of all drawings)",
                lambda c: sized(decide(chars_of(("short", n), c), k), c, None))
            add("the same + size rule (median of 5 other drawings)",
                lambda c: sized(decide(chars_of(("short", n), c), k), c, 5))
            for w in lib.parse_set(held):
                for teach in (0, 1):
                    base_own = os.path.join(work, "own-%d-%d" % (w, teach))
                    ocases = own_cases("%s-s%d.energies" % (base_own, seed), w, 1 - teach)
                    for case in ocases:
                        for name, decision in (
                                ("own: own samples alone, described ranking",
                                 lambda c: lib.first_distinct(c.ranked("own")[0])),
                                ("own: own + training drawings, vote, equal weights",
                                 lambda c: own_vote(c, k, 1)),
                                ("own: own + training drawings, vote, own weight chosen",
                                 lambda c: own_vote(c, k, chosen[held]["own"])),
                                ("own: the same + size rule (median of all drawings)",
                                 lambda c: sized(own_vote(c, k, chosen[held]["own"]), c, None))):
                            rows.setdefault(name, {}).setdefault(seed, lib.Score()).add(case.label, decision(case))
    say("| samples, then decision | " + " | ".join("seed %d top-1 / top-3 / folded" % s for s in seeds)
        + " | ms per image, one core |")
    say("|---|" + "---|" * len(seeds) + "---|")
    ms = lambda key: "%.0f-%.0f" % (min(seconds[key]), max(seconds[key]))  # noqa: E731
    for name, by_seed in rows.items():
        cost = ""
        if name.startswith("K = 4"):
            cost = ms("4")
        elif name.startswith("every"):
            cost = ms("all") + " (%d-%d blocks)" % (min(seconds["blocks"]), max(seconds["blocks"]))
        elif name.startswith("K = 16"):
            cost = ms("16") + " (estimated)"
        elif name.startswith("shortlist of N = "):
            cost = ms("short" + name.split()[4]) + " (estimated)"
        elif name.startswith("shortlist"):
            cost = ms("short") + " (estimated)"
        cells = ["%.1f / %.1f / %.1f" % by_seed[s].row() for s in seeds]
        say("| %s | %s | %s |" % (name, " | ".join(cells), cost))
    say()
    say("training-writer top-1 by k (k=top-1 %), by N (N=top-1/top-3 %):")
    for held, _ in GROUPS:
        c = chosen[held]
        say("  %s: %s; by N with k %d: %s" % (held, " ".join("%d=%.1f" % (k, 100 * v) for k, v in c["by_k"].items()),
                                             c["k"], " ".join("%d=%.1f/%.1f" % (n, 100 * v[0], 100 * v[1]) for n, v in c["by_n"].items())))
    with open(os.path.join(work, "accuracy-table.md"), "w") as f:
        f.write("\n".join(out) + "\n")


# ---------------------------------------------------------------- the shipped parameters

def params(args):
    select = load_select(args.work)
    writers = Writers(args.uji)
    # The variants' blocks take the parameters chosen on the drawings they come from.
    lines = without_variants(read_lines(args.choices))
    nested = nested_choices(args, args.work, [("", "1-11")])[""] if args.nested else None
    c = choose(select, lines, set(), writers, nested)
    # The variants' blocks make the second stage dearer: N at most --most-shortlist keeps the
    # cost within twice that of the file without them (docs/accuracy-notes.md).
    chosen_n = c["n"]
    c["n"] = min(c["n"], args.most_shortlist) if args.most_shortlist else c["n"]
    size = c["size"]
    text = ["# Decision parameters of the file of many drawings beside this one, chosen on UJI",
            "# writers 1-11 by scripts/accuracy.py params (see docs/accuracy-notes.md).",
            "# shortlist: chosen %d, at most %s (the cost of the variants' blocks)."
            % (chosen_n, args.most_shortlist or "-"),
            "vote %d" % c["k"], "shortlist %d" % c["n"], "own-weight %d" % c["own"],
            "size-measure %s" % size["measure"], "size-margin %g" % size["margin"]]
    for g in size["groups"]:
        text.append("case " + " ".join(g))
    for g in size["groups"]:
        for ch in g:
            mean, sd = size["models"][ch]
            text.append("size %s %.4f %.4f" % (ch, mean, sd))
    o = c["own_size"]
    text.append("own-size %g %g %g" % (o["blend"], o["sd"], o["margin"]))
    st = c["own_shape"]["strokes"]
    if st["p"] > 0:
        text.append("own-shape %g %g %g %g %g" % tuple(st["shape"]))
        text.append("own-strokes %g" % st["p"])
    else:
        text.append("own-shape %g %g %g %g %g" % tuple(c["own_shape"]["shape"]))
    write_lines(args.output, text)
    print("\n".join(text))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    a = sub.add_parser("all-choices")
    a.add_argument("--first", required=True)
    a.add_argument("--candidates", required=True)
    a.add_argument("--writers", default="1-11")
    a.add_argument("--variants", default="",
                   help="comma-separated variants (glyphon-samples --variants) of the further blocks")
    a.add_argument("--vary-first", action="store_true",
                   help="the variants of the first 4 blocks too (every block again per variant)")
    a.add_argument("-o", "--output", required=True)
    m = sub.add_parser("measure")
    m.add_argument("--work", required=True)
    m.add_argument("--uji", required=True)
    m.add_argument("--build", default="build")
    m.add_argument("--seeds", default="7,8")
    m.add_argument("--jobs", type=int, default=6)
    m.add_argument("--nested", action="store_true",
                   help="choose N with first stages chosen without each training writer")
    p = sub.add_parser("params")
    p.add_argument("--work", required=True)
    p.add_argument("--uji", required=True)
    p.add_argument("--choices", required=True)
    p.add_argument("-o", "--output", required=True)
    p.add_argument("--build", default="build")
    p.add_argument("--jobs", type=int, default=6)
    p.add_argument("--nested", action="store_true",
                   help="choose N with first stages chosen without the writers read")
    p.add_argument("--most-shortlist", type=int, default=0,
                   help="N at most this (0: as chosen)")
    args = ap.parse_args()
    if args.command == "all-choices":
        lines = all_choices(read_lines(args.first), read_lines(args.candidates), lib.parse_set(args.writers))
        write_lines(args.output, with_variants(lines, [v for v in args.variants.split(",") if v],
                                               0 if args.vary_first else 4))
    elif args.command == "measure":
        measure(args)
    else:
        params(args)


if __name__ == "__main__":
    main()
