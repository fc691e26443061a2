#!/usr/bin/env python3
"""Makes Orchard Run's tables and level layouts under assets/.

The output is plain JSON and is committed, so a content change shows up as a readable diff and the
game needs no generator at build time. Every layout is checked before anything is written: each
cluster of stones, bombs and standing lightning leaves the player a free lane, sweeping lightning
has the road to itself, hand-made and reward levels and the closing section hold exactly one end
line, and road sections stay inside their length.

    python3 tools/content/generate_content.py            # writes assets/
    python3 tools/content/generate_content.py --check    # fails when assets/ differ from the output

Standard library only (Python 3.11). Each file draws from its own seeded random source, so editing
one level's recipe leaves the others untouched.
"""
from __future__ import annotations

import argparse
import json
import math
import random
import sys
import zlib
from dataclasses import dataclass
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]

# --- tuning --------------------------------------------------------------------------------------

ROAD_WIDTH = 6.0
HALF_ROAD = ROAD_WIDTH / 2          # the player's centre stays within +-3
PLAYER_HALF = 0.5                   # half the player's width, as its collider is drawn
MIN_FREE_LANE = 1.0                 # room left for the player's centre through any cluster
CLUSTER_GAP = 2.0                   # hazards closer than this (0.5 s at reference speed) must be passed in one lane
SWEEP_CLEARANCE = 3.0               # nothing else deadly this close to a sweeping lightning
CONTENT_X = 2.5                     # obstacles stay this far from the middle

FIRST_SPEED = 12.0
REFERENCE_SPEED = FIRST_SPEED - 8.0  # layout units per second: a layout z of 4 is one second of running

HAND_MADE_LEVELS = 30
REWARD_LEVELS = 5
SECTIONS_PER_DIFFICULTY = 10
SECTION_LENGTH = 40                 # ten seconds of running per generated section
END_SECTION_DISTANCE = 6

# Half-widths of the deadly kinds, as their templates are sized.
FOOTPRINT = {"Stone": 0.8, "Bomb": 0.5, "Lightning": 0.4, "ForwordMoveLightning": 0.4, "BackMoveLightning": 0.4}
# Forward/back lightning travels RoadWidth world units; at the first speed that is this much layout.
TRAVEL = ROAD_WIDTH * REFERENCE_SPEED / FIRST_SPEED + 0.5
SWEEPERS = ("LeftMoveLightning", "RightMoveLightning")
FRUIT = ("Apple", "Banana", "Dragon", "Limon", "Mango", "Mangosteen", "Orange", "Pear", "Pineapple",
         "Strawberry", "Sugarcane", "Watermelon")


@dataclass
class Item:
    x: float
    z: float
    type: str

    def as_json(self) -> dict:
        return {"x": round(self.x, 2), "y": 0.0, "z": round(self.z, 2), "type": self.type}


# --- the free-lane check ------------------------------------------------------------------------------

def hazard_span(item: Item) -> tuple[float, float]:
    """Run distances the hazard occupies."""
    if item.type == "ForwordMoveLightning":
        return item.z - 0.5, item.z + TRAVEL
    if item.type == "BackMoveLightning":
        return item.z - TRAVEL, item.z + 0.5
    return item.z - 0.5, item.z + 0.5


def free_lanes(hazards: list[Item]) -> list[tuple[float, float]]:
    """Intervals of the player's centre that touch none of the hazards."""
    blocked = sorted((h.x - FOOTPRINT[h.type] - PLAYER_HALF, h.x + FOOTPRINT[h.type] + PLAYER_HALF) for h in hazards)
    lanes, cursor = [], -HALF_ROAD
    for lo, hi in blocked:
        if lo > cursor:
            lanes.append((cursor, min(lo, HALF_ROAD)))
        cursor = max(cursor, hi)
    if cursor < HALF_ROAD:
        lanes.append((cursor, HALF_ROAD))
    return [(a, b) for a, b in lanes if b > a]


def clusters(hazards: list[Item]) -> list[list[Item]]:
    spans = sorted(((hazard_span(h), h) for h in hazards), key=lambda p: p[0][0])
    groups, end = [], -math.inf
    for (lo, hi), h in spans:
        if not groups or lo - end >= CLUSTER_GAP - 1e-6:
            groups.append([])
        groups[-1].append(h)
        end = max(end, hi)
    return groups


def check_layout(name: str, items: list[Item], kind: str) -> list[str]:
    """Problems that would make the layout unfair or broken; empty when it is fine."""
    problems = []
    for it in items:
        if abs(it.x) > HALF_ROAD:
            problems.append(f"{name}: {it.type} at x {it.x} is off the road")
    static = [it for it in items if it.type in FOOTPRINT]
    for group in clusters(static):
        lanes = free_lanes(group)
        widest = max((b - a for a, b in lanes), default=0.0)
        if widest < MIN_FREE_LANE:
            zs = ", ".join(f"{h.type}@({h.x},{h.z})" for h in group)
            problems.append(f"{name}: no free lane past {zs} (widest {widest:.2f})")
    for sweep in (it for it in items if it.type in SWEEPERS):
        for other in static + [s for s in items if s.type in SWEEPERS and s is not sweep]:
            lo, hi = hazard_span(other)
            if lo - SWEEP_CLEARANCE < sweep.z < hi + SWEEP_CLEARANCE:
                problems.append(f"{name}: {other.type} at z {other.z} crowds the sweeping lightning at z {sweep.z}")
    ends = [it for it in items if it.type == "End"]
    if kind in ("level", "reward", "end"):
        if len(ends) != 1:
            problems.append(f"{name}: {len(ends)} end lines, want exactly one")
        elif any(it.z > ends[0].z for it in items):
            problems.append(f"{name}: items lie beyond the end line")
    if kind == "section":
        if ends:
            problems.append(f"{name}: a road section holds an end line")
        if any(not (0 <= it.z < SECTION_LENGTH) for it in items):
            problems.append(f"{name}: items outside 0..{SECTION_LENGTH}")
    if kind in ("level", "section") and not any(it.type == "Apple" for it in items):
        # The money-piece entrance and the gold durian replace apples; without one they never show.
        problems.append(f"{name}: no Apple for the chance pickups to replace")
    return problems


# --- building blocks --------------------------------------------------------------------------------

class Layout:
    def __init__(self, name: str):
        self.name = name
        self.rng = random.Random(zlib.crc32(name.encode()))
        self.items: list[Item] = []
        self.hazards: list[Item] = []

    def add(self, x: float, z: float, kind: str) -> None:
        item = Item(round(x, 2), round(z, 2), kind)
        self.items.append(item)
        if kind in FOOTPRINT or kind in SWEEPERS:
            self.hazards.append(item)

    def blocked(self, x: float, z: float) -> bool:
        """Whether a pickup at (x, z) would sit on a hazard's path."""
        for h in self.hazards:
            if h.type in SWEEPERS:
                if abs(h.z - z) < 1.5:
                    return True
                continue
            lo, hi = hazard_span(h)
            if lo - 1.0 <= z <= hi + 1.0 and abs(h.x - x) < FOOTPRINT[h.type] + 0.7:
                return True
        return False

    def pickup(self, x: float, z: float, kind: str) -> None:
        crowded = any(abs(it.x - x) < 0.8 and abs(it.z - z) < 0.8 for it in self.items)
        if not crowded and not self.blocked(x, z):
            self.add(x, z, kind)

    def fruit(self) -> str:
        # Apples turn up most, so every level has some for the chance pickups.
        return "Apple" if self.rng.random() < 0.2 else self.rng.choice(FRUIT)

    # Patterns of pickups; each returns the run distance it ends at.
    def line(self, z: float, x: float, n: int, dz: float = 1.0, kind: str | None = None) -> float:
        kind = kind or self.fruit()
        for i in range(n):
            self.pickup(x, z + i * dz, kind)
        return z + n * dz

    def arc(self, z: float, x0: float, x1: float, n: int, dz: float = 1.0, kind: str | None = None) -> float:
        kind = kind or self.fruit()
        for i in range(n):
            t = i / max(n - 1, 1)
            self.pickup(x0 + (x1 - x0) * math.sin(math.pi * t), z + i * dz, kind)
        return z + n * dz

    def slant(self, z: float, x0: float, x1: float, n: int, dz: float = 1.0, kind: str | None = None) -> float:
        kind = kind or self.fruit()
        for i in range(n):
            t = i / max(n - 1, 1)
            self.pickup(x0 + (x1 - x0) * t, z + i * dz, kind)
        return z + n * dz

    def wave(self, z: float, amplitude: float, n: int, dz: float = 1.0, kind: str | None = None) -> float:
        # A long wave changes fruit every few items so it reads as a string of bunches.
        for i in range(n):
            if i % 6 == 0:
                bunch = kind or self.fruit()
            self.pickup(amplitude * math.sin(i * 0.7), z + i * dz, bunch)
        return z + n * dz

    def gate(self, z: float, kinds: list[str], count: int, lane: float) -> float | None:
        """A row of `count` hazards leaving a lane at least `lane` wide; the lane's centre, or None."""
        for _ in range(200):
            xs = sorted(self.rng.uniform(-CONTENT_X, CONTENT_X) for _ in range(count))
            if any(b - a < 1.0 for a, b in zip(xs, xs[1:])):
                continue
            row = [Item(round(x, 2), z, self.rng.choice(kinds)) for x in xs]
            lanes = [l for l in free_lanes(row) if l[1] - l[0] >= lane]
            # Force some steering: the lane should not always be where the player already is.
            if not lanes:
                continue
            for h in row:
                self.add(h.x, h.z, h.type)
            a, b = self.rng.choice(lanes)
            return round(max(-CONTENT_X, min(CONTENT_X, (a + b) / 2)), 2)
        return None

    def guided_gate(self, z: float, kinds: list[str], count: int, lane: float, lead: int = 3,
                    lead_kind: str | None = None) -> None:
        """A gate with pickups leading into its lane and out of it."""
        centre = self.gate(z, kinds, count, lane)
        if centre is None:
            return
        for i in range(lead):
            self.pickup(centre, z - 1.2 - i * 1.0, lead_kind or ("Apple" if i == 0 else self.fruit()))
        self.pickup(centre, z + 1.5, lead_kind or self.fruit())

    def sweeper(self, z: float) -> None:
        self.add(0.0, z, self.rng.choice(SWEEPERS))
        side = self.rng.choice((-2.0, 2.0))
        self.line(z - 5.0, side, 3)
        self.line(z + 2.0, -side, 3)

    def mover(self, z: float) -> None:
        kind = self.rng.choice(("ForwordMoveLightning", "BackMoveLightning"))
        x = self.rng.choice((-1.5, 0.0, 1.5))
        self.add(x, z, kind)
        other = 2.0 if x <= 0 else -2.0
        self.line(z - 2.0, other, 4)

    def sorted_items(self) -> list[Item]:
        return sorted(self.items, key=lambda it: (it.z, it.x))


# --- hand-made levels ---------------------------------------------------------------------------------

def hand_made_level(n: int) -> Layout:
    """Level n of the hand-made run: short and forgiving at first, longer and denser later."""
    lay = Layout(f"Levels/{n}")
    d = (n - 1) / (HAND_MADE_LEVELS - 1)               # 0 at level 1, 1 at level 30
    length = 60 + 110 * d                              # 15 s to about 42 s of running
    spacing = 11 - 5 * d                               # between beats
    lane = 2.6 - 1.4 * d                               # room through a gate, shrinking to 1.2
    kinds = ["Stone"]
    if n >= 6:
        kinds.append("Bomb")
    if n >= 11:
        kinds.append("Lightning")
    sweepers = n >= 16
    movers = n >= 21

    z = 4.0
    # A warm-up of fruit: level 1 is fruit only, so the player learns to steer and cut.
    z = lay.line(z, 0.0, 6, kind="Apple") + 2
    if n == 1:
        z = lay.arc(z, -2.0, 2.0, 9) + 2
        z = lay.slant(z, 2.0, -2.0, 8) + 2
        z = lay.wave(z, 2.0, 12) + 2
        lay.pickup(0.0, z, "Potion")
        z = lay.arc(z + 2, 2.0, -2.0, 9, kind="Watermelon") + 2
        z = lay.line(z, 0.0, 6, kind="Apple")
        lay.add(0.0, max(z + 4, length), "End")
        return lay

    beat = 0
    potions = 0 if n < 4 else (1 if n < 15 else 2)
    potion_beats = {3, 7} if potions == 2 else ({4} if potions == 1 else set())
    while z < length - 10:
        beat += 1
        if sweepers and beat % 4 == 0:
            lay.sweeper(z + 4)
            z += 10
        elif movers and beat % 5 == 2:
            lay.mover(z + 3)
            z += 9
        elif beat % 3 == 0 or (n < 6 and beat % 2 == 0):
            # A breather of fruit between gates: every other beat early on, every third later.
            pattern = lay.rng.choice((lay.arc, lay.slant))
            a = lay.rng.uniform(-2.0, 2.0)
            end = pattern(z, a, -a, 7)
            z = end + 1.5
        else:
            count = 1 if n < 4 else lay.rng.choice((1, 2) if n < 10 else (2,) if n < 20 else (2, 2, 3))
            lay.guided_gate(z + 4, kinds, count, lane)
            z += spacing
        if beat in potion_beats:
            lay.pickup(lay.rng.choice((-2.0, 2.0)), z - 2, "Potion")
    z = lay.arc(z, -2.0, 2.0, 7) + 3
    lay.add(0.0, max(z, length), "End")
    return lay


# --- reward levels ------------------------------------------------------------------------------------

def reward_level(n: int) -> Layout:
    """A money run: lines and arcs of coins; from the third one on a few stones to steer round."""
    lay = Layout(f"RewardLevels/{n}")
    z = 4.0
    stones = n >= 3
    for beat in range(8 + n):
        kind = ("Money", "Money", "Money4", "Money10")[lay.rng.randrange(4) if beat > 1 else 0]
        if stones and beat % 3 == 2:
            # Coins lead through the lane the stones leave.
            lay.guided_gate(z + 3, ["Stone"], 1 if n < 5 else 2, 2.2, lead=2, lead_kind="Money")
            z += 7
            continue
        if beat % 3 == 0:
            z = lay.line(z, lay.rng.choice((-2.0, 0.0, 2.0)), 5, kind=kind) + 2
        else:
            pattern = lay.arc if beat % 3 == 1 else lay.slant
            a = lay.rng.uniform(1.0, 2.5) * lay.rng.choice((-1, 1))
            z = pattern(z, a, -a, 6, kind=kind) + 2
    lay.add(0.0, z + 4, "End")
    return lay


# --- road sections ---------------------------------------------------------------------------------------

SECTION_RECIPES = {
    # gates, hazard kinds, hazards per gate, lane, sweepers, movers, potion
    "Easy": dict(gates=2, kinds=["Stone"], per_gate=(1, 2), lane=2.4, sweepers=0, movers=0, potion=False),
    "Normal": dict(gates=4, kinds=["Stone", "Bomb", "Lightning"], per_gate=(1, 2, 2), lane=1.7, sweepers=1, movers=0,
                   potion=True),
    "Hard": dict(gates=4, kinds=["Stone", "Bomb", "Lightning"], per_gate=(2, 2, 3), lane=1.2, sweepers=1, movers=1,
                 potion=True),
}


def section(difficulty: str, n: int) -> Layout:
    recipe = SECTION_RECIPES[difficulty]
    lay = Layout(f"ObstacleChunk/{difficulty}/{n}")
    beats = ["gate"] * recipe["gates"] + ["sweep"] * recipe["sweepers"] + ["move"] * recipe["movers"]
    # A moving lightning reaches too far along the road to sit next to a sweeping one.
    while True:
        lay.rng.shuffle(beats)
        if not any({a, b} == {"sweep", "move"} for a, b in zip(beats, beats[1:])):
            break
    room = (SECTION_LENGTH - 8) / len(beats)         # hazards stay 4 away from either section edge
    lay.line(1.0, lay.rng.choice((-1.5, 0.0, 1.5)), 2, kind="Apple")
    for i, beat in enumerate(beats):
        z = 4 + i * room + room / 2
        if beat == "gate":
            lay.guided_gate(z, recipe["kinds"], lay.rng.choice(recipe["per_gate"]), recipe["lane"])
        elif beat == "sweep":
            lay.add(0.0, z, lay.rng.choice(SWEEPERS))
            lay.pickup(lay.rng.choice((-2.0, 2.0)), z - 3.5, lay.fruit())
        else:
            kind = lay.rng.choice(("ForwordMoveLightning", "BackMoveLightning"))
            lay.add(lay.rng.choice((-1.5, 1.5)), z, kind)
    if recipe["potion"]:
        lay.pickup(lay.rng.choice((-2.2, 2.2)), SECTION_LENGTH - 3.0, "Potion")
    # Fill quiet stretches with fruit so a section never feels empty.
    lay.wave(2.0, 2.0, 36, 1.0)
    return lay


def end_section() -> Layout:
    lay = Layout("ObstacleChunk/end")
    lay.line(0.0, 0.0, 4, kind="Apple")
    lay.arc(4.0, -2.0, 2.0, 7, kind="Watermelon")
    lay.add(0.0, 14.0, "End")
    return lay


# --- tables ---------------------------------------------------------------------------------------

def configure() -> dict:
    return {
        "RoadWidth": ROAD_WIDTH,
        "BlankLength": 12.0,
        "LevelObstacleFileCount": HAND_MADE_LEVELS,
        "RewardLevelFileCount": REWARD_LEVELS,
        "ObstacleChunkLength": SECTION_LENGTH,
        "ObstacelEndChunkDistance": END_SECTION_DISTANCE,
        "EasyObstacleChunkFileCount": SECTIONS_PER_DIFFICULTY,
        "NormalObstacleChunkFileCount": SECTIONS_PER_DIFFICULTY,
        "HardObstacleChunkFileCount": SECTIONS_PER_DIFFICULTY,
        "LevelSettings": {
            # Gentle: +50% over the first hundred and fifty levels, well short of double the first
            # speed (where the idle motions of moving lightning would stop).
            "Speeds": [{"level": lv, "speed": sp} for lv, sp in (
                (3, FIRST_SPEED), (6, 12.5), (10, 13.0), (15, 13.5), (20, 14.0), (25, 14.5), (30, 15.0),
                (40, 15.5), (55, 16.0), (75, 16.5), (100, 17.0), (150, 17.5), (9999, 18.0))],
            # The last band's levelDL of 9999 marks it open-ended.
            "RandomObstacleChunks": [
                {"levelUL": ul, "levelDL": dl, "easy": e, "normal": m, "hard": h} for ul, dl, e, m, h in (
                    (31, 40, 3, 1, 0), (41, 55, 2, 2, 0), (56, 75, 2, 2, 1), (76, 100, 1, 3, 1),
                    (101, 150, 1, 3, 2), (151, 9999, 1, 2, 3))],
            # Each failure at the same level swaps a harder section for an easy one.
            "AbateDifficulty": [
                {"failCount": 1, "easy": 1, "normal": 0, "hard": -1},
                {"failCount": 2, "easy": 1, "normal": -1, "hard": 0},
                {"failCount": 3, "easy": 1, "normal": 0, "hard": -1},
            ],
        },
        "ObstaclesStartPos": 0.0,
        "ObstaclesEndPos": 0.0,
        "ObstaclesMoveTime": 1.8,
        "ObstaclesHorizontalRotateTime": 3.0,
        "ObstaclesVerticalRotateTime": 2.0,
        "RandomDecalsByLevel": 3,
        "RandomRoadChunkDecalsByLevel": 5,
        "ReviveCountDown": 5.0,
        # Types 2 (ParticipateLevel) and 3 (CompleteLevel): the only kinds the end screen counts.
        "TaskItemConfigure": [{"taskType": t, "targetCount": c} for t, c in (
            (2, 2), (3, 1), (2, 3), (3, 2), (2, 4), (3, 3), (2, 5), (3, 4))],
    }


SKIN_COLOURS = ("#D8DEE6", "#FF5A3C", "#FFD23C", "#3CC8FF", "#B43CFF", "#3CFF78", "#FF3CA0", "#FF9A1E",
                "#1EE6D2", "#E61E3C", "#F0F0A0", "#6E78FF")
SKIN_PRICES = (0, 500, 800, 1200, None, 1600, 2000, None, 2500, 3000, None, 4000)  # None: won, not sold


def shop_items() -> list[dict]:
    items = []
    for i, (colour, price) in enumerate(zip(SKIN_COLOURS, SKIN_PRICES)):
        k = f"{i + 1:02d}"
        items.append({
            "id": i, "icon": f"icon_knife_{k}", "skin": f"Skin_Knife{k}", "coin": price or 0,
            "isAdReward": price is None, "mainColor": colour, "trailingFX": f"fx_trail_{k}",
            "trailingIcon": f"icon_trail_{k}",
        })
    return items


def draw_configure() -> dict:
    # One chance per box (six boxes); the last box always holds the skin, so a player who opens
    # every box wins it. Later skins are harder to come by.
    rows = (
        (0, (10, 20, 35, 55, 80, 100)),
        (1, (5, 12, 25, 40, 65, 100)),
        (2, (3, 8, 15, 30, 50, 100)),
        (3, (2, 5, 10, 20, 40, 100)),
    )
    return {
        "skin": [{"getSkinNumByDraw": k, "skinProbability": [float(p) for p in ps]} for k, ps in rows],
        # Tried in order: the big prize rarely, and the last amount always, so a key never comes up empty.
        "coin": {"getCoinNum": [300, 200, 100, 50], "probability": [10.0, 25.0, 50.0, 100.0]},
    }


# --- output ---------------------------------------------------------------------------------------------

def layout_text(items: list[Item]) -> str:
    lines = ",\n".join("  " + json.dumps(it.as_json(), separators=(", ", ": ")) for it in items)
    return "[\n" + lines + "\n]\n"


def table_text(value) -> str:
    return json.dumps(value, indent=2, ensure_ascii=False) + "\n"


def build() -> tuple[dict[str, str], list[str]]:
    files: dict[str, str] = {}
    problems: list[str] = []

    def put(lay: Layout, kind: str) -> None:
        items = lay.sorted_items()
        problems.extend(check_layout(lay.name, items, kind))
        files[lay.name + ".json"] = layout_text(items)

    for n in range(1, HAND_MADE_LEVELS + 1):
        put(hand_made_level(n), "level")
    for n in range(1, REWARD_LEVELS + 1):
        put(reward_level(n), "reward")
    for difficulty in SECTION_RECIPES:
        for n in range(1, SECTIONS_PER_DIFFICULTY + 1):
            put(section(difficulty, n), "section")
    put(end_section(), "end")
    files["configure.json"] = table_text(configure())
    files["drawConfigure.json"] = table_text(draw_configure())
    files["ShopItem/shopItem.json"] = table_text(shop_items())
    return files, problems


# Folders that hold nothing but this tool's output; stray files there are reported by --check.
OWNED_FOLDERS = ("Levels", "RewardLevels", "ObstacleChunk")


def summary(files: dict[str, str]) -> str:
    out = []
    for name in sorted(files):
        if name.startswith(OWNED_FOLDERS):
            items = json.loads(files[name])
            hazards = sum(1 for it in items if it["type"] in FOOTPRINT or it["type"] in SWEEPERS)
            end = max((it["z"] for it in items if it["type"] == "End"), default=None)
            out.append(f"{name:32} items {len(items):3}  hazards {hazards:2}  end {end}")
    return "\n".join(out)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=REPO / "assets", help="asset folder (default: assets/)")
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--summary", action="store_true", help="print one line per layout")
    args = parser.parse_args()

    files, problems = build()
    if problems:
        print("\n".join(problems), file=sys.stderr)
        print(f"{len(problems)} layout problems; nothing written", file=sys.stderr)
        return 1
    if args.summary:
        print(summary(files))

    if args.check:
        stale = [name for name, text in files.items()
                 if not (args.out / name).is_file() or (args.out / name).read_text(encoding="utf-8") != text]
        for folder in OWNED_FOLDERS:
            for path in (args.out / folder).rglob("*.json") if (args.out / folder).is_dir() else []:
                rel = path.relative_to(args.out).as_posix()
                if rel not in files:
                    stale.append(rel + " (not made by this tool)")
        for name in sorted(stale):
            print(f"out of date: {name}", file=sys.stderr)
        return 1 if stale else 0

    for name, text in files.items():
        path = args.out / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if not path.is_file() or path.read_text(encoding="utf-8") != text:
            path.write_text(text, encoding="utf-8")
    print(f"wrote {len(files)} files under {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
