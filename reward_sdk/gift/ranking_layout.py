"""The ranking list's templates: the screen (Gift/RankingListUI, and China/RankingListUI in Chinese)
and one row (Gift/RankingListItem), on the 1080x1920 canvas. screens/make_ui_layout.py writes them
with the rest of the layout, using its building blocks (passed in as `ui`), so the sprites named here join the art tool's list.

The screen stretches over whatever holds it (the gift card dialog). A panel carries the podium of
the first three, the column heads, the rows' scrolling view and, at the bottom, the player's
picture beside the login button. The screen's code places the rows under the content and grows it.
"""

GOLD = "#FFE266"
CREAM = "#FFF7E6"
MUTED = "#7A6650"  # column heads, dates and times: quieter than names, still easy to read

# Podium places, left to right on screen: the place's name, its x, the pedestal's height and tint.
PODIUM = [("2", -290, 170, "#C9D3E0"), ("1", 0, 230, "#FFD45A"), ("3", 290, 130, "#E7A873")]
ROW_SIZE = (900, 96)
ROW_SPACING = 10
VIEW_SIZE = (900, 760)

# The screen's own words in each country: the title and the column heads. The login button's
# caption is the code's.
WORDS = {
    "Foreign": {"title": "TOP CASH-OUTS", "heads": ["#", "Name", "Date", "Time", "Amount"]},
    "China": {"title": "提现排行榜", "heads": ["排名", "昵称", "日期", "时间", "金额"]},
}


def plain_text(node):
    # Players' names are not markup: "<b>" in a name shows as typed.
    for c in node["components"]:
        if c["type"] == "Text":
            c["richText"] = False
    return node


def podium_place(ui, name, x, height, tint):
    base = -170
    return ui.node(name, [ui.rect((x, base + height + 150), (290, 70)),
                          {**ui.text("", 40, ui.INK, bold=True), "richText": False}], [
        ui.pic("Medal", (0, -75), (110, 110), ui.WHITE, f"ranking_medal_{name}"),
        ui.pic("Pedestal", (0, -150 - height / 2), (250, height), tint, "ranking_podium", imageType="Sliced"),
    ])


def ranking_list_ui(ui, country):
    words = WORDS[country]
    fields = {"type": "RankingListUI", "btn_close": "Panel/btn_close", "btn_login": "Panel/Login/btn_login",
              "pre_item": "Gift/RankingListItem", "pre_item_parent": "Panel/List/Viewport/Content",
              "topThree": "Panel/topThree", "head": "Panel/Login/Head/head",
              "me_login_text_color": ui.WHITE, "me_price_text_color": GOLD, "rowSpacing": ROW_SPACING}
    columns = list(zip(words["heads"], (-395, -170, 75, 205, 355), (90, 340, 130, 130, 170)))
    return ui.node("RankingListUI", [ui.stretch(), {"type": "CanvasGroup"}, fields], [
        ui.dim(),
        ui.node("Panel", [ui.rect((0, -10), (990, 1700)), ui.image(ui.WHITE, "panel", raycast=True)], [
            ui.label("Title", words["title"], 72, (0, 745), (760, 110), ui.INK, bold=True),
            ui.button("btn_close", (430, 775), (110, 110), None, ui.WHITE, "button_close"),
            ui.pic("Stage", (0, 440), (920, 440), CREAM, "ranking_stage", imageType="Sliced"),
            ui.node("topThree", [ui.rect((0, 440), (920, 440))],
                    [podium_place(ui, *place) for place in PODIUM]),
            ui.node("Heads", [ui.rect((0, 175), (900, 60))],
                    [ui.label(f"Head{i}", title, 34, (x, 0), (w, 60), MUTED, bold=True)
                     for i, (title, x, w) in enumerate(columns)]),
            # The rows scroll inside the view, which cuts them off at its edges; its clear image
            # takes the finger anywhere in the view, between rows too.
            ui.node("List", [ui.rect((0, -245), VIEW_SIZE),
                             {"type": "ScrollRect", "content": "Viewport/Content", "viewport": "Viewport",
                              "vertical": True, "horizontal": False}], [
                ui.node("Viewport", [ui.stretch(), ui.image([1, 1, 1, 0], raycast=True), {"type": "RectMask2D"}], [
                    ui.node("Content", [ui.rect((0, 0), (VIEW_SIZE[0], 0), (0.5, 1), pivot=(0.5, 1))]),
                ]),
            ]),
            ui.node("Login", [ui.rect((0, -725), (900, 170))], [
                # The ring goes over the picture: a square photo shows with its corners hidden.
                ui.node("Head", [ui.rect((-300, 0), (150, 150))], [
                    ui.pic("head", (0, 0), (96, 96), ui.WHITE, "ranking_avatar"),
                    ui.pic("Ring", (0, 0), (150, 150), ui.WHITE, "ranking_avatar_ring"),
                ]),
                ui.button("btn_login", (90, 0), (500, 140), "FB Login", ui.WHITE, "button_facebook", font=52,
                          group=False),
            ]),
        ]),
    ])


def ranking_list_item(ui):
    w, h = ROW_SIZE
    return ui.node("RankingListItem", [
        ui.rect((0, 0), ROW_SIZE, (0.5, 1), pivot=(0.5, 1)),
        ui.image(ui.WHITE, "ranking_row", imageType="Sliced"),
        {"type": "RankingListItem", "ranking": "ranking", "name": "name", "date": "date", "time": "time",
         "price": "price"}], [
        ui.label("ranking", "", 40, (-395, 0), (90, h - 10), ui.INK, bold=True),
        plain_text(ui.label("name", "", 40, (-170, 0), (340, h - 10), ui.INK, align="MiddleLeft")),
        plain_text(ui.label("date", "", 36, (75, 0), (130, h - 10), MUTED)),
        plain_text(ui.label("time", "", 36, (205, 0), (130, h - 10), MUTED)),
        plain_text(ui.label("price", "", 40, (355, 0), (170, h - 10), "#2E9E46", bold=True)),
    ])


def outputs(ui):
    """Template path (under assets/) -> document."""
    return {"Gift/RankingListUI": ranking_list_ui(ui, "Foreign"), "China/RankingListUI": ranking_list_ui(ui, "China"),
            "Gift/RankingListItem": ranking_list_item(ui)}
