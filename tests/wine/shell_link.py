"""What a Windows shortcut (.lnk, the Shell Link Binary File Format) says: the target's ID list
as names, the LinkInfo's local base path (ANSI and Unicode) and common suffix, and the string
data (name, relative path, working folder, arguments, icon). Enough to see where a Start-menu
entry leads, without Windows.

    python3 shell_link.py FILE.lnk     prints every field
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, \
    HAS_ICON, IS_UNICODE = (1 << k for k in range(8))


def _c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1")


def _id_list_names(data):
    """The names of an ID list's items, as far as they can be read (file system items hold a
    short name and, in their extension block, the long name in UTF-16)."""
    names, at = [], 0
    while at + 2 <= len(data):
        size = struct.unpack_from("<H", data, at)[0]
        if size == 0:
            break
        item = data[at:at + size]
        kind = item[2] if len(item) > 2 else 0
        if kind == 0x2F:                                   # a drive: "C:\"
            names.append(item[3:].split(b"\0")[0].decode("latin-1"))
        elif kind & 0x70 == 0x30:                          # a file or folder
            short = item[14:].split(b"\0")[0].decode("latin-1")
            long_name = None
            # The extension block (0xBEEF0004) holds the long name in UTF-16.
            ext = item.find(b"\x04\x00\xef\xbe")
            if ext >= 4:
                start = ext + 4 + 14 if ext + 18 < len(item) else None
                for offset in (ext + 4 + 14, ext + 4 + 18, ext + 4 + 38, ext + 4 + 42):
                    try:
                        text = _c_string(item, offset, True)
                    except (IndexError, UnicodeDecodeError):
                        continue
                    if text and all(ch.isprintable() for ch in text):
                        long_name = text
                        break
                del start
            names.append(long_name or short)
        at += size
    return names


def read_link(path):
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 0)
    flags, = struct.unpack_from("<I", data, 0x14)
    at = header_size
    link = {"flags": flags}
    if flags & HAS_ID_LIST:
        size, = struct.unpack_from("<H", data, at)
        link["id_list"] = _id_list_names(data[at + 2:at + 2 + size])
        at += 2 + size
    if flags & HAS_LINK_INFO:
        info_size, info_header, info_flags, volume, base, net, suffix = struct.unpack_from("<7I", data, at)
        info = data[at:at + info_size]
        if info_flags & 1:
            link["local_base_path"] = _c_string(info, base, False)
        link["common_path_suffix"] = _c_string(info, suffix, False)
        if info_header >= 0x24:
            base_wide, suffix_wide = struct.unpack_from("<2I", data, at + 28)
            if info_flags & 1 and base_wide:
                link["local_base_path_unicode"] = _c_string(info, base_wide, True)
            if suffix_wide:
                link["common_path_suffix_unicode"] = _c_string(info, suffix_wide, True)
        at += info_size
    wide = bool(flags & IS_UNICODE)
    for flag, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative_path"),
                       (HAS_WORKING_DIR, "working_dir"), (HAS_ARGUMENTS, "arguments"),
                       (HAS_ICON, "icon")):
        if flags & flag:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            size = count * (2 if wide else 1)
            link[name] = data[at:at + size].decode("utf-16-le" if wide else "latin-1")
            at += size
    return link


if __name__ == "__main__":
    for key, value in read_link(sys.argv[1]).items():
        print(f"{key}: {value!r}")
