#!/usr/bin/env python3
"""Writes Orchard Run's object templates under assets/: every obstacle, the road chunk, the
roadside trees and bamboo, the effects, the skins and the trailing effects the shop table names,
and the world part of the game scene (camera, light, player, game manager).

The output is plain JSON and is committed, so a change to a model shows up as a readable diff and
the game needs no generator at build time. The models are built from the renderer's primitives
(cube, sphere, cylinder, capsule, cone, quad, plane) with flat colours; decal textures are named
after their tint ("#RRGGBB_name") and drawn at build time by game/assembly/make_textures.cpp.

    python3 game/assembly/make_templates.py            # writes assets/
    python3 game/assembly/make_templates.py --check    # fails when assets/ differ from the output

Standard library only.
"""
from __future__ import annotations

import argparse
import json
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


def particles(color: str, *, burst: int = 0, rate: float = 0.0, looping: bool = False, lifetime: float = 0.6,
              speed: float = 3.0, size: float = 0.15, gravity: float = 0.0, radius: float = 0.3,
              play_on_awake: bool = True, world: bool = False, max_particles: int = 40) -> dict:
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
        "color": color,
        "tint": color,
    }
    if burst:
        p["bursts"] = [{"time": 0.0, "count": burst}]
    if world:
        p["simulationSpace"] = "world"
    return p


def effect(name: str, color: str, **kw) -> dict:
    return node(name, components=[particles(color, **kw)])


# --- effects -----------------------------------------------------------------------------------

EFFECTS = {
    "fx_cut_fruit": effect("fx_cut_fruit", "#FFE27A", burst=14, lifetime=0.5, speed=4.0, gravity=1.0),
    "fx_juice": effect("fx_juice", "#FF8A5C", burst=10, lifetime=0.7, speed=2.5, gravity=1.5, size=0.2),
    "fx_stone_hit": effect("fx_stone_hit", "#B0ACA4", burst=12, lifetime=0.6, speed=3.0, gravity=1.2),
    "fx_stone_break": effect("fx_stone_break", "#8A8D91", burst=18, lifetime=0.8, speed=5.0, gravity=2.0, size=0.2),
    "fx_bomb": effect("fx_bomb", "#FF6A1E", burst=30, lifetime=0.7, speed=7.0, size=0.35, radius=0.5),
    "fx_lightning_hit": effect("fx_lightning_hit", "#9EE8FF", burst=20, lifetime=0.4, speed=6.0, size=0.12),
    "fx_coin": effect("fx_coin", "#FFD23C", burst=8, lifetime=0.5, speed=3.0, size=0.18),
    "fx_potion": effect("fx_potion", "#C05CFF", burst=16, lifetime=0.6, speed=3.5, size=0.2),
    "fx_piece": effect("fx_piece", "#7CFFB0", burst=16, lifetime=0.6, speed=3.5, size=0.2),
    "fx_gold_durian": effect("fx_gold_durian", "#FFE066", burst=24, lifetime=0.8, speed=4.0, size=0.22),
    "fx_finish": effect("fx_finish", "#FFFFFF", burst=40, lifetime=1.2, speed=6.0, gravity=0.8, size=0.2),
}


def fx(name: str) -> str:
    return f"Prefabs/Effect/{name}"


# --- obstacles ---------------------------------------------------------------------------------

# name: (primitive, colour, scale of the whole fruit, piece colour, extra parts of the model)
FRUIT = {
    "Apple": ("sphere", "#D8262B", [0.75, 0.75, 0.75], "#F6E7B0", [("cylinder", "#5A3A1A", [0.0, 0.45, 0.0], [0.06, 0.12, 0.06])]),
    "Banana": ("capsule", "#F5D742", [0.35, 0.55, 0.35], "#FFF4C2", []),
    "Dragon": ("sphere", "#E0348C", [0.7, 0.9, 0.7], "#FFFFFF", [("cone", "#7CC242", [0.0, 0.5, 0.0], [0.25, 0.3, 0.25])]),
    "Limon": ("sphere", "#E9E83A", [0.6, 0.48, 0.48], "#F9F7B5", []),
    "Mango": ("sphere", "#F29D2E", [0.62, 0.8, 0.55], "#FFC94A", []),
    "Mangosteen": ("sphere", "#5B1F4A", [0.65, 0.6, 0.65], "#FFFFFF", [("cone", "#3F7A2A", [0.0, 0.33, 0.0], [0.3, 0.12, 0.3])]),
    "Orange": ("sphere", "#F28C1E", [0.7, 0.7, 0.7], "#FFB45A", []),
    "Pear": ("sphere", "#B5CC3A", [0.6, 0.82, 0.6], "#F4F2C8", [("cylinder", "#5A3A1A", [0.0, 0.5, 0.0], [0.05, 0.1, 0.05])]),
    "Pineapple": ("cylinder", "#D9A21B", [0.55, 0.45, 0.55], "#FFE27A", [("cone", "#3E8E2E", [0.0, 0.65, 0.0], [0.4, 0.4, 0.4])]),
    "Strawberry": ("cone", "#E3243B", [0.55, 0.65, 0.55], "#FF8A9A", [("cylinder", "#2E8B3A", [0.0, 0.36, 0.0], [0.35, 0.03, 0.35])]),
    "Sugarcane": ("cylinder", "#7BAF3A", [0.22, 1.0, 0.22], "#E8F0C0", []),
    "Watermelon": ("sphere", "#2E8B3A", [1.0, 0.85, 0.85], "#F0384A", []),
}


def fruit_template(name: str) -> dict:
    prim, color, scale, _inner, extras = FRUIT[name]
    parts = [node("Body", components=[mesh(prim, color)], scale=scale)]
    for i, (p, c, pos, sc) in enumerate(extras):
        parts.append(node(f"Part{i}", components=[mesh(p, c)], position=pos, scale=sc))
    whole = node("Whole", children=parts)
    # Two halves side by side; the cut blows them apart. Sugarcane just drops its halves.
    half = [scale[0] * 0.5, scale[1], scale[2]]
    pieces = []
    for i, side in enumerate((-1, 1)):
        pieces.append(node(
            f"Piece{i}",
            components=[mesh(prim, color), {"type": "Rigidbody", "mass": 1.0, "drag": 0.2}],
            position=[side * scale[0] * 0.26, 0.0, 0.0],
            scale=half,
        ))
    radius = max(scale) * 0.5 + 0.15
    return node(name, components=[
        {"type": "M_Obstacle", "obstacleType": name, "cutFx": fx("fx_cut_fruit"), "destroyFx": fx("fx_juice"),
         "decals": []},
        {"type": "SphereCollider", "radius": round(radius, 3), "isTrigger": True},
    ], children=[whole, node("Pieces", active=False, children=pieces)])


def stone_template() -> dict:
    decals = [f"Textures/Decals/{n}" for n in STONE_DECALS]
    model = node("Model", components=[
        mesh("sphere", "#8A8D91"),
        {"type": "MeshShatter", "pieces": 8},
        {"type": "TextureMapper", "scale": 1.0},
    ], position=[0.0, 0.55, 0.0], scale=[1.3, 1.1, 1.1])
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
        node("Body", components=[mesh("sphere", "#23232B")], scale=[0.8, 0.8, 0.8]),
        node("Fuse", components=[mesh("cylinder", "#A08050")], position=[0.0, 0.48, 0.0], scale=[0.08, 0.1, 0.08]),
        node("Sprite", components=[mesh("quad", "#FFB03C", transparent=True)], position=[0.0, 0.62, 0.0],
             scale=[0.25, 0.25, 0.25]),
    ])


def bolt(color: str = "#9EE8FF") -> dict:
    # The first child: switched on when the lightning comes into the level. The glowing sprite
    # pulses below it.
    return node("Bolt", active=False, children=[
        node("Sprite", components=[mesh("quad", color, transparent=True)], position=[0.0, 1.2, 0.0],
             scale=[1.2, 2.4, 1.0]),
    ])


def lightning_template(name: str) -> dict:
    moving = name != "Lightning"
    posts = [] if moving else [
        node("PostLeft", components=[mesh("cylinder", "#4A4F5A")], position=[-0.55, 1.2, 0.0], scale=[0.15, 1.2, 0.15]),
        node("PostRight", components=[mesh("cylinder", "#4A4F5A")], position=[0.55, 1.2, 0.0], scale=[0.15, 1.2, 0.15]),
    ]
    orb = [node("Orb", components=[mesh("sphere", "#5AD2FF")], position=[0.0, 2.5, 0.0], scale=[0.5, 0.5, 0.5])] if moving else []
    width = 0.9 if moving else 1.2
    return node(name, components=[
        {"type": "M_Obstacle", "obstacleType": name, "destroyFx": fx("fx_lightning_hit"), "decals": []},
        {"type": "BoxCollider", "center": [0.0, 1.25, 0.0], "size": [width, 2.5, 0.5], "isTrigger": True},
    ], children=[bolt()] + posts + orb)


def coin(name: str, position) -> dict:
    return node(name, components=[mesh("cylinder", "#FFC928")], position=position, rotation=[90.0, 0.0, 0.0],
                scale=[0.55, 0.04, 0.55])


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
        node("PostLeft", components=[mesh("cylinder", "#F4F4F4")], position=[-half, 1.5, 0.0], scale=[0.25, 1.5, 0.25]),
        node("PostRight", components=[mesh("cylinder", "#F4F4F4")], position=[half, 1.5, 0.0], scale=[0.25, 1.5, 0.25]),
        node("Banner", components=[mesh("cube", "#E8344A")], position=[0.0, 3.0, 0.0], scale=[2 * half, 0.6, 0.1]),
        node("Line", components=[mesh("quad", "#FFFFFF")], position=[0.0, 0.02, 0.0], rotation=[90.0, 0.0, 0.0],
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
        node("Piece", components=[mesh("cube", "#3CE68C")], rotation=[0.0, 0.0, 45.0], scale=[0.6, 0.6, 0.2]),
        node("Glow", components=[particles("#7CFFB0", rate=8.0, looping=True, lifetime=0.8, speed=0.6, size=0.12,
                                           max_particles=10)]),
    ], 0.6, "fx_piece")
    out["Bomb"] = bomb_template()
    out["Potion"] = simple_pickup("Potion", [
        node("Flask", components=[mesh("capsule", "#B43CFF")], scale=[0.45, 0.35, 0.45]),
        node("Cork", components=[mesh("cylinder", "#A07040")], position=[0.0, 0.42, 0.0], scale=[0.16, 0.08, 0.16]),
    ], 0.55, "fx_potion")
    out["Sugarcane18"] = node("Sugarcane18", components=[
        {"type": "M_Obstacle", "obstacleType": "Sugarcane18", "decals": []},
        {"type": "SphereCollider", "radius": 0.5, "isTrigger": True},
    ], children=[node("Model", components=[mesh("cylinder", "#8FBF4A")], scale=[0.2, 0.9, 0.2])])
    spikes = [node(f"Spike{i}", components=[mesh("cone", "#C8961E")], position=pos, scale=[0.18, 0.22, 0.18])
              for i, pos in enumerate([[0.0, 0.42, 0.0], [0.38, 0.1, 0.0], [-0.38, 0.1, 0.0], [0.0, 0.1, 0.38],
                                       [0.0, 0.1, -0.38]])]
    out["GoldDurian"] = simple_pickup("GoldDurian", [
        node("Body", components=[mesh("sphere", "#E8B923")], scale=[0.8, 0.85, 0.8]),
    ] + spikes, 0.6, "fx_gold_durian")
    return out


# --- road and scenery --------------------------------------------------------------------------

def road_chunk() -> dict:
    return node("Chunk", components=[
        {"type": "M_Chunk", "decals": [f"Textures/Road/{n}" for n in ROAD_DECALS]},
    ], children=[
        # The road texture goes on "Plane"; the plane primitive is 10 across.
        node("Plane", components=[mesh("plane", "#C9B48A")], scale=[ROAD_WIDTH / 10, 1.0, CHUNK_LENGTH / 10]),
        # One stretch of grass under the road and both verges: every renderer costs each frame.
        node("Grass", components=[mesh("plane", "#5E9A3A")], position=[0.0, -0.01, 0.0],
             scale=[ROAD_WIDTH / 10 + 2.4, 1.0, CHUNK_LENGTH / 10]),
    ])


def tree(name: str, crown: str, color: str, height: float, scale: float) -> dict:
    return node(name, scale=[scale, scale, scale], children=[
        node("Trunk", components=[mesh("cylinder", "#6B4A2B")], position=[0.0, height / 2, 0.0],
             scale=[0.25, height / 2, 0.25]),
        node("Crown", components=[mesh(crown, color)], position=[0.0, height + 0.6, 0.0], scale=[1.6, 1.8, 1.6]),
    ])


def bamboo(name: str, color: str) -> dict:
    # The level build greys the first renderer it finds and stretches the whole stem.
    # Thirty stems a chunk: one renderer each.
    return node(name, children=[
        node("Stem", components=[mesh("cylinder", color)], position=[0.0, 2.0, 0.0], scale=[0.12, 2.0, 0.12]),
    ])


# --- skins and trails --------------------------------------------------------------------------

def shop_items() -> list[dict]:
    return json.loads((ASSETS / "ShopItem" / "shopItem.json").read_text())


def skin(item: dict) -> dict:
    color = item["mainColor"]
    # A blade standing on its tip, spun by the player; the glow is the particle system the skin
    # set-up starts.
    return node(item["skin"], position=[0.0, 1.3, 0.0], children=[
        node("Blade", components=[mesh("cube", color)], position=[0.0, 0.25, 0.0], scale=[0.5, 1.2, 0.06]),
        node("Edge", components=[mesh("cube", "#F4F8FF")], position=[0.27, 0.25, 0.0], scale=[0.06, 1.2, 0.07]),
        node("Guard", components=[mesh("cube", "#3A3A44")], position=[0.0, -0.4, 0.0], scale=[0.8, 0.1, 0.12]),
        node("Handle", components=[mesh("cylinder", "#5A3A24")], position=[0.0, -0.75, 0.0], scale=[0.14, 0.3, 0.14]),
        node("Glow", components=[particles(color, rate=6.0, looping=True, lifetime=0.6, speed=0.3, size=0.12,
                                           max_particles=8, play_on_awake=False)]),
    ])


def trail(name: str, color: str) -> dict:
    return node(name, components=[particles(color, rate=30.0, looping=True, lifetime=0.45, speed=0.2, size=0.25,
                                            radius=0.15, world=True, play_on_awake=False, max_particles=24)])


# --- the world of the game scene ---------------------------------------------------------------

def world_scene() -> dict:
    def fx_group(name: str, color: str, **kw) -> dict:
        return node(name, children=[
            node("Burst", components=[particles(color, play_on_awake=False, **kw)]),
            node("Sparks", components=[particles("#FFFFFF", play_on_awake=False, burst=10, lifetime=0.5, speed=3.0,
                                                 size=0.1)]),
        ])

    player = node("Player", position=[0.0, 0.0, 0.0], children=[
        # Obstacles only answer to colliders of objects tagged "Player".
        node("Entity", tag="Player", components=[
            {"type": "BoxCollider", "center": [0.0, 1.2, 0.0], "size": [0.8, 2.4, 0.6]},
        ]),
        node("TrailingFx", position=[0.0, 0.6, 0.0]),
        fx_group("DieFx", "#FFFFFF", burst=30, lifetime=0.9, speed=5.0, gravity=1.0, size=0.2),
        fx_group("WinnerFx", "#FFD23C", burst=40, lifetime=1.5, speed=6.0, gravity=0.6, size=0.2),
        fx_group("CollideFx", "#FF9A5C", burst=12, lifetime=0.4, speed=3.0, size=0.15),
        fx_group("LightningFx", "#9EE8FF", rate=30.0, looping=True, lifetime=0.3, speed=2.0, size=0.12, burst=0),
        node("InvincibleFx", position=[0.0, 1.2, 0.0], components=[
            particles("#FFB03C", play_on_awake=False, rate=25.0, looping=True, lifetime=0.5, speed=1.5, size=0.3,
                      radius=0.8, max_particles=20)]),
    ])
    camera_fx = node("CameraFx", children=[
        node("Leaves", active=False, components=[particles("#7CC242", rate=4.0, looping=True, lifetime=3.0, speed=0.5,
                                                           size=0.2, radius=6.0, gravity=0.05, max_particles=16)]),
        node("Petals", active=False, components=[particles("#FFB6D0", rate=4.0, looping=True, lifetime=3.0, speed=0.5,
                                                           size=0.15, radius=6.0, gravity=0.05, max_particles=16)]),
        node("Motes", active=False, components=[particles("#FFF4C2", rate=4.0, looping=True, lifetime=3.0, speed=0.3,
                                                          size=0.1, radius=6.0, max_particles=16)]),
        node("Money", active=False, components=[particles("#FFD23C", rate=10.0, looping=True, lifetime=2.0, speed=1.0,
                                                          size=0.2, radius=5.0, gravity=0.3, max_particles=24)]),
    ])
    camera = node("Main Camera", position=[0.0, 6.5, -8.0], rotation=[28.0, 0.0, 0.0], components=[
        {"type": "Camera", "fieldOfView": 55.0, "near": 0.3, "far": 120.0, "clearColor": "#9FD8F0",
         "fog": {"color": "#CFE9F5", "start": 40.0, "end": 110.0}},
        {"type": "CameraController", "pos": [0.0, 6.5, 8.0]},
    ], children=[camera_fx])
    light = node("Directional Light", rotation=[50.0, -30.0, 0.0], components=[
        {"type": "Light", "color": "#FFF6E8", "intensity": 1.1}])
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
    audio = node("AudioManager", components=[
        {"type": "AudioSource"},
        {"type": "M_AudioManager", "volume": 1.0},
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
            "AudioManager": audio}


# The game scene, root by root in creation order. The UI root comes before the game manager, which
# shows the loading screen when it is created.
SCENE_ROOTS = ["Prefabs/Scene/Light", "Prefabs/Scene/MainCamera", "Prefabs/Scene/Player", "Prefabs/Scene/TouchCanvas",
               "Scenes/UI/UI", "Prefabs/Scene/AudioManager", "Prefabs/Scene/GameManager"]


# --- output ------------------------------------------------------------------------------------

def outputs() -> dict[Path, object]:
    files: dict[Path, object] = {}
    for name, t in obstacles().items():
        files[ASSETS / "Prefabs" / "Obstacle" / f"{name}.json"] = t
    for name, t in EFFECTS.items():
        files[ASSETS / "Prefabs" / "Effect" / f"{name}.json"] = t
    files[ASSETS / "Prefabs" / "Road" / "Chunk.json"] = road_chunk()
    files[ASSETS / "Prefabs" / "Periphery" / "Tree01.json"] = tree("Tree01", "sphere", "#4E9A3A", 1.6, 1.0)
    files[ASSETS / "Prefabs" / "Periphery" / "Tree02.json"] = tree("Tree02", "cone", "#3E7E34", 1.2, 1.2)
    files[ASSETS / "Prefabs" / "Periphery" / "Tree03.json"] = tree("Tree03", "sphere", "#7AB648", 2.0, 0.8)
    files[ASSETS / "Prefabs" / "Periphery" / "Bamboo01.json"] = bamboo("Bamboo01", "#7FB24A")
    files[ASSETS / "Prefabs" / "Periphery" / "Bamboo02.json"] = bamboo("Bamboo02", "#9CC25A")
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
    return re.sub(r"\[\s+([-0-9.eE,\s]+?)\s+\]", lambda m: "[" + ", ".join(m.group(1).split()).replace(",,", ",") + "]",
                  text) + "\n"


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
