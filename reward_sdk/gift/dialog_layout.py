"""The reward SDK's gift card dialog in its two country variants, "Foreign/GiftCardDialog" (a green
card with dollars) and "China/GiftCardDialog" (a red envelope with gold and yuan), and the balance
badge of the game's UI root. screens/make_ui_layout.py writes them with its other outputs and lends
its building blocks (`L` below), so the look stays one family.

Every dialog is its own root canvas drawn above the game: a dim full-screen blocker takes every tap
that misses the panel, the animator keeps the opening and closing time ("Idle", trigger "show" to
"Open", trigger "hide" to "Hide") and DialogPop turns its states into a pop and a fade.
"""

GOLD = "#FFD54A"
CREAM = "#FFF4D6"
DEEP_GREEN = "#0E5B34"
DEEP_RED = "#7A0C12"
SOFT_INK = "#5A4A3A"

# Stretched to the panels' sizes: 9-slice pictures.
SLICED = {"gift_card", "gift_envelope", "gift_field"}

OPEN_SECONDS = 0.3
HIDE_SECONDS = 0.25

# The static texts of each variant; the texts the code writes are in the code.
WORDS = {
    "Foreign": {
        "balance": "BALANCE", "sub": "PayPal cash", "cashCaption": "Reach $100 to cash out to PayPal",
        "playMore": "Play more levels to earn more cash", "limit": "You have opened every\ncash card for today.\n"
        "Come back tomorrow for more!", "winners": "WINNERS", "formTitle": "CASH OUT", "email": "E-mail",
        "emailHint": "your@email.com", "paypal": "PayPal account", "paypalHint": "PayPal e-mail or phone",
        "submit": "SUBMIT", "confirmTitle": "CONFIRM", "confirmNote": "Please check your details",
        "ok": "OK", "back": "BACK", "doneTitle": "SUBMITTED",
        "doneNote": "Your request is on its way. Payments usually arrive within 7 working days.",
        "warnTitle": "NOTICE",
        "warnNote": "We noticed unusual activity on this device, so cash rewards are paused for it. "
                    "If you think this is a mistake, please contact us.",
        "ribbonCash": "EARN CASH", "ribbonWin": "LUCKY CASH", "ribbonRegret": "SEE YOU TOMORROW",
    },
    "China": {
        "balance": "我的余额", "sub": "可提现余额", "cashCaption": "满30元即可提现",
        "playMore": "继续闯关赢更多现金", "limit": "今日红包已领完\n明天再来吧", "winners": "提现榜",
        "formTitle": "提现", "email": "E-mail", "emailHint": "your@email.com", "paypal": "PayPal",
        "paypalHint": "PayPal 账号", "submit": "提交", "confirmTitle": "确认信息", "confirmNote": "请核对您的信息",
        "ok": "确定", "back": "返回", "doneTitle": "已提交", "doneNote": "提现申请已提交，预计7个工作日内到账。",
        "warnTitle": "提示", "warnNote": "检测到此设备存在异常行为，现金奖励已暂停。如有疑问请联系我们。",
        "ribbonCash": "现金提现", "ribbonWin": "恭喜发财", "ribbonRegret": "明日再来",
    },
}


def animator():
    return {"type": "Animator", "controller": {
        "default": "Idle",
        "states": [{"name": "Idle", "length": 1, "loop": True},
                   {"name": "Open", "length": OPEN_SECONDS, "next": "Idle"},
                   {"name": "Hide", "length": HIDE_SECONDS}],
        "transitions": [{"from": "Idle", "trigger": "show", "to": "Open"},
                        {"from": "Idle", "trigger": "hide", "to": "Hide"},
                        {"from": "Open", "trigger": "hide", "to": "Hide"}]}}


def panel(L, country, size, children, name="Panel"):
    spr = "gift_envelope" if country == "China" else "gift_card"
    return L.pic(name, (0, 40), size, L.WHITE, spr, raycast=True, children=children)


def card_ui(L, country, w):
    china = country == "China"
    ink = GOLD if china else L.WHITE
    title_color = GOLD if china else "#FFF6B0"
    card_size = (880, 1240) if china else (900, 1180)
    amount_y = 200 if china else -75
    burst_icon = L.sprite("coin") if china else L.sprite("money")

    def ribbon(name, caption):
        return L.pic(name, (0, 425 if china else 480), (640, 150), L.WHITE, "gift_ribbon", active=False, children=[
            L.label("Text", caption, 58, (0, 12), (560, 100), DEEP_RED, bold=True)])

    balance = L.pic("Balance", (0, 540) if not china else (0, 545), (520, 100), [0, 0, 0, 0.35], "pill", children=[
        L.pic("Icon", (-220, 0), (86, 86), L.WHITE, "coin" if china else "money"),
        L.label("txtTotalMoney", "$ 0.00", 56, (30, 0), (420, 100), L.WHITE, bold=True),
    ])
    if china:
        title = L.label("txtTitle", "", 52, (0, 305), (760, 150), GOLD, bold=True)
    else:
        # The longest title the code writes, "CONGRATULATION", fits on one line.
        title = L.label("txtTitle", "CONGRATULATION", 72, (0, 400), (840, 120), title_color, bold=True)

    congratulation = L.node("Congratulation", [L.rect((0, 0), (880, 800))], [
        L.pic("maskObj", (0, -40 if not china else 70), (620, 620), [1, 0.95, 0.6, 0.55], "glow", active=False),
        L.pic("moneyObj", (0, 200), (324, 225), L.WHITE, "gift_dollar" if not china else "coin"),
        L.label("CongratulationText", w["sub"], 46, (0, 45) if not china else (0, -40), (780, 70), ink),
        L.label("CongratulationMoneyText", "+ $ 0.00", 120 if not china else 110, (0, amount_y), (840, 150),
                GOLD if china else L.WHITE, bold=True),
    ])
    reach_limit = L.node("ReachLimit", [L.rect((0, 0), (880, 800))], [
        L.pic("Moon", (0, 165) if not china else (0, 140), (300, 300), [1, 1, 1, 0.9], "coin_pile"),
        L.label("LimitNote", w["limit"], 44, (0, -45), (780, 180), ink),
        L.label("ReachLimitMoneyText", "", 50, (0, -200), (780, 160), GOLD, bold=True),
    ], active=False)

    button_art = "gift_seal" if china else "button_gold"
    button_size = (300, 300) if china else (600, 170)
    button_y = -330 if china else -380
    # The domestic code swaps this picture between imgBtn_GetMoney and imgBtn_CashOut.
    main_button = L.node("GetBonusBtn", [L.rect((0, button_y), button_size), L.image(L.WHITE, button_art, raycast=True),
                                         {"type": "Button"}], [
        L.label("txtButton", "Collect", 64 if not china else 42, (0, 0 if not china else -6),
                (button_size[0] - 40 if not china else button_size[0], 120), DEEP_RED if china else "#5A3000",
                bold=True),
    ])

    fields = {"type": "GiftCardUI", "txtTotalMoney": "Card/Balance/txtTotalMoney", "txtTitle": "Card/txtTitle",
              "GetBonusBtn": "Card/GetBonusBtn", "txtButton": "Card/GetBonusBtn/txtButton", "BtnBack": "Card/BtnBack",
              "CongratulationText": "Card/Congratulation/CongratulationText",
              "CongratulationMoneyText": "Card/Congratulation/CongratulationMoneyText",
              "ReachLimitMoneyText": "Card/ReachLimit/ReachLimitMoneyText", "labelCashOut": "Card/labelCashOut",
              "Tip": "Card/Tip", "Tiptext": "Card/Tip/Tiptext", "Congratulation": "Card/Congratulation",
              "ReachLimit": "Card/ReachLimit", "maskObj": "Card/Congratulation/maskObj",
              "moneyObj": "Card/Congratulation/moneyObj", "PlayMore": "Card/PlayMore",
              "imgTitle_Cash": "Card/imgTitle_Cash", "imgTitle_Congratulations": "Card/imgTitle_Congratulations",
              "imgTitle_Regret": "Card/imgTitle_Regret", "imgBtn_GetMoney": L.sprite("gift_seal" if china else "button_gold"),
              "imgBtn_CashOut": L.sprite("button_gold"), "BtnRule": "Card/BtnRule",
              "BtnOpenRankingList": "Card/BtnOpenRankingList", "coinBurst": "Card/CoinBurst"}
    return L.node("cardUI", [L.stretch(), fields], [
        L.pic("Card", (0, 20), card_size, L.WHITE, "gift_envelope" if china else "gift_card", raycast=True, children=[
            balance,
            ribbon("imgTitle_Cash", w["ribbonCash"]),
            ribbon("imgTitle_Congratulations", w["ribbonWin"]),
            ribbon("imgTitle_Regret", w["ribbonRegret"]),
            title,
            congratulation,
            reach_limit,
            L.label("labelCashOut", w["cashCaption"], 44, (0, -200), (800, 80), ink, active=False),
            L.label("PlayMore", w["playMore"], 40, (0, -200) if not china else (0, -540), (800, 70), ink),
            main_button,
            L.button("BtnBack", (card_size[0] // 2 - 50, card_size[1] // 2 - 50), (100, 100), None, L.WHITE,
                     "button_close"),
            L.button("BtnRule", (-(card_size[0] // 2 - 60), card_size[1] // 2 - 60), (90, 90), "?", L.WHITE,
                     "button_orange", font=56, active=False),
            # On the card's bottom edge, clear of the main button and of the game's bars below.
            L.button("BtnOpenRankingList", (0, -(card_size[1] // 2) + 30), (460, 120), w["winners"], L.WHITE,
                     "button_orange", font=52, active=False),
            # The tip only shows on the cash-out card, where the banknotes are hidden: in their place
            # it covers no text, and a two-line tip still has room.
            L.node("Tip", [L.rect((0, 250) if china else (0, 228), (840, 140)), L.image([0, 0, 0, 0.8], "pill")], [
                L.label("Tiptext", "", 34 if not china else 40, box=(800, 130)),
            ], active=False),
            L.node("CoinBurst", [L.rect((0, button_y), (10, 10)),
                                 {"type": "CoinBurst", "icon": burst_icon, "target": "/Content/cardUI/Card/Balance/Icon",
                                  "iconSize": 90, "spread": 280}]),
        ]),
    ], active=False)


def input_field(L, name, hint, y, limit):
    return L.node(name, [L.rect((0, y), (760, 120)), L.image(L.WHITE, "gift_field", raycast=True),
                         {"type": "InputField", "textComponent": "Text", "placeholder": "Placeholder",
                          "characterLimit": limit, "contentType": "EmailAddress" if "Email" in name else "Standard"}], [
        L.node("Placeholder", [L.rect((0, 0), (700, 100)), L.text(hint, 44, "#A89C8C", "MiddleLeft")]),
        L.node("Text", [L.rect((0, 0), (700, 100)), L.text("", 44, L.INK, "MiddleLeft")]),
    ])


def form_screens(L, country, w):
    china = country == "China"
    ink = CREAM if china else L.WHITE
    size = (880, 1100)
    half_w, half_h = size[0] // 2, size[1] // 2

    def title(caption):
        return L.label("Title", caption, 76, (0, half_h - 130), (760, 110), GOLD if china else "#FFF6B0", bold=True)

    def close():
        return L.button("BtnBack", (half_w - 50, half_h - 50), (100, 100), None, L.WHITE, "button_close")

    submit = L.node("submitUI", [L.stretch(), {"type": "SubmitUI", "txtEmail": "Panel/InputEmail/Text",
                                               "txtPaypal": "Panel/InputPaypal/Text", "btnSubmit": "Panel/btnSubmit",
                                               "BtnBack": "Panel/BtnBack", "Tip": "Panel/Tip",
                                               "Tiptext": "Panel/Tip/Tiptext"}], [
        panel(L, country, size, [
            title(w["formTitle"]),
            L.label("EmailLabel", w["email"], 44, (-20, 250), (720, 70), ink, "MiddleLeft", bold=True),
            input_field(L, "InputEmail", w["emailHint"], 170, 120),
            L.label("PaypalLabel", w["paypal"], 44, (-20, 50), (720, 70), ink, "MiddleLeft", bold=True),
            input_field(L, "InputPaypal", w["paypalHint"], -30, 120),
            L.button("btnSubmit", (0, -350), (520, 160), w["submit"], L.WHITE, "button_gold", font=60),
            close(),
            L.node("Tip", [L.rect((0, -190), (820, 120)), L.image([0, 0, 0, 0.8], "pill")], [
                L.label("Tiptext", "", 40, box=(780, 110))], active=False),
        ]),
    ], active=False)
    def details(name, value, caption, y):
        # The caption sits above its box, in the titles' colour: readable on the card's face.
        return L.pic(name, (0, y), (760, 120), [0, 0, 0, 0.3], "pill", children=[
            L.label("Caption", caption, 38, (0, 60 + 16 + 25), (720, 50), GOLD if china else "#FFF6B0", "MiddleLeft",
                    bold=True),
            L.label(value, "", 44, (0, 0), (700, 80), L.WHITE, bold=True)])

    confirm = L.node("configUI", [L.stretch(), {"type": "SubmitConfigUI", "txtEmail": "Panel/Email/txtEmail",
                                                "txtPaypal": "Panel/Paypal/txtPaypal", "btnOk": "Panel/btnOk",
                                                "btnBack": "Panel/btnBack"}], [
        panel(L, country, size, [
            title(w["confirmTitle"]),
            L.label("Note", w["confirmNote"], 44, (0, 310), (760, 80), ink),
            details("Email", "txtEmail", w["email"], 130),
            details("Paypal", "txtPaypal", w["paypal"], -110),
            L.button("btnBack", (-200, -340), (340, 150), w["back"], L.WHITE, "button_grey", font=54),
            L.button("btnOk", (200, -340), (340, 150), w["ok"], L.WHITE, "button_gold", font=58),
        ]),
    ], active=False)
    success = L.node("successUI", [L.stretch(), {"type": "SubmitSuccessUI", "txtEmail": "Panel/txtEmail",
                                                 "btnSubmit": "Panel/btnSubmit", "BtnBack": "Panel/BtnBack"}], [
        panel(L, country, size, [
            title(w["doneTitle"]),
            L.pic("Check", (0, 230), (220, 220), L.WHITE, "gift_check"),
            L.label("Note", w["doneNote"], 44, (0, 40), (760, 140), ink),
            L.label("txtEmail", "", 36, (0, -130), (760, 170), ink),
            L.button("btnSubmit", (0, -360), (480, 150), w["ok"], L.WHITE, "button_gold", font=58),
            close(),
        ]),
    ], active=False)
    warning = L.node("warningUI", [L.stretch(), {"type": "WarningUI", "btnSubmit": "Panel/btnSubmit",
                                                 "BtnBack": "Panel/BtnBack"}], [
        panel(L, country, size, [
            title(w["warnTitle"]),
            L.pic("Mark", (0, 230), (200, 200), L.WHITE, "gift_warning"),
            L.label("Note", w["warnNote"], 44, (0, -20), (760, 260), ink),
            L.button("btnSubmit", (0, -360), (480, 150), w["ok"], L.WHITE, "button_gold", font=58),
            close(),
        ]),
    ], active=False)
    return [submit, confirm, success, warning]


def gift_card_dialog(L, country):
    w = WORDS[country]
    return {"name": "GiftCardDialog", "components": [
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.0, "sortingOrder": 10},
        {"type": "CanvasGroup"},
        animator(),
        {"type": "DialogPop", "panel": "Content", "group": "."},
        {"type": "GiftCardDialog", "hidingAnimation": "Hide", "isTop": True, "cardUI": "Content/cardUI",
         "submitUI": "Content/submitUI", "configUI": "Content/configUI", "successUI": "Content/successUI",
         "warningUI": "Content/warningUI", "rankingListUI": "rankingListUI", "tipsUI": "TipsUI"}], "children": [
        L.dim(),
        # Reaching well past the screen's edges: a press on anything still sliding in from outside
        # the screen meets the blocker too.
        L.node("Blocker", [L.stretch(-1200), L.image([0, 0, 0, 0], raycast=True)]),
        L.node("Content", [L.stretch()], [card_ui(L, country, w), *form_screens(L, country, w)]),
        {"name": "rankingListUI", "template": "China/RankingListUI" if country == "China" else "Gift/RankingListUI",
         "active": False},
        L.node("TipsUI", [L.rect((0, -760), (900, 130)), L.image([0, 0, 0, 0.8], "pill"),
                          {"type": "CanvasGroup", "blocksRaycasts": False}, {"type": "TipsUI", "text": "text"}], [
            L.label("text", "", 44, box=(860, 120)),
        ], active=False),
    ]}


def gift_money_ui(L):
    # Beside the coin counter at the top of the screen, clear of the settings column on the right.
    return L.node("GiftMoneyUI", [L.rect((500, -60), (380, 110), (0, 1), pivot=(0, 1)),
                                  {"type": "GiftMoneyUI", "moneyObj": "moneyObj", "txtMoney": "moneyObj/txtMoney",
                                   "BtnMoney": "moneyObj", "btnWarning": "btnWarning"}], [
        L.node("moneyObj", [L.stretch(), L.image(DEEP_GREEN, "pill", raycast=True), {"type": "Button"}], [
            L.pic("Icon", (-140, 0), (90, 90), L.WHITE, "money"),
            L.label("txtMoney", "$0.00", 54, (40, 0), (280, 100), "#FFF6B0", "MiddleLeft", bold=True),
        ]),
        L.node("btnWarning", [L.stretch(), L.image(L.RED, "pill", raycast=True), {"type": "Button"}], [
            L.pic("Icon", (-140, 0), (84, 84), L.WHITE, "gift_warning"),
            L.label("Text", "NOTICE", 50, (40, 0), (280, 100), L.WHITE, "MiddleLeft", bold=True),
        ], active=False),
    ])


def outputs(L):
    """Template path (under assets/) -> document."""
    L.SLICED.update(SLICED)
    return {f"{country}/GiftCardDialog": gift_card_dialog(L, country) for country in ("Foreign", "China")}
