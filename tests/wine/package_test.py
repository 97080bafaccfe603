#!/usr/bin/env python3
"""The Windows packages (cpack in the Windows build: the zip and the NSIS installer) under Wine:
what the zip holds, the programs' resources (version, manifest, icon) and that they are stripped;
the zip unpacked into a folder with a Japanese name and the programs started from another
working folder, glyphon-batch.exe with its default data and with a path outside the ANSI code
page, glyphon.exe's "Demo" printing what glyphon-batch --plain prints; then the installer run
silently (/S): into its default folder, the Start-menu entries, the silent uninstall; then into
a folder whose name is outside the ANSI code page (C:\Programme\Glyphé文字), each Start-menu
entry read back (tests/wine/shell_link.py: its target names the folder once) and started, the
installed programs run as from the zip, and the uninstall.

    package_test.py BUILD_WINDOWS LINUX_BATCH SOURCE_DIR

Needs DISPLAY, WINEPREFIX (both as scripts/test-wine.sh sets them), wine and Debian's
python3-pefile. Prints one line per check, "ok NAME" or "FAIL NAME: why"; exit status 1 when a
check failed. Every wait is bounded.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_link import read_link  # noqa: E402

BUILD, LINUX_BATCH, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
PROBE = os.path.join(BUILD, "glyphon-probe.exe")
NAME = "glyphon-1.0-win64"
ZIP = os.path.join(BUILD, NAME + ".zip")
INSTALLER = os.path.join(BUILD, NAME + ".exe")
DATA = ("data/numeng.pos", "data/numeng-multi.pos", "data/numeng-all.pos", "data/numeng-all.params",
        "input/numeng.1", "input/numeng.labels")
DOCS = {"docs/" + name for name in os.listdir(os.path.join(SOURCE, "docs"))}
SHIPPED = {"glyphon.exe", "glyphon-batch.exe", "glyphon-pad.exe", "README.md", "LICENSE.txt", "NOTICE.txt", *DATA, *DOCS}
IMAGES = os.path.getsize(os.path.join(SOURCE, "input/numeng.1")) // 1800
RT_ICON_GROUP, RT_VERSION, RT_MANIFEST = 14, 16, 24
DRIVE_C = os.path.join(os.environ.get("WINEPREFIX", ""), "drive_c")
PROGRAM_FILES = os.path.join(DRIVE_C, "Program Files/Glyphon")
# An install folder outside every ANSI code page but UTF-8's, as Windows and as Wine keeps it.
OTHER_FOLDER = "C:\\Programme\\Glyphé文字"
OTHER_FOLDER_UNIX = os.path.join(DRIVE_C, "Programme", "Glyphé文字")
ENTRIES = {"Glyphon": "glyphon.exe", "Glyphon Pad": "glyphon-pad.exe"}
# Where the Start-menu entries may be: for all users, or for the user, at these depths.
START_MENUS = ("ProgramData/Microsoft/Windows/Start Menu/Programs",
               "users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")

failures = 0


def check(name, ok, why=""):
    global failures
    if ok:
        print(f"ok {name}", flush=True)
    else:
        failures += 1
        print(f"FAIL {name}: {why}", flush=True)
    return ok


def run(*args, timeout=120, cwd=None):
    try:
        return subprocess.run(args, capture_output=True, timeout=timeout, check=False, cwd=cwd)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, 124, b"", b"timed out")


def wait_for(test, seconds, step=0.2):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(step)
    return test()


def resources(pe):
    """{type id: [data of every resource of that type]}."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                rva, size = language.data.struct.OffsetToData, language.data.struct.Size
                found.setdefault(kind.id, []).append(pe.get_data(rva, size))
    return found


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def check_programs(folder):
    """Both programs of the package: stripped, with an icon, a version and a manifest."""
    for exe, description in (("glyphon.exe", "Glyphon"), ("glyphon-batch.exe", "Glyphon batch recogniser"),
                             ("glyphon-pad.exe", "Glyphon Pad")):
        pe = pefile.PE(os.path.join(folder, exe))
        sections = [s.Name.rstrip(b"\0").decode() for s in pe.sections]
        check(f"{exe} is stripped (no symbol table, no debug sections)",
              pe.FILE_HEADER.PointerToSymbolTable == 0 and
              not any(s.startswith(".debug") for s in sections), f"sections {sections}")
        found = resources(pe)
        check(f"{exe} has an icon", bool(found.get(RT_ICON_GROUP)), f"types {sorted(found)}")
        strings = version_strings(pe)
        check(f"{exe} has a version resource (1.0, {description})",
              bool(found.get(RT_VERSION)) and strings.get("ProductVersion") == "1.0" and
              strings.get("FileDescription") == description and
              strings.get("OriginalFilename") == exe, repr(strings))
        manifest = b"".join(found.get(RT_MANIFEST, [])).decode("utf-8", "replace")
        wanted = ("PerMonitorV2", "true/pm", "Microsoft.Windows.Common-Controls\" version=\"6.0.0.0",
                  ">UTF-8</activeCodePage>", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                  "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "asInvoker")
        missing = [w for w in wanted if w not in manifest]
        check(f"{exe}'s manifest: per-monitor DPI awareness, common controls 6, supported systems, "
              "UTF-8 code page", len(found.get(RT_MANIFEST, [])) == 1 and not missing,
              f"missing {missing}")


def check_batch(folder, elsewhere, where):
    """glyphon-batch.exe of `folder` started from `elsewhere`: its data found beside it."""
    expected = run(LINUX_BATCH, "--seed", "7", "--jobs", "1", cwd=SOURCE).stdout
    got = run("wine", os.path.join(folder, "glyphon-batch.exe"), "--seed", "7", cwd=elsewhere,
              timeout=300)
    check(f"{where}: glyphon-batch.exe from another folder finds its data beside it",
          got.returncode == 0 and got.stdout == expected and b"top " in expected,
          f"status {got.returncode}, {len(got.stdout)} bytes against {len(expected)}: "
          f"{got.stdout[-200:]!r}")
    return expected


class Window:
    """glyphon.exe started through Wine from `cwd`, its standard output in a file."""

    def __init__(self, exe, cwd, work):
        self.out_path = os.path.join(work, f"stdout-{time.monotonic_ns()}.txt")
        with open(self.out_path, "wb") as out:
            self.process = subprocess.Popen(["wine", exe], cwd=cwd, stdout=out,
                                            stderr=subprocess.DEVNULL)
        self.shown = bool(wait_for(lambda: b"window" in run("wine", PROBE, "window").stdout, 30))
        time.sleep(0.5)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read()

    def close(self):
        run("wine", PROBE, "command", "105")
        try:
            return self.process.wait(15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)
            return None


def check_demo(folder, elsewhere, work, where):
    window = Window(os.path.join(folder, "glyphon.exe"), elsewhere, work)
    if not check(f"{where}: glyphon.exe from another folder shows its window", window.shown,
                 f"exit status {window.process.poll()}"):
        window.close()
        return
    run("wine", PROBE, "command", "132")
    done = wait_for(lambda: window.stdout().count(b"matched : ") == IMAGES and
                    window.stdout().endswith(b"matched : "), 180)
    plain = run(LINUX_BATCH, "--samples", os.path.join(SOURCE, "data/numeng.pos"), "--images",
                os.path.join(SOURCE, "input/numeng.1"), "--plain", cwd=SOURCE).stdout
    out = window.stdout()
    check(f"{where}: Demo runs on the data beside the program, printing what glyphon-batch "
          "--plain prints", done and out == plain and window.process.poll() is None,
          f"{len(out)} bytes against {len(plain)}, status {window.process.poll()}: {out[-120:]!r}")
    status = window.close()
    check(f"{where}: command 105 closes it with exit status 0", status == 0, f"status {status}")


def start_menu_links(name=None):
    """The Start-menu entries (.lnk) of the prefix, or those called NAME.lnk. Searched in the
    Start-menu folders alone, a few levels deep and without following symbolic links: Wine links
    the user's folders to $HOME, and a search through them would walk the whole home folder."""
    found = []
    for pattern in START_MENUS:
        for top in glob.glob(os.path.join(DRIVE_C, pattern)):
            for folder, subfolders, files in os.walk(top, followlinks=False):
                if folder[len(top):].count(os.sep) >= 2:
                    subfolders.clear()
                found += [os.path.join(folder, f) for f in files
                          if f.endswith(".lnk") and (name is None or f == name + ".lnk")]
    return sorted(found)


def check_entries(folder_unix, where):
    """Each Start-menu entry read back and started: its target is the program in the install
    folder (named once), and it shows its window."""
    for name, exe in ENTRIES.items():
        links = start_menu_links(name)
        if not check(f"{where}: the Start menu has an entry {name}", len(links) == 1, f"found {links}"):
            continue
        link = read_link(links[0])
        items = link.get("id_list", [])
        target = items[-1].lower() if items else ""
        # Two folders and the program: C:\\Program Files\\Glyphon, C:\\Programme\\Glyphé文字.
        check(f"{where}: the entry {name} leads to the program in the install folder, named once",
              len(items) == 3 and target.endswith(".exe"), repr(link))
        class_name = ["--pad"] if exe == "glyphon-pad.exe" else []
        started = subprocess.Popen(["wine", "start", "/unix", links[0]], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        shown = wait_for(lambda: b"window" in run("wine", PROBE, *class_name, "window").stdout, 30)
        check(f"{where}: the entry {name} starts the program", bool(shown), "no window")
        run("wine", PROBE, *class_name, "command", "203" if class_name else "105")
        wait_for(lambda: b"window" not in run("wine", PROBE, *class_name, "window").stdout, 20)
        try:
            started.wait(20)
        except subprocess.TimeoutExpired:
            started.kill()


def install_and_uninstall(folder_unix, where, options, elsewhere, work):
    shutil.rmtree(folder_unix, ignore_errors=True)
    installed = run("wine", INSTALLER, "/S", *options, cwd=elsewhere, timeout=300)
    have = lambda: all(os.path.isfile(os.path.join(folder_unix, n)) for n in SHIPPED)
    if not check(f"the installer installs silently (/S) into {where}",
                 installed.returncode == 0 and wait_for(have, 60) and
                 os.path.isfile(os.path.join(folder_unix, "Uninstall.exe")),
                 f"status {installed.returncode}, {sorted(os.listdir(folder_unix)) if os.path.isdir(folder_unix) else 'no folder'}"):
        return
    check_entries(folder_unix, where)
    if options:
        check_batch(folder_unix, elsewhere, where)
        check_demo(folder_unix, elsewhere, work, where)
    # The uninstaller copies itself away and returns at once: its work is waited for.
    removed = run("wine", os.path.join(folder_unix, "Uninstall.exe"), "/S", cwd=elsewhere, timeout=120)
    gone = lambda: not os.path.exists(os.path.join(folder_unix, "glyphon.exe")) and \
        not os.path.exists(os.path.join(folder_unix, "data")) and \
        not any(start_menu_links(name) for name in ENTRIES)
    check(f"{where}: the uninstaller removes the programs, the data and the Start-menu entries silently",
          removed.returncode == 0 and wait_for(gone, 60),
          f"status {removed.returncode}, left {sorted(os.listdir(folder_unix)) if os.path.isdir(folder_unix) else []}"
          f" {start_menu_links()}")


def main():
    work = tempfile.mkdtemp(prefix="glyphon-wine-package-", dir=BUILD)
    elsewhere = os.path.join(work, "elsewhere")
    os.makedirs(elsewhere)
    try:
        if not check("cpack made the zip and the installer",
                     os.path.isfile(ZIP) and os.path.isfile(INSTALLER), f"{ZIP}, {INSTALLER}"):
            return 1
        with zipfile.ZipFile(ZIP) as z:
            names = {n[len(NAME) + 1:] for n in z.namelist()
                     if n.startswith(NAME + "/") and not n.endswith("/")}
            check("the zip holds the programs, the samples, the demo stream, README and licences",
                  names == SHIPPED, f"extra {sorted(names - SHIPPED)}, missing {sorted(SHIPPED - names)}")
            # A folder name outside every ANSI code page but UTF-8's.
            unpacked = os.path.join(work, "グリフォン 手書き")
            z.extractall(unpacked)
        folder = os.path.join(unpacked, NAME)
        for name in DATA:
            with open(os.path.join(folder, name), "rb") as a, open(os.path.join(SOURCE, name), "rb") as b:
                check(f"the zip's {name} is the shipped file", a.read() == b.read())
        check_programs(folder)

        check_batch(folder, elsewhere, "zip")
        helped = run("wine", os.path.join(folder, "glyphon-batch.exe"), "--help", cwd=elsewhere).stdout.decode(
            "utf-8", "replace")
        defaults = [line.split("=", 1)[1] for line in helped.splitlines()
                    if line.strip().startswith(("--samples TEXT=", "--images TEXT="))]
        check("zip: --help names the data beside the program with one separator (\\)",
              len(defaults) == 2 and all("\\data\\" in d or "\\input\\" in d for d in defaults) and
              not any("/" in d for d in defaults), repr(defaults))
        japanese = os.path.join(work, "データ")
        os.makedirs(japanese)
        shutil.copy(os.path.join(SOURCE, "data/numeng.pos"), os.path.join(japanese, "見本.pos"))
        expected = run(LINUX_BATCH, "--seed", "3", "--jobs", "1", cwd=SOURCE).stdout
        got = run("wine", os.path.join(folder, "glyphon-batch.exe"), "--seed", "3", "--samples",
                  os.path.join(japanese, "見本.pos"), cwd=elsewhere, timeout=300)
        check("zip: glyphon-batch.exe opens a sample file whose path is Japanese",
              got.returncode == 0 and got.stdout == expected, f"status {got.returncode}: {got.stdout[-200:]!r}")
        check_demo(folder, elsewhere, work, "zip")

        # The installer, silently, into its default folder, and out again.
        install_and_uninstall(PROGRAM_FILES, "Program Files\\Glyphon", (), elsewhere, work)
        # Into a folder whose name no ANSI code page holds: the Start-menu entries lead there.
        install_and_uninstall(OTHER_FOLDER_UNIX, OTHER_FOLDER, ("/D=" + OTHER_FOLDER,), elsewhere, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
