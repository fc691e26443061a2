#!/usr/bin/env python3
"""Writes Orchard Run's object templates under assets/: every obstacle, the road chunk, the
roadside trees and bamboo, the effects, the skins and the trailing effects the shop table names,
and the world part of the game scene (camera, light, player, game manager).

The output is plain JSON and is committed, so a change to a model shows up as a readable diff and
the game needs no generator at build time. The models are built from the renderer's primitives
(cube, sphere, cylinder, capsule, cone, quad, plane) with flat colours; decal textures are named
after their tint ("#RRGGBB_name") and drawn at build time by app/assembly/make_textures.cpp.

    python3 app/assembly/make_templates.py            # writes assets/
    python3 app/assembly/make_templates.py --check    # fails when assets/ differ from the output

Standard library only.
"""
from __future__ import annotations

import argparse
import json
import math
import re
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
ASSETS = REPO / "assets"

ROAD_WIDTH = 6.0      # configure.RoadWidth; the end line and the road plane span it
CHUNK_LENGTH = 4.0    # M_SceneManager.chunkLength in the scene below

# Decal tints of the stones and of the road. Obstacles need four: a first level always shows the
# fourth.
STONE_DECALS = ["#8A8D91_granite", "#7A6A58_sandstone", "#5E6B73_slate", "#9C9488_limestone"]
ROAD_DECALS = ["#C9B48A_dirt", "#8F9A7A_moss", "#B7A58C_gravel", "#A89F95_cobble"]
DECAL_TEXTURES = [f"Textures/Decals/{n}" for n in STONE_DECALS] + [f"Textures/Road/{n}" for n in ROAD_DECALS]


# Textures drawn by make_textures.cpp that are not decal choices.
BAMBOO_TEXTURE = "Textures/Periphery/#6FA83E_bamboo"
GRASS_TEXTURE = "Textures/Periphery/#6CC04A_grass"
MEADOW_TEXTURE = "Textures/Periphery/#6CC04A_meadow"
HORIZON_TEXTURE = "Textures/Periphery/#6CC04A_horizon"
HORIZON_WIDTH = 80.0  # make_textures.cpp draws the road down the middle of that width
SUGARCANE_TEXTURE = "Textures/Fruit/#9CC24A_sugarcane"
WATERMELON_TEXTURE = "Textures/Fruit/#2E8B3A_watermelon"
PINEAPPLE_TEXTURE = "Textures/Fruit/#E0A21E_pineapple"
STRAWBERRY_TEXTURE = "Textures/Fruit/#E3243B_strawberry"
ORANGE_TEXTURE = "Textures/Fruit/#F5901E_orange"
BOLT_TEXTURE = "Textures/Effects/#3AA8FF_bolt"
CHECKER_TEXTURE = "Textures/Effects/#FFFFFF_checker"
COIN_TEXTURE = "Textures/Effects/#FFC928_coin"

# Shader names the desktop renderer knows (platform/render/gl/scene_renderer.hpp).
GLOW = "Particles/Additive"          # light added to the picture
BLEND = "Particles/Alpha Blended"    # see-through colour
UNLIT = "Unlit/Color"


# --- building blocks ---------------------------------------------------------------------------

def mesh(mesh_name: str, color: str, **extra) -> dict:
    r = {"type": "MeshRenderer", "mesh": mesh_name, "color": color}
    r.update(extra)
    return r


def node(name: str, components=None, children=None, position=None, rotation=None, scale=None,
         active=None, tag=None) -> dict:
    n: dict = {"name": name}
    if tag is not None:
        n["tag"] = tag
    if position is not None:
        n["position"] = position
    if rotation is not None:
        n["rotation"] = rotation
    if scale is not None:
        n["scale"] = scale
    if active is not None:
        n["active"] = active
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def part(name: str, prim: str, color: str, position=None, scale=None, rotation=None, texture=None, **extra) -> dict:
    """One renderer on its own object."""
    if texture:
        extra["texture"] = texture
    return node(name, components=[mesh(prim, color, **extra)], position=position, rotation=rotation, scale=scale)


def glow(color: str) -> dict:
    """Emission for the lit look: the part shines by itself."""
    return {"colors": {"_EmissionColor": color}}


def r3(v) -> list:
    return [round(float(x), 3) for x in v]


def outward(angle: float, tilt: float) -> list:
    """Euler angles that lean a part's up axis `tilt` degrees away from the vertical, towards the
    direction `angle` degrees from +x to +z (rotations go z, then x, then y)."""
    return [0.0, round(-angle, 3), round(-tilt, 3)]


def ring_point(angle: float, radius: float, y: float) -> list:
    a = math.radians(angle)
    return r3([math.cos(a) * radius, y, math.sin(a) * radius])


def particles(color: str, *, burst: int = 0, rate: float = 0.0, looping: bool = False, lifetime: float = 0.6,
              speed: float = 3.0, size: float = 0.15, gravity: float = 0.0, radius: float = 0.3,
              play_on_awake: bool = True, world: bool = False, max_particles: int = 40,
              shader: str | None = None) -> dict:
    p = {
        "type": "ParticleSystem",
        "duration": 1.0,
        "looping": looping,
        "startLifetime": lifetime,
        "startSpeed": speed,
        "startSize": size,
        "startColor": color,
        "emissionRate": rate,
        "maxParticles": max_particles,
        "gravityModifier": gravity,
        "shapeRadius": radius,
        "playOnAwake": play_on_awake,
    }
    if shader:
        p["shader"] = shader
    # The particle's own colour is the look; the material stays white.
    p["color"] = "#FFFFFF"
    p["tint"] = "#FFFFFF"
    if burst:
        p["bursts"] = [{"time": 0.0, "count": burst}]
    if world:
        p["simulationSpace"] = "world"
    return p


def effect(name: str, color: str, **kw) -> dict:
    return node(name, components=[particles(color, **kw)])


# --- effects -----------------------------------------------------------------------------------

# Juice, dust and debris are see-through colour; sparks and flashes are light. On a bright day
# scene added light alone washes out to white.
EFFECTS = {
    "fx_cut_fruit": node("fx_cut_fruit", children=[
        node("Sparks", components=[particles("#FFE27A", burst=10, lifetime=0.35, speed=5.0, size=0.18, shader=GLOW)]),
        node("Slash", components=[particles("#FFF2B0AA", burst=1, lifetime=0.18, speed=0.0, size=0.8, radius=0.0,
                                            shader=GLOW)]),
    ]),
    "fx_juice": effect("fx_juice", "#FF7A3C", burst=16, lifetime=0.7, speed=3.0, gravity=1.6, size=0.22, shader=BLEND),
    "fx_stone_hit": effect("fx_stone_hit", "#B8B2A6", burst=14, lifetime=0.6, speed=3.0, gravity=1.2, size=0.25,
                           shader=BLEND),
    "fx_stone_break": effect("fx_stone_break", "#8A8D91", burst=20, lifetime=0.8, speed=5.0, gravity=2.0, size=0.26,
                             shader=BLEND),
    "fx_bomb": node("fx_bomb", children=[
        node("Flash", components=[particles("#FFB03C", burst=30, lifetime=0.45, speed=7.0, size=0.5, radius=0.5,
                                            shader=GLOW)]),
        node("Smoke", components=[particles("#5A5560", burst=14, lifetime=1.0, speed=2.0, size=0.8, radius=0.6,
                                            gravity=-0.2, shader=BLEND)]),
    ]),
    "fx_lightning_hit": effect("fx_lightning_hit", "#9EE8FF", burst=24, lifetime=0.4, speed=6.0, size=0.2, shader=GLOW),
    "fx_coin": effect("fx_coin", "#FFD23C", burst=10, lifetime=0.5, speed=3.0, size=0.22, shader=GLOW),
    "fx_potion": effect("fx_potion", "#C05CFF", burst=18, lifetime=0.6, speed=3.5, size=0.24, shader=GLOW),
    "fx_piece": effect("fx_piece", "#7CFFB0", burst=18, lifetime=0.6, speed=3.5, size=0.24, shader=GLOW),
    "fx_gold_durian": effect("fx_gold_durian", "#FFE066", burst=28, lifetime=0.8, speed=4.0, size=0.26, shader=GLOW),
    "fx_finish": node("fx_finish", children=[
        node("Confetti", components=[particles("#FF5A8C", burst=30, lifetime=1.4, speed=6.0, gravity=0.8, size=0.25,
                                               shader=BLEND)]),
        node("ConfettiGold", components=[particles("#FFD23C", burst=30, lifetime=1.4, speed=6.0, gravity=0.8,
                                                   size=0.25, shader=BLEND)]),
    ]),
}


def fx(name: str) -> str:
    return f"Prefabs/Effect/{name}"


# --- obstacles ---------------------------------------------------------------------------------

# A fruit: the whole fruit (first part is the body), how its halves look, and the cut face.
#   body:   (primitive, colour, scale, texture or None)
#   parts:  the rest of the whole fruit (leaves, stems, crowns)
#   flesh:  the colour of the cut face; None for no face
#   halves: (primitive, scale, rotation) of each flying half, when not half of the body
def leaf(name: str, position, angle: float, color: str = "#5CBF3A", size: float = 1.0) -> dict:
    return part(name, "sphere", color, position=position, rotation=[0.0, round(-angle, 3), -25.0],
                scale=r3([0.26 * size, 0.05 * size, 0.13 * size]))


def crown(count: int, y: float, color: str, length: float, spread: float, tilt: float, width: float = 0.12) -> list:
    return [part(f"Leaf{i}", "cone", color, position=ring_point(360 * i / count, spread, y),
                 rotation=outward(360 * i / count, tilt), scale=r3([width, length, width])) for i in range(count)]


def banana_body() -> list:
    # Four lengths of capsule along a smiling arc, a dark tip at one end and the stalk at the other.
    color, radius, parts = "#F7D63C", 0.72, []
    angles = (-50.0, -30.0, -10.0, 10.0, 30.0, 50.0)
    for i, theta in enumerate(angles):
        t = math.radians(theta)
        thick = 0.25 if abs(theta) > 40 else 0.29
        parts.append(part("Body" if i == 0 else f"Body{i}", "capsule", color,
                          position=r3([radius * math.sin(t), radius * (1 - math.cos(t)) - 0.12, 0.0]),
                          rotation=[0.0, 0.0, theta - 90.0], scale=[thick, 0.17, thick]))
    parts.append(part("Tip", "sphere", "#5A4A1E", position=[-0.68, 0.36, 0.0], scale=[0.1, 0.1, 0.1]))
    parts.append(part("Stalk", "cylinder", "#8A9A3A", position=[0.7, 0.42, 0.0], rotation=[0.0, 0.0, -35.0],
                      scale=[0.07, 0.09, 0.07]))
    return parts


FRUIT = {
    "Apple": dict(body=("sphere", "#E3262E", [0.8, 0.74, 0.8], None), flesh="#FFF1C1", parts=[
        part("Stem", "cylinder", "#6B4423", position=[0.0, 0.4, 0.0], rotation=[0.0, 0.0, -10.0], scale=[0.05, 0.09, 0.05]),
        leaf("Leaf", [0.12, 0.45, 0.0], 0.0)]),
    "Banana": dict(body=None, flesh="#FFF6D0", halves=("capsule", [0.28, 0.32, 0.28], [0.0, 0.0, 90.0]),
                   half_color="#F7D63C"),
    "Dragon": dict(body=("sphere", "#EC3A92", [0.7, 0.86, 0.7], None), flesh="#FBF4F2", parts=(
        crown(3, 0.4, "#8BD43A", 0.22, 0.05, 25.0) +
        [part(f"Scale{i}", "cone", "#9BDC4A", position=ring_point(90 * i + 45, 0.33, 0.05 - 0.1 * (i % 2)),
              rotation=outward(90 * i + 45, 75.0), scale=[0.12, 0.2, 0.06]) for i in range(4)])),
    "Limon": dict(body=("sphere", "#F4E53A", [0.62, 0.5, 0.5], None), flesh="#FBF6B8", parts=[
        part("TipLeft", "sphere", "#EBD92E", position=[-0.3, 0.0, 0.0], scale=[0.14, 0.12, 0.12]),
        part("TipRight", "sphere", "#EBD92E", position=[0.3, 0.0, 0.0], scale=[0.14, 0.12, 0.12])]),
    "Mango": dict(body=("sphere", "#F8A526", [0.62, 0.8, 0.55], None), flesh="#FFC83A", parts=[
        part("Blush", "sphere", "#F0582E", position=[0.0, 0.16, -0.1], scale=[0.5, 0.46, 0.42]),
        part("Stem", "cylinder", "#5A7A2A", position=[0.0, 0.4, 0.0], scale=[0.04, 0.05, 0.04])]),
    "Mangosteen": dict(body=("sphere", "#5E1F52", [0.66, 0.6, 0.66], None), flesh="#FFFFFF", parts=(
        crown(4, 0.28, "#4E8A32", 0.1, 0.08, 70.0, 0.16) +
        [part("Stem", "cylinder", "#4E6A2A", position=[0.0, 0.34, 0.0], scale=[0.04, 0.06, 0.04])])),
    "Orange": dict(body=("sphere", "#FFFFFF", [0.72, 0.7, 0.72], ORANGE_TEXTURE), flesh="#FFB347", parts=[
        part("Stem", "cylinder", "#5A7A2A", position=[0.0, 0.36, 0.0], scale=[0.05, 0.03, 0.05]),
        leaf("Leaf", [0.1, 0.38, 0.02], 20.0, size=0.9)]),
    "Pear": dict(body=("sphere", "#B9D43A", [0.64, 0.6, 0.64], None), flesh="#F6F3CC", parts=[
        part("Top", "sphere", "#B9D43A", position=[0.0, 0.3, 0.0], scale=[0.42, 0.46, 0.42]),
        part("Stem", "cylinder", "#6B4423", position=[0.02, 0.58, 0.0], rotation=[0.0, 0.0, -12.0],
             scale=[0.04, 0.08, 0.04]),
        leaf("Leaf", [0.12, 0.58, 0.0], 0.0, size=0.8)]),
    "Pineapple": dict(body=("sphere", "#FFFFFF", [0.6, 0.82, 0.6], PINEAPPLE_TEXTURE), flesh="#FFE27A",
                      parts=crown(5, 0.52, "#3E9E38", 0.36, 0.06, 22.0, 0.13) + crown(3, 0.58, "#56B844", 0.3, 0.02, 8.0)),
    "Strawberry": dict(body=("cone", "#FFFFFF", [0.56, 0.66, 0.56], STRAWBERRY_TEXTURE), body_rotation=[180.0, 0.0, 0.0],
                       flesh="#FF8A9A", parts=(
        [part("Top", "sphere", "#E3243B", position=[0.0, 0.3, 0.0], scale=[0.55, 0.16, 0.55], texture=STRAWBERRY_TEXTURE)] +
        crown(5, 0.38, "#2E9B3A", 0.12, 0.16, 80.0, 0.14))),
    "Sugarcane": dict(body=("cylinder", "#FFFFFF", [0.22, 0.5, 0.22], SUGARCANE_TEXTURE), flesh="#EEF4C8", parts=[
        part("Leaf", "cone", "#6CB43A", position=[0.1, 0.55, 0.0], rotation=[0.0, 0.0, -35.0], scale=[0.08, 0.4, 0.04])]),
    "Watermelon": dict(body=("sphere", "#FFFFFF", [1.0, 0.86, 0.86], WATERMELON_TEXTURE), flesh="#F2384A", parts=[
        part("Stem", "cylinder", "#5A7A2A", position=[0.0, 0.43, 0.0], scale=[0.05, 0.04, 0.05])]),
}


def fruit_template(name: str) -> dict:
    f = FRUIT[name]
    if f.get("body"):
        prim, color, scale, texture = f["body"]
        extra = {"texture": texture} if texture else {}
        parts = [node("Body", components=[mesh(prim, color, **extra)], scale=scale, rotation=f.get("body_rotation"))]
        parts += f.get("parts", [])
        half_prim, half_rotation = prim, f.get("body_rotation")
        half_scale = [scale[0] * 0.5, scale[1], scale[2]]
        half_color, half_extra = color, extra
    else:
        parts = banana_body()
        half_prim, half_scale, half_rotation = f["halves"]
        half_color, half_extra = f["half_color"], {}
        scale = [1.2, 0.5, 0.3]
    whole = node("Whole", children=parts)
    # Two halves side by side, each showing its cut face; the cut blows them apart. Sugarcane just
    # drops its halves.
    pieces = []
    for i, side in enumerate((-1, 1)):
        offset = (0.3 if not f.get("body") else scale[0] * 0.26) * side
        # The cut face: a disc through the middle of the squashed body, just inside its skin, so
        # the half shows skin on the outside and flesh on the cut side.
        face = node("Flesh", components=[mesh("cylinder", f["flesh"])], position=[round(-side * 0.04, 3), 0.0, 0.0],
                    rotation=[0.0, 0.0, 90.0], scale=[0.97, 0.02, 0.97])
        pieces.append(node(
            f"Piece{i}",
            components=[mesh(half_prim, half_color, **half_extra), {"type": "Rigidbody", "mass": 1.0, "drag": 0.2}],
            position=[round(offset, 3), 0.0, 0.0],
            rotation=half_rotation if f.get("body") else None,
            scale=r3(half_scale),
            children=[face] if f.get("body") else None,
        ))
    radius = max(scale) * 0.5 + 0.15
    return node(name, components=[
        {"type": "M_Obstacle", "obstacleType": name, "cutFx": fx("fx_cut_fruit"), "destroyFx": fx("fx_juice"),
         "decals": []},
        {"type": "SphereCollider", "radius": round(radius, 3), "isTrigger": True},
    ], children=[whole, node("Pieces", active=False, children=pieces)])


def stone_template() -> dict:
    decals = [f"Textures/Decals/{n}" for n in STONE_DECALS]
    # A boulder rather than a ball: wide, squat and a little tilted. The decal's pattern is laid
    # on by world position, so the broken halves keep it.
    model = node("Model", components=[
        mesh("sphere", "#8A8D91"),
        {"type": "MeshShatter", "pieces": 8},
        {"type": "TextureMapper", "scale": 1.0},
    ], position=[0.0, 0.5, 0.0], rotation=[6.0, 20.0, -8.0], scale=[1.4, 1.05, 1.15])
    return node("Stone", components=[
        {"type": "M_Obstacle", "obstacleType": "Stone", "cutFx": fx("fx_stone_break"), "destroyFx": fx("fx_stone_hit"),
         "decals": decals},
        {"type": "BoxCollider", "center": [0.0, 0.55, 0.0], "size": [1.2, 1.1, 1.0], "isTrigger": True},
    ], children=[model])


def bomb_template() -> dict:
    return node("Bomb", components=[
        {"type": "M_Obstacle", "obstacleType": "Bomb", "destroyFx": fx("fx_bomb"), "decals": []},
        {"type": "SphereCollider", "radius": 0.55, "isTrigger": True},
    ], children=[
        part("Body", "sphere", "#26262E", scale=[0.82, 0.82, 0.82]),
        part("Cap", "cylinder", "#6A6E78", position=[0.0, 0.4, 0.0], scale=[0.26, 0.06, 0.26]),
        part("Fuse", "cylinder", "#B08A58", position=[0.05, 0.52, 0.0], rotation=[0.0, 0.0, -20.0],
             scale=[0.05, 0.1, 0.05]),
        # The burning end of the fuse, pulsing, and its sparks.
        node("Sprite", position=[0.1, 0.64, 0.0], scale=[0.3, 0.3, 0.3], children=[
            part("Flame", "sphere", "#FFB03C", shader=GLOW, tint="#FFFFFF"),
            node("Sparks", components=[particles("#FFD27A", rate=14.0, looping=True, lifetime=0.35, speed=1.6, size=0.12,
                                                 radius=0.05, max_particles=8, shader=GLOW)]),
        ]),
    ])


def bolt(moving: bool, color: str = "#FFFFFF") -> dict:
    # The first child. A standing lightning switches it on when it comes into the level; the
    # moving ones never touch it, so theirs is on from the start. The glowing sprite pulses
    # below it.
    return node("Bolt", active=None if moving else False, children=[
        node("Sprite", position=[0.0, 1.3, 0.0], scale=[1.8, 2.7, 1.0], children=[
            # See-through rather than added light: a bolt has to read against a bright sky.
            part("Glow", "quad", "#FFFFFF", texture=BOLT_TEXTURE, shader=BLEND, tint=color),
            part("Glow2", "quad", "#FFFFFF", texture=BOLT_TEXTURE, shader=BLEND, tint=color, rotation=[0.0, 90.0, 0.0]),
        ]),
    ] + ([] if moving else [
        # Arcs from post to post, which the pulse does not shrink: the gate always reads as live.
        part(f"Arc{i}", "quad", "#FFFFFF", texture=BOLT_TEXTURE, shader=BLEND, tint=color, position=[0.0, y, 0.0],
             rotation=[0.0, 0.0, 90.0], scale=[0.7, 1.25, 1.0]) for i, y in enumerate((0.8, 1.8))
    ]) + [
        node("Crackle", position=[0.0, 1.25, 0.0], components=[
            particles("#7FD4FF", rate=16.0, looping=True, lifetime=0.3, speed=2.0, size=0.16, radius=0.5, max_particles=8,
                      shader=GLOW)]),
    ])


def lightning_template(name: str) -> dict:
    moving = name != "Lightning"
    metal, cap = "#3E4452", "#9EE8FF"
    posts = [] if moving else [
        part("PostLeft", "cylinder", metal, position=[-0.6, 1.25, 0.0], scale=[0.16, 1.25, 0.16]),
        part("PostRight", "cylinder", metal, position=[0.6, 1.25, 0.0], scale=[0.16, 1.25, 0.16]),
        part("CapLeft", "sphere", cap, position=[-0.6, 2.55, 0.0], scale=[0.3, 0.3, 0.3], **glow("#4AB8E0")),
        part("CapRight", "sphere", cap, position=[0.6, 2.55, 0.0], scale=[0.3, 0.3, 0.3], **glow("#4AB8E0")),
    ]
    orb = [
        part("Orb", "sphere", cap, position=[0.0, 2.55, 0.0], scale=[0.5, 0.5, 0.5], **glow("#4AB8E0")),
        part("Base", "cylinder", metal, position=[0.0, 0.05, 0.0], scale=[0.6, 0.05, 0.6]),
    ] if moving else []
    width = 0.9 if moving else 1.2
    return node(name, components=[
        {"type": "M_Obstacle", "obstacleType": name, "destroyFx": fx("fx_lightning_hit"), "decals": []},
        {"type": "BoxCollider", "center": [0.0, 1.25, 0.0], "size": [width, 2.5, 0.5], "isTrigger": True},
    ], children=[bolt(moving)] + posts + orb)


def coin(name: str, position) -> dict:
    # Facing the road; the stamped face is on the caps.
    return node(name, components=[mesh("cylinder", "#FFFFFF", texture=COIN_TEXTURE, **glow("#3A2A00"))],
                position=position, rotation=[90.0, 0.0, 0.0], scale=[0.55, 0.045, 0.55])


def money_template(name: str, count: int) -> dict:
    if count == 1:
        children = [node("Coin", children=[coin("Face", [0.0, 0.0, 0.0])])]
    else:
        # One child per coin: the pickup is worth as many coins as the object has children.
        cols = 2 if count == 4 else 5
        children = []
        for i in range(count):
            x = (i % cols - (cols - 1) / 2) * 0.35
            y = (i // cols) * 0.35 - 0.2
            children.append(coin(f"Coin{i}", [round(x, 3), round(y, 3), 0.0]))
    return node(name, components=[
        {"type": "M_Obstacle", "obstacleType": name, "cutFx": fx("fx_coin"), "decals": []},
        {"type": "BoxCollider", "center": [0.0, 0.0, 0.0], "size": [1.0 if count < 10 else 1.8, 1.0, 0.6], "isTrigger": True},
    ], children=children)


def simple_pickup(name: str, parts, collider_radius: float, cut: str) -> dict:
    return node(name, components=[
        {"type": "M_Obstacle", "obstacleType": name, "cutFx": fx(cut), "decals": []},
        {"type": "SphereCollider", "radius": collider_radius, "isTrigger": True},
    ], children=[node("Model", children=parts)])


def end_template() -> dict:
    half = ROAD_WIDTH / 2 + 0.4
    return node("End", components=[
        {"type": "M_Obstacle", "obstacleType": "End", "cutFx": fx("fx_finish"), "decals": []},
        # Wider than the road and thin along it: nothing gets past it, whatever the lane.
        {"type": "BoxCollider", "center": [0.0, 1.5, 0.0], "size": [ROAD_WIDTH + 4.0, 3.0, 0.2], "isTrigger": True},
    ], children=[
        part("PostLeft", "cylinder", "#F4F4F4", position=[-half, 1.5, 0.0], scale=[0.25, 1.5, 0.25]),
        part("PostRight", "cylinder", "#F4F4F4", position=[half, 1.5, 0.0], scale=[0.25, 1.5, 0.25]),
        part("KnobLeft", "sphere", "#FFD23C", position=[-half, 3.1, 0.0], scale=[0.4, 0.4, 0.4]),
        part("KnobRight", "sphere", "#FFD23C", position=[half, 3.1, 0.0], scale=[0.4, 0.4, 0.4]),
        part("Banner", "cube", "#E8344A", position=[0.0, 2.8, 0.0], scale=[2 * half, 0.7, 0.1]),
        part("Stripe", "cube", "#FFFFFF", position=[0.0, 2.8, -0.02], scale=[2 * half - 0.2, 0.16, 0.1]),
        # A chequered line across the road.
        part("Line", "quad", "#FFFFFF", texture=CHECKER_TEXTURE, position=[0.0, 0.02, 0.0], rotation=[90.0, 0.0, 0.0],
             scale=[ROAD_WIDTH, 0.5, 1.0]),
    ])


def obstacles() -> dict[str, dict]:
    out = {name: fruit_template(name) for name in FRUIT}
    out["Stone"] = stone_template()
    for name in ("LeftMoveLightning", "RightMoveLightning", "Lightning", "ForwordMoveLightning", "BackMoveLightning"):
        out[name] = lightning_template(name)
    out["End"] = end_template()
    out["Money"] = money_template("Money", 1)
    out["Money4"] = money_template("Money4", 4)
    out["Money10"] = money_template("Money10", 10)
    out["RewardLevelEntrance"] = simple_pickup("RewardLevelEntrance", [
        # A gift box: four of them make the next level a reward level.
        part("Box", "cube", "#3CD68C", rotation=[0.0, 20.0, 0.0], scale=[0.6, 0.5, 0.6]),
        part("RibbonA", "cube", "#FFE066", rotation=[0.0, 20.0, 0.0], scale=[0.64, 0.52, 0.14]),
        part("RibbonB", "cube", "#FFE066", rotation=[0.0, 20.0, 0.0], scale=[0.14, 0.52, 0.64]),
        part("Bow", "sphere", "#FFE066", position=[0.0, 0.3, 0.0], scale=[0.3, 0.14, 0.18]),
        node("Glow", components=[particles("#7CFFB0", rate=8.0, looping=True, lifetime=0.8, speed=0.6, size=0.16,
                                           max_particles=10, shader=GLOW)]),
    ], 0.6, "fx_piece")
    out["Bomb"] = bomb_template()
    out["Potion"] = simple_pickup("Potion", [
        # A round flask of something purple, bubbling.
        part("Flask", "sphere", "#B43CFF", position=[0.0, -0.05, 0.0], scale=[0.5, 0.5, 0.5], **glow("#3A0A60")),
        part("Neck", "cylinder", "#D8B4FF", position=[0.0, 0.26, 0.0], scale=[0.16, 0.1, 0.16]),
        part("Cork", "cylinder", "#A07040", position=[0.0, 0.38, 0.0], scale=[0.18, 0.05, 0.18]),
        node("Bubbles", components=[particles("#E0A8FF", rate=6.0, looping=True, lifetime=0.7, speed=0.5, size=0.1,
                                              radius=0.15, gravity=-0.2, max_particles=6, shader=GLOW)]),
    ], 0.55, "fx_potion")
    out["Sugarcane18"] = node("Sugarcane18", components=[
        {"type": "M_Obstacle", "obstacleType": "Sugarcane18", "decals": []},
        {"type": "SphereCollider", "radius": 0.5, "isTrigger": True},
    ], children=[node("Model", components=[mesh("cylinder", "#FFFFFF", texture=SUGARCANE_TEXTURE)],
                      scale=[0.2, 0.9, 0.2])])
    spikes = []
    for i in range(6):
        spikes.append(part(f"Spike{i}", "cone", "#E0A81E", position=ring_point(60 * i, 0.36, 0.05),
                           rotation=outward(60 * i, 80.0), scale=[0.18, 0.22, 0.18]))
    for i in range(3):
        spikes.append(part(f"TopSpike{i}", "cone", "#E0A81E", position=ring_point(120 * i + 30, 0.2, 0.3),
                           rotation=outward(120 * i + 30, 40.0), scale=[0.16, 0.2, 0.16]))
    out["GoldDurian"] = simple_pickup("GoldDurian", [
        part("Body", "sphere", "#F2C12E", scale=[0.8, 0.85, 0.8], **glow("#4A3000")),
        part("Stem", "cylinder", "#7A5A20", position=[0.0, 0.46, 0.0], scale=[0.06, 0.08, 0.06]),
        node("Shine", components=[particles("#FFF0A0", rate=6.0, looping=True, lifetime=0.8, speed=0.4, size=0.14,
                                            radius=0.5, max_particles=8, shader=GLOW)]),
    ] + spikes, 0.6, "fx_gold_durian")
    return out


# --- road and scenery --------------------------------------------------------------------------

SKY = "#B4E0F7"


def road_chunk() -> dict:
    return node("Chunk", components=[
        {"type": "M_Chunk", "decals": [f"Textures/Road/{n}" for n in ROAD_DECALS]},
    ], children=[
        # The road texture goes on "Plane" and carries its own colours; the plane primitive is 10
        # across. A level build picks the decal; until one has (a reward level first in a run
        # keeps the decal it finds) the road is the first one, never bare white.
        part("Plane", "plane", "#FFFFFF", scale=[ROAD_WIDTH / 10, 1.0, CHUNK_LENGTH / 10],
             texture=f"Textures/Road/{ROAD_DECALS[0]}"),
        # The verges beside the road, not under it: pixels drawn twice are what software GL
        # pays for, while renderers of one look are drawn together.
        part("GrassLeft", "plane", "#FFFFFF", position=[-(ROAD_WIDTH / 2 + 6.0), -0.01, 0.0],
             scale=[1.2, 1.0, CHUNK_LENGTH / 10], texture=GRASS_TEXTURE),
        part("GrassRight", "plane", "#FFFFFF", position=[ROAD_WIDTH / 2 + 6.0, -0.01, 0.0],
             scale=[1.2, 1.0, CHUNK_LENGTH / 10], texture=GRASS_TEXTURE),
    ])


def tree(name: str, kind: str, scale: float) -> dict:
    trunk = part("Trunk", "cylinder", "#7A5230", position=[0.0, 0.8, 0.0], scale=[0.26, 0.8, 0.26])
    if kind == "round":
        crown = [part("Crown", "sphere", "#4FA83A", position=[0.0, 2.3, 0.0], scale=[1.9, 1.7, 1.9]),
                 part("CrownTop", "sphere", "#62BC44", position=[0.25, 3.0, -0.15], scale=[1.2, 1.1, 1.2])]
    elif kind == "pine":
        crown = [part("Crown", "cone", "#2F8A44", position=[0.0, 2.0, 0.0], scale=[2.0, 1.8, 2.0]),
                 part("CrownTop", "cone", "#3A9C4E", position=[0.0, 3.1, 0.0], scale=[1.4, 1.4, 1.4])]
    else:  # blossom
        crown = [part("Crown", "sphere", "#F49AC1", position=[0.0, 2.2, 0.0], scale=[1.8, 1.5, 1.8]),
                 part("CrownTop", "sphere", "#F8B8D4", position=[-0.2, 2.8, 0.1], scale=[1.1, 1.0, 1.1])]
    return node(name, scale=[scale, scale, scale], children=[trunk] + crown)


def bamboo(name: str, color: str) -> dict:
    # The level build greys the first renderer it finds and stretches the whole stem: the green
    # and the rings are the texture's, so the grey only shades it. Thirty stems a chunk: one
    # renderer each, and one tuft of leaves.
    return node(name, children=[
        part("Stem", "cylinder", "#FFFFFF", position=[0.0, 2.0, 0.0], scale=[0.13, 2.0, 0.13], texture=BAMBOO_TEXTURE),
        part("Leaves", "sphere", color, position=[0.15, 4.0, 0.0], rotation=[0.0, 0.0, -20.0], scale=[0.7, 0.22, 0.35]),
    ])


# --- skins and trails --------------------------------------------------------------------------

def shop_items() -> list[dict]:
    return json.loads((ASSETS / "ShopItem" / "shopItem.json").read_text())


def skin(item: dict) -> dict:
    color = item["mainColor"]
    steel = "#EEF3FA"
    # A blade standing on its tip, spun by the player: the coloured flat of the blade, a bright
    # edge, a point, the guard and the handle. The glow is the particle system the skin set-up
    # starts.
    return node(item["skin"], position=[0.0, 1.3, 0.0], children=[
        part("Blade", "cube", color, position=[-0.03, 0.22, 0.0], scale=[0.44, 1.1, 0.07]),
        part("Edge", "cube", steel, position=[0.24, 0.22, 0.0], scale=[0.1, 1.1, 0.05]),
        part("Tip", "cube", steel, position=[0.07, 0.8, 0.0], rotation=[0.0, 0.0, 45.0], scale=[0.38, 0.38, 0.06]),
        part("Fuller", "cube", "#FFFFFF", position=[-0.1, 0.2, 0.0], scale=[0.06, 0.8, 0.075], **glow("#202020")),
        part("Guard", "cube", "#3A3A44", position=[0.0, -0.38, 0.0], scale=[0.8, 0.12, 0.16]),
        part("Handle", "cylinder", "#6A4026", position=[0.0, -0.72, 0.0], scale=[0.15, 0.3, 0.15]),
        part("Pommel", "sphere", color, position=[0.0, -1.05, 0.0], scale=[0.2, 0.2, 0.2]),
        node("Glow", components=[particles(color, rate=6.0, looping=True, lifetime=0.6, speed=0.3, size=0.14,
                                           max_particles=8, play_on_awake=False, shader=GLOW)]),
    ])


def trail(name: str, color: str) -> dict:
    return node(name, components=[particles(color, rate=30.0, looping=True, lifetime=0.45, speed=0.2, size=0.25,
                                            radius=0.15, world=True, play_on_awake=False, max_particles=24,
                                            shader=GLOW)])


# --- the world of the game scene ---------------------------------------------------------------

# The audio manager's clips, made at build time by tools/sound.
AUDIO_CLIPS = {
    "idleBgm": "Audio/Music/idle_bgm",
    "playBgms": ["Audio/Music/play_bgm_1", "Audio/Music/play_bgm_2", "Audio/Music/play_bgm_3"],
    "goldDurianBgm": "Audio/Music/gold_durian_bgm",
    "buttonClick": "Audio/Sfx/button_click",
    "die": "Audio/Sfx/die",
    "fail": "Audio/Sfx/fail",
    "cutFruits": ["Audio/Sfx/cut_fruit_1", "Audio/Sfx/cut_fruit_2", "Audio/Sfx/cut_fruit_3", "Audio/Sfx/cut_fruit_4"],
    "cutGoldDurian": "Audio/Sfx/cut_gold_durian",
    "startGame": "Audio/Sfx/start_game",
    "win": "Audio/Sfx/win",
    "end": "Audio/Sfx/end",
    "openShop": "Audio/Sfx/open_shop",
    "buySuccess": "Audio/Sfx/buy_success",
    "buyFail": "Audio/Sfx/buy_fail",
    "stone": "Audio/Sfx/stone",
    "lightning": "Audio/Sfx/lightning",
    "goldDurian_In": "Audio/Sfx/gold_durian_in",
    "goldDurian_Start": "Audio/Sfx/gold_durian_start",
    "goldDurian_End": "Audio/Sfx/gold_durian_end",
    "goldDurian_GetCoin": "Audio/Sfx/gold_durian_get_coin",
    "loadingEnd": "Audio/Sfx/loading_end",
    "bomb": "Audio/Sfx/bomb",
    "cutPotion": "Audio/Sfx/cut_potion",
    "getSkin": "Audio/Sfx/get_skin",
}

CAMERA_HEIGHT = 6.5
CAMERA_PITCH = 28.0


def ground(name: str, near: float, far: float, width: float, texture: str) -> dict:
    """A stretch of ground from `near` to `far` ahead of the camera, carried along with it (the
    camera only ever moves along the road). It lies a little below the chunks, which cover it
    wherever they are."""
    pitch = math.radians(CAMERA_PITCH)
    # The world offset (0, -height, ahead) in the camera's own axes (turned back by the pitch).
    y, z = -CAMERA_HEIGHT - 0.03, (near + far) / 2
    local = [0.0, y * math.cos(pitch) + z * math.sin(pitch), -y * math.sin(pitch) + z * math.cos(pitch)]
    return part(name, "plane", "#FFFFFF", position=r3(local), rotation=[-CAMERA_PITCH, 0.0, 0.0],
                scale=r3([width / 10, 1.0, (far - near) / 10]), texture=texture)


def horizon() -> list:
    # Near: the meadow behind the start, which the camera looks down on before the run. Far: the
    # road and the meadow going on into the haze past the last chunk, so the world does not stop.
    return [ground("Meadow", 3.0, 29.0, 40.0, MEADOW_TEXTURE),
            ground("Horizon", 29.0, 76.0, HORIZON_WIDTH, HORIZON_TEXTURE)]


def world_scene() -> dict:
    def fx_group(name: str, color: str, shader: str = BLEND, **kw) -> dict:
        return node(name, children=[
            node("Burst", components=[particles(color, play_on_awake=False, shader=shader, **kw)]),
            node("Sparks", components=[particles("#FFFFFF", play_on_awake=False, burst=10, lifetime=0.5, speed=3.0,
                                                 size=0.14, shader=GLOW)]),
        ])

    player = node("Player", position=[0.0, 0.0, 0.0], children=[
        # Obstacles only answer to colliders of objects tagged "Player".
        node("Entity", tag="Player", components=[
            {"type": "BoxCollider", "center": [0.0, 1.2, 0.0], "size": [0.8, 2.4, 0.6]},
        ]),
        node("TrailingFx", position=[0.0, 0.6, 0.0]),
        # Shards of the blade (the skin set-up colours them), and confetti for a win.
        fx_group("DieFx", "#FFFFFF", burst=30, lifetime=0.9, speed=5.0, gravity=1.0, size=0.28),
        fx_group("WinnerFx", "#FFD23C", burst=40, lifetime=1.5, speed=6.0, gravity=0.6, size=0.28),
        fx_group("CollideFx", "#FF9A5C", burst=12, lifetime=0.4, speed=3.0, size=0.15),
        fx_group("LightningFx", "#9EE8FF", shader=GLOW, rate=30.0, looping=True, lifetime=0.3, speed=2.0, size=0.12, burst=0),
        # Rampage: a blaze around the blade.
        node("InvincibleFx", position=[0.0, 1.2, 0.0], components=[
            particles("#FF9A2A", play_on_awake=False, rate=45.0, looping=True, lifetime=0.5, speed=1.8, size=0.5,
                      radius=0.7, gravity=-0.3, max_particles=30, shader=GLOW)]),
    ])
    camera_fx = node("CameraFx", children=[
        node("Leaves", active=False, components=[particles("#5FB236", rate=4.0, looping=True, lifetime=3.0, speed=0.5,
                                                           size=0.2, radius=6.0, gravity=0.05, max_particles=16,
                                                           shader=BLEND)]),
        node("Petals", active=False, components=[particles("#FF9CC4", rate=4.0, looping=True, lifetime=3.0, speed=0.5,
                                                           size=0.15, radius=6.0, gravity=0.05, max_particles=16,
                                                           shader=BLEND)]),
        node("Motes", active=False, components=[particles("#FFF4C2", rate=4.0, looping=True, lifetime=3.0, speed=0.3,
                                                          size=0.1, radius=6.0, max_particles=16, shader=GLOW)]),
        node("Money", active=False, components=[particles("#FFD23C", rate=10.0, looping=True, lifetime=2.0, speed=1.0,
                                                          size=0.2, radius=5.0, gravity=0.3, max_particles=24,
                                                          shader=GLOW)]),
    ])
    camera = node("Main Camera", position=[0.0, CAMERA_HEIGHT, -8.0], rotation=[CAMERA_PITCH, 0.0, 0.0], components=[
        # The ground fades into a haze of the sky's colour well before the far plane, so nothing
        # shows where the world stops.
        {"type": "Camera", "fieldOfView": 55.0, "near": 0.3, "far": 75.0, "clearColor": SKY,
         "fog": {"color": SKY, "start": 22.0, "end": 64.0}},
        {"type": "CameraController", "pos": [0.0, 6.5, 8.0]},
    ], children=[camera_fx] + horizon())
    # Sunlight from high up behind the camera on the left: fruit shows a lit and a shaded side.
    # With the ambient light, a surface facing it gets about its own colour, not brighter.
    light = node("Directional Light", rotation=[52.0, 35.0, 0.0], components=[
        {"type": "Light", "color": "#FFF4E0", "intensity": 0.8}])
    manager = node("GameManager", components=[
        {"type": "M_SceneManager",
         "floatingHeight": 1.5,
         "chunks": ["Prefabs/Road/Chunk"],
         "trees": ["Prefabs/Periphery/Tree01", "Prefabs/Periphery/Tree02", "Prefabs/Periphery/Tree03"],
         "bamboo": ["Prefabs/Periphery/Bamboo01", "Prefabs/Periphery/Bamboo02"],
         "chunkLength": CHUNK_LENGTH,
         "chunkNum": 10,
         "DefaultCameraFx": ["Main Camera/CameraFx/Leaves", "Main Camera/CameraFx/Petals", "Main Camera/CameraFx/Motes"],
         "MoneyCameraFx": "Main Camera/CameraFx/Money",
         "debug": False,
         "Debug_CurrentLevel": 0,
         "Debug_Coin": 0},
    ])
    # The outside services' start-up; made first, so its log switch is set before anything logs.
    sdk = node("SDK", components=[{"type": "M_SDK", "showLog": True}])
    audio = node("AudioManager", components=[
        {"type": "AudioSource", "loop": True, "playOnAwake": False, "volume": 0.8},
        {"type": "M_AudioManager", "volume": 0.8, **AUDIO_CLIPS},
    ])
    # The touch area: an invisible full-screen image on a canvas of its own, drawn below every
    # screen, so buttons and the start guide get their presses first.
    touch = node("TouchCanvas", components=[
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.0, "sortingOrder": -10},
    ], children=[
        node("TouchArea", components=[
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Image", "color": [1, 1, 1, 0], "raycastTarget": True},
            # axisSpeed: a finger sweeping the 540-pixel screen in one second at 60 frames a second
            # crosses the 6-wide road about once.
            {"type": "M_Player_Controller", "player": "Player", "axisSpeed": 0.7, "isSwipeIn": True,
             "steerMaxPixelsPerFrame": 40},
        ]),
    ])
    return {"Light": light, "MainCamera": camera, "Player": player, "TouchCanvas": touch, "GameManager": manager,
            "AudioManager": audio, "SDK": sdk}


# The game scene, root by root in creation order. The start-up object comes first (the log switch);
# the UI root comes before the game manager, which shows the loading screen when it is created.
SCENE_ROOTS = ["Prefabs/Scene/SDK", "Prefabs/Scene/Light", "Prefabs/Scene/MainCamera", "Prefabs/Scene/Player", "Prefabs/Scene/TouchCanvas",
               "Scenes/UI/UI", "Prefabs/Scene/AudioManager", "Prefabs/Scene/GameManager"]


# --- output ------------------------------------------------------------------------------------

def outputs() -> dict[Path, object]:
    files: dict[Path, object] = {}
    for name, t in obstacles().items():
        files[ASSETS / "Prefabs" / "Obstacle" / f"{name}.json"] = t
    for name, t in EFFECTS.items():
        files[ASSETS / "Prefabs" / "Effect" / f"{name}.json"] = t
    files[ASSETS / "Prefabs" / "Road" / "Chunk.json"] = road_chunk()
    files[ASSETS / "Prefabs" / "Periphery" / "Tree01.json"] = tree("Tree01", "round", 1.0)
    files[ASSETS / "Prefabs" / "Periphery" / "Tree02.json"] = tree("Tree02", "pine", 1.1)
    files[ASSETS / "Prefabs" / "Periphery" / "Tree03.json"] = tree("Tree03", "blossom", 0.9)
    files[ASSETS / "Prefabs" / "Periphery" / "Bamboo01.json"] = bamboo("Bamboo01", "#5FAE3C")
    files[ASSETS / "Prefabs" / "Periphery" / "Bamboo02.json"] = bamboo("Bamboo02", "#7CC24A")
    for name, t in world_scene().items():
        files[ASSETS / "Prefabs" / "Scene" / f"{name}.json"] = t
    files[ASSETS / "Prefabs" / "Scene" / "Game.json"] = {"name": "Game", "roots": SCENE_ROOTS}
    for item in shop_items():
        files[ASSETS / "ShopItem" / "Skin" / f"{item['skin']}.json"] = skin(item)
        files[ASSETS / "ShopItem" / "TrailingFX" / f"{item['trailingFX']}.json"] = trail(item["trailingFX"], item["mainColor"])
    files[ASSETS / "ShopItem" / "TrailingFX" / "fx_trail.json"] = trail("fx_trail", "#FFFFFF")
    return files


def render(doc: object) -> str:
    text = json.dumps(doc, indent=2, ensure_ascii=False)
    # Vectors and colours on one line: [0.0, 1.2, 0.0] reads better than three lines.
    text = re.sub(r"\[\s+([-0-9.eE,\s]+?)\s+\]", lambda m: "[" + ", ".join(m.group(1).split()).replace(",,", ",") + "]",
                  text)

    # Short lists of names too, when they fit on the line they start.
    def names_on_one_line(m: re.Match) -> str:
        items = re.findall(r'"(?:[^"\\]|\\.)*"', m.group(2))
        one = m.group(1) + "[" + ", ".join(items) + "]"
        return one if len(one) <= 120 else m.group(0)
    text = re.sub(r'^([^\n]*)\[\n((?:\s*"(?:[^"\\]|\\.)*",?\n)+)\s*\]', names_on_one_line, text, flags=re.M)
    return text + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail when assets/ differ from the output")
    args = parser.parse_args()
    stale = []
    for path, doc in sorted(outputs().items()):
        text = render(doc)
        if args.check:
            if not path.exists() or path.read_text() != text:
                stale.append(path.relative_to(REPO))
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        if not path.exists() or path.read_text() != text:
            path.write_text(text)
    if stale:
        for p in stale:
            print(f"stale: {p}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
