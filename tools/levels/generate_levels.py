#!/usr/bin/env python3
"""Writes the game's 260 level files and the pass-type table.

    tools/levels/generate_levels.py [--out content/Resources/LevelData] [--check]

Levels 1-20 are drawn by hand in hand_levels.txt; levels 21-260 are made
here from a fixed seed, so the output is the same on every run and every
Python version (the generator has its own random source). --check compares
the files on disk with what would be written and fails on a difference.

Rules every level follows (the content test checks them again):
- rows fit the board: at most 100, 12 cells in even rows, 11 in odd rows;
- only codes of the game's tables; no boss body (the board places it) and
  no booster shots;
- a bubble kind appears first at the level that introduces it, and that
  level holds it at the cells its tutorial hint points at;
- every bubble hangs from the top row; a boss's six neighbours stay empty
  for its body;
- the goal is met by what the level holds: dragons for the dragon goal, a
  boss for the boss goal.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_OUT = os.path.join(ROOT, "content", "Resources", "LevelData")

LEVEL_COUNT = 260
SEED = 0x51A7E5

# Goals (PassType).
DRAGON, CLEAR, BOSS = 0, 1, 2

# Bubble codes.
BLUE, PURPLE, RED, GREEN, YELLOW = 1, 2, 3, 4, 5
COLORS = [BLUE, PURPLE, RED, GREEN, YELLOW]
JIA, JIAN, LIGHTNING = 11, 12, 13
ARROWS = [14, 15, 16, 17]
ICE, RANDOM, STONE, SPINE, BOMB = 18, 19, 20, 21, 22
CLOUD, BOSS_BUBBLE = 26, 27
REBOUND_H, REBOUND_LU, REBOUND_RU, TRANSPARENT = 29, 30, 31, 32

# Chain codes.
LOCKS_ONE = [1300, 1400, 1500, 1600, 1700, 1800]
LOCK_LEFT_ONE, LOCK_RIGHT_ONE = 1300, 1400
CHAIN_MID_LEFT_RIGHT, CHAIN_MID_LEFTUP, CHAIN_MID_RIGHTUP = 2100, 2200, 2300
CHAIN_END_RIGHT, CHAIN_END_LEFT, CHAIN_END_RIGHT_DOWN = 2400, 2500, 2900

# Where each kind is introduced, and the cells its hint points at.
UNLOCK = {
    BOMB: 6, LIGHTNING: 11, ICE: 16, STONE: 21, "arrow": 31, SPINE: 41, JIA: 56,
    JIAN: 66, RANDOM: 81, "chain": 101, CLOUD: 121, "rebound": 151, TRANSPARENT: 221,
}
HINTS = {
    6: [(25, 5)], 11: [(23, 5)], 16: [(10, 5), (10, 6), (11, 4), (11, 6)],
    21: [(17, 6), (17, 7), (17, 8)], 31: [(25, 4), (25, 6), (24, 5), (24, 6)],
    41: [(14, 4), (14, 7)], 56: [(13, 5)], 66: [(25, 5)],
    81: [(15, 1), (15, 9), (14, 3), (14, 8), (13, 4), (13, 6)],
    101: [(12, 5), (12, 6), (11, 6), (10, 6)], 121: [(33, 5)],
    151: [(23, 9), (22, 9), (21, 8), (20, 8)], 221: [(22, 5), (22, 6)],
}

# Letters of hand_levels.txt.
LETTERS = {
    ".": 0, "B": BLUE, "P": PURPLE, "R": RED, "G": GREEN, "Y": YELLOW,
    "b": 6, "p": 7, "r": 8, "g": 9, "y": 10, "O": BOMB, "L": LIGHTNING,
    "I": ICE, "K": BOSS_BUBBLE,
}


class Rng:
    """splitmix64: a small, fixed random source."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def between(self, lo, hi):  # inclusive
        return lo + self.below(hi - lo + 1)

    def choice(self, seq):
        return seq[self.below(len(seq))]

    def shuffle(self, seq):
        for i in range(len(seq) - 1, 0, -1):
            j = self.below(i + 1)
            seq[i], seq[j] = seq[j], seq[i]


# ---- the grid

def width(row):
    return 11 if row % 2 else 12


def neighbours(r, c):
    d = c + (r % 2)
    for nr, nc in ((r + 1, d - 1), (r + 1, d), (r, c - 1), (r, c + 1), (r - 1, d - 1), (r - 1, d)):
        if 0 <= nr < 100 and 0 <= nc < width(nr):
            yield nr, nc


class Level:
    def __init__(self, number, goal, rows):
        self.number = number
        self.goal = goal
        self.bubbles = [[0] * width(r) for r in range(rows)]
        self.chains = [[0] * width(r) for r in range(rows)]
        self.shots = 0
        self.stars = (0, 0, 0)

    @property
    def rows(self):
        return len(self.bubbles)

    def cells(self):
        for r in range(self.rows):
            for c in range(width(r)):
                yield r, c

    def occupied(self):
        """Cells holding a bubble once the board is filled (boss bodies included)."""
        occ = {(r, c) for r, c in self.cells() if self.bubbles[r][c]}
        for r, c in list(occ):
            if self.bubbles[r][c] == BOSS_BUBBLE:
                occ.update(neighbours(r, c))
        return occ

    def held(self):
        """The occupied cells that hang from the top row."""
        occ = self.occupied()
        seen = {cell for cell in occ if cell[0] == 0}
        stack = list(seen)
        while stack:
            for n in neighbours(*stack.pop()):
                if n in occ and n not in seen:
                    seen.add(n)
                    stack.append(n)
        return seen

    def prune(self):
        """Empties what nothing holds (a boss whose cluster is loose included)."""
        held = self.held()
        for r, c in self.cells():
            if self.bubbles[r][c] and (r, c) not in held:
                self.bubbles[r][c] = 0
                self.chains[r][c] = 0


# ---- hand-made levels

def read_hand_levels(path):
    levels = {}
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if words[0] != "level":
            raise ValueError(f"hand_levels.txt:{i}: expected 'level', got {line!r}")
        fields = dict(zip(words[2::2], words[3::2]))
        number = int(words[1])
        rows = []
        while i < len(lines) and lines[i].strip():
            rows.append(lines[i].strip())
            i += 1
        level = Level(number, int(fields["goal"]), len(rows))
        for r, text in enumerate(rows):
            if len(text) != width(r):
                raise ValueError(f"level {number} row {r}: {len(text)} cells, wants {width(r)}")
            level.bubbles[r] = [LETTERS[ch] for ch in text]
        level.shots = int(fields["shots"])
        levels[number] = level
    return levels


# ---- generated levels

def unlocked(level, kind):
    return level >= UNLOCK[kind]


def goal_of(number):
    # The kinds' first levels show the kind on an ordinary board; otherwise
    # the goals take turns, with a boss every fourth or fifth level.
    if number in HINTS:
        return CLEAR if number % 2 else DRAGON
    cycle = [CLEAR, DRAGON, CLEAR, BOSS, DRAGON, CLEAR, DRAGON, BOSS, CLEAR]
    return cycle[number % len(cycle)]


def palette(rng, number):
    count = 4 if number < 60 else (5 if number >= 140 or rng.below(3) == 0 else 4)
    colors = COLORS[:]
    rng.shuffle(colors)
    return colors[:count]


def fill_pattern(rng, level, colors):
    """Colour bands, columns or blobs, so that shots find groups."""
    kind = rng.below(4)
    band = rng.between(1, 3)
    offset = rng.below(len(colors))
    for r, c in level.cells():
        if kind == 0:  # horizontal bands
            i = r // band + offset
        elif kind == 1:  # slanted bands
            i = (c + r // 2) // band + offset
        elif kind == 2:  # pillars of two cells
            i = c // 2 + r // (band * 3) + offset
        else:  # checkered blocks
            i = (c // 3) + (r // (band + 1)) * 2 + offset
        level.bubbles[r][c] = colors[i % len(colors)]
    # Blobs of a random colour break the pattern up.
    for _ in range(rng.between(2, 5)):
        r, c = rng.below(level.rows), None
        c = rng.below(width(r))
        color = rng.choice(colors)
        cells = [(r, c)]
        for _ in range(rng.between(2, 5)):
            nr, nc = rng.choice(cells)
            cells.append(rng.choice(list(neighbours(nr, nc))))
        for nr, nc in cells:
            if nr < level.rows:
                level.bubbles[nr][nc] = color


def carve(rng, level):
    """A shape: gaps at the sides or in the middle of the lower rows."""
    shape = rng.below(5)
    rows = level.rows
    for r, c in level.cells():
        depth = r / max(rows - 1, 1)
        w = width(r)
        cut = False
        if shape == 1:  # narrowing towards the bottom
            margin = int(depth * 3.5)
            cut = c < margin or c >= w - margin
        elif shape == 2:  # two hanging towers
            cut = r > rows // 3 and 4 <= c <= w - 5 and r % 6 != 0
        elif shape == 3:  # a window in the middle
            cut = rows // 3 <= r <= rows // 3 + 3 and 3 <= c <= w - 4
        elif shape == 4:  # ragged bottom
            cut = r >= rows - 3 and (c + r) % 3 == 0
        if cut and r > 0:
            level.bubbles[r][c] = 0


def scatter(rng, level, code, count, rows=None):
    cells = [(r, c) for r, c in level.cells()
             if level.bubbles[r][c] in COLORS and r > 0 and (rows is None or r in rows)]
    rng.shuffle(cells)
    for r, c in cells[:count]:
        level.bubbles[r][c] = code


def place_mirrors(rng, level, code, cells=None):
    if cells is None:
        r = rng.between(3, max(3, level.rows - 3))
        c = rng.between(2, 8)
        n = rng.between(2, 4)
        cells = []
        for _ in range(n):
            if not (0 <= r < level.rows and 0 <= c < width(r)):
                break
            cells.append((r, c))
            if code == REBOUND_H:
                c += 1
            elif code == REBOUND_LU:  # up and to the right
                r, c = r - 1, c + (r % 2)
            else:  # up and to the left
                r, c = r - 1, c + (r % 2) - 1
    for r, c in cells:
        level.bubbles[r][c] = code


def place_chain(rng, level, colors):
    """A lock on a bubble that, opened, runs along connectors to an end."""
    for _ in range(20):
        r = rng.between(1, level.rows - 2)
        n = rng.between(1, 3)
        c = rng.between(0, width(r) - n - 2)
        cells = [(r, c + i) for i in range(n + 2)]
        if all(level.bubbles[rr][cc] in COLORS and not level.chains[rr][cc] for rr, cc in cells):
            break
    else:
        return
    # [end running right][connectors][lock opening left]
    level.chains[r][c] = CHAIN_END_RIGHT
    for i in range(1, n + 1):
        level.chains[r][c + i] = CHAIN_MID_LEFT_RIGHT
    level.chains[r][c + n + 1] = LOCK_LEFT_ONE


def place_lock(rng, level):
    cells = [(r, c) for r, c in level.cells()
             if level.bubbles[r][c] in COLORS and not level.chains[r][c] and r > 0]
    if cells:
        r, c = rng.choice(cells)
        level.chains[r][c] = rng.choice(LOCKS_ONE)


def place_boss(rng, level):
    """A boss with room for its body, hanging from the field by a collar."""
    for _ in range(200):
        r = rng.between(3, max(3, level.rows - 3))
        c = rng.between(1, 9)
        ring = list(neighbours(r, c))
        if len(ring) != 6:
            continue
        saved = ([row[:] for row in level.bubbles], [row[:] for row in level.chains])
        level.bubbles[r][c] = BOSS_BUBBLE
        level.chains[r][c] = 0
        for nr, nc in ring:
            if nr < level.rows:
                level.bubbles[nr][nc] = 0
                level.chains[nr][nc] = 0
        while level.rows <= r + 1:
            level.bubbles.append([0] * width(level.rows))
            level.chains.append([0] * width(level.rows))
        for nr, nc in ring:
            for mr, mc in neighbours(nr, nc):
                if (mr, mc) != (r, c) and (mr, mc) not in ring and mr < level.rows \
                        and not level.bubbles[mr][mc] and rng.below(3):
                    level.bubbles[mr][mc] = rng.choice(COLORS[:3])
        if (r, c) in level.held():
            return
        level.bubbles, level.chains = saved
    raise ValueError(f"level {level.number}: no place for the boss")


def place_dragons(rng, level, count):
    cells = [(r, c) for r, c in level.cells()
             if level.bubbles[r][c] in COLORS and not level.chains[r][c] and 2 <= r]
    rng.shuffle(cells)
    for r, c in cells[:count]:
        level.bubbles[r][c] += 5  # the dragon of the same colour


def hint_rows(number):
    return max(r for r, _ in HINTS[number]) + 1 if number in HINTS else 0


def introduce(level, colors):
    """The introducing level holds its new kind at the hint's cells."""
    n = level.number
    cells = HINTS.get(n, [])
    if n == UNLOCK[BOMB] or n == UNLOCK[LIGHTNING] or n == UNLOCK[ICE]:
        return  # hand-made
    for r, c in cells:
        if level.bubbles[r][c] == 0:
            level.bubbles[r][c] = colors[0]
    if n == UNLOCK[STONE]:
        code = STONE
    elif n == UNLOCK["arrow"]:
        for (r, c), code in zip(cells, ARROWS):
            level.bubbles[r][c] = code
        return
    elif n == UNLOCK[SPINE]:
        code = SPINE
    elif n == UNLOCK[JIA]:
        code = JIA
    elif n == UNLOCK[JIAN]:
        code = JIAN
    elif n == UNLOCK[RANDOM]:
        code = RANDOM
    elif n == UNLOCK["chain"]:
        # A lock that opens right, a connector turning up, a connector turning
        # up-left and an end piece pointing back down.
        for (r, c), piece in zip(cells, [LOCK_RIGHT_ONE, CHAIN_MID_RIGHTUP, CHAIN_MID_LEFTUP,
                                         CHAIN_END_RIGHT_DOWN]):
            level.chains[r][c] = piece
        return
    elif n == UNLOCK[CLOUD]:
        code = CLOUD
        r, c = cells[0]
        level.bubbles[r - 1][c] = CLOUD
    elif n == UNLOCK["rebound"]:
        place_mirrors(None, level, REBOUND_RU, cells)
        return
    elif n == UNLOCK[TRANSPARENT]:
        code = TRANSPARENT
    else:
        return
    for r, c in cells:
        level.bubbles[r][c] = code


def generate(number, rng):
    goal = goal_of(number)
    rows = max(hint_rows(number) + rng.below(2), 10 + min(number // 25, 8) + rng.below(6))
    level = Level(number, goal, rows)
    colors = palette(rng, number)
    fill_pattern(rng, level, colors)
    carve(rng, level)
    # Reach the hint cells from the top: keep their column path filled.
    for r, c in HINTS.get(number, []):
        for rr in range(r + 1):
            cc = min(c, width(rr) - 1)
            if level.bubbles[rr][cc] == 0:
                level.bubbles[rr][cc] = colors[rr % len(colors)]
    level.prune()

    # Specials, weighted towards the newest kinds.
    menu = []
    if unlocked(number, BOMB):
        menu.append(lambda: scatter(rng, level, BOMB, rng.between(1, 3)))
    if unlocked(number, LIGHTNING):
        menu.append(lambda: scatter(rng, level, LIGHTNING, rng.between(1, 2)))
    if unlocked(number, ICE):
        menu.append(lambda: scatter(rng, level, ICE, rng.between(2, 5)))
    if unlocked(number, STONE):
        menu.append(lambda: scatter(rng, level, STONE, rng.between(2, 6)))
    if unlocked(number, "arrow"):
        menu.append(lambda: scatter(rng, level, rng.choice(ARROWS), rng.between(1, 3)))
    if unlocked(number, SPINE):
        menu.append(lambda: scatter(rng, level, SPINE, rng.between(1, 3)))
    if unlocked(number, JIA):
        menu.append(lambda: scatter(rng, level, JIA, rng.between(1, 2)))
    if unlocked(number, JIAN):
        menu.append(lambda: scatter(rng, level, JIAN, 1))
    if unlocked(number, RANDOM):
        menu.append(lambda: scatter(rng, level, RANDOM, rng.between(2, 4)))
    if unlocked(number, "chain"):
        menu.append(lambda: (place_chain(rng, level, colors), place_lock(rng, level)))
    if unlocked(number, CLOUD):
        menu.append(lambda: scatter(rng, level, CLOUD, rng.between(2, 4)))
    if unlocked(number, "rebound"):
        menu.append(lambda: place_mirrors(rng, level, rng.choice([REBOUND_H, REBOUND_LU,
                                                                   REBOUND_RU])))
    if unlocked(number, TRANSPARENT):
        menu.append(lambda: scatter(rng, level, TRANSPARENT, rng.between(2, 4)))
    if menu:
        picks = min(len(menu), rng.between(1, 3))
        chosen = set()
        # The newest kind is the most likely pick.
        while len(chosen) < picks:
            i = len(menu) - 1 - min(rng.below(len(menu)), rng.below(len(menu)))
            chosen.add(i)
        for i in sorted(chosen):
            menu[i]()

    introduce(level, colors)
    if goal == BOSS:
        place_boss(rng, level)
    elif goal == DRAGON:
        place_dragons(rng, level, rng.between(3, 6))
    level.prune()
    # Every level keeps a plain colour (random bubbles and the boss draw from them).
    return level


def finish(level):
    """Shots and star thresholds from what the board holds."""
    count = sum(1 for r, c in level.cells() if level.bubbles[r][c])
    if not level.shots:
        # A clear goal takes every bubble off, not just what a goal needs:
        # it gets a shot more for every twenty bubbles; a boss, hidden in its
        # body, one for every forty. The table the level player writes
        # (results.md) shows the margin left.
        extra = {CLEAR: count // 20, BOSS: count // 40}.get(level.goal, 0)
        level.shots = max(18, min(80, count // 4 + 12 + extra))
    base = max(5, count * 25 // 100) * 100
    level.stars = (base, base * 2, base * 3)


# ---- checks

KIND_OF_CODE = {BOMB: BOMB, LIGHTNING: LIGHTNING, ICE: ICE, STONE: STONE, SPINE: SPINE,
                JIA: JIA, JIAN: JIAN, RANDOM: RANDOM, CLOUD: CLOUD, TRANSPARENT: TRANSPARENT,
                14: "arrow", 15: "arrow", 16: "arrow", 17: "arrow",
                REBOUND_H: "rebound", REBOUND_LU: "rebound", REBOUND_RU: "rebound"}


def validate(level):
    n = level.number
    where = f"level {n}"
    if not 1 <= level.rows <= 100:
        raise ValueError(f"{where}: {level.rows} rows")
    kinds = set()
    for r, c in level.cells():
        b, ch = level.bubbles[r][c], level.chains[r][c]
        if b and (not 1 <= b <= 32 or b in (23, 24, 25, 28)):
            raise ValueError(f"{where} ({r}, {c}): bubble code {b}")
        if ch and not (1000 <= ch <= 2900 and ch % 100 == 0):
            raise ValueError(f"{where} ({r}, {c}): chain code {ch}")
        if b in KIND_OF_CODE:
            kinds.add(KIND_OF_CODE[b])
        if ch:
            kinds.add("chain")
    for kind in kinds:
        if n < UNLOCK[kind]:
            raise ValueError(f"{where}: holds {kind} before level {UNLOCK[kind]}")
    for kind, first in UNLOCK.items():
        if n == first and kind not in kinds:
            raise ValueError(f"{where}: introduces {kind} but holds none")
    for r, c in HINTS.get(n, []):
        if r >= level.rows or not level.bubbles[r][c]:
            raise ValueError(f"{where}: the hint cell ({r}, {c}) is empty")
    held = level.held()
    for r, c in level.cells():
        if level.bubbles[r][c] and (r, c) not in held:
            raise ValueError(f"{where}: ({r}, {c}) hangs from nothing")
    bosses = [(r, c) for r, c in level.cells() if level.bubbles[r][c] == BOSS_BUBBLE]
    for r, c in bosses:
        ring = list(neighbours(r, c))
        if len(ring) != 6 or any(nr < level.rows and level.bubbles[nr][nc] for nr, nc in ring):
            raise ValueError(f"{where}: the boss at ({r}, {c}) has no room for its body")
    dragons = [1 for r, c in level.cells() if 6 <= level.bubbles[r][c] <= 10]
    if (level.goal == BOSS) != bool(bosses) or (level.goal == DRAGON) != bool(dragons):
        raise ValueError(f"{where}: goal {level.goal} with {len(bosses)} bosses, "
                         f"{len(dragons)} dragons")
    if not any(level.bubbles[r][c] in COLORS for r, c in level.cells()):
        raise ValueError(f"{where}: no plain colour")


# ---- output

def level_xml(level):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<person>"]
    for r in range(level.rows):
        cells = "".join(f"<cos_{c + 1}>{level.chains[r][c] + level.bubbles[r][c]}</cos_{c + 1}>"
                        for c in range(width(r)))
        out.append(f'  <guanqiaTable id="{r + 1}">{cells}</guanqiaTable>')
    s1, s2, s3 = level.stars
    out += ["  <gameinfo>", f"    <passType>{level.goal}</passType>",
            f"    <fasheqiu>{level.shots}</fasheqiu>", f"    <yixing>{s1}</yixing>",
            f"    <erxing>{s2}</erxing>", f"    <sanxing>{s3}</sanxing>", "  </gameinfo>",
            "</person>", ""]
    return "\n".join(out)


def pass_types_xml(levels):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<allPassType>"]
    out += [f'  <passType level="{n}">{levels[n].goal}</passType>' for n in sorted(levels)]
    out += ["</allPassType>", ""]
    return "\n".join(out)


def build():
    levels = read_hand_levels(os.path.join(HERE, "hand_levels.txt"))
    rng = Rng(SEED)
    for number in range(1, LEVEL_COUNT + 1):
        if number not in levels:
            levels[number] = generate(number, rng)
    for level in levels.values():
        validate(level)
        finish(level)
    files = {f"guanqiaTable_{n}.xml": level_xml(levels[n]) for n in sorted(levels)}
    files["passType.xml"] = pass_types_xml(levels)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    files = build()
    if args.check:
        stale = []
        for name, text in files.items():
            path = os.path.join(args.out, name)
            if not os.path.exists(path) or open(path, encoding="utf-8").read() != text:
                stale.append(name)
        if stale:
            print(f"{len(stale)} level files differ from the generator, e.g. {stale[0]}",
                  file=sys.stderr)
            return 1
        return 0
    os.makedirs(args.out, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    print(f"wrote {len(files)} files to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
