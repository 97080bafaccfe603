#!/usr/bin/env python3
"""Reads the compiled resources of the Windows program (glyphon.res, as windres wrote it) and
checks what the window depends on: the strings, the menu bar, the accelerators, the About box's
template and the icon groups. One line per check, "ok NAME" or "FAIL NAME: why".

    res_test.py glyphon.res
"""
import struct
import sys

RT_ICON, RT_MENU, RT_DIALOG, RT_STRING, RT_ACCELERATOR, RT_GROUP_ICON = 3, 4, 5, 6, 9, 14
WS_CHILD, WS_VISIBLE, WS_GROUP, WS_TABSTOP = 0x40000000, 0x10000000, 0x20000, 0x10000
WS_CAPTION, WS_SYSMENU, DS_SETFONT, DS_MODALFRAME = 0xC00000, 0x80000, 0x40, 0x80
SS_LEFT, SS_ICON, SS_NOPREFIX, BS_DEFPUSHBUTTON = 0, 3, 0x80, 1
FALT, FVIRTKEY, LAST = 0x10, 0x01, 0x80
BUTTON, STATIC = 0x80, 0x82

failures = 0


def check(name, got, want):
    global failures
    if got == want:
        print(f"ok {name}")
    else:
        failures += 1
        print(f"FAIL {name}: got {got!r}, want {want!r}")


def name_or_ordinal(data, at):
    """A resource name or ordinal at `at`: (value, offset after it); a lone zero word, "none",
    reads as 0."""
    if struct.unpack_from("<H", data, at)[0] == 0:
        return 0, at + 2
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def resources(data):
    """{(type, name): bytes} of every entry of a .res file."""
    found, at = {}, 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        rtype, p = name_or_ordinal(data, at + 8)
        rname, p = name_or_ordinal(data, p)
        if size or rtype:
            found[(rtype, rname)] = data[at + header:at + header + size]
        at = (at + header + size + 3) & ~3
    return found


def dword_align(at):
    return (at + 3) & ~3


def string_table(res, ident):
    block = res.get((RT_STRING, ident // 16 + 1), b"")
    at = 0
    for index in range(16):
        length = struct.unpack_from("<H", block, at)[0]
        text = block[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        if index == ident % 16:
            return text
        at += 2 + 2 * length
    return None


def menu_items(data):
    items, at = [], 4   # after the header (version 0, header size 0)
    while at < len(data):
        option, ident = struct.unpack_from("<HH", data, at)
        text, at = name_or_ordinal(data, at + 4)
        items.append((option, ident, text))
        if option & LAST:
            break
    return items


def dialog(data):
    version, signature, help_id, ex_style, style, count, x, y, cx, cy = struct.unpack_from(
        "<HHIIIHhhhh", data, 0)
    at = 26
    menu, at = name_or_ordinal(data, at)
    window_class, at = name_or_ordinal(data, at)
    title, at = name_or_ordinal(data, at)
    points, weight, italic, charset = struct.unpack_from("<HHBB", data, at)
    face, at = name_or_ordinal(data, at + 6)
    head = dict(version=version, signature=signature, help_id=help_id, ex_style=ex_style,
                style=style, count=count, rect=(x, y, cx, cy), menu=menu, window_class=window_class,
                title=title, font=(points, weight, italic, charset, face))
    controls = []
    for _ in range(count):
        at = dword_align(at)
        help_id, ex_style, style, x, y, cx, cy, ident = struct.unpack_from("<IIIhhhhi", data, at)
        window_class, at = name_or_ordinal(data, at + 24)
        text, at = name_or_ordinal(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
        controls.append((window_class, ident, text, style, (x, y, cx, cy), help_id, ex_style))
    return head, controls


def main():
    res = resources(open(sys.argv[1], "rb").read())
    check("string 103, the title", string_table(res, 103), "Glyphon")
    check("string 109, the class name", string_table(res, 109), "Glyphon")

    check("menu 109: Demo and About on the bar", menu_items(res.get((RT_MENU, 109), b"\0" * 4)),
          [(0, 132, "Demo"), (LAST, 104, "About")])

    table = res.get((RT_ACCELERATOR, 109), b"")
    accelerators = [struct.unpack_from("<HHH", table, at) for at in range(0, len(table), 8)]
    check("accelerators 109: Alt+? and Alt+/ as characters, Alt flag only",
          [(flags & ~LAST, key, ident) for flags, key, ident in accelerators],
          [(FALT, ord("?"), 104), (FALT, ord("/"), 104)])
    check("accelerators 109: the last entry is marked",
          [flags & LAST for flags, _, _ in accelerators], [0, LAST])

    head, controls = dialog(res.get((RT_DIALOG, 103), b"\0" * 64))
    check("dialog 103: an extended template", (head["version"], head["signature"]), (1, 0xFFFF))
    check("dialog 103: no help id, no extended style", (head["help_id"], head["ex_style"]), (0, 0))
    check("dialog 103: style", hex(head["style"]),
          hex(DS_SETFONT | DS_MODALFRAME | WS_CAPTION | WS_SYSMENU))
    check("dialog 103: position and size", head["rect"], (22, 17, 215, 55))
    check("dialog 103: no menu, default class, caption",
          (head["menu"], head["window_class"], head["title"]), (0, 0, "About"))
    check("dialog 103: font", head["font"], (9, 0, 0, 0, "System"))
    want = [
        (STATIC, 2, 107, WS_CHILD | WS_VISIBLE | SS_ICON, (14, 9, 20, 20)),
        (STATIC, -1, "Glyphon\nVersion  1.0", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX,
         (49, 10, 146, 16)),
        (STATIC, -1, None, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, (48, 28, 119, 19)),
        (BUTTON, 1, "OK", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON,
         (175, 11, 30, 11)),
    ]
    check("dialog 103: four controls", len(controls), len(want))
    for k, (got, expected) in enumerate(zip(controls, want), start=1):
        window_class, ident, text, style, rect, help_id, ex_style = got
        expected_text = expected[2] if expected[2] is not None else text
        check(f"dialog 103: control {k}",
              (window_class, ident, text, hex(style), rect, help_id, ex_style),
              (expected[0], expected[1], expected_text, hex(expected[3]), expected[4], 0, 0))
    third = controls[2][2] if len(controls) > 2 else ""
    check("dialog 103: control 3 holds two lines", isinstance(third, str) and third.count("\n"), 1)

    pictures = [(32, 4), (16, 4), (48, 8), (32, 8), (16, 8), (48, 32), (32, 32), (16, 32)]
    for group in (107, 108):
        data = res.get((RT_GROUP_ICON, group), b"\0" * 6)
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        entries = [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * k) for k in range(count)]
        check(f"icon group {group}: header", (reserved, kind, count), (0, 1, 8))
        check(f"icon group {group}: sizes and depths",
              [(e[0], e[5]) for e in entries], [(s, b) for s, b in pictures])
        images = []
        for width, height, colours, _, planes, bits, size, ident in entries:
            image = res.get((RT_ICON, ident), b"")
            if len(image) != size or len(image) < 40:
                images.append(("missing", ident))
                continue
            _, w, h2, image_planes, image_bits = struct.unpack_from("<IiiHH", image, 0)
            images.append((w, h2 // 2, image_bits, width == height == w, colours == (16 if bits == 4 else 0)))
        check(f"icon group {group}: pictures", images,
              [(s, s, b, True, True) for s, b in pictures])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
