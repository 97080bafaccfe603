"""What the tests in a real X server share: a scratch folder, an Xvfb and openbox started here,
windows found and measured, screenshots, bounded waits, and a record of the checks.

    import xharness as x

    def checks():
        x.start_x_server(helper)          # returns once openbox manages a probe window
        process, window = x.start_window_program([program], 'Glyphon')
        ...
        x.check(condition, 'what the condition means')

    sys.exit(x.run_checks('glyphon-window-test-', checks))

Every wait is bounded; only the processes started here are stopped.

Needs Xvfb, openbox, xdotool, ImageMagick (import, convert) and x11-utils (xwininfo, xprop).
"""
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

# ---- The window program's drawing area (rows and columns below the menu bar) ----------------

BG_COLOR = (0, 103, 153)              # window background
SAMPLE_COLOR = (128, 255, 255)        # samples and result labels
LABEL_ROWS = (60, 140)                # result labels: rows 60 .. 139 ...
LABEL_COLUMNS = (0, 530)              # ... under the input strip (columns 0 .. 529)
STRIP_ROWS = (25, 55)                 # input thumbnails: rows 25 .. 54 ...
STRIP_LEFT, STRIP_STEP, STRIP_COLUMNS = 10, 30, 17   # ... column k at 10 + 30 k, 17 columns
MENU_ITEMS = {'Demo': 30, 'About': 88}    # horizontal centre of each item on the menu bar

work = None                           # scratch folder of this test (HOME of the programs)
display = None                        # the Xvfb display started here, ':N'
started = []                          # processes started here, stopped by finish()
failures = []                         # what the failed checks said
began = time.monotonic()


# ---- Checks ----------------------------------------------------------------------------------

class Fatal(Exception):
    """A check failed that the rest of the test depends on."""


def log(text):
    print(f'{time.monotonic() - began:6.1f}s {text}', flush=True)


def check(condition, what):
    log(('ok   ' if condition else 'FAIL ') + what)
    if not condition:
        failures.append(what)
    return condition


def require(condition, what):
    if not check(condition, what):
        raise Fatal(what)


def wait_for(test, seconds, step=0.05):
    """Calls test() until it returns something true or `seconds` pass; returns the last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = test()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


# ---- The scratch folder and the processes ------------------------------------------------------

def begin(prefix):
    """Makes the scratch folder; returns its path."""
    global work
    work = tempfile.mkdtemp(prefix=prefix)
    return work


def run_checks(prefix, checks, keep=None):
    """Makes the scratch folder (x.work), calls checks(), counts a failed requirement or an
    expired bounded wait as a failed check, and finishes (see finish); returns the exit status
    of the test."""
    begin(prefix)
    try:
        checks()
    except Fatal:
        pass
    except subprocess.TimeoutExpired as e:
        check(False, f'bounded wait ran out: {e}')
    finally:
        status = finish(keep)
    return status


def finish(keep=None):
    """Stops every process started here (last first), copies the screenshots and the programs'
    outputs to `keep` if given, removes the scratch folder; returns the exit status of the test."""
    for process in reversed(started):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=5)
    if keep and work:
        os.makedirs(keep, exist_ok=True)
        for name in os.listdir(work):
            if name.endswith(('.png', '.out', '.err')):
                shutil.copy(os.path.join(work, name), keep)
    if work:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        log(f'{len(failures)} checks failed')
        return 1
    log('all checks passed')
    return 0


def x_env():
    """The environment of every program run here: the display started here (none before it),
    HOME and the configuration folder in the scratch folder."""
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    if display is not None:
        env['DISPLAY'] = display
    env['HOME'] = work
    env['XDG_CONFIG_HOME'] = os.path.join(work, 'config')
    return env


def run(command, timeout=20, env=None, check_status=True, cwd=None):
    """Runs a command to its end (at most `timeout` seconds); with check_status a non-zero
    status is a failed requirement."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                            env=env or x_env(), cwd=cwd)
    if check_status and result.returncode != 0:
        require(False, f'{" ".join(command)} ends with {result.returncode}: '
                       f'{(result.stdout + result.stderr).strip()[:300]}')
    return result


def start(command, **kwargs):
    """Starts a process that finish() stops."""
    process = subprocess.Popen(command, env=x_env(), **kwargs)
    started.append(process)
    return process


def start_x_server(helper):
    """Starts Xvfb on a display number it picks itself and openbox on it; returns once openbox
    has taken over a probe window (`helper probe`), which it does only when it is ready to
    manage windows: it announces itself on the root window before that."""
    global display
    read_end, write_end = os.pipe()
    start(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1024x768x24', '-nolisten',
           'tcp', '-noreset'], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(work, 'xvfb.log'), 'w'))
    os.close(write_end)
    text = b''
    deadline = time.monotonic() + 20
    while not text.endswith(b'\n') and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            text += chunk
    os.close(read_end)
    require(text.strip().isdigit(), 'Xvfb started and named its display')
    display = ':' + text.decode().strip()
    start(['openbox'], stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(work, 'openbox.log'), 'w'))
    managed = wait_for(lambda: run([helper, 'probe'], check_status=False).returncode == 0, 30)
    require(managed, f'openbox manages {display}')


def output(name='glyphon'):
    """What a program started by start_window_program wrote to standard output so far."""
    with open(os.path.join(work, name + '.out'), 'rb') as f:
        return f.read().decode(errors='replace')


def start_window_program(command, title, name='glyphon', seconds=20):
    """Starts a window program in the scratch folder, its standard output and error into
    NAME.out and NAME.err there; returns the process and its one mapped window titled `title`.
    When the window does not appear, says what there is."""
    out = open(os.path.join(work, name + '.out'), 'wb')
    err = open(os.path.join(work, name + '.err'), 'wb')
    process = start(command, cwd=work, stdout=out, stderr=err)
    windows = wait_for(lambda: find_window(title), seconds)
    if len(windows) != 1:
        named = run(['xdotool', 'search', '--name', f'^{re.escape(title)}$'],
                    check_status=False).stdout.split()
        log(f'     windows titled {title}: {named!r}; {name} ' +
            ('running' if process.poll() is None else f'ended with {process.poll()}'))
        for w in named:
            log('     ' + ' '.join(re.findall(
                r'(Map State: \w+|Absolute upper-left [XY]: +-?\d+|Width: \d+|Height: \d+)',
                run(['xwininfo', '-id', w], check_status=False).stdout)))
    require(len(windows) == 1, f'one window titled "{title}" appears')
    return process, windows[0]


def idle(process):
    """True when the process sleeps (waiting for events), seen three times 100 ms apart."""
    def sleeping():
        try:
            with open(f'/proc/{process.pid}/stat') as f:
                return f.read().rsplit(')', 1)[1].split()[0] == 'S'
        except OSError:
            return False
    return sleeping() and (time.sleep(0.1) or sleeping()) and (time.sleep(0.1) or sleeping())


def wait_idle(process, what, seconds=30):
    require(wait_for(lambda: idle(process), seconds), f'{what}: the program is idle again')


# ---- Windows ---------------------------------------------------------------------------------

def find_window(name):
    """The ids of the mapped windows titled exactly `name`."""
    result = run(['xdotool', 'search', '--onlyvisible', '--name', f'^{re.escape(name)}$'],
                 check_status=False)
    return [int(w) for w in result.stdout.split()]


def window_info(window):
    """Position (absolute), size and border of a window, and xwininfo's whole text."""
    text = run(['xwininfo', '-id', str(window)]).stdout
    def field(name):
        return int(re.search(rf'{name}:\s+(-?\d+)', text).group(1))
    return {'x': field('Absolute upper-left X'), 'y': field('Absolute upper-left Y'),
            'width': field('Width'), 'height': field('Height'), 'border': field('Border width'),
            'text': text}


def frame_of(window):
    """The window manager's frame around a client: its top-level ancestor."""
    current = window
    for _ in range(10):
        text = run(['xwininfo', '-tree', '-id', str(current)]).stdout
        root = int(re.search(r'Root window id: (0x[0-9a-f]+)', text).group(1), 16)
        parent = int(re.search(r'Parent window id: (0x[0-9a-f]+)', text).group(1), 16)
        if parent == root:
            return current
        current = parent
    raise Fatal('no top-level frame found')


def outer_frame(window):
    """(left, top, width, height) of the frame, borders included."""
    info = window_info(frame_of(window))
    b = info['border']
    return (info['x'] - b, info['y'] - b, info['width'] + 2 * b, info['height'] + 2 * b)


def prop(window, name):
    return run(['xprop', '-id', str(window), name], check_status=False).stdout


def activate(window):
    run(['xdotool', 'windowactivate', '--sync', str(window)], check_status=False, timeout=10)
    wait_for(lambda: run(['xdotool', 'getactivewindow'], check_status=False).stdout.strip()
             == str(window), 5)


def key(*keys):
    run(['xdotool', 'key', '--clearmodifiers', *keys])


def click_at(x, y, repeat=1):
    run(['xdotool', 'mousemove', str(x), str(y), 'click', '--repeat', str(repeat), '--delay', '1',
         '1'])


def click_menu(client, item, area_top):
    """Clicks an item of the menu bar (`area_top` pixels high) of the client area `client`."""
    click_at(client['x'] + MENU_ITEMS[item], client['y'] + area_top // 2)


# ---- Pictures --------------------------------------------------------------------------------

class Picture:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, h, v):
        i = (v * self.width + h) * 3
        return tuple(self.data[i:i + 3])


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = re.match(rb'P6\s+(\d+)\s+(\d+)\s+(\d+)\s', data)
    width, height, depth = (int(fields.group(k)) for k in (1, 2, 3))
    if depth != 255:
        raise Fatal(f'{path}: not an 8-bit picture')
    return Picture(width, height, data[fields.end():fields.end() + width * height * 3])


def read_png(path):
    """A PNG file (converted by ImageMagick) as a Picture."""
    ppm = path[:-4] + '.ppm'
    run(['convert', path, ppm])
    return read_ppm(ppm)


shots = 0


def screenshot(name):
    """The whole screen now, kept in the scratch folder as NN-NAME.png."""
    global shots
    shots += 1
    png = os.path.join(work, f'{shots:02d}-{name}.png')
    run(['import', '-window', 'root', png])
    return read_png(png)
