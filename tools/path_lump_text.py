#!/usr/bin/env python3
"""Prints the path graph of a compiled map as the path statements of a map
description: one "pathlink <from> <to> <distance>" line per link, nodes in
order, and "pathvis" lines of the unpacked visibility bytes.

    tools/path_lump_text.py <map.d3dbsp> [--into <source.map>]

With --into the description's pathlink and pathvis lines are replaced by
these (written where the first of them stood, or at the end). Use it after
the game has built a level's paths:

    tools/run.sh +set developer 1 +set logfile 1 +set useFastFile 0 \\
        +set g_connectpaths 2 +devmap proving_ground
    tools/path_lump_text.py build/game/main_shared/maps/proving_ground.d3dbsp \\
        --into data/maps/proving_ground.map
"""
import os
import struct
import sys

PATH_LUMP = 40
PATH_LUMP_VERSION = 8


class BadMap(Exception):
    pass


def path_lump(data):
    """The bytes of lump 40 of a compiled map in the lump-directory form."""
    if len(data) < 12 or data[:4] != b"IBSP":
        raise BadMap("not a compiled map (no IBSP header)")
    version, count = struct.unpack_from("<II", data, 4)
    if version < 19:
        raise BadMap("map version %d has no lump directory" % version)
    if count > (len(data) - 12) // 8:
        raise BadMap("the lump directory runs past the file")
    at = 12 + 8 * count
    for i in range(count):
        lump, size = struct.unpack_from("<II", data, 12 + 8 * i)
        if size > len(data) - at:
            raise BadMap("lump %d runs past the file" % lump)
        if lump == PATH_LUMP:
            return data[at:at + size]
        at += (size + 3) & ~3
    raise BadMap("the map has no path lump")


def unpack_vis(packed, size):
    out = bytearray()
    at = 0
    while len(out) < size:
        if at >= len(packed):
            raise BadMap("the visibility bytes end early")
        control = packed[at]
        at += 1
        if control < 0x80:
            if at >= len(packed):
                raise BadMap("a zero run lacks its literal byte")
            out += bytes(control)
            out.append(packed[at])
            at += 1
        else:
            length = 255 - control
            if length == 0 or at + length > len(packed):
                raise BadMap("a bad literal run in the visibility bytes")
            out += packed[at:at + length]
            at += length
    if len(out) > size:
        raise BadMap("the visibility bytes run past the matrix")
    return bytes(out)


def graph_lines(lump):
    if len(lump) < 6:
        raise BadMap("the path lump is too short")
    version, nodes = struct.unpack_from("<iH", lump, 0)
    if version != PATH_LUMP_VERSION:
        raise BadMap("path lump version %d, not %d" % (version, PATH_LUMP_VERSION))
    at = 6
    lines = []
    for node in range(nodes):
        if at + 2 > len(lump):
            raise BadMap("the links of node %d run past the lump" % node)
        (links,) = struct.unpack_from("<H", lump, at)
        at += 2
        if at + 6 * links > len(lump):
            raise BadMap("the links of node %d run past the lump" % node)
        for _ in range(links):
            target, distance = struct.unpack_from("<Hf", lump, at)
            at += 6
            if target >= nodes:
                raise BadMap("node %d links to node %d of %d" % (node, target, nodes))
            lines.append("pathlink %d %d %.9g" % (node, target, distance))
    vis = unpack_vis(lump[at:], (nodes * (nodes - 1) + 7) // 8 if nodes else 0)
    digits = vis.hex()
    for i in range(0, len(digits), 64):
        lines.append("pathvis " + digits[i:i + 64])
    return lines


def replace_in(source_path, lines):
    with open(source_path) as f:
        old = f.read().split("\n")
    kept, where = [], None
    for line in old:
        word = line.split(None, 1)[0] if line.split() else ""
        if word in ("pathlink", "pathvis"):
            if where is None:
                where = len(kept)
            continue
        kept.append(line)
    if where is None:
        while kept and kept[-1] == "":
            kept.pop()
        where = len(kept)
        kept.append("")
    kept[where:where] = lines
    # Written beside the description and renamed once complete.
    temp = source_path + ".tmp"
    with open(temp, "w") as f:
        f.write("\n".join(kept))
    os.replace(temp, source_path)


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--into") or argv[1] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0 if len(argv) == 2 and argv[1] in ("-h", "--help") else 2
    try:
        with open(argv[1], "rb") as f:
            lines = graph_lines(path_lump(f.read()))
    except (OSError, BadMap) as e:
        sys.stderr.write("path_lump_text: %s: %s\n" % (argv[1], e))
        return 1
    if len(argv) == 4:
        try:
            replace_in(argv[3], lines)
        except OSError as e:
            sys.stderr.write("path_lump_text: %s: %s\n" % (argv[3], e))
            return 1
    else:
        sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
