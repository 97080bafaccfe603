"""Decisions over the candidates that glyphon-batch --energies prints, for the accuracy
experiments of scripts/accuracy.py: the ranking of --prototypes (each energy's places over all
candidates, weighted rank sums), a vote of the k best candidates, a shortlist of characters, the
size rule for case pairs, and the scores (62-class and folded top-1, top-3)."""
import math
import statistics
from array import array

CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
WEIGHTS = (3, 3, 3, 1, 1, 1, 1, 1, 1)   # the rank weights of the nine energies

# Characters whose drawings differ mostly in size: the size rule chooses among each group.
CASE_GROUPS = ["cC", "kK", "mM", "oO0", "pP", "sS", "uU", "vV", "wW", "xX", "yY", "zZ"]


def fold(c):
    """The 35-class label of the UJI convention: letters whatever their case, 0/O/o one class."""
    return "O" if c in "0oO" else c.upper()


def read_energies(path, block_of_line=None):
    """{stream: (columns, chars, blocks)} from a glyphon-batch --energies output; columns holds
    nine arrays of every candidate's energy in print order. With --prototypes lines are
    "c C b e1..e9"; without, "c C e1..e9" and block_of_line (the record number) gives the block."""
    images = {}
    current = None
    with open(path) as f:
        for line in f:
            if line.startswith("image "):
                stream = int(line.split()[3])
                current = ([array("d") for _ in range(9)], [], [])
                images[stream] = current
            elif line.startswith("top ") or line.startswith("accuracy") or not line.strip():
                continue
            elif current is not None:
                parts = line.split()
                values = parts[-9:]
                for e in range(9):
                    current[0][e].append(float(values[e]))
                current[1].append(parts[1])
                current[2].append(int(parts[2]) if len(parts) == 12 else int(parts[0]))
    return images


def rank(columns, ids):
    """The candidates ids (a list, in candidate order) by weighted rank sum ascending, ties kept
    in candidate order: the order in which --prototypes places them."""
    sums = [0] * len(ids)
    for e in range(9):
        col = columns[e]
        order = sorted(range(len(ids)), key=lambda i: col[ids[i]])
        w = WEIGHTS[e]
        for place, i in enumerate(order):
            sums[i] += place * w
    order = sorted(range(len(ids)), key=lambda i: sums[i])
    return [ids[i] for i in order]


def first_distinct(chars, limit=3):
    out = []
    for c in chars:
        if c not in out:
            out.append(c)
            if len(out) == limit:
                break
    return out


def vote(ranked_chars, k, weights=None):
    """Best three characters of a vote of the first k ranked candidates, candidate at place p
    (0 first) weighing (k - p) / k times its weight (an integer; counted in k-ths, so that
    ties are exact); ties go to the character ranked first; the characters without a vote
    follow in ranking order."""
    score = {}
    first = {}
    for p, c in enumerate(ranked_chars[:k]):
        score[c] = score.get(c, 0) + (k - p) * (weights[p] if weights else 1)
        first.setdefault(c, p)
    best = sorted(score, key=lambda c: (-score[c], first[c]))
    return first_distinct(best + ranked_chars)


def log_density(x, mean, sd):
    return -0.5 * ((x - mean) / sd) ** 2 - math.log(sd)


def size_rule(top, size, params):
    """top with its first answer replaced by the member of its case group whose size model
    fits the relative size best, when that member beats the answer by more than the margin."""
    if size is None or not top:
        return top
    groups, models, margin = params["groups"], params["models"], params["margin"]
    group = next((g for g in groups if top[0] in g), None)
    if group is None or any(c not in models for c in group):
        return top
    fit = {c: log_density(size, *models[c]) for c in group}
    best = max(group, key=lambda c: (fit[c], c == top[0]))
    if best == top[0] or fit[best] - fit[top[0]] <= margin:
        return top
    return first_distinct([best] + top)


def shape_rule(top, size, aspect, params, own, ink_strokes=0):
    """size_rule with the writer's own boxes: own {char: (log aspect, log relative size[, strokes])} of the
    writer's drawings, params["shape"] (aspect SD, its margin, the box's aspect SD, size SD,
    margin; zeros leave a step out). In a case group whose members the writer all drew, the
    aspect's density around the own drawing's is added to the size's and the aspect's margin
    taken; then the answer gives way to the second or third (the better of them) when the writer
    drew both and that one's box fits the ink better by more than the box margin (as
    decision/vote.h's apply_case_rule). With params["strokes"] = p > 0 and ink_strokes known (> 0),
    a box whose drawing had strokes (> 0) gains log(1 - p) when they equal the ink's, log(p) when not."""
    shape = params.get("shape")
    if shape is None or aspect is None or size is None:
        return size_rule(top, size, params)
    sa, ma, ga, gs, gm = shape
    out = top
    groups, models = params["groups"], params["models"]
    group = next((g for g in groups if top and top[0] in g), None)
    if group is not None and all(c in models for c in group):
        fit = {c: log_density(size, *models[c]) for c in group}
        margin = params["margin"]
        if sa > 0 and all(c in own for c in group):
            for c in group:
                fit[c] += log_density(aspect, own[c][0], sa)
            margin = ma
        best = max(group, key=lambda c: (fit[c], c == top[0]))
        if best != top[0] and fit[best] - fit[top[0]] > margin:
            out = first_distinct([best] + top)
    if ga > 0 and len(out) > 1 and out[0] in own:
        p = params.get("strokes", 0.0)

        def box(c):
            v = log_density(aspect, own[c][0], ga)
            if gs > 0:
                v += log_density(size, own[c][1], gs)
            if p > 0 and ink_strokes > 0 and len(own[c]) > 2 and own[c][2] > 0:
                v += math.log(1 - p) if own[c][2] == ink_strokes else math.log(p)
            return v
        others = [c for c in out[1:3] if c in own]
        if others:
            best = max(others, key=lambda c: (box(c), -out.index(c)))
            if box(best) - box(out[0]) > gm:
                out = first_distinct([best] + out)
    return out


def fit_models(pairs, chars=None):
    """{char: (mean, sd)} of the relative sizes [(label, size)]; sd at least 0.05."""
    values = {}
    for label, size in pairs:
        values.setdefault(label, []).append(size)
    out = {}
    for c, v in values.items():
        if len(v) >= 3:
            out[c] = (statistics.mean(v), max(0.05, statistics.pstdev(v)))
    return out


class Score:
    def __init__(self):
        self.n = self.t1 = self.t3 = self.f1 = 0

    def add(self, label, top):
        self.n += 1
        self.t1 += bool(top) and top[0] == label
        self.t3 += label in top[:3]
        self.f1 += bool(top) and fold(top[0]) == fold(label)

    def row(self):
        n = max(self.n, 1)
        return (100.0 * self.t1 / n, 100.0 * self.t3 / n, 100.0 * self.f1 / n)

    def top1(self):
        return self.t1 / max(self.n, 1)


def parse_set(text):
    out = set()
    for part in text.split(","):
        if "-" in part:
            a, z = part.split("-")
            out.update(range(int(a), int(z) + 1))
        elif part:
            out.add(int(part))
    return out


def read_uji_drawings(path):
    """[(label, index, strokes)] of a UJI Pen Characters file in file order, as the reader takes
    it: each stroke the (h, v) points between a .PEN_DOWN and its .PEN_UP, strokes without points
    and drawings without points left out (glyphon-stream leaves them out too)."""
    drawings = []
    seen = {}
    pen = False
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith(".SEGMENT"):
                label = line[line.find('"') + 1]
                drawings.append([label, seen.get(label, 0), []])
                seen[label] = seen.get(label, 0) + 1
                pen = False
            elif line.startswith(".PEN_DOWN"):
                pen = True
                if drawings:
                    drawings[-1][2].append([])
            elif line.startswith(".PEN_UP"):
                pen = False
            elif line and line[0] != "." and pen and drawings and drawings[-1][2]:
                h, v = line.split()[:2]
                drawings[-1][2][-1].append((float(h), float(v)))
    return [(label, index, [stroke for stroke in strokes if stroke])
            for label, index, strokes in drawings if any(strokes)]


def read_uji_strokes(path):
    """[(label, index, strokes)] of a UJI Pen Characters file, as read_uji_drawings lists them:
    the number of strokes with points of each drawing."""
    return [(label, index, len(strokes)) for label, index, strokes in read_uji_drawings(path)]


def read_uji_extents(path):
    """[(label, index, width, height)] of a UJI Pen Characters file, as read_uji_drawings lists
    them: the box of each drawing's points."""
    out = []
    for label, index, strokes in read_uji_drawings(path):
        hs = [p[0] for stroke in strokes for p in stroke]
        vs = [p[1] for stroke in strokes for p in stroke]
        out.append((label, index, max(hs) - min(hs), max(vs) - min(vs)))
    return out
