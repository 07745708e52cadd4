#!/usr/bin/env python3
"""Writes the bundled sample puzzle "Sandy" as .puz, .ipuz and .jpz into Data/, the full-size
sample WIDE_NAME.puz, and small seed files for the fuzz harnesses of those readers into
fuzz/corpus/. Run from the repository root; the output is the same on every run."""

import io
import json
import struct
import zipfile
from pathlib import Path

# A 3x3 grid whose top middle cell holds the rebus AND: S(AND)Y across, (AND)ES down.
GRID = [["S", "AND", "Y"],
        ["P", "E", "A"],
        ["A", "S", "K"]]
CIRCLED = {(1, 1)}  # (row, column)
TITLE = "Sandy"
AUTHOR = "Plenwick sample"
COPYRIGHT = "Free to share"
NOTES = "The top middle cell holds three letters; typing its first one solves it."
ACROSS = [(1, "Like a beach"), (4, "Pod dweller"), (5, "Put a question")]
DOWN = [(1, "Place to take the waters"), (2, "Range of South America"), (3, "Shaggy ox of Tibet")]
NUMBERS = [[1, 2, 3], [4, 0, 0], [5, 0, 0]]
# (first cell (row, column), across?, length) of each clue, in the order above.
ACROSS_CELLS = [((0, 0), 3), ((1, 0), 3), ((2, 0), 3)]
DOWN_CELLS = [((0, 0), 3), ((0, 1), 3), ((0, 2), 3)]


def checksum(data, seed=0):
    for b in data:
        seed = ((seed >> 1) | ((seed & 1) << 15)) & 0xFFFF
        seed = (seed + b) & 0xFFFF
    return seed


def scramble(letters, key):
    n = len(letters)
    s = list(letters)
    for digit in key:
        s = [chr((ord(c) - 65 + key[j % 4]) % 26 + 65) if "A" <= c <= "Z" else c
             for j, c in enumerate(s)]
        turn = digit % n
        s = s[turn:] + s[:turn]
        half = n // 2
        t = []
        for j in range(half):
            t += [s[half + j], s[j]]
        if n % 2:
            t.append(s[n - 1])
        s = t
    return "".join(s)


def puz(grid, clues, title, author, copyright, notes, player=None, sections=(), version=b"1.3\0",
        locked_key=None, junk=b"", damaged=False):
    height, width = len(grid), len(grid[0])
    solution = "".join(c[0] if c != "." else "." for row in grid for c in row)
    state, real_sum = 0, 0
    if locked_key is not None:
        column_major = "".join(solution[r * width + c] for c in range(width)
                               for r in range(height) if solution[r * width + c] != ".")
        real_sum = checksum(column_major.encode())
        scrambled = iter(scramble(column_major, locked_key))
        cells = list(solution)
        for c in range(width):
            for r in range(height):
                if cells[r * width + c] != ".":
                    cells[r * width + c] = next(scrambled)
        solution = "".join(cells)
        state = 4
    if player is None:
        player = "".join("." if ch == "." else "-" for ch in solution)
    sol_b, player_b = solution.encode("latin-1"), player.encode("latin-1")
    enc = "utf-8" if version.startswith(b"2") else "cp1252"
    texts = [s.encode(enc) for s in (title, author, copyright)]
    clue_b = [c.encode(enc) for c in clues]
    notes_b = notes.encode(enc)
    cib_bytes = struct.pack("<BBHHH", width, height, len(clues), 1, state)
    cib = checksum(cib_bytes)

    def text_sum(seed):
        for t in texts:
            if t:
                seed = checksum(t + b"\0", seed)
        for c in clue_b:
            if c:
                seed = checksum(c, seed)
        if notes_b and version >= b"1.3":
            seed = checksum(notes_b + b"\0", seed)
        return seed

    whole = text_sum(checksum(player_b, checksum(sol_b, cib)))
    parts = [cib, checksum(sol_b), checksum(player_b), text_sum(0)]
    low = bytes((parts[i] & 0xFF) ^ b"ICHE"[i] for i in range(4))
    high = bytes((parts[i] >> 8) ^ b"ATED"[i] for i in range(4))
    if damaged:
        whole ^= 0x5555
    header = (struct.pack("<H", whole) + b"ACROSS&DOWN\0" + struct.pack("<H", cib) + low + high +
              version + b"\0\0" + struct.pack("<H", real_sum) + b"\0" * 12 + cib_bytes)
    assert len(header) == 0x34
    body = sol_b + player_b + b"".join(t + b"\0" for t in texts)
    body += b"".join(c + b"\0" for c in clue_b) + notes_b + b"\0"
    for name, data in sections:
        body += name + struct.pack("<HH", len(data), checksum(data)) + data + b"\0"
    return junk + header + body


def sandy_puz(**kwargs):
    width = len(GRID[0])
    rebus = bytes(2 if len(c) > 1 else 0 for row in GRID for c in row)
    circles = bytes(0x80 if (r, c) in CIRCLED else 0 for r in range(len(GRID))
                    for c in range(width))
    sections = kwargs.pop("sections", [(b"GRBS", rebus), (b"RTBL", b" 1:AND;"), (b"GEXT", circles)])
    clues = [t for n, d, t in sorted([(n, 0, t) for n, t in ACROSS] + [(n, 1, t) for n, t in DOWN])]
    return puz(GRID, clues, TITLE, AUTHOR, COPYRIGHT, NOTES, sections=sections, **kwargs)


def sandy_ipuz(base=1, jsonp=False):
    def cells(start, across, length):
        r, c = start
        return [[c + (k if across else 0) + base, r + (0 if across else k) + base]
                for k in range(length)]

    puzzle = [[({"cell": NUMBERS[r][c], "style": {"shapebg": "circle"}}
                if (r, c) in CIRCLED else NUMBERS[r][c]) for c in range(3)] for r in range(3)]
    doc = {
        "version": "http://ipuz.org/v2",
        "kind": ["http://ipuz.org/crossword#1"],
        "title": TITLE, "author": AUTHOR, "copyright": COPYRIGHT, "notes": NOTES,
        "dimensions": {"width": 3, "height": 3},
        "puzzle": puzzle,
        "solution": GRID,
        "clues": {
            "Across": [{"number": n, "clue": t, "cells": cells(s, True, l)}
                       for (n, t), (s, l) in zip(ACROSS, ACROSS_CELLS)],
            "Down": [{"number": n, "clue": t, "cells": cells(s, False, l)}
                     for (n, t), (s, l) in zip(DOWN, DOWN_CELLS)],
        },
    }
    doc["clues"]["Down"][1]["clue"] = "<i>Cordillera</i> of South America &amp; its rebus"
    text = json.dumps(doc, indent=1, ensure_ascii=False)
    return ("ipuz(" + text + ")" if jsonp else text).encode() + b"\n"


def sandy_jpz(zipped=False):
    cells = []
    for r in range(3):
        for c in range(3):
            attrs = f'x="{c + 1}" y="{r + 1}" solution="{GRID[r][c]}"'
            if NUMBERS[r][c]:
                attrs += f' number="{NUMBERS[r][c]}"'
            if (r, c) in CIRCLED:
                attrs += ' background-shape="circle"'
            cells.append(f"        <cell {attrs}/>")
    words, clues_a, clues_d = [], [], []
    for i, ((n, t), ((r, c), l)) in enumerate(zip(ACROSS, ACROSS_CELLS)):
        words.append(f'      <word id="{i + 1}" x="{c + 1}-{c + l}" y="{r + 1}"/>')
        clues_a.append(f'        <clue word="{i + 1}" number="{n}">{t}</clue>')
    for i, ((n, t), ((r, c), l)) in enumerate(zip(DOWN, DOWN_CELLS)):
        words.append(f'      <word id="{i + 11}"><cells x="{c + 1}" y="{r + 1}-{r + l}"/></word>')
        clues_d.append(f'        <clue word="{i + 11}" number="{n}">{t}</clue>')
    xml = f"""<?xml version="1.0" encoding="UTF-8"?>
<crossword-compiler xmlns="http://crossword.info/xml/crossword-compiler">
  <rectangular-puzzle xmlns="http://crossword.info/xml/rectangular-puzzle" alphabet="ABCDEFGHIJKLMNOPQRSTUVWXYZ">
    <metadata>
      <title>{TITLE}</title>
      <creator>{AUTHOR}</creator>
      <copyright>{COPYRIGHT}</copyright>
      <description>{NOTES}</description>
    </metadata>
    <crossword>
      <grid width="3" height="3">
{chr(10).join(cells)}
      </grid>
{chr(10).join(words)}
      <clues ordering="normal">
        <title><b>Across</b></title>
{chr(10).join(clues_a)}
      </clues>
      <clues ordering="normal">
        <title><b>Down</b></title>
{chr(10).join(clues_d)}
      </clues>
    </crossword>
  </rectangular-puzzle>
</crossword-compiler>
""".encode()
    if not zipped:
        return xml
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo("Sandy.xml", date_time=(2026, 1, 1, 0, 0, 0))
        z.writestr(info, xml, zipfile.ZIP_DEFLATED)
    return out.getvalue()


# A 15x15 American-style crossword; '.' is a block. The fill was found once by a search over a
# word list and is kept here as it is, so that every run writes the same bytes.
WIDE_NAME = "Tidewater"
WIDE_TITLE = "Tidewater"
WIDE_GRID = [
    "HIPS.ORCS.ANGST",
    "AGUE.WHOA.VALOR",
    "YULE.LONG.ABACI",
    "MASKS..DELI.DIM",
    "ONE.ALSO.ELIDE.",
    "WASHBOWL.ASSETS",
    "...ORGIES..SNAP",
    "ENDLESS.PIOUSLY",
    "DEED..HOODIE...",
    "SUBURB.FIENDISH",
    ".TAPER.FLAK.SPA",
    "BET.NAME..SHOOS",
    "ARISE.ANEW.ABUT",
    "RENEW.ISLE.LASE",
    "EDGES.MELT.ORES",
]
# The clue of each answer, across and down alike.
WIDE_CLUES = {
    "HIPS": "Joints that sway in a dance",
    "ORCS": "Goblin soldiers of fantasy",
    "ANGST": "Teenage dread",
    "AGUE": "Fever with chills",
    "WHOA": "\"Slow down, horse!\"",
    "VALOR": "Courage in battle",
    "YULE": "Christmastime",
    "LONG": "Yearn (for)",
    "ABACI": "Bead counting frames",
    "MASKS": "Masquerade wear",
    "DELI": "Sandwich shop",
    "DIM": "Not bright",
    "ONE": "Single",
    "ALSO": "Too",
    "ELIDE": "Slur over, as a syllable",
    "WASHBOWL": "Basin for the face and hands",
    "ASSETS": "Things owned of value",
    "ORGIES": "Wild sprees",
    "SNAP": "Break with a crack",
    "ENDLESS": "Never stopping",
    "PIOUSLY": "In a devout way",
    "DEED": "Act or exploit",
    "HOODIE": "Sweatshirt with a cowl",
    "SUBURB": "Town outside a city",
    "FIENDISH": "Devilishly clever",
    "TAPER": "Thin candle",
    "FLAK": "Harsh criticism",
    "SPA": "Resort with springs",
    "BET": "Wager",
    "NAME": "Call, as a baby",
    "SHOOS": "Drives off, as a cat",
    "ARISE": "Get up",
    "ANEW": "Once more, from the start",
    "ABUT": "Border on",
    "RENEW": "Extend, as a library loan",
    "ISLE": "Small island",
    "LASE": "Act like a laser",
    "EDGES": "Borders",
    "MELT": "Thaw",
    "ORES": "Mined rocks",
    "HAYMOW": "Barn loft for fodder",
    "EDS": "Newspaper bosses, for short",
    "BARE": "Naked",
    "IGUANA": "Big lizard of the tropics",
    "NEUTERED": "Fixed, as a pet",
    "PULSES": "Heartbeats",
    "DEBATING": "Arguing formally",
    "SEEK": "Look for",
    "HOLDUP": "Robbery, or a delay",
    "SEE": "Notice",
    "SABRE": "Cavalry sword, in Britain",
    "RENEWS": "Makes like new again",
    "OWL": "Night hooter",
    "LOGS": "Firewood pieces",
    "BRA": "Undergarment with cups",
    "RHO": "Greek letter after pi",
    "SWISH": "Sound of a clean basket",
    "MAIM": "Injure badly",
    "CONDOLE": "Express sympathy",
    "OFFENSE": "The team with the ball",
    "SAGE": "Wise one, or an herb",
    "SPOIL": "Go bad",
    "ELL": "Building wing at a right angle",
    "LEA": "Meadow",
    "IDEA": "Bright thought",
    "WET": "Damp",
    "AVAILS": "Is of use",
    "OINKS": "Sty sounds",
    "NAB": "Catch in the act",
    "ISSUED": "Gave out",
    "HALO": "Angel's ring",
    "GLADDENS": "Cheers up",
    "ISOBAR": "Weather map line",
    "SOCIETAL": "Of the community at large",
    "SPOUSE": "Husband or wife",
    "TRIM": "Neat and slim",
    "SPY": "Secret agent",
    "HASTES": "Hurries",
}


def numbered_words(grid):
    """(number, across?, answer) of every word, in clue order: by number, across first."""
    height, width = len(grid), len(grid[0])

    def letter(r, c):
        return 0 <= r < height and 0 <= c < width and grid[r][c] != "."

    words, number = [], 0
    for r in range(height):
        for c in range(width):
            if not letter(r, c):
                continue
            starts_across = not letter(r, c - 1) and letter(r, c + 1)
            starts_down = not letter(r - 1, c) and letter(r + 1, c)
            if not (starts_across or starts_down):
                continue
            number += 1
            for across, starts in ((True, starts_across), (False, starts_down)):
                if not starts:
                    continue
                k, answer = 0, ""
                while letter(r + (0 if across else k), c + (k if across else 0)):
                    answer += grid[r + (0 if across else k)][c + (k if across else 0)]
                    k += 1
                words.append((number, across, answer))
    return words


def wide_puz():
    words = numbered_words(WIDE_GRID)
    assert all(len(answer) >= 3 for _, _, answer in words)
    assert len({answer for _, _, answer in words}) == len(words), "an answer is used twice"
    assert set(WIDE_CLUES) == {answer for _, _, answer in words}, "clues and answers differ"
    assert all((a == ".") == (b == ".") for row, mirror in zip(WIDE_GRID, reversed(WIDE_GRID))
               for a, b in zip(row, reversed(mirror))), "blocks are not symmetric"
    clues = [WIDE_CLUES[answer] for _, _, answer in words]
    return puz([list(row) for row in WIDE_GRID], clues, WIDE_TITLE, AUTHOR, COPYRIGHT, "")


def main():
    Path("Data/Sandy.puz").write_bytes(sandy_puz())
    Path(f"Data/{WIDE_NAME}.puz").write_bytes(wide_puz())
    Path("Data/Sandy.ipuz").write_bytes(sandy_ipuz())
    Path("Data/Sandy.jpz").write_bytes(sandy_jpz())
    seeds = {
        "fuzz_acrosslite": {
            "sandy.puz": sandy_puz(),
            "junk-gext-first.puz": sandy_puz(junk=b"\r\n\x00junk bytes", sections=[
                (b"GEXT", bytes([0x80] + [0] * 8)), (b"GRBS", bytes([0, 2] + [0] * 7))]),
            "locked.puz": puz([list("CAT"), list("ORE"), list("WET")],
                              ["Pet", "Mineral", "Damp", "Bovine", "Skill", "Bad weather?"][:6],
                              "Locked", "", "", "", locked_key=(7, 3, 0, 9)),
            "unicode-2.0.puz": sandy_puz(version=b"2.0\0"),
            "damaged-checksum.puz": sandy_puz(damaged=True),
        },
        "fuzz_ipuz": {
            "sandy.ipuz": sandy_ipuz(),
            "jsonp-0-based.ipuz": sandy_ipuz(base=0, jsonp=True),
        },
        "fuzz_jpz": {
            "sandy.jpz": sandy_jpz(),
            "sandy-zipped.jpz": sandy_jpz(zipped=True),
        },
    }
    for harness, files in seeds.items():
        folder = Path("fuzz/corpus") / harness
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
