#!/usr/bin/env python3
"""Writes the map's art and its widget template from one layout.

The map is one tall landscape, 1080 x 43200 design units, cut into twenty
pictures of 1080 x 2160 (Map/1.svg at the bottom .. Map/20.svg at the top),
and a road winding up it with the 260 level anchors on it. The same layout
places the anchors in Prefabs/Hall/HallView.prefab.xml, so the road and the
discs always agree. Run it again after changing the layout:

    python3 tools/art/make_map.py

It writes into content/ (what it makes is authored content, kept with the
sources like the levels), never during a build.
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
HERE = os.path.join(ROOT, "content", "art", "Hall")
PREFAB = os.path.join(ROOT, "content", "Resources", "Prefabs", "Hall", "HallView.prefab.xml")

W, PIC_H, PICS = 1080, 2160, 20
H = PIC_H * PICS
LEVELS = 260
STEP = 160
BOTTOM = 420


def anchor(i):
    """Level i+1's anchor in the content's top-origin space (y <= 0)."""
    y_up = BOTTOM + i * STEP  # above the content's bottom edge
    x = 290 * math.sin(i * 0.42) + 60 * math.sin(i * 0.13)
    return x, -(H - y_up)


# Landscape bands, bottom to top: meadow, forest, desert, sea shore, snow, night.
BANDS = [
    ((0x8E, 0xD8, 0x6A), (0x5F, 0xB3, 0x4A), (0xBF, 0xEA, 0xFF)),
    ((0x4F, 0x9E, 0x50), (0x2F, 0x7A, 0x3C), (0xA8, 0xDC, 0xF2)),
    ((0xF0, 0xC8, 0x7A), (0xD9, 0xA0, 0x52), (0xFF, 0xE3, 0xB0)),
    ((0x7C, 0xD0, 0xD8), (0x3E, 0xA6, 0xC0), (0xCF, 0xF3, 0xFF)),
    ((0xEE, 0xF5, 0xFF), (0xB8, 0xCF, 0xE8), (0xDD, 0xE8, 0xFF)),
    ((0x5A, 0x4E, 0x9A), (0x3A, 0x2F, 0x74), (0x8C, 0x7C, 0xD0)),
]


def mix(a, b, t):
    return tuple(int(a[k] + (b[k] - a[k]) * t) for k in range(3))


def colour_at(y_up, which):
    f = y_up / H * (len(BANDS) - 1)
    k = min(int(f), len(BANDS) - 2)
    return "#%02X%02X%02X" % mix(BANDS[k][which], BANDS[k + 1][which], f - k)


def road_points():
    pts = []
    for s in range(-2, LEVELS * 4 + 8):
        i = s / 4.0
        x, y = anchor(i)
        pts.append((x + W / 2, H + y))  # picture space: x from the left, y up
    return pts


def picture(n):
    base = (n - 1) * PIC_H  # the picture's bottom edge above the content's bottom
    top = base + PIC_H
    # Rendered at half the design resolution, like the level backgrounds: a
    # soft picture loses nothing by it, and a page is decoded in a quarter of
    # the time (the map shows a page it loaded ahead the moment it scrolls
    # in) and holds a quarter of the memory. The widget's rect sets its size.
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W // 2}" height="{PIC_H // 2}" viewBox="0 0 {W} {PIC_H}">',
           f'  <!-- Map picture {n} of {PICS}: the landscape from {base} to {top} units above the map\'s foot. -->',
           '  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
           f'<stop offset="0" stop-color="{colour_at(top, 0)}"/><stop offset="1" stop-color="{colour_at(base, 0)}"/>'
           '</linearGradient></defs>',
           f'  <rect width="{W}" height="{PIC_H}" fill="url(#g)"/>']
    # Rolling hills and scenery, seeded by the picture's place so cuts line up
    # only through the road (the hills are local to each picture).
    for k in range(5):
        cy = PIC_H - (k + 0.5) * PIC_H / 5
        y_up = base + (k + 0.5) * PIC_H / 5
        dark = colour_at(y_up, 1)
        cx = (n * 337 + k * 211) % W
        out.append(f'  <ellipse cx="{cx}" cy="{cy:.0f}" rx="{420 + (k * 53) % 160}" ry="{150 + (n * k) % 60}" fill="{dark}" fill-opacity="0.45"/>')
        tx = (n * 151 + k * 389) % (W - 160) + 80
        ty = cy - 120
        band = int(y_up / H * (len(BANDS) - 1) + 0.5)
        if band in (0, 1):
            out.append(f'  <rect x="{tx - 10}" y="{ty:.0f}" width="20" height="70" fill="#7A4A25"/>'
                       f'<circle cx="{tx}" cy="{ty - 30:.0f}" r="55" fill="{dark}"/>')
        elif band == 2:
            out.append(f'  <polygon points="{tx - 90},{ty + 70:.0f} {tx},{ty - 80:.0f} {tx + 90},{ty + 70:.0f}" fill="#C98C45"/>')
        elif band == 3:
            out.append(f'  <ellipse cx="{tx}" cy="{ty:.0f}" rx="140" ry="26" fill="#FFFFFF" fill-opacity="0.6"/>')
        elif band == 4:
            out.append(f'  <polygon points="{tx - 110},{ty + 70:.0f} {tx},{ty - 110:.0f} {tx + 110},{ty + 70:.0f}" fill="#9FB6D6"/>'
                       f'<polygon points="{tx - 40},{ty - 45:.0f} {tx},{ty - 110:.0f} {tx + 40},{ty - 45:.0f}" fill="#FFFFFF"/>')
        else:
            for s in range(6):
                out.append(f'  <circle cx="{(tx + s * 173) % W}" cy="{(ty + s * 97) % PIC_H:.0f}" r="5" fill="#FFF8C0"/>')
    # The road, drawn where it crosses this picture.
    pts = [(x, PIC_H - (y - base)) for x, y in road_points() if base - 200 <= y <= top + 200]
    if pts:
        d = " ".join(f"{x:.0f},{y:.0f}" for x, y in pts)
        out.append(f'  <polyline points="{d}" fill="none" stroke="#8A6235" stroke-opacity="0.55" stroke-width="96" stroke-linecap="round" stroke-linejoin="round"/>')
        out.append(f'  <polyline points="{d}" fill="none" stroke="#F6E2B0" stroke-width="64" stroke-linecap="round" stroke-linejoin="round"/>')
    out.append('</svg>')
    return "\n".join(out) + "\n"


def rect(amin, amax, pivot, size, pos):
    return f'<rect anchorMin="{amin}" anchorMax="{amax}" pivot="{pivot}" sizeDelta="{size}" anchoredPosition="{pos}"/>'


def image(sprite, extra=""):
    return f'<component type="ge.Image"><field name="sprite">{sprite}</field>{extra}</component>'


NO_RAY = '<field name="raycastTarget">false</field>'


def text(value, size, colour="#ffffffff"):
    return (f'<component type="ge.Text"><field name="text">{value}</field><field name="fontSize">{size}</field>'
            f'<field name="alignment">4</field><field name="color">{colour}</field>{NO_RAY}</component>')


def level_template(name, disc):
    stars = "".join(
        f'<node name="LevelStar{k}" layer="5">{rect("0.5 0.5", "0.5 0.5", "0.5 0.5", "52 52", f"{(k - 1) * 52} -78")}'
        f'{image("Textures/Hall/star_off", NO_RAY)}'
        f'<node name="On" layer="5" active="false">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{image("Textures/Hall/star_on", NO_RAY)}</node></node>'
        for k in range(3))
    return (f'<node name="{name}" layer="5" active="false">{rect("0.5 0.5", "0.5 0.5", "0.5 0.5", "150 150", "0 0")}'
            f'{image(disc)}<component type="ge.Button"/>'
            f'<component type="PirnEngine.ButtonScaleAdapter"><field name="m_scale">0.92 0.92 1</field></component>'
            f'<node name="Level" layer="5" active="false">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{text("0", 20)}</node>'
            f'<node name="PassSign" layer="5">{rect("0.5 0.5", "0.5 0.5", "0.5 0.5", "150 150", "0 0")}'
            f'<node name="0" layer="5">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{image("Textures/Hall/lock", NO_RAY)}</node>'
            f'<node name="1" layer="5" active="false">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}</node>'
            f'<node name="2" layer="5" active="false">{rect("1 1", "1 1", "0.5 0.5", "56 56", "-14 -14")}{image("Textures/Hall/passed", NO_RAY)}</node>'
            f'</node>'
            f'<node name="MeshLevel" layer="5">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 4")}{text("0", 58)}</node>'
            f'{stars}</node>')


# The buttons stand in two columns at the screen's edges, one row every
# ROW_PITCH units from FIRST_ROW down: the 150-unit disc, its label in the
# LABEL_H band just under it, and room under that for a countdown line (the
# wheel and the offer), so no label touches the next disc in any language.
BUTTON, COLUMN_X, FIRST_ROW, ROW_PITCH = 150, 100, -300, 215
LABEL_W, LABEL_H, LABEL_GAP = 200, 44, 2


def row(k, right):
    return f"{-COLUMN_X if right else COLUMN_X} {FIRST_ROW - k * ROW_PITCH}"


def label_text(value, size):
    # Best fit shrinks a longer translation rather than letting it wrap out of its band.
    return (f'<component type="ge.Text"><field name="text">{value}</field><field name="fontSize">{size}</field>'
            f'<field name="resizeTextForBestFit">true</field><field name="resizeTextMinSize">24</field>'
            f'<field name="resizeTextMaxSize">{size}</field>'
            f'<field name="alignment">4</field><field name="color">#5a3312ff</field>{NO_RAY}</component>')


def button(name, sprite, amin, pos, label, extra="", active=True, size=f"{BUTTON} {BUTTON}"):
    act = "" if active else ' active="false"'
    return (f'<node name="{name}" layer="5"{act}>{rect(amin, amin, "0.5 0.5", size, pos)}{image(sprite)}'
            f'<component type="ge.Button"/><component type="PirnEngine.ButtonScaleAdapter"><field name="m_scale">0.92 0.92 1</field></component>'
            f'<node name="Label" layer="5">{rect("0.5 0", "0.5 0", "0.5 1", f"{LABEL_W} {LABEL_H}", f"0 {-LABEL_GAP}")}{label_text(label, 34)}'
            f'{i18n(label)}</node>'
            f'{extra}</node>')


def i18n(key):
    # The development aids keep their plain labels; every player-facing label is localised.
    if key.isascii():
        return ""
    return f'<component type="RareDaros.I18n.I18nText"><field name="id">{key}</field></component>'


def flag():
    return f'<node name="Sign" layer="5" active="false">{rect("1 1", "1 1", "0.5 0.5", "48 48", "-16 -16")}{image("Textures/Hall/flag", NO_RAY)}</node>'


def prefab():
    levels = "\n".join(
        f'        <node name="Level ({i})" layer="5">{rect("0.5 0.5", "0.5 0.5", "0.5 0.5", "10 10", "%.1f %.1f" % anchor(i))}</node>'
        for i in range(LEVELS))
    pics = "\n".join(
        f'        <node name="{n}" layer="5">{rect("0.5 0", "0.5 0", "0.5 0", f"{W} {PIC_H}", f"0 {(n - 1) * PIC_H}")}'
        f'<component type="ge.Image">{NO_RAY}</component></node>'
        for n in range(1, PICS + 1))
    curtain = lambda name, amin, piv: (
        f'    <node name="{name}" layer="5" active="false">{rect(amin, amin.replace("0 ", "1 "), piv, "0 420", "0 0")}'
        f'<component type="ge.CanvasGroup"/>{image("Textures/Hall/curtain", NO_RAY)}'
        f'<node name="Text" layer="5">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{text("加载中...", 48, "#5a3312ff")}'
        f'<component type="RareDaros.I18n.I18nText"><field name="id">加载中...</field></component></node></node>')
    star_bar = (f'<node name="Image" layer="5">{rect("0 0.5", "0 0.5", "0.5 0.5", "110 110", "20 0")}{image("Textures/Hall/star_chest", NO_RAY)}</node>'
                f'<node name="Time" layer="5">{rect("0 0.5", "0 0.5", "0 0.5", "230 46", "70 0")}'
                f'<component type="ge.Slider"><field name="interactable">false</field>'
                f'<field name="fillRect">Content/BtnStar/Time/Fill Area/Fill:ge.RectTransform</field><field name="value">0</field></component>'
                f'<node name="Background" layer="5">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{image("Textures/Hall/bar_back", NO_RAY)}</node>'
                f'<node name="Fill Area" layer="5">{rect("0 0", "1 1", "0.5 0.5", "-8 -8", "0 0")}'
                f'<node name="Fill" layer="5">{rect("0 0", "0 1", "0 0.5", "0 0", "0 0")}{image("Textures/Hall/bar_fill", NO_RAY)}</node></node>'
                f'<node name="Text" layer="5">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{text("0/20", 34)}</node></node>'
                f'{flag()}')
    timer = lambda: (f'<node name="Time" layer="5" active="false">'
                     f'{rect("0.5 0", "0.5 0", "0.5 1", f"{LABEL_W} {LABEL_H}", f"0 {-LABEL_GAP - LABEL_H}")}'
                     f'<node name="time" layer="5">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{label_text("00:00", 32)}</node></node>')
    hud = "\n".join([
        "    " + button("BtnSetting", "Textures/Hall/btn_setting", "0 1", row(0, False), "设置"),
        "    " + button("BtnEvaluate", "Textures/Hall/btn_rate", "0 1", row(1, False), "评价"),
        "    " + button("BtnSign", "Textures/Hall/btn_sign", "1 1", row(0, True), "签到", flag()),
        "    " + button("BtnCoinShop", "Textures/Hall/btn_shop", "1 1", row(1, True), "商店", flag()),
        "    " + button("BtnGift", "Textures/Hall/btn_wheel", "1 1", row(2, True), "礼物", flag() + timer()),
        "    " + button("BtnTimeLimitedProduct", "Textures/Hall/btn_offer", "0 1", row(2, False), "限时", timer(), active=False),
        f'    <node name="BtnStar" layer="5">{rect("0.5 0", "0.5 0", "0.5 0.5", "340 110", "0 110")}{image("Textures/Hall/bar_panel")}'
        f'<component type="ge.Button"/>{star_bar}</node>',
        # Development aids: the view shows them only under the program's development switch.
        "    " + button("BtnClear", "Textures/Hall/btn_round", "0 0", "100 300", "Clear", active=False, size="120 120"),
        "    " + button("BtnOpen", "Textures/Hall/btn_round", "1 0", "-100 300", "Lv 120", active=False, size="120 120"),
    ])
    return f'''<?xml version="1.0" encoding="utf-8"?>
<!-- The level map (widget "HallView"), made by tools/art/make_map.py; edit the script, not this file.

     "Scroll View/Viewport/Content" is {W} x {H} units, hung from the top of the viewport. "Bgs" holds the
     pictures "1".."{PICS}" stacked from the content's foot upwards ({W} x {PIC_H} each; their sprites are
     loaded by the view as the map scrolls). "Levels" sits at the content's origin (its top centre) and holds
     the anchors "Level (0)".."Level ({LEVELS - 1})" for levels 1 to {LEVELS}, the three disc templates by goal,
     the gift box, the next-level effect, the pointer and its ripple. "Content" over the map holds the buttons. -->
<node name="HallView" layer="5">
  {rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}
  <component type="PirnEngine.Widget"><field name="m_widgetType">0</field><field name="m_content">Content:ge.RectTransform</field></component>
  <node name="Scroll View" layer="5">
    {rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}
    <component type="ge.ScrollRect">
      <field name="content">Scroll View/Viewport/Content:ge.RectTransform</field>
      <field name="viewport">Scroll View/Viewport:ge.RectTransform</field>
      <field name="horizontal">false</field><field name="vertical">true</field>
      <field name="movementType">2</field><field name="inertia">true</field>
    </component>
    <node name="Viewport" layer="5">
      {rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}
      <component type="ge.Image"><field name="color">#BFEAFFff</field></component>
      <node name="Content" layer="5">
        {rect("0 1", "1 1", "0.5 1", f"0 {H}", "0 0")}
        <node name="Bgs" layer="5">
          {rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}
{pics}
        </node>
        <node name="Levels" layer="5">
          {rect("0.5 1", "0.5 1", "0.5 0.5", "0 0", "0 0")}
{levels}
        {level_template("LevelClear", "Textures/Hall/disc_clear")}
        {level_template("LevelBoss", "Textures/Hall/disc_boss")}
        {level_template("LevelDragon", "Textures/Hall/disc_dragon")}
        <node name="LevelGift" layer="5" active="false">{rect("0.5 0.5", "0.5 0.5", "0.5 0.5", "110 110", "0 0")}<component type="ge.Image"><field name="color">#00000000</field></component><component type="ge.Button"/><node name="Sprite" layer="5">{rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}{image("Textures/Hall/gift", NO_RAY)}</node></node>
        <node name="NextLevelEffect" layer="5" active="false">{rect("0.5 0.5", "0.5 0.5", "0.5 0.5", "260 260", "0 0")}{image("Textures/Hall/ripple", NO_RAY)}</node>
        <node name="Pointer" layer="5">{rect("0.5 0.5", "0.5 0.5", "0.5 -0.55", "100 120", "0 0")}<component type="ge.Image"><field name="sprite">Textures/Hall/pointer</field>{NO_RAY}</component></node>
        <node name="bowen" layer="5">{rect("0.5 0.5", "0.5 0.5", "0.5 0.5", "200 90", "0 0")}<component type="ge.Image"><field name="sprite">Textures/Hall/ripple</field>{NO_RAY}</component></node>
        </node>
        <node name="Front" layer="5">
          {rect("0 0", "1 1", "0.5 1", "0 0", "0 0")}
          <node name="Cloud" layer="5" active="false">{rect("0.5 1", "0.5 1", "0.5 0.5", "420 160", "0 0")}{image("Textures/Hall/cloud", NO_RAY)}</node>
        </node>
      </node>
    </node>
{curtain("LoadingUp", "0 1", "0.5 1")}
{curtain("LoadingDown", "0 0", "0.5 0")}
  </node>
  <node name="Content" layer="5">
    {rect("0 0", "1 1", "0.5 0.5", "0 0", "0 0")}
{hud}
  </node>
</node>
'''


def darker(hex_colour, f=0.72):
    r, g, b = (int(hex_colour[k:k + 2], 16) for k in (1, 3, 5))
    return "#%02X%02X%02X" % (int(r * f), int(g * f), int(b * f))


def round_button(fill, icon):
    """A map button: a disc in `fill` with its darker bottom edge, a white rim,
    one highlight, and the icon drawn over it (all in the 150-unit box)."""
    return (f'<circle cx="75" cy="80" r="66" fill="{darker(fill)}"/>'
            f'<circle cx="75" cy="74" r="66" fill="{fill}" stroke="#FFFFFF" stroke-width="6"/>'
            f'<ellipse cx="52" cy="40" rx="26" ry="13" fill="#FFFFFF" fill-opacity="0.35" transform="rotate(-30 52 40)"/>'
            f'{icon}')


def gear(cx, cy, teeth=8, r_out=42, r_in=32, hole=13, fill="#FFFFFF", back="#3C8EF0"):
    pts = []
    for k in range(teeth * 4):
        a = math.pi * 2 * k / (teeth * 4) - math.pi / 2
        r = r_out if k % 4 in (1, 2) else r_in
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return (f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="{darker(back, 0.6)}" stroke-width="3" stroke-linejoin="round"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{hole}" fill="{back}" stroke="{darker(back, 0.6)}" stroke-width="3"/>')


def star_path(cx, cy, r, inner=0.45):
    pts = []
    for k in range(10):
        a = math.pi * k / 5 - math.pi / 2
        rr = r if k % 2 == 0 else r * inner
        pts.append(f"{cx + rr * math.cos(a):.1f},{cy + rr * math.sin(a):.1f}")
    return " ".join(pts)


HEART = "M75 118 C 30 88 28 58 46 48 C 60 40 71 48 75 58 C 79 48 90 40 104 48 C 122 58 120 88 75 118 Z"


def wheel(cx, cy, r):
    colours = ["#E8403A", "#F6C431", "#3C8EF0", "#4CC25A", "#9B4DDB", "#FF8A3D"]
    out = []
    for k, c in enumerate(colours):
        a0 = math.pi * 2 * k / 6 - math.pi / 2
        a1 = math.pi * 2 * (k + 1) / 6 - math.pi / 2
        x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
        x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
        out.append(f'<path d="M{cx} {cy} L{x0:.1f} {y0:.1f} A{r} {r} 0 0 1 {x1:.1f} {y1:.1f} Z" fill="{c}"/>')
    out.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="#FFFFFF" stroke-width="6"/>')
    out.append(f'<circle cx="{cx}" cy="{cy}" r="9" fill="#FFFFFF" stroke="#5A3312" stroke-width="3"/>')
    out.append(f'<polygon points="{cx - 11},{cy - r - 12} {cx + 11},{cy - r - 12} {cx},{cy - r + 10}" fill="#FFFFFF" stroke="#5A3312" stroke-width="3" stroke-linejoin="round"/>')
    return "".join(out)


def gift_box(x, y, w, h, box="#FFFFFF", ribbon="#E8403A"):
    lid = 20
    return (f'<path d="M{x + w / 2} {y} C {x + w / 2 - 30} {y - 30} {x + 4} {y - 8} {x + w / 2} {y}'
            f' C {x + w - 4} {y - 8} {x + w / 2 + 30} {y - 30} {x + w / 2} {y}" fill="none" stroke="{ribbon}" stroke-width="7" stroke-linejoin="round"/>'
            f'<rect x="{x + 5}" y="{y + lid}" width="{w - 10}" height="{h - lid}" rx="6" fill="{box}"/>'
            f'<rect x="{x}" y="{y}" width="{w}" height="{lid + 2}" rx="6" fill="{box}" stroke="{darker(box, 0.8)}" stroke-width="2"/>'
            f'<rect x="{x + w / 2 - 8}" y="{y}" width="16" height="{h}" fill="{ribbon}"/>')


# The buttons over the map: each a coloured disc with one white or gold icon,
# readable at a glance against any band of the landscape.
BUTTONS = {
    "btn_setting": round_button("#3C8EF0", gear(75, 74)),
    "btn_rate": round_button("#FF4D6D",
                             f'<path d="{HEART}" fill="#FFFFFF"/>'
                             f'<polygon points="{star_path(106, 48, 22)}" fill="#FFD43B" stroke="#B8860B" stroke-width="3" stroke-linejoin="round"/>'),
    "btn_sign": round_button("#5BC236",
                             '<rect x="38" y="40" width="74" height="70" rx="10" fill="#FFFFFF"/>'
                             '<path d="M38 62 v-12 a10 10 0 0 1 10 -10 h54 a10 10 0 0 1 10 10 v12 Z" fill="#E8503A"/>'
                             '<rect x="52" y="31" width="9" height="20" rx="4" fill="#5A3312"/><rect x="89" y="31" width="9" height="20" rx="4" fill="#5A3312"/>'
                             '<path d="M56 85 l12 12 l26 -26" fill="none" stroke="#4CC25A" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>'),
    "btn_shop": round_button("#F29A38",
                             '<path d="M56 56 v-8 a19 19 0 0 1 38 0 v8" fill="none" stroke="#FFFFFF" stroke-width="7" stroke-linecap="round"/>'
                             '<path d="M40 56 h70 l-6 54 a8 8 0 0 1 -8 7 h-42 a8 8 0 0 1 -8 -7 Z" fill="#FFFFFF"/>'
                             '<circle cx="75" cy="86" r="18" fill="#FFC928" stroke="#B5740A" stroke-width="3"/>'
                             '<rect x="71" y="75" width="8" height="22" rx="3" fill="#FFF0A0"/>'),
    "btn_wheel": round_button("#9B4DDB", wheel(75, 80, 38)),
    "btn_offer": round_button("#E8503A",
                              gift_box(38, 54, 64, 56, "#FFFFFF", "#F6C431") +
                              '<circle cx="104" cy="98" r="19" fill="#FFFFFF" stroke="#5A3312" stroke-width="4"/>'
                              '<path d="M104 87 v11 h8" fill="none" stroke="#5A3312" stroke-width="4" stroke-linecap="round"/>'),
    # The star chest at the left of the star bar: a chest with a gold star on its lid.
    "star_chest": '<rect x="14" y="62" width="122" height="72" rx="10" fill="#A8642A" stroke="#5A3312" stroke-width="6"/>'
                  '<path d="M14 66 v-10 a36 30 0 0 1 36 -30 h50 a36 30 0 0 1 36 30 v10 Z" fill="#C98B45" stroke="#5A3312" stroke-width="6" stroke-linejoin="round"/>'
                  '<rect x="14" y="60" width="122" height="12" fill="#FFC928" stroke="#5A3312" stroke-width="4"/>'
                  '<ellipse cx="46" cy="40" rx="16" ry="7" fill="#FFFFFF" fill-opacity="0.35"/>'
                  f'<polygon points="{star_path(75, 98, 26)}" fill="#FFD43B" stroke="#B8860B" stroke-width="3" stroke-linejoin="round"/>',
}


SMALL = {
    "disc_clear": '<circle cx="75" cy="75" r="70" fill="#3E8EDB" stroke="#FFFFFF" stroke-width="8"/><circle cx="60" cy="55" r="22" fill="#FFFFFF" fill-opacity="0.35"/>',
    "disc_boss": '<circle cx="75" cy="75" r="70" fill="#D9473A" stroke="#FFE08A" stroke-width="8"/><circle cx="60" cy="55" r="22" fill="#FFFFFF" fill-opacity="0.35"/>',
    "disc_dragon": '<circle cx="75" cy="75" r="70" fill="#3BAE5A" stroke="#FFFFFF" stroke-width="8"/><circle cx="60" cy="55" r="22" fill="#FFFFFF" fill-opacity="0.35"/>',
    "lock": '<circle cx="75" cy="75" r="70" fill="#6B6B78" fill-opacity="0.7"/><rect x="57" y="112" width="36" height="28" rx="6" fill="#F4D36B"/><path d="M64 112 v-9 a11 11 0 0 1 22 0 v9" fill="none" stroke="#F4D36B" stroke-width="6"/>',
    "passed": '<circle cx="75" cy="75" r="68" fill="#2FB24C" stroke="#FFFFFF" stroke-width="10"/><path d="M42 78 l22 22 l44 -48" fill="none" stroke="#FFFFFF" stroke-width="16" stroke-linecap="round"/>',
    "star_on": '<polygon points="75,8 94,55 145,58 105,90 119,140 75,112 31,140 45,90 5,58 56,55" fill="#FFD23F" stroke="#B8860B" stroke-width="6"/>',
    "star_off": '<polygon points="75,8 94,55 145,58 105,90 119,140 75,112 31,140 45,90 5,58 56,55" fill="#8A8A96" stroke="#55555F" stroke-width="6"/>',
    "pointer": '<path d="M75 145 C 30 90 20 70 20 55 A55 55 0 0 1 130 55 C 130 70 120 90 75 145 Z" fill="#FF5A7A" stroke="#FFFFFF" stroke-width="8"/><circle cx="75" cy="55" r="22" fill="#FFFFFF"/>',
    "ripple": '<ellipse cx="75" cy="75" rx="68" ry="68" fill="none" stroke="#FFFFFF" stroke-width="10" stroke-opacity="0.8"/><ellipse cx="75" cy="75" rx="44" ry="44" fill="none" stroke="#FFFFFF" stroke-width="6" stroke-opacity="0.5"/>',
    "flag": '<circle cx="75" cy="75" r="66" fill="#FF3B30" stroke="#FFFFFF" stroke-width="10"/><rect x="66" y="32" width="18" height="60" rx="8" fill="#FFFFFF"/><circle cx="75" cy="112" r="11" fill="#FFFFFF"/>',
    "gift": '<rect x="18" y="60" width="114" height="80" rx="10" fill="#E8463C"/><rect x="10" y="42" width="130" height="30" rx="8" fill="#FF6A5E"/><rect x="65" y="42" width="20" height="98" fill="#FFD23F"/><path d="M75 42 C 40 0 20 30 75 42 C 130 30 110 0 75 42" fill="#FFD23F"/>',
    "btn_round": '<circle cx="75" cy="75" r="70" fill="#FFB53B" stroke="#FFFFFF" stroke-width="8"/><circle cx="75" cy="75" r="30" fill="#FFFFFF" fill-opacity="0.7"/>',
    "cloud": '<g fill="#FFFFFF" fill-opacity="0.6"><ellipse cx="75" cy="95" rx="70" ry="40"/><ellipse cx="55" cy="75" rx="35" ry="32"/><ellipse cx="92" cy="68" rx="40" ry="38"/></g>',
    "bar_back": '<rect width="150" height="150" rx="40" fill="#6B4A2B"/>',
    "bar_fill": '<rect width="150" height="150" rx="40" fill="#FFB020"/>',
    "bar_panel": '<rect x="4" y="30" width="142" height="90" rx="40" fill="#FFF4D6" stroke="#5A3312" stroke-width="6"/>',
    "curtain": '<rect width="150" height="150" fill="#FFF4D6" fill-opacity="0.92"/>',
}


def main():
    for n in range(1, PICS + 1):
        with open(os.path.join(HERE, "Map", f"{n}.svg"), "w") as f:
            f.write(picture(n))
    for name, body in {**SMALL, **BUTTONS}.items():
        with open(os.path.join(HERE, f"{name}.svg"), "w") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="150" height="150" viewBox="0 0 150 150">{body}</svg>\n')
    with open(PREFAB, "w") as f:
        f.write(prefab())


if __name__ == "__main__":
    main()
