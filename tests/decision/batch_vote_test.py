#!/usr/bin/env python3
"""glyphon-batch's vote, shortlist and case rule over the real program, the shipped file of many
drawings (data/numeng-all.pos and its .params) and 8 images of the demo stream:
  - --accurate gives the same output for --jobs 1 and 4;
  - every candidate that the shortlist matched has the energies of the same candidate in the
    full --prototypes all run, and the run leaves out exactly the further blocks' candidates of
    the characters outside its shortlist;
  - --vote 1 --shortlist 62 (two stages, every character kept) is the --prototypes all run, line
    for line;
  - with --extents the first answers change only as the parameter file's case rule says;
  - --own-from-block B --own-weight W: the blocks from B on (the writer's own, after the shipped
    file's) take part in the first stage and vote with weight W, as the vote of the
    shortlisted candidates' energies says; the weight defaults to the parameter file's own-weight;
  - glyphon-stream --extents writes every image's ink extent before scaling: a UJI drawing's
    bounding box in tablet units, an image file's ink box in pixels;
  - a bad parameter file is refused with its line, a missing one and an extents file of another
    length with one line; status 255 each time.
With GLYPHON_TEST_SMALL=1 (the sanitizer builds) the stream is the first four of those images,
which are of case groups all: every check still runs, on half the matching."""
import math
import os
import shutil
import subprocess
import sys
import tempfile

BATCH, SOURCE, STREAM = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, os.path.join(SOURCE, 'scripts'))
import accuracy_lib as lib  # noqa: E402

SAMPLES = os.path.join(SOURCE, 'data/numeng-all.pos')
PARAMS = os.path.join(SOURCE, 'data/numeng-all.params')
IMAGE_BYTES = 1800
PICKED = [2, 3, 5, 10, 11, 13, 0, 8]
if os.environ.get('GLYPHON_TEST_SMALL') == '1':
    PICKED = PICKED[:4]
COUNT = len(PICKED)
failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)


def run(args):
    return subprocess.run([BATCH] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=1200)


def images_of(text):
    """{stream: (candidate lines {(c, b): line}, top line)} of an --energies output."""
    out = {}
    current = None
    for line in text.splitlines():
        parts = line.split()
        if line.startswith('image '):
            current = ({}, None)
            out[int(parts[3])] = current
        elif line.startswith('top '):
            out[max(out)] = (current[0], parts[1:])
        elif current is not None and len(parts) == 12:
            current[0][(int(parts[0]), int(parts[2]))] = line
    return out


def read_params(path):
    groups, models, margin, measure = [], {}, 0.0, 'height'
    for line in open(path):
        w = line.split()
        if not w or w[0].startswith('#'):
            continue
        if w[0] == 'case':
            groups.append(''.join(w[1:]))
        elif w[0] == 'size':
            models[w[1]] = (float(w[2]), float(w[3]))
        elif w[0] == 'size-margin':
            margin = float(w[1])
        elif w[0] == 'size-measure':
            measure = w[1]
    return {'groups': groups, 'models': models, 'margin': margin, 'measure': measure}


def main():
    with tempfile.TemporaryDirectory() as folder:
        stream = os.path.join(folder, 'eight.1')
        with open(os.path.join(SOURCE, 'input/numeng.1'), 'rb') as f:
            demo = f.read()
        # y, p, o, y, p, o, G, G of the demo stream ("Glyphon2" twice): most are of a case group.
        data = b''.join(demo[i * IMAGE_BYTES:(i + 1) * IMAGE_BYTES] for i in PICKED)
        with open(stream, 'wb') as f:
            f.write(data)
        base = ['--samples', SAMPLES, '--images', stream, '--seed', '7', '--energies']

        one = run(base + ['--accurate', '--jobs', '1'])
        four = run(base + ['--accurate', '--jobs', '4'])
        check(one.returncode == 0 and one.stdout.count('top ') == COUNT,
              '--accurate reads the %d images' % COUNT)
        check(four.returncode == 0 and four.stdout == one.stdout,
              '--accurate: --jobs 4 prints what --jobs 1 prints')

        full = run(base + ['--prototypes', 'all', '--jobs', '4'])
        check(full.returncode == 0, '--prototypes all runs')
        short, every = images_of(one.stdout), images_of(full.stdout)
        same = all(every[s][0].get(key) == line for s in short for key, line in short[s][0].items())
        check(same and len(short) == COUNT,
              'every shortlisted candidate has the energies of the full run')
        # The shortlist of every image from the full run's energies, the first 4 blocks ranked as
        # --prototypes ranks them: its characters' further candidates are the ones printed.
        shortlist = int(next(l.split()[1] for l in open(PARAMS) if l.startswith('shortlist ')))
        kept = True
        for s, (lines, _) in every.items():
            cols = [lib.array('d') for _ in range(9)]
            chars, blocks = [], []
            for (c, b), line in sorted(lines.items(), key=lambda kv: (kv[0][1], kv[0][0])):
                for e, v in enumerate(line.split()[3:]):
                    cols[e].append(float(v))
                chars.append(lib.CHARS[c])
                blocks.append(b)
            first = [i for i in range(len(chars)) if blocks[i] < 4]
            best = lib.first_distinct([chars[i] for i in lib.rank(cols, first)], shortlist)
            want = {(lib.CHARS.index(chars[i]), blocks[i]) for i in range(len(chars))
                    if blocks[i] < 4 or chars[i] in best}
            kept = kept and set(short[s][0]) == want
        check(kept, 'the shortlist leaves out exactly the others\' further candidates')

        both = run(base + ['--prototypes', 'all', '--vote', '1', '--shortlist', '62', '--jobs', '3'])
        check(both.returncode == 0 and both.stdout == full.stdout,
              '--vote 1 --shortlist 62 prints what --prototypes all prints')

        # Extents that make the sizes run from a third of the writer's to twice it.
        params = read_params(PARAMS)
        heights = [30, 60, 90, 120, 150, 180, 45, 200][:COUNT]
        extents = os.path.join(folder, 'eight.extents')
        with open(extents, 'w') as f:
            f.write(''.join('50 %d\n' % h for h in heights))
        sized = run(base + ['--accurate', '--jobs', '2', '--extents', extents, '--writer-size', '90'])
        got = images_of(sized.stdout)
        changed = 0
        as_said = sized.returncode == 0 and len(got) == COUNT
        for s in range(COUNT):
            if not as_said:
                break
            top = short[s][1]
            want = lib.size_rule(top, math.log(heights[s] / 90.0), params)
            as_said = got[s][1] == want and got[s][0] == short[s][0]
            changed += want != top
        check(as_said and changed > 0,
              'with extents the answers change as the case rule says (%d of %d changed)' % (changed, COUNT))
        median = run(base + ['--accurate', '--jobs', '2', '--extents', extents])
        want_median = sorted(heights)[COUNT // 2 - 1:COUNT // 2 + 1]
        m = sum(want_median) / 2.0
        tops = images_of(median.stdout)
        check(median.returncode == 0 and
              all(tops[s][1] == lib.size_rule(short[s][1], math.log(heights[s] / m), params)
                  for s in range(COUNT)),
              'without --writer-size the writer\'s median is the extents\' median')

        # The writer's own drawings after the shipped file's: one block, data/numeng.pos.
        own = os.path.join(folder, 'own.pos')
        with open(own, 'wb') as f:
            f.write(open(SAMPLES, 'rb').read() + open(os.path.join(SOURCE, 'data/numeng.pos'), 'rb').read())
        # The shipped parameters without their own-shape and own-strokes lines (tried below).
        without_shape = ''.join(l for l in open(PARAMS) if not l.startswith(('own-shape ', 'own-strokes ')))
        with open(os.path.join(folder, 'own.params'), 'w') as f:
            f.write(without_shape)
        shipped_blocks = 1 + max(b for lines, _ in every.values() for _, b in lines)   # of the full run
        k = int(next(l.split()[1] for l in open(PARAMS) if l.startswith('vote ')))
        own_default = int(next(l.split()[1] for l in open(PARAMS) if l.startswith('own-weight ')))
        own_base = ['--samples', own, '--images', stream, '--seed', '7', '--energies', '--accurate',
                    '--jobs', '2', '--own-from-block', str(shipped_blocks)]
        answers = {}
        for weight in ('1', '1000', None):
            out = run(own_base + (['--own-weight', weight] if weight else []))
            got = images_of(out.stdout)
            weighed = out.returncode == 0 and len(got) == COUNT
            for s in range(COUNT):
                if not weighed:
                    break
                lines, top = got[s]
                cols = [lib.array('d') for _ in range(9)]
                chars, blocks = [], []
                for (c, b), line in sorted(lines.items(), key=lambda kv: (kv[0][1], kv[0][0])):
                    for e, v in enumerate(line.split()[3:]):
                        cols[e].append(float(v))
                    chars.append(lib.CHARS[c])
                    blocks.append(b)
                # The first stage: the first 4 blocks and the own block.
                first = [i for i in range(len(chars)) if blocks[i] < 4 or blocks[i] >= shipped_blocks]
                best = lib.first_distinct([chars[i] for i in lib.rank(cols, first)], shortlist)
                ranked = lib.rank(cols, [i for i in range(len(chars)) if chars[i] in best])
                w = int(weight) if weight else own_default
                want = lib.vote([chars[i] for i in ranked], k,
                                [w if blocks[i] >= shipped_blocks else 1 for i in ranked])
                weighed = top == want and any(b >= shipped_blocks for b in blocks)
            answers[weight] = [got[s][1] for s in range(COUNT)] if weighed else None
            check(weighed, '--own-from-block %d --own-weight %s: the own block votes as weighed'
                  % (shipped_blocks, weight or '(the parameter file\'s %d)' % own_default))
        check(answers['1'] is not None and answers['1000'] is not None and answers['1'] != answers['1000'],
              'a heavier own block changes answers')

        # The case rule with the writer's own sizes (--own-extents, the own-size line): a writer
        # whose p is drawn large and o large too, every other character at the median.
        own_heights = {c: 90 for c in lib.CHARS}
        own_heights.update({'p': 200, 'o': 180})
        own_extents = os.path.join(folder, 'own.extents')
        with open(own_extents, 'w') as f:
            f.write(''.join('-\n' if c == 'P' else '50 %d\n' % own_heights[c] for c in lib.CHARS))
        blend, sd_factor, own_margin = [float(v) for v in
                                        next(l.split()[1:] for l in open(PARAMS) if l.startswith('own-size '))]
        mine = dict(params, margin=own_margin,
                    models={c: (blend * m + (1 - blend) * math.log(own_heights[c] / 90.0), sd_factor * sd)
                            if c != 'P' else (m, sd) for c, (m, sd) in params['models'].items()})
        sized_own = own_base + ['--extents', extents, '--writer-size', '90']
        plain = images_of(run(sized_own).stdout)
        out = run(sized_own + ['--own-extents', own_extents])
        got = images_of(out.stdout)
        as_said = out.returncode == 0 and len(got) == COUNT and len(plain) == COUNT and answers[None] is not None
        moved = 0
        for s in range(COUNT):
            if not as_said:
                break
            want = lib.size_rule(answers[None][s], math.log(heights[s] / 90.0), mine)
            as_said = got[s][1] == want and plain[s][1] == lib.size_rule(answers[None][s],
                                                                        math.log(heights[s] / 90.0), params)
            moved += got[s][1] != plain[s][1]
        check(as_said and moved > 0,
              '--own-extents: the case rule takes the writer\'s own sizes, P (not drawn) the shipped '
              'one (%d of %d answers moved)' % (moved, COUNT))
        # The writer's own boxes too (the own-shape line): the images' inks of several aspects,
        # the writer's o, O and 0 of three; glyphon-batch answers as the scripts' rule.
        shape = (0.1, 0.0, 0.2, 0.3, 0.0)
        shaped_pos = os.path.join(folder, 'shaped.pos')
        os.symlink(own, shaped_pos)
        with open(os.path.join(folder, 'shaped.params'), 'w') as f:
            f.write(without_shape + 'own-shape %g %g %g %g %g\n' % shape)
        widths = [20, 80, 50, 150, 40, 100, 60, 30][:COUNT]
        wide_extents = os.path.join(folder, 'wide.extents')
        with open(wide_extents, 'w') as f:
            f.write(''.join('%d %d\n' % (w, h) for w, h in zip(widths, heights)))
        own_widths = {c: 50 for c in lib.CHARS}
        own_widths.update({'o': 40, 'O': 180, '0': 60, 'y': 30, 'g': 120, 'G': 60})
        with open(own_extents, 'w') as f:
            f.write(''.join('-\n' if c == 'P' else '%d %d\n' % (own_widths[c], own_heights[c])
                            for c in lib.CHARS))
        boxes = {c: (math.log(own_widths[c] / own_heights[c]), math.log(own_heights[c] / 90.0))
                 for c in lib.CHARS if c != 'P'}
        shaped_base = [shaped_pos if a == own else a for a in own_base] + \
            ['--extents', wide_extents, '--writer-size', '90', '--own-extents', own_extents]
        out = run(shaped_base)
        got = images_of(out.stdout)
        unshaped = images_of(run(own_base + ['--extents', wide_extents, '--writer-size', '90',
                                              '--own-extents', own_extents]).stdout)
        as_said = out.returncode == 0 and len(got) == COUNT and len(unshaped) == COUNT
        moved = 0
        for s in range(COUNT):
            if not as_said:
                break
            want = lib.shape_rule(answers[None][s], math.log(heights[s] / 90.0),
                                  math.log(widths[s] / heights[s]), dict(mine, shape=shape), boxes)
            as_said = got[s][1] == want
            moved += got[s][1] != unshaped[s][1]
        check(as_said and moved > 0,
              'own-shape: the answers are the scripts\' rule with the writer\'s own boxes (%d of %d '
              'moved by them)' % (moved, COUNT))

        # The strokes in the boxes (the own-strokes line): the images' and the taught drawings'
        # stroke counts; glyphon-batch answers as the scripts' rule with them.
        stroked_pos = os.path.join(folder, 'stroked.pos')
        os.symlink(own, stroked_pos)
        with open(os.path.join(folder, 'stroked.params'), 'w') as f:
            f.write(without_shape + 'own-shape %g %g %g %g %g\nown-strokes 0.1\n' % shape)
        ink_strokes = [1, 2, 1, 3, 2, 1, 2, 3][:COUNT]
        strokes_file = os.path.join(folder, 'ink.strokes')
        with open(strokes_file, 'w') as f:
            f.write(''.join('%d\n' % n for n in ink_strokes))
        own_strokes = {c: 1 + k % 3 for k, c in enumerate(lib.CHARS)}
        own_strokes_file = os.path.join(folder, 'own.strokes')
        with open(own_strokes_file, 'w') as f:
            f.write(''.join('-\n' if c == 'P' else '%d\n' % own_strokes[c] for c in lib.CHARS))
        stroked = run([stroked_pos if a == shaped_pos else a for a in shaped_base] +
                      ['--strokes', strokes_file, '--own-strokes', own_strokes_file])
        got = images_of(stroked.stdout)
        shaped = images_of(out.stdout)
        as_said = stroked.returncode == 0 and len(got) == COUNT
        moved = 0
        stroked_boxes = {c: b + (own_strokes[c],) for c, b in boxes.items()}
        for s in range(COUNT):
            if not as_said:
                break
            want = lib.shape_rule(answers[None][s], math.log(heights[s] / 90.0),
                                  math.log(widths[s] / heights[s]), dict(mine, shape=shape, strokes=0.1),
                                  stroked_boxes, ink_strokes[s])
            as_said = got[s][1] == want
            moved += got[s][1] != shaped[s][1]
        check(as_said and moved > 0,
              'own-strokes: the answers are the scripts\' rule with the strokes in the boxes (%d of %d '
              'moved by them)' % (moved, COUNT))
        with open(strokes_file, 'w') as f:
            f.write('1\n' * (COUNT - 1) + 'two\n')
        refused = run([stroked_pos if a == shaped_pos else a for a in shaped_base] +
                      ['--strokes', strokes_file, '--own-strokes', own_strokes_file])
        check(refused.returncode == 255 and refused.stdout.count('\n') == 1 and
              'bad strokes file %s: line %d is "two"' % (strokes_file, COUNT) in refused.stdout,
              'a strokes file with a bad line is refused: ' + refused.stdout.strip())

        with open(own_extents, 'w') as f:
            f.write('50 90\n' * 61)
        refused = run(sized_own + ['--own-extents', own_extents])
        check(refused.returncode == 255 and refused.stdout.count('\n') == 1 and
              'own extents file %s has 61 lines, not one for each of the 62 characters' % own_extents
              in refused.stdout,
              'an own extents file of another length is refused: ' + refused.stdout.strip())

        # glyphon-stream's extents: the UJI drawings' boxes as the accuracy scripts read them,
        # then the picture's ink box (counted from its PBM text).
        excerpt = os.path.join(SOURCE, 'tests/tools/data/UJIpenchars-w01-excerpt')
        pbm = os.path.join(SOURCE, 'tests/tools/data/L.pbm')
        made = subprocess.run([STREAM, '--uji', excerpt, '--image', pbm, '--image', pbm.replace('.pbm', '.png'),
                               '-o', os.path.join(folder, 'mixed.1'), '--extents',
                               os.path.join(folder, 'mixed.extents')], capture_output=True, timeout=120)
        words = open(pbm).read().split('\n', 2)[2].split()
        width, height = int(words[0]), int(words[1])
        bits = [int(b) for b in words[2:]]
        ink = [(i // width, i % width) for i, b in enumerate(bits) if b]
        box = (max(c for _, c in ink) - min(c for _, c in ink) + 1, max(r for r, _ in ink) - min(r for r, _ in ink) + 1)
        want = [(w, h) for _, _, w, h in lib.read_uji_extents(excerpt)] + [box, box]
        got_extents = [tuple(float(v) for v in line.split())
                       for line in open(os.path.join(folder, 'mixed.extents'))] if made.returncode == 0 else []
        check(got_extents == [(float(w), float(h)) for w, h in want] and len(want) == 5,
              'glyphon-stream --extents: UJI boxes in tablet units, image files\' ink boxes in pixels')

        # Refusals: one line, status 255.
        copy = os.path.join(folder, 'many.pos')
        shutil.copyfile(SAMPLES, copy)
        with open(os.path.join(folder, 'many.params'), 'w') as f:
            f.write('# chosen\nvote 16\nshortlist 99\n')
        bad = run(['--samples', copy, '--images', stream, '--seed', '7', '--vote', 'auto'])
        check(bad.returncode == 255 and bad.stdout.count('\n') == 1 and
              'many.params:3: shortlist must be 0 or 3 to 62' in bad.stdout,
              'a bad parameter file is refused with its line: ' + bad.stdout.strip())
        os.remove(os.path.join(folder, 'many.params'))
        missing = run(['--samples', copy, '--images', stream, '--seed', '7', '--accurate'])
        check(missing.returncode == 255 and missing.stdout.count('\n') == 1 and
              'many.params: cannot open' in missing.stdout,
              'a missing parameter file is refused: ' + missing.stdout.strip())
        with open(extents, 'w') as f:
            f.write('50 60\n' * (COUNT - 1))
        short_file = run(base + ['--accurate', '--extents', extents])
        check(short_file.returncode == 255 and short_file.stdout.count('\n') == 1 and
              'has %d lines, the stream %d images' % (COUNT - 1, COUNT) in short_file.stdout,
              'an extents file of another length is refused: ' + short_file.stdout.strip())
        with open(extents, 'w') as f:
            f.write('50 60\n' * 3 + '50 wide\n' + '50 60\n' * (COUNT - 4))
        bad_line = run(base + ['--accurate', '--extents', extents])
        check(bad_line.returncode == 255 and 'line 4 is "50 wide"' in bad_line.stdout,
              'a bad extents line is refused with its number: ' + bad_line.stdout.strip())

    if failures:
        print('%d failed' % len(failures))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
