#!/usr/bin/env python3
"""Writes the UI layout of the game scene: the UI root and one template per screen under
assets/Scenes/UI, laid out on the 1080x1920 portrait canvas (a 540x960 window shows it at half
size), and the list of sprites the layout names under assets/Sprites.

Run it after changing the layout; the JSON it writes is what the game reads. Paths inside the
engine's own components (a slider's fillRect, a scroll bar's handleRect) are from the UI root, since
the screens are built as parts of it; the screens' own fields are from the screen's object.
"""
import argparse
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "Scenes" / "UI"
SPRITES = ROOT / "assets" / "Sprites"

# --- palette ----------------------------------------------------------------------------------
WHITE = "#FFFFFF"
INK = "#2B2340"
DIM = [0, 0, 0, 0.6]
GREEN = "#4CB944"
ORANGE = "#F28C28"
GREY = "#9A9A9A"
RED = "#E5484D"
HUD = [0.1, 0.08, 0.18, 0.55]

used_sprites: set[str] = set()

# The pictures are drawn at build time by tools/art (make_art) into the generated resource root;
# it fails the build when this list names a sprite it does not draw. Most pictures are in full
# colour, so their images are white; a few are white shapes that the image's colour tints.
# Pictures stretched to many sizes are 9-slice pictures: their images are of type Sliced (the
# borders are in Sprites/sprite_borders.json of the generated root). Keep in step with make_art.
SLICED = {"panel", "panel_win", "panel_fail", "button_green", "button_orange", "button_gold", "button_grey",
          "pill", "bar_back", "bar_fill", "finger_dot", "shop_cell", "shop_select"}


def sprite(name: str) -> str:
    path = f"Sprites/UI/{name}"
    used_sprites.add(path)
    return path


# --- building blocks ----------------------------------------------------------------------------

def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch(inset=0):
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [-2 * inset, -2 * inset]}


def node(name, components=(), children=(), active=True):
    n = {"name": name, "components": list(components)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def image(color=WHITE, spr=None, raycast=False, **extra):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if spr:
        c["sprite"] = sprite(spr)
        if spr in SLICED:
            c["imageType"] = "Sliced"
    c.update(extra)
    return c


def text(value, size, color=WHITE, align="MiddleCenter", bold=False, raycast=False):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align, "raycastTarget": raycast}
    if bold:
        c["fontStyle"] = "Bold"
    return c


def label(name, value, size, pos=(0, 0), box=(400, 100), color=WHITE, align="MiddleCenter", bold=False,
          anchor=(0.5, 0.5), active=True):
    return node(name, [rect(pos, box, anchor), text(value, size, color, align, bold)], active=active)


def pic(name, pos, size, color=WHITE, spr=None, anchor=(0.5, 0.5), children=(), active=True, **extra):
    return node(name, [rect(pos, size, anchor), image(color, spr, **extra)], children, active)


def button(name, pos, size, caption=None, color=WHITE, spr=None, anchor=(0.5, 0.5), font=56, children=(),
           group=False, active=True):
    comps = [rect(pos, size, anchor), image(color, spr, raycast=True), {"type": "Button"}]
    if group:
        comps.append({"type": "CanvasGroup"})
    kids = list(children)
    if caption is not None:
        kids.append(label("Text", caption, font, box=(size[0] - 20, size[1] - 10), bold=True))
    return node(name, comps, kids, active)


def dim(name="Dim"):
    # Takes every touch that misses the panel, so nothing behind a dialog can be pressed.
    return node(name, [stretch(), image(DIM, raycast=True)])


def screen(name, component, children, active=False, group=False):
    comps = [stretch()]
    if group:
        comps.append({"type": "CanvasGroup"})
    comps.append(component)
    return node(name, comps, children, active)


# --- the screens --------------------------------------------------------------------------------

def play_ui():
    return screen("PlayUI", {"type": "M_PlayUI", "txt_coin": "Counter/txt_coin"}, [
        pic("Counter", (0, -330), (420, 120), HUD, "pill", anchor=(0.5, 1), children=[
            pic("Icon", (-150, 0), (84, 84), WHITE, "coin"),
            label("txt_coin", "0", 72, (40, 0), (300, 110), bold=True),
        ]),
    ])


def level_progress_ui():
    return screen("LevelProgressUI", {"type": "M_LevelProgressUI", "txt_currentLevel": "Bar/Level/txt_currentLevel",
                                      "Progress": "Bar/Progress", "PotionValue": "Potion/PotionValue",
                                      "PotionFire": "Potion/PotionFire"}, [
        node("Bar", [rect((0, -120), (900, 110), (0.5, 1))], [
            pic("Level", (-390, 0), (110, 110), WHITE, "level_badge", children=[
                label("txt_currentLevel", "1", 56, box=(110, 110), bold=True),
            ]),
            node("Progress", [rect((60, 0), (700, 40)), {"type": "Slider", "interactable": False, "transition": "None",
                                                         "minValue": 0, "maxValue": 100, "value": 0,
                                                         "fillRect": "LevelProgressUI/Bar/Progress/Fill Area/Fill"}], [
                pic("Background", (0, 0), (700, 40), WHITE, "bar_back"),
                node("Fill Area", [stretch(4)], [
                    node("Fill", [rect((0, 0), (0, 0), (0, 0), (0, 1)), image(GREEN, "bar_fill")]),
                ]),
            ]),
        ]),
        node("Potion", [rect((0, -230), (560, 60), (0.5, 1))], [
            pic("PotionBack", (0, 0), (520, 44), WHITE, "potion_back"),
            pic("PotionValue", (0, 0), (520, 44), WHITE, "potion_fill", imageType="Filled",
                fillMethod="Horizontal", fillOrigin=0, fillAmount=0),
            pic("PotionFire", (300, 0), (90, 110), WHITE, "potion_fire", active=False),
            pic("Bottle", (-300, 0), (70, 90), WHITE, "potion_bottle"),
        ]),
    ])


def coin():
    # Wide enough for a seven-digit balance on one line.
    return node("Coin", [rect((40, -60), (430, 110), (0, 1), pivot=(0, 1)), image(HUD, "pill")], [
        pic("Icon", (-160, 0), (84, 84), WHITE, "coin"),
        label("Text", "0", 60, (40, 0), (300, 100), align="MiddleLeft", bold=True),
    ])


def money_pieces_ui():
    return node("MoneyPiecesUI", [rect((100, -235), (130, 130), (0, 1)), {"type": "CanvasGroup"},
                                  {"type": "M_MoneyPiecesUI", "icon": "icon",
                                   "imgs": [sprite(f"money_pieces_{i}") for i in range(5)], "moveDuration": 0.3}], [
        pic("icon", (0, 0), (124, 124), WHITE, "money_pieces_0"),
    ])


def gold_durian_ui():
    # Below the level path, whose first node reaches this far left.
    return node("GoldDurianUI", [rect((110, -620), (160, 160), (0, 1)), image([1, 1, 1, 0], raycast=True),
                                 {"type": "Button"}, {"type": "CanvasGroup"},
                                 {"type": "GoldDurianUI", "icon": "icon", "adIcon": "adIcon", "moveDuration": 0.3}], [
        pic("icon", (0, 0), (150, 150), WHITE, "gold_durian"),
        pic("adIcon", (55, -55), (60, 60), WHITE, "video_mark", active=False),
    ], active=False)


def level_node(name, current=False):
    size = 150 if current else 120
    # The number's box is wider than the node, so four digits stay on one line.
    kids = [label("LevelNum", str(name), 56 if current else 44, box=(size + 80, size), color=INK, bold=True)]
    if current:
        kids.append(pic("Key", (0, 0), (110, 110), WHITE, "key", active=False, children=[
            label("Text", str(name), 40, (0, -70), (120, 60), color=INK, bold=True)]))
    else:
        kids.append(pic("KeyIcon", (0, 0), (80, 80), WHITE, "key", active=False))
    return pic(str(name), (0, 0), (size, size), WHITE, "node_current" if current else "node_next", children=kids)


def guide_ui():
    return screen("GuideUI", {"type": "M_GuideUI", "Btn_Skip": "Btn_Skip", "Btn_Start": "Btn_Start",
                              "Scroll": "Hint/Scroll", "Tip": "Hint/Tip", "KeyLevelInfo": "KeyLevelInfo",
                              "Keys": "Keys", "nextIcon": sprite("node_next"), "currentIcon": sprite("node_current"),
                              "passIcon": sprite("node_pass"), "nextColor": INK, "currentColor": WHITE,
                              "passColor": WHITE}, [
        # The whole screen is the start area; everything else of the guide lies over it.
        node("Btn_Start", [stretch(), image([1, 1, 1, 0], raycast=True)]),
        # A groove the level nodes sit on, like beads on a string.
        pic("Path", (0, -420), (660, 20), WHITE, "bar_back", anchor=(0.5, 1)),
        node("KeyLevelInfo", [rect((0, -420), (900, 160), (0.5, 1)),
                              {"type": "RowLayout", "spacing": 160, "direction": "RightToLeft"}],
             [level_node(n, n == 3) for n in (1, 2, 3, 4, 5)]),
        node("Keys", [rect((0, -560), (320, 90), (0.5, 1)), {"type": "RowLayout", "spacing": 100}],
             [pic(f"Key{i}", (0, 0), (80, 80), WHITE, "key", active=False) for i in (1, 2, 3)]),
        node("Hint", [rect((0, 360), (700, 300), (0.5, 0))], [
            node("Scroll", [rect((0, -90), (600, 36)), image(WHITE, "bar_back"),
                            {"type": "Scrollbar", "interactable": False, "transition": "None", "size": 0.2,
                             "value": 0, "handleRect": "GuideUI/Hint/Scroll/Sliding Area/Handle"}], [
                node("Sliding Area", [stretch()], [node("Handle", [stretch(), image(WHITE, "finger_dot")])]),
            ]),
            pic("Tip", (0, 40), (170, 170), WHITE, "finger"),
            # Narrow enough to clear the SHOP and TASKS buttons either side of it.
            pic("CaptionBack", (0, 160), (560, 92), HUD, "pill"),
            label("Caption", "Hold and drag to run", 46, (0, 160), (540, 80), bold=True),
        ]),
        button("Btn_Skip", (-170, 640), (240, 110), "SKIP", WHITE, "button_orange", anchor=(1, 0), font=48,
               children=[pic("AD", (100, 40), (50, 50), WHITE, "video_mark")], active=False),
    ], active=True)


def idle_ui():
    return screen("IdleUI", {"type": "M_IdleUI", "Btn_Settings": "Btn_Settings",
                             "Settings_Btn_Voice": "Settings_Btn_Voice",
                             "Settings_Btn_Vibrate": "Settings_Btn_Vibrate", "Btn_Shop": "Btn_Shop", "Btn_Task": "Btn_Task",
                             "Img_Voice_Open": sprite("voice_on"), "Img_Voice_Close": sprite("voice_off"),
                             "Img_Vibrate_Open": sprite("vibrate_on"), "Img_Vibrate_Close": sprite("vibrate_off")}, [
        button("Btn_Settings", (-100, -100), (120, 120), None, WHITE, "settings", anchor=(1, 1)),
        button("Settings_Btn_Voice", (-100, -245), (110, 110), None, WHITE, "voice_on", anchor=(1, 1)),
        button("Settings_Btn_Vibrate", (-100, -375), (110, 110), None, WHITE, "vibrate_on", anchor=(1, 1)),
        # The shop picture leaves its lower band for the caption.
        button("Btn_Shop", (150, 420), (200, 200), None, WHITE, "shop", anchor=(0, 0),
               children=[label("Text", "SHOP", 44, (0, -64), (180, 60), bold=True)]),
        button("Btn_Task", (-150, 420), (200, 200), None, WHITE, "tasks", anchor=(1, 0),
               children=[label("Text", "TASKS", 44, (0, -118), (200, 60), bold=True)]),
    ], active=True)


def end_ui():
    stat = lambda name, caption, y: [label(f"{name}Label", caption, 44, (-180, y), (360, 70), INK, "MiddleLeft"),
                                     label(name, "0", 48, (200, y), (300, 70), INK, "MiddleRight", bold=True)]
    return screen("EndUI", {"type": "M_EndUI", "btn_No": "BG/btn_No", "Btn_Contrnue": "BG/Btn_Contrnue",
                            "txt_levelCoin": "BG/txt_levelCoin", "txt_time": "BG/Stats/txt_time",
                            "txt_cutCount": "BG/Stats/txt_cutCount",
                            "txt_cutCountRampage": "BG/Stats/txt_cutCountRampage",
                            "BG": "BG", "MultipleImg": "BG/MultipleImg", "winnerBG": sprite("panel_win"),
                            "failBG": sprite("panel_fail"),
                            "Img_Multiples": [sprite(f"multiple_x{k}") for k in (2, 4, 6, 8)],
                            "CoinIcon": sprite("coin"), "txt_title": "BG/txt_title", "Stats": "BG/Stats",
                            "LevelCoinIcon": "BG/Coin"}, [
        dim(),
        # Low and short enough to clear the coin counter and the money-piece badge above it.
        node("BG", [rect((0, 130), (920, 1040)), image(WHITE, "panel_win")], [
            label("txt_title", "Level Complete", 72, (0, 425), (760, 110), INK, bold=True),
            pic("Coin", (-230, 320), (100, 100), WHITE, "coin"),
            # Tall enough for a reward level's three lines (money/target, a gap, the reward), which
            # start where an ordinary level's one line stands, beside the coin.
            label("txt_levelCoin", "$0", 72, (40, 220), (700, 300), INK, "UpperCenter", bold=True),
            pic("MultipleImg", (0, 140), (280, 140), WHITE, "multiple_x2"),
            node("Stats", [rect((0, -10), (800, 300))], [
                *stat("txt_time", "Time", 40),
                *stat("txt_cutCount", "Fruit cut", -40),
                *stat("txt_cutCountRampage", "Rampage cuts", -120),
            ]),
            button("Btn_Contrnue", (0, -280), (600, 160), "continue", WHITE, "button_green", font=60,
                   children=[pic("AD", (-240, 0), (70, 70), WHITE, "video_mark")]),
            node("btn_No", [rect((0, -430), (380, 100)), image([1, 1, 1, 0], raycast=True), {"type": "Button"},
                            {"type": "CanvasGroup"}], [
                node("BG", [stretch(), image(WHITE, "button_grey")], [
                    label("Caption", "No, thanks", 44, box=(360, 90), bold=True)]),
                # A reward level's confirmation: a button of its own, not bare text.
                node("Text", [stretch(), image(WHITE, "button_green")], [
                    label("Label", "OK", 56, box=(360, 90), bold=True)], active=False),
            ]),
        ]),
    ])


def revive_ui():
    return screen("ReviveUI", {"type": "M_ReviveUI", "btn_No": "Panel/btn_No", "Btn_Contrnue": "Panel/Btn_Contrnue",
                               "txt_levelCoin": "Panel/txt_levelCoin", "countDown": "Panel/countDown"}, [
        dim(),
        node("Panel", [rect((0, 100), (900, 900)), image(WHITE, "panel")], [
            label("Title", "Revive?", 80, (0, 340), (800, 120), INK, bold=True),
            label("txt_levelCoin", "$0", 64, (0, 200), (600, 100), INK, bold=True),
            node("countDown", [rect((0, 60), (700, 44)), {"type": "Slider", "interactable": False,
                                                          "transition": "None", "minValue": 0, "maxValue": 1,
                                                          "value": 1, "fillRect": "ReviveUI/Panel/countDown/Fill Area/Fill"}], [
                pic("Background", (0, 0), (700, 44), WHITE, "bar_back"),
                node("Fill Area", [stretch(4)], [node("Fill", [rect((0, 0), (0, 0), (0, 0), (0, 1)),
                                                              image(RED, "bar_fill")])]),
            ]),
            button("Btn_Contrnue", (0, -130), (600, 160), "Revive", WHITE, "button_green", font=60,
                   children=[pic("AD", (-240, 0), (70, 70), WHITE, "video_mark")]),
            button("btn_No", (0, -320), (380, 100), "No, thanks", WHITE, "button_grey", font=44, group=True),
        ]),
    ])


def skip_ui():
    return screen("SkipUI", {"type": "M_SkipUI", "Btn_Skip": "BG/Btn_Skip", "Btn_No": "BG/Btn_No", "BG": "BG"}, [
        dim(),
        node("BG", [rect((0, 0), (860, 700)), image(WHITE, "panel")], [
            label("Title", "Skip this level?", 64, (0, 220), (800, 120), INK, bold=True),
            button("Btn_Skip", (0, -40), (560, 150), "Skip", WHITE, "button_orange", font=60,
                   children=[pic("AD", (-220, 0), (70, 70), WHITE, "video_mark")]),
            button("Btn_No", (0, -230), (360, 100), "No, thanks", WHITE, "button_grey", font=44),
        ]),
    ], group=True)


def task_ui():
    return screen("TaskUI", {"type": "M_TaskUI", "title": "Panel/title", "btn_getMoney": "Panel/btn_getMoney",
                             "taskItemImg": [f"Panel/Points/Point{i}" for i in range(4)],
                             "DefaultPoint": sprite("task_point"), "CompletePoint": sprite("task_point_done"),
                             "CoinIcon": sprite("coin"), "MoneyIcon": sprite("money"),
                             "btn_Close": "Panel/btn_Close"}, [
        dim(),
        node("Panel", [rect((0, 100), (900, 800)), image(WHITE, "panel")], [
            label("title", "", 56, (0, 230), (800, 200), INK, bold=True),
            node("Points", [rect((0, 40), (700, 90)), {"type": "RowLayout", "spacing": 170}],
                 [pic(f"Point{i}", (0, 0), (80, 80), WHITE, "task_point") for i in range(4)]),
            button("btn_getMoney", (0, -150), (300, 150), None, WHITE, "button_gold", children=[
                pic("light", (0, 0), (260, 260), [1, 1, 0.6, 0.6], "glow", active=False),
                pic("icon", (0, 0), (110, 110), WHITE, "coin")]),
            button("btn_Close", (380, 330), (100, 100), None, WHITE, "button_close"),
        ]),
    ])


SHOP_COLUMNS, SHOP_ROWS = 3, 3


def shop_cell(i):
    x, y = (i % SHOP_COLUMNS - 1) * 290, (SHOP_ROWS // 2 - i // SHOP_COLUMNS) * 320
    return node(f"Cell{i}", [rect((x, y), (270, 300)), image(WHITE, "shop_cell", raycast=True), {"type": "Button"},
                             {"type": "M_ShopItemCellUI", "icon": "icon", "select": "select", "have": "have",
                              "coin": "coin"}], [
        pic("icon", (0, 28), (210, 210), WHITE, "skin"),
        # The price tag; its text is the price.
        pic("coin", (0, -108), (230, 72), INK, "pill", children=[
            pic("Coin", (-78, 0), (56, 56), WHITE, "coin"),
            label("Text", "$0", 44, (24, 0), (160, 64), bold=True),
        ]),
        pic("have", (96, 112), (64, 64), WHITE, "task_point_done", active=False),
        pic("select", (0, 0), (292, 322), WHITE, "shop_select", active=False),
    ])


def shop_page():
    # One page of the shop, copied as many times as the table needs.
    return node("ShopPage", [rect((0, 0), (900, 960)), {"type": "M_ShopItemUI"}],
                [shop_cell(i) for i in range(SHOP_COLUMNS * SHOP_ROWS)])


def page_button(name, pos, flip):
    icon = pic("Icon", (0, 0), (120, 120), WHITE, "arrow")
    if flip:
        icon["rotation"] = [0, 0, 180]
    return node(name, [rect(pos, (130, 130)), image([1, 1, 1, 0], raycast=True), {"type": "Button"}], [icon])


def shop_ui():
    return screen("ShopUI", {"type": "M_ShopUI", "BG": "BG", "shopItemPre": "Scenes/UI/ShopPage",
                             "shopItemParent": "BG/Content/Pages", "Mask": "Mask", "tips": "BG/Content/Tips/tips",
                             "btn_Close": "BG/Content/btn_Close", "btn_Prev": "BG/Content/btn_Prev",
                             "btn_Next": "BG/Content/btn_Next", "txt_Page": "BG/Content/txt_Page",
                             "Content": "BG/Content"}, [
        # The dimmed background: a tap on it closes the shop.
        node("Mask", [stretch(), image(DIM, raycast=True), {"type": "Button", "transition": "None"}]),
        # Low enough to leave the balance badges above it in view.
        node("BG", [rect((0, -80), (954, 1440)), image(WHITE, "panel", raycast=True)], [node("Content", [
            rect((0, 0), (954, 1440))], [
            label("Title", "SHOP", 80, (0, 600), (800, 120), INK, bold=True),
            button("btn_Close", (410, 640), (100, 100), None, WHITE, "button_close"),
            node("Pages", [rect((0, 40), (900, 960))]),
            node("Tips", [rect((0, -480), (860, 90))], [
                label("tips", "", 56, box=(860, 90), color=RED, bold=True, active=False)]),
            page_button("btn_Prev", (-300, -590), True),
            label("txt_Page", "", 52, (0, -590), (240, 90), INK, bold=True),
            page_button("btn_Next", (300, -590), False),
        ])]),
    ])


DRAW_BOXES = 6


def prize_draw_ui():
    # Two rows of three boxes; a closed box sits a little dim, an opened one lights up white.
    boxes = []
    for i in range(DRAW_BOXES):
        boxes.append(pic(f"Box{i}", ((i % 3 - 1) * 270, (0.5 - i // 3) * 290), (250, 250), [0.82, 0.82, 0.82, 1],
                         "box", raycast=True, children=[
            node("Content", [rect((0, 0), (230, 230))], [pic("Icon", (0, 24), (150, 150), WHITE, "coin"),
                                                          label("Num", "", 44, (0, -80), (240, 64), INK, bold=True)],
                 active=False),
            pic("Lid", (0, 0), (250, 250), WHITE, "box_lid"),
        ]))
    return screen("PrizeDrawUI", {"type": "PrizeDrawUI", "gride": "Panel/gride", "closeTipsUI": "closeTipsUI",
                                  "playerKeysNum": "Panel/Keys/playerKeysNum", "btn_draw": "Panel/btn_draw",
                                  "btn_close": "Panel/btn_close", "prizeIcon": "Panel/Prize/prizeIcon",
                                  "SomeCoin_Icon": sprite("coin_pile")}, [
        dim(),
        node("Panel", [rect((0, 0), (960, 1500)), image(WHITE, "panel")], [
            label("Title", "Super Skin", 76, (0, 630), (760, 110), INK, bold=True),
            node("Prize", [rect((0, 420), (300, 300))], [
                pic("Glow", (0, 0), (340, 340), [1, 0.85, 0.35, 0.8], "glow"),
                pic("prizeIcon", (0, 0), (240, 240), WHITE, "coin_pile"),
            ]),
            label("Hint", "Every key opens a box", 44, (0, 230), (800, 70), INK),
            node("gride", [rect((0, -90), (820, 580))], boxes),
            node("Keys", [rect((-230, -560), (300, 110))], [pic("Key", (-70, 0), (96, 96), WHITE, "key"),
                                                             label("playerKeysNum", "x0", 60, (60, 0), (160, 90),
                                                                   INK, bold=True)]),
            button("btn_draw", (160, -560), (400, 150), None, WHITE, "button_green", children=[
                pic("AD", (-130, 0), (76, 76), WHITE, "video_mark"),
                label("Num", "Draw", 60, (30, 0), (260, 120), bold=True)]),
            button("btn_close", (420, 690), (100, 100), None, WHITE, "button_close"),
        ]),
        node("closeTipsUI", [stretch()], [dim(), node("BG", [rect((0, 0), (820, 560)), image(WHITE, "panel")], [
            label("Title", "Leave the draw?", 64, (0, 170), (760, 100), INK, bold=True),
            label("Body", "The keys you still hold will be lost.", 44, (0, 60), (760, 110), INK),
            button("Btn_Continue", (-190, -140), (320, 130), "Stay", WHITE, "button_green", font=52),
            button("Btn_Close", (190, -140), (320, 130), "Leave", WHITE, "button_grey", font=52)])], active=False),
    ])


def free_skin_ui():
    return screen("FreeSkinUI", {"type": "FreeSkinUI", "btn_close": "Panel/btn_close", "btn_get": "Panel/btn_get",
                                 "icon": "Panel/icon", "light": "Panel/light"}, [
        dim(),
        node("Panel", [rect((0, 0), (900, 1100)), image(WHITE, "panel")], [
            label("Title", "Free Skin", 72, (0, 460), (800, 110), INK, bold=True),
            pic("light", (0, 120), (560, 560), [1, 0.9, 0.5, 0.7], "glow"),
            pic("icon", (0, 120), (320, 320), WHITE, "skin"),
            label("Body", "Wear it free for your next run", 46, (0, -150), (800, 80), INK),
            button("btn_get", (0, -320), (560, 150), "Try it", WHITE, "button_green", font=60,
                   children=[pic("AD", (-220, 0), (70, 70), WHITE, "video_mark")]),
            button("btn_close", (390, 500), (100, 100), None, WHITE, "button_close"),
        ]),
    ])


def gold_durian_game_ui():
    return screen("GoldDurianGameUI", {
        "type": "GoldDurianGameUI", "icon": "icon", "countdown": "Top/countdown", "coin": "Top/Coins/coin",
        "coinTipsPre": "Scenes/UI/GoldDurian/CoinTips", "settlement": "settlement",
        "settlementCoin": "settlement/Panel/settlementCoin",
        "settlementBtnCollect": "settlement/Panel/settlementBtnCollect",
        "settlementBtnContinue": "settlement/Panel/settlementBtnContinue",
        "settlementBG": "settlement/settlementBG", "GoldenLight": "GoldenLight", "hand": "hand/Finger",
        "KnifeLightPres": [f"Scenes/UI/GoldDurian/Slash{i}" for i in range(3)],
        "Fx": "Scenes/UI/GoldDurian/Fx"}, [
        node("Back", [stretch(), image("#3A2A05", raycast=True)]),
        # The flash of every tap, behind the durian so the fruit stays readable.
        node("GoldenLight", [stretch(), image([1, 1, 1, 0], "glow")]),
        pic("icon", (0, 0), (760, 760), WHITE, "gold_durian", raycast=True, children=[
            pic("Flash", (0, 0), (700, 700), [1, 1, 1, 0], "glow")]),
        node("Top", [rect((0, -230), (900, 300), (0.5, 1))], [
            label("Title", "GOLDEN DURIAN", 72, (0, 90), (900, 100), "#FFE066", bold=True),
            pic("TimeBack", (0, -20), (360, 110), HUD, "pill"),
            label("countdown", "8.80S", 68, (0, -20), (340, 100), bold=True),
            node("Coins", [rect((0, -140), (360, 100))], [
                pic("Back", (0, 0), (360, 96), HUD, "pill"),
                pic("Icon", (-120, 0), (80, 80), WHITE, "coin"),
                label("coin", "0", 60, (40, 0), (240, 90), bold=True)]),
        ]),
        label("Tip", "Tap the durian as fast as you can!", 48, (0, 300), (1000, 80), anchor=(0.5, 0)),
        node("hand", [rect((170, -220), (200, 200))], [pic("Finger", (0, 0), (200, 200), WHITE, "finger")]),
        node("settlement", [stretch()], [
            node("Dim", [stretch(), image(DIM, raycast=True)]),
            pic("settlementBG", (0, 180), (1000, 1000), [1, 0.85, 0.3, 1], "glow"),
            node("Panel", [rect((0, 0), (860, 900))], [
                label("Title", "Time's up!", 84, (0, 380), (800, 120), "#FFE066", bold=True),
                pic("Coin", (0, 180), (260, 260), WHITE, "coin_pile"),
                label("settlementCoin", "0", 110, (0, -20), (700, 140), bold=True),
                button("settlementBtnCollect", (0, -200), (560, 160), None, WHITE, "button_green", children=[
                    pic("AD", (-200, 0), (80, 80), WHITE, "video_mark"),
                    label("Text", "Collect x2", 60, (40, 0), (380, 120), bold=True)]),
                button("settlementBtnContinue", (0, -380), (400, 110), "Continue", WHITE, "button_grey", font=48),
            ]),
        ], active=False),
    ])


def gold_durian_coin_tips():
    return node("CoinTips", [rect((0, 0), (360, 140)), {"type": "CanvasGroup", "blocksRaycasts": False}], [
        label("Text", "+ 6", 84, (30, 0), (260, 130), "#FFE066", bold=True),
        pic("Image", (-130, 0), (100, 100), WHITE, "coin", active=False),
    ])


def gold_durian_slash(i):
    return node(f"Slash{i}", [rect((0, 0), (400, 160)), image(WHITE, f"slash_{i}")])


def gold_durian_fx():
    frames = [sprite(f"burst_{i}") for i in range(6)]
    return node("Fx", [rect((0, 0), (1000, 1000)), image(WHITE, "burst_0"),
                       {"type": "UIImagAnimation", "Framerate": 12, "IsLoop": True, "sprites": frames}])


def appraise_ui():
    return screen("AppraiseUI", {"type": "M_AppraiseUI", "Btn_Go": "Panel/Btn_Go", "Btn_Close": "Panel/Btn_Close"}, [
        dim(),
        node("Panel", [rect((0, 0), (860, 760)), image(WHITE, "panel")], [
            label("Title", "Enjoying the game?", 64, (0, 260), (800, 110), INK, bold=True),
            label("Body", "Tell us with a rating in the store.", 44, (0, 140), (760, 120), INK),
            pic("Stars", (0, 10), (500, 100), WHITE, "stars"),
            button("Btn_Go", (0, -150), (520, 140), "Rate now", WHITE, "button_green", font=56),
            button("Btn_Close", (0, -300), (360, 100), "Not now", WHITE, "button_grey", font=44),
        ]),
    ], group=True)


def reward_tips_ui():
    return node("RewardTipsUI", [rect((0, 260), (700, 700)), {"type": "CanvasGroup", "blocksRaycasts": False},
                                 {"type": "RewardTipsUI", "icon": "icon", "Bg": "Bg", "title": "title"}], [
        pic("Bg", (0, 60), (620, 620), [1, 0.9, 0.45, 1], "glow"),
        pic("icon", (0, 60), (260, 260), WHITE, "coin"),
        label("title", "", 96, (0, -230), (700, 140), bold=True),
    ], active=False)


def tips_ui():
    # Low on the screen: toasts come up over the end screen too, whose buttons sit mid-screen.
    return node("TipsUI", [rect((0, -700), (900, 130)), image([0, 0, 0, 0.75], "pill"),
                           {"type": "CanvasGroup", "blocksRaycasts": False},
                           {"type": "M_TipsUI", "txt": "txt", "cg": "."}], [
        label("txt", "", 44, box=(860, 120)),
    ], active=False)


def loading_ui():
    return screen("LoadingUI", {"type": "LoadingUI", "img_value": "Bar/img_value", "txt_value": "Bar/txt_value",
                                "txt_v": "txt_v", "txt_i": "txt_i"}, [
        node("Back", [stretch(), image(WHITE, "loading_back", raycast=True)]),
        label("Title", "ORCHARD RUN", 110, (0, 300), (1000, 200), bold=True),
        label("txt_i", "[GameName] is getting the orchard ready", 44, (0, 120), (1000, 100)),
        node("Bar", [rect((0, -300), (820, 60))], [
            pic("Back", (0, 0), (820, 60), WHITE, "bar_back"),
            pic("img_value", (0, 0), (800, 44), WHITE, "loading_fill", imageType="Filled", fillMethod="Horizontal",
                fillOrigin=0, fillAmount=0),
            label("txt_value", "0%", 44, (0, -80), (300, 70), bold=True),
        ]),
        label("txt_v", "version", 36, (0, 80), (600, 60), anchor=(0.5, 0)),
    ])


def ui_root():
    # Later siblings draw on top. The end screen comes with the coin counter and the money-piece
    # badge, so both stand over it (and over the home screen and the shop), under the dialogs.
    screens = [("PlayUI", "playUI"), ("LevelProgressUI", "levelProgressUI"), ("GuideUI", "guideUI"),
               ("IdleUI", "idleUI"), ("GoldDurianUI", "goldDurianUI"), ("ShopUI", "shopUI"),
               ("EndUI", "endUI"), ("MoneyPiecesUI", "moneyPiecesUI"), ("ReviveUI", "reviveUI"), ("TaskUI", "taskUI"),
               ("SkipUI", "skipUI"), ("PrizeDrawUI", "prizeDrawUI"), ("FreeSkinUI", "freeSkinUI"),
               ("GoldDurianGameUI", "goldDurianGameUI"), ("AppraiseUI", "appraiseUI"),
               ("RewardTipsUI", "rewardTipsUI"), ("TipsUI", "tipsUI"), ("LoadingUI", "loadingUI")]
    fields = {field: name for name, field in screens}
    fields["Coin"] = "Coin"
    children = []
    for name, _ in screens:
        children.append({"template": f"Scenes/UI/{name}"})
        if name == "EndUI":
            children.append({"template": "Scenes/UI/Coin"})
            children.append({"template": "Scenes/UI/GiftMoneyUI"})
    return {"name": "UI", "components": [
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.0, "sortingOrder": 0},
        {"type": "M_UI", **fields}], "children": children}


def sdk_layouts():
    # The reward SDK's templates (the card dialog, the ranking list) live beside the SDK's code;
    # this script writes them with the rest, from the same building blocks.
    sys.path.insert(0, str(ROOT / "reward_sdk" / "gift"))
    sys.dont_write_bytecode = True
    import dialog_layout
    import ranking_layout
    return dialog_layout, ranking_layout


def outputs():
    files = {
        "PlayUI": play_ui(), "LevelProgressUI": level_progress_ui(), "GuideUI": guide_ui(), "IdleUI": idle_ui(),
        "Coin": coin(), "MoneyPiecesUI": money_pieces_ui(), "GoldDurianUI": gold_durian_ui(), "EndUI": end_ui(),
        "ReviveUI": revive_ui(), "TaskUI": task_ui(), "ShopUI": shop_ui(), "ShopPage": shop_page(), "SkipUI": skip_ui(),
        "PrizeDrawUI": prize_draw_ui(), "FreeSkinUI": free_skin_ui(), "GoldDurianGameUI": gold_durian_game_ui(),
        "AppraiseUI": appraise_ui(), "RewardTipsUI": reward_tips_ui(), "TipsUI": tips_ui(),
        "LoadingUI": loading_ui(), "GiftMoneyUI": sdk_layouts()[0].gift_money_ui(sys.modules[__name__]),
        "GoldDurian/CoinTips": gold_durian_coin_tips(), "GoldDurian/Fx": gold_durian_fx(),
        **{f"GoldDurian/Slash{i}": gold_durian_slash(i) for i in range(3)},
    }
    files["UI"] = ui_root()
    return files


def render(doc) -> str:
    out = json.dumps(doc, indent=2, ensure_ascii=False)
    return re.sub(r"\[\s+([-0-9.eE,\s]+?)\s+\]", lambda m: "[" + ", ".join(m.group(1).split()).replace(",,", ",") + "]",
                  out) + "\n"


def files() -> dict[Path, str]:
    out = {OUT / f"{name}.json": render(doc) for name, doc in outputs().items()}
    for layout in sdk_layouts():
        for path, doc in layout.outputs(sys.modules[__name__]).items():
            out[ROOT / "assets" / f"{path}.json"] = render(doc)
    manifest = {"about": "Sprites the UI layout names (Sprites/UI/<name>.png), drawn at build time by "
                         "tools/art into the generated resource root.", "sprites": sorted(used_sprites)}
    out[SPRITES / "manifest.json"] = render(manifest)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail when a committed file differs from what this script makes")
    args = parser.parse_args()
    wanted = files()
    if args.check:
        stale = [p for p, text in wanted.items() if not p.exists() or p.read_text(encoding="utf-8") != text]
        for p in stale:
            print(f"{p.relative_to(ROOT)} is not what screens/make_ui_layout.py makes; run it", file=sys.stderr)
        return 1 if stale else 0
    for path, text in wanted.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
