#!/usr/bin/env python3
"""Draws every picture of the client: the GIF resources by id (resources/gif/<id>.gif;
ids 870-875 hold JPEG data under the same name) and the fixed pictures of the window
designs (resources/design/). Run by hand from the repository root:

    /usr/bin/python3 tools/pictures/generate.py

Needs Pillow (python3-pil) and the WenQuanYi Micro Hei font (fonts-wqy-microhei).
Everything is drawn at four times its size and reduced, so edges are smooth.
"""

import io
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
S = 4  # supersampling factor

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
GIF_DIR = os.path.join(ROOT, "resources", "gif")
DESIGN_DIR = os.path.join(ROOT, "resources", "design")
PLUGIN_DIR = os.path.join(ROOT, "tools", "demo_plugin", "pictures")

_fonts = {}


def font(px):
    """The CJK font at a pixel size given in final pixels."""
    key = int(round(px * S))
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONT_PATH, key)
    return _fonts[key]


class Pic:
    """A supersampled RGBA drawing surface of a final size w x h; coordinates in final pixels."""

    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * S, h * S), bg)
        self.d = ImageDraw.Draw(self.img)

    @staticmethod
    def _s(v):
        return [round(x * S) for x in v]

    def rect(self, box, fill=None, outline=None, width=1, radius=0):
        box = self._s(box)
        if radius:
            self.d.rounded_rectangle(box, radius * S, fill=fill, outline=outline, width=max(1, round(width * S)))
        else:
            self.d.rectangle(box, fill=fill, outline=outline, width=max(1, round(width * S)))

    def ellipse(self, box, fill=None, outline=None, width=1):
        self.d.ellipse(self._s(box), fill=fill, outline=outline, width=max(1, round(width * S)))

    def circle(self, cx, cy, r, fill=None, outline=None, width=1):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def polygon(self, pts, fill=None, outline=None):
        self.d.polygon([(x * S, y * S) for x, y in pts], fill=fill, outline=outline)

    def line(self, pts, fill, width=1):
        self.d.line([(x * S, y * S) for x, y in pts], fill=fill, width=max(1, round(width * S)), joint="curve")

    def arc(self, box, start, end, fill, width=1):
        self.d.arc(self._s(box), start, end, fill=fill, width=max(1, round(width * S)))

    def text(self, cx, cy, s, size, fill, stroke=0.0, stroke_fill=None, bold=True):
        """Text centred on (cx, cy); `bold` thickens the one-weight font with its own colour."""
        sw = stroke if stroke else (size * 0.045 if bold else 0)
        self.d.text((cx * S, cy * S), s, font=font(size), fill=fill, anchor="mm",
                    stroke_width=round(sw * S), stroke_fill=stroke_fill if stroke_fill else fill)

    def vgradient(self, box, top, bottom, radius=0):
        """A vertical gradient filling box (rounded when radius > 0)."""
        x0, y0, x1, y1 = self._s(box)
        grad = Image.new("RGBA", (x1 - x0, y1 - y0))
        gd = ImageDraw.Draw(grad)
        n = max(1, y1 - y0)
        for y in range(y1 - y0):
            t = y / (n - 1) if n > 1 else 0
            gd.line([(0, y), (x1 - x0, y)], fill=tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
        mask = Image.new("L", grad.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle((0, 0, grad.size[0] - 1, grad.size[1] - 1),
                                               radius * S if radius else 0, fill=255)
        self.img.paste(grad, (x0, y0), mask)

    def paste(self, other, x, y):
        """Pastes another Pic (drawn at the same supersampling) at final coordinates."""
        self.img.alpha_composite(other.img, (round(x * S), round(y * S)))

    def final(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def save_gif(image, path, matte=None):
    """Saves an RGBA picture as GIF89a. Pixels under half alpha become the transparent
    colour when the picture has any; the rest are blended over `matte`."""
    rgba = image.convert("RGBA")
    alpha = rgba.getchannel("A")
    transparent = alpha.getextrema()[0] < 128
    base = Image.new("RGBA", rgba.size, (matte or (255, 255, 255)) + (255,))
    base.alpha_composite(rgba)
    rgb = base.convert("RGB")
    colours = 255 if transparent else 256
    pal = rgb.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    if transparent:
        px = pal.load()
        a = alpha.load()
        for y in range(rgba.size[1]):
            for x in range(rgba.size[0]):
                if a[x, y] < 128:
                    px[x, y] = 255
        palette = pal.getpalette()[: 255 * 3] + [0, 255, 0]
        palette += [0] * (768 - len(palette))
        pal.putpalette(palette)
        pal.save(path, "GIF", transparency=255, optimize=False)
    else:
        pal.save(path, "GIF", optimize=False)
    # Pillow writes GIF87a for pictures without extensions; the resources are GIF89a.
    with open(path, "r+b") as f:
        f.seek(0)
        f.write(b"GIF89a")


# --------------------------------------------------------------------------------------
# Colours

IVORY = (250, 246, 232, 255)
IVORY_EDGE = (214, 206, 182, 255)
BACK_GREEN = (32, 126, 84, 255)
BACK_GREEN_DARK = (20, 88, 58, 255)
BACK_GREEN_LIGHT = (70, 164, 116, 255)
INK = (24, 34, 72, 255)
RED = (200, 30, 36, 255)
GREEN = (22, 128, 60, 255)
BLUE = (36, 80, 170, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
GOLD = (240, 200, 80, 255)

NUMERALS = "一二三四五六七八九"
HONOURS = "東南西北中發白"


# --------------------------------------------------------------------------------------
# Tile faces, drawn upright on a face of w x h final pixels

def face_characters(p, w, h, rank):
    p.text(w / 2, h * 0.29, NUMERALS[rank - 1], h * 0.36, INK)
    p.text(w / 2, h * 0.71, "万", h * 0.42, RED)


def stick(p, cx, cy, sw, sh, colour):
    """One bamboo stick centred on (cx, cy): a rounded stalk with three nodes."""
    p.rect((cx - sw / 2, cy - sh / 2, cx + sw / 2, cy + sh / 2), fill=colour, radius=sw / 2)
    dark = tuple(max(0, c - 60) for c in colour[:3]) + (255,)
    for t in (0.2, 0.5, 0.8):
        y = cy - sh / 2 + sh * t
        p.line([(cx - sw / 2, y), (cx + sw / 2, y)], fill=dark, width=max(0.6, sw * 0.18))
    p.line([(cx, cy - sh / 2 + sw * 0.4), (cx, cy + sh / 2 - sw * 0.4)],
           fill=(255, 255, 255, 110), width=max(0.4, sw * 0.15))


def bird(p, w, h):
    """Our one-of-bamboo mark: a little green bird with a red crest on a stalk."""
    cx, cy = w / 2, h / 2
    u = min(w, h) / 10
    p.ellipse((cx - 2.6 * u, cy - 1.4 * u, cx + 2.0 * u, cy + 2.4 * u), fill=GREEN)           # body
    p.polygon([(cx + 1.4 * u, cy), (cx + 4.0 * u, cy - 1.8 * u), (cx + 3.4 * u, cy + 1.6 * u)], fill=BLUE)  # tail
    p.circle(cx - 2.2 * u, cy - 2.4 * u, 1.4 * u, fill=GREEN)                                  # head
    p.polygon([(cx - 3.5 * u, cy - 2.6 * u), (cx - 4.6 * u, cy - 2.0 * u), (cx - 3.4 * u, cy - 1.8 * u)], fill=GOLD)  # beak
    p.polygon([(cx - 2.8 * u, cy - 3.6 * u), (cx - 1.6 * u, cy - 4.6 * u), (cx - 1.5 * u, cy - 3.4 * u)], fill=RED)   # crest
    p.circle(cx - 2.3 * u, cy - 2.6 * u, 0.35 * u, fill=WHITE)
    p.ellipse((cx - 1.4 * u, cy - 0.4 * u, cx + 1.2 * u, cy + 1.6 * u), fill=(60, 170, 90, 255))  # wing
    p.line([(cx - 0.6 * u, cy + 2.3 * u), (cx - 0.8 * u, cy + 3.8 * u)], fill=RED, width=0.5 * u)
    p.line([(cx + 0.4 * u, cy + 2.3 * u), (cx + 0.6 * u, cy + 3.8 * u)], fill=RED, width=0.5 * u)


# Stick places for the bamboo ranks 2..9: (column, row) in a grid of (cols, rows), red sticks marked.
BAMBOO = {
    2: (1, 2, [(0, 0), (0, 1)], []),
    3: (2, 2, [(0.5, 0), (0, 1), (1, 1)], []),
    4: (2, 2, [(0, 0), (1, 0), (0, 1), (1, 1)], []),
    5: (3, 2, [(0, 0), (2, 0), (1, 0.5), (0, 1), (2, 1)], [2]),
    6: (3, 2, [(c, r) for r in range(2) for c in range(3)], []),
    7: (3, 3, [(1, 0)] + [(c, r) for r in (1, 2) for c in range(3)], [0]),
    8: (4, 2, [(c, r) for r in range(2) for c in range(4)], []),
    9: (3, 3, [(c, r) for r in range(3) for c in range(3)], [1, 4, 7]),
}


def face_bamboo(p, w, h, rank):
    if rank == 1:
        bird(p, w, h)
        return
    cols, rows, places, reds = BAMBOO[rank]
    mx, my = w * 0.14, h * 0.1
    cw, rh = (w - 2 * mx) / cols, (h - 2 * my) / rows
    sw = min(cw * 0.42, w * 0.16)
    sh = rh * 0.86
    for k, (c, r) in enumerate(places):
        cx = mx + cw * (c + 0.5)
        cy = my + rh * (r + 0.5)
        stick(p, cx, cy, sw, sh, RED if k in reds else GREEN)


def dot(p, cx, cy, r, colour):
    """One circle of the circles suit: a ring with a solid centre."""
    p.circle(cx, cy, r, fill=WHITE, outline=colour, width=max(0.6, r * 0.28))
    p.circle(cx, cy, r * 0.42, fill=colour)


# Circle places for ranks 2..9: ((x, y) in fractions of the face, colour) pairs.
def circle_places(rank):
    g, r, b = GREEN, RED, BLUE
    two = [0.3, 0.7]
    three = [0.22, 0.5, 0.78]
    if rank == 2:
        return [((0.5, 0.28), g), ((0.5, 0.72), b)]
    if rank == 3:
        return [((0.24, 0.2), b), ((0.5, 0.5), r), ((0.76, 0.8), g)]
    if rank == 4:
        return [((x, y), b if (x == y) else g) for y in two for x in two]
    if rank == 5:
        return [((x, y), b if x == y else g) for y in (0.22, 0.78) for x in (0.27, 0.73)] + [((0.5, 0.5), r)]
    if rank == 6:
        return [((x, 0.2), g) for x in two] + [((x, y), r) for y in (0.56, 0.82) for x in two]
    if rank == 7:
        return ([((0.22, 0.12), g), ((0.5, 0.22), g), ((0.78, 0.32), g)]
                + [((x, y), r) for y in (0.6, 0.86) for x in two])
    if rank == 8:
        return [((x, y), b) for y in (0.13, 0.38, 0.62, 0.87) for x in two]
    if rank == 9:
        return [((x, y), r if y == 0.5 else (g if y < 0.5 else b)) for y in three for x in three]
    return []


def face_circles(p, w, h, rank):
    if rank == 1:
        cx, cy, rr = w / 2, h / 2, min(w, h) * 0.4
        p.circle(cx, cy, rr, fill=WHITE, outline=GREEN, width=rr * 0.12)
        p.circle(cx, cy, rr * 0.74, fill=BLUE)
        p.circle(cx, cy, rr * 0.56, fill=WHITE)
        for k in range(8):
            a = k * math.pi / 4
            p.circle(cx + math.cos(a) * rr * 0.65, cy + math.sin(a) * rr * 0.65, rr * 0.08, fill=WHITE)
        p.circle(cx, cy, rr * 0.34, fill=RED)
        p.circle(cx, cy, rr * 0.12, fill=WHITE)
        return
    places = circle_places(rank)
    mx, my = w * 0.1, h * 0.07
    iw, ih = w - 2 * mx, h - 2 * my
    radius = {2: 0.36, 3: 0.27, 4: 0.27, 5: 0.24, 6: 0.22, 7: 0.2, 8: 0.19, 9: 0.17}[rank] * min(iw, ih * 0.78)
    for (fx, fy), colour in places:
        dot(p, mx + iw * fx, my + ih * fy, radius, colour)


def face_honour(p, w, h, rank):
    if rank == 7:  # 白: a framed blank
        p.rect((w * 0.2, h * 0.16, w * 0.8, h * 0.84), outline=BLUE, width=max(1.0, w * 0.06), radius=w * 0.05)
        p.rect((w * 0.29, h * 0.25, w * 0.71, h * 0.75), outline=BLUE, width=max(0.6, w * 0.025))
        return
    colour = {5: RED, 6: GREEN}.get(rank, INK)
    p.text(w / 2, h / 2, HONOURS[rank - 1], min(w * 0.82, h * 0.66), colour)


def draw_face(w, h, suit, rank):
    """The face artwork of one tile on an ivory face of w x h."""
    p = Pic(w, h, IVORY)
    {0: face_honour, 1: face_bamboo, 2: face_characters, 3: face_circles}[suit](p, w, h, rank)
    return p


# --------------------------------------------------------------------------------------
# Whole tile pictures by view

def tile_face_picture(view, suit, rank):
    """A face picture of view 0..4 (upright, left lying, opposite, right lying, tall own hand)."""
    if view in (0, 4):
        W, H = (50, 58) if view == 0 else (50, 77)
        thick = 7 if view == 0 else 9
        p = Pic(W, H)
        if view == 0:   # lying upright: face on top, the green back seen at the near edge
            p.rect((0.5, 0.5, W - 0.5, H - 0.5), fill=BACK_GREEN, radius=5)
            p.rect((0.5, H - thick - 2, W - 0.5, H - thick + 1), fill=IVORY_EDGE)
            face_box = (1.5, 1.5, W - 1.5, H - thick - 1)
        else:           # standing in the own hand: the back shows along the top
            p.rect((0.5, 0.5, W - 0.5, H - 0.5), fill=BACK_GREEN, radius=5)
            face_box = (1.5, thick, W - 1.5, H - 1.5)
        fx0, fy0, fx1, fy1 = face_box
        p.rect(face_box, fill=IVORY, outline=IVORY_EDGE, width=1, radius=4)
        fw, fh = fx1 - fx0, fy1 - fy0
        face = draw_face(round(fw), round(fh), suit, rank)
        p.paste(_inset(face), fx0 + (fw - round(fw)) / 2, fy0 + (fh - round(fh)) / 2)
        return p.final()
    # Lying tiles of the other seats: the face turned, the near edge at the bottom of the picture.
    if view == 2:
        W, H, thick = 34, 37, 5
    else:
        W, H, thick = 59, 46, 7
    p = Pic(W, H)
    p.rect((0.5, 0.5, W - 0.5, H - 0.5), fill=BACK_GREEN, radius=4)
    p.rect((0.5, H - thick - 2, W - 0.5, H - thick + 1), fill=IVORY_EDGE)
    face_box = (1.5, 1.5, W - 1.5, H - thick - 1)
    fx0, fy0, fx1, fy1 = face_box
    p.rect(face_box, fill=IVORY, outline=IVORY_EDGE, width=1, radius=3)
    fw, fh = round(fx1 - fx0), round(fy1 - fy0)
    if view == 2:
        face = draw_face(fw, fh, suit, rank)
        face.img = face.img.transpose(Image.ROTATE_180)
    else:
        face = draw_face(fh, fw, suit, rank)  # drawn upright, then turned
        face.img = face.img.transpose(Image.ROTATE_270 if view == 1 else Image.ROTATE_90)
        face.w, face.h = fw, fh
    p.paste(_inset(face), fx0, fy0)
    return p.final()


def _inset(face):
    """Rounds the corners of a face so it sits inside its ivory border."""
    mask = Image.new("L", face.img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, face.img.size[0] - 1, face.img.size[1] - 1), 3 * S, fill=255)
    face.img.putalpha(mask)
    return face


def back_picture(W, H, thick, band):
    """A tile seen from its back: green body with an ivory strip on side `band`
    ('bottom', 'left', 'right', 'top') where the face layer shows."""
    p = Pic(W, H)
    p.rect((0.5, 0.5, W - 0.5, H - 0.5), fill=IVORY, outline=IVORY_EDGE, radius=4)
    box = {"bottom": (0.5, 0.5, W - 0.5, H - thick), "top": (0.5, thick, W - 0.5, H - 0.5),
           "left": (thick, 0.5, W - 0.5, H - 0.5), "right": (0.5, 0.5, W - thick, H - 0.5)}[band]
    p.rect(box, fill=BACK_GREEN, radius=4)
    x0, y0, x1, y1 = box
    inner = (x0 + 2, y0 + 2, x1 - 2, y1 - 2)
    p.rect(inner, outline=BACK_GREEN_LIGHT, width=0.8, radius=3)
    return p.final()


# Backs per view: rank 8 a standing tile, rank 9 a tile lying in the wall: (W, H, thickness,
# the side where the face layer shows: towards the seat that owns the tile).
STANDING_BACKS = {0: (50, 77, 9, "bottom"), 1: (33, 66, 8, "left"), 2: (34, 50, 8, "top"),
                  3: (34, 66, 8, "right"), 4: (50, 77, 9, "bottom")}
WALL_BACKS = {0: (38, 56, 8, "bottom"), 1: (50, 44, 7, "bottom"), 2: (33, 37, 6, "bottom"),
              3: (50, 44, 7, "bottom"), 4: (38, 56, 8, "bottom")}


def tile_pictures():
    out = {}
    for view in range(5):
        for suit in range(4):
            for rank in range(1, 10):
                rid = 201 + 36 * view + 9 * suit + rank - 1
                if suit == 0 and rank == 8:
                    out[rid] = back_picture(*STANDING_BACKS[view])
                elif suit == 0 and rank == 9:
                    out[rid] = back_picture(*WALL_BACKS[view])
                elif view == 3 and suit == 0 and rank != 6:
                    continue  # the right view has no honour faces but 發
                else:
                    out[rid] = tile_face_picture(view, suit, rank)
    return out


# --------------------------------------------------------------------------------------
# Buttons

BUTTON_STYLES = {
    "table": ((64, 150, 122), (18, 82, 66), (255, 255, 255, 255), (10, 50, 40, 255)),
    "table_hi": ((255, 214, 110), (214, 128, 26), (255, 255, 255, 255), (120, 56, 0, 255)),
    "dialog": ((96, 150, 230), (32, 76, 160), (255, 255, 255, 255), (14, 36, 90, 255)),
    "dialog_hi": ((140, 200, 255), (52, 120, 214), (255, 255, 255, 255), (14, 50, 120, 255)),
}


def button(w, h, label, style, size=None):
    top, bottom, ink, outline = BUTTON_STYLES[style]
    p = Pic(w, h)
    r = min(h * 0.3, 8)
    p.rect((0, 0, w, h), fill=outline, radius=r)
    p.vgradient((1, 1, w - 1, h - 1), top + (255,), bottom + (255,), radius=r - 1)
    p.rect((2, 1.5, w - 2, h * 0.45), fill=(255, 255, 255, 50), radius=r - 1.5)
    n = len(label)
    size = size or min(h * 0.56, (w - 8) / max(n, 1) * 0.95)
    p.text(w / 2, h / 2 + 0.5, label, size, ink, stroke=size * 0.12, stroke_fill=outline)
    return p.final()


TABLE_BUTTONS = ["聊天", "开始", "继续", "设置", "隐藏", "战绩", "历史", "规则", "退出"]


def claim_button(label, state):
    """50 x 71 claim button: 0 inactive, 1 offered, 2 pressed."""
    w, h = 50, 71
    p = Pic(w, h)
    tops = [((170, 170, 170), (110, 110, 110)), ((255, 120, 60), (190, 20, 20)), ((150, 40, 20), (220, 90, 40))]
    top, bottom = tops[state]
    edge = (60, 60, 60, 255) if state == 0 else (110, 10, 10, 255)
    p.rect((0, 0, w, h), fill=edge, radius=9)
    p.vgradient((2, 2, w - 2, h - 2), top + (255,), bottom + (255,), radius=8)
    p.rect((4, 4, w - 4, h - 4), outline=(255, 230, 160, 255) if state else (200, 200, 200, 255), width=1.2, radius=6)
    ink = (235, 235, 235, 255) if state == 0 else (255, 240, 190, 255)
    dy = 1 if state == 2 else 0
    p.text(w / 2, h / 2 + dy, label, 34, ink, stroke=2.2, stroke_fill=edge)
    return p.final()


# --------------------------------------------------------------------------------------
# Dice

PIPS = {1: [(0.5, 0.5)], 2: [(0.3, 0.3), (0.7, 0.7)], 3: [(0.27, 0.27), (0.5, 0.5), (0.73, 0.73)],
        4: [(0.3, 0.3), (0.7, 0.3), (0.3, 0.7), (0.7, 0.7)],
        5: [(0.27, 0.27), (0.73, 0.27), (0.5, 0.5), (0.27, 0.73), (0.73, 0.73)],
        6: [(0.3, 0.24), (0.7, 0.24), (0.3, 0.5), (0.7, 0.5), (0.3, 0.76), (0.7, 0.76)]}


def die_face(w, h, n, depth=0.12):
    """A white die of w x h seen slightly from above: face plus a shaded lower side."""
    p = Pic(w, h)
    side = h * depth
    p.rect((0.5, 0.5, w - 0.5, h - 0.5), fill=(168, 160, 150, 255), radius=w * 0.2)
    p.rect((0.5, 0.5, w - 0.5, h - side), fill=(252, 252, 250, 255), outline=(190, 186, 176, 255),
           width=0.8, radius=w * 0.2)
    fw, fh = w, h - side
    big = n == 1
    r = (0.15 if big else 0.085) * min(fw, fh)
    colour = RED if n in (1, 4) else (20, 20, 30, 255)
    for fx, fy in PIPS[n]:
        p.circle(fw * fx, fh * fy, r, fill=colour)
    return p


TUMBLE_SIZES = [(45, 44), (49, 47), (53, 51), (57, 54), (58, 56), (56, 55), (54, 52), (51, 49), (48, 46), (46, 45)]


def tumbling_die(k):
    w, h = TUMBLE_SIZES[k]
    angle = k * 37 % 90
    face = die_face(36, 38, (k % 6) + 1, depth=0.16)
    rotated = face.img.rotate(angle, resample=Image.BICUBIC, expand=True)
    canvas = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    rx, ry = rotated.size
    scale = min(w * S / rx, h * S / ry, 1.0)
    rotated = rotated.resize((max(1, round(rx * scale)), max(1, round(ry * scale))), Image.LANCZOS)
    canvas.alpha_composite(rotated, ((w * S - rotated.size[0]) // 2, (h * S - rotated.size[1]) // 2))
    return canvas.resize((w, h), Image.LANCZOS)


# --------------------------------------------------------------------------------------
# Claim words, bubbles, plaques

def claim_word(w, h, label, colour):
    p = Pic(w, h)
    n = len(label)
    size = min(h * 0.92, (w - 2) / n * 1.02)
    p.text(w / 2, h / 2, label, size, colour, stroke=max(1.6, size * 0.1), stroke_fill=(255, 250, 200, 255))
    return p.final()


def bubble(w, h, label, tail):
    """A speech bubble; tail 'low' at the lower left, 'high' at the upper left, None without."""
    p = Pic(w, h)
    edge = (90, 60, 20, 255)
    fill = (255, 252, 236, 255)
    bx0 = 16 if tail else 2
    body = (bx0, 6, w - 3, h - 8)
    if tail == "low":
        p.polygon([(1, h - 3), (bx0 + 10, h - 34), (bx0 + 26, h - 20)], fill=edge)
        p.polygon([(4, h - 5), (bx0 + 11, h - 31), (bx0 + 24, h - 21)], fill=fill)
    elif tail == "high":
        p.polygon([(1, 3), (bx0 + 10, 34), (bx0 + 26, 20)], fill=edge)
        p.polygon([(4, 5), (bx0 + 11, 31), (bx0 + 24, 21)], fill=fill)
    p.ellipse(body, fill=fill, outline=edge, width=2.2)
    # Cover the tail's root inside the body again.
    x0, y0, x1, y1 = body
    p.ellipse((x0 + 2.2, y0 + 2.2, x1 - 2.2, y1 - 2.2), fill=fill)
    p.text((x0 + x1) / 2, (y0 + y1) / 2, label, 30, RED, stroke=1.4, stroke_fill=(120, 10, 10, 255))
    return p.final()


def claim_bubble():
    """The round bubble behind another seat's claim word (Speak): ivory body, brown
    edge, transparent corners; the word lies on it a quarter down, a sixth in."""
    p = Pic(81, 81)
    p.ellipse((2, 3, 78, 78), fill=(255, 252, 236, 255), outline=(90, 60, 20, 255), width=2.2)
    return p.final()


def speak_bubble(w, h, tail):
    """A chat bubble with an empty body and a tail towards the speaker's seat:
    'down-left', 'left', 'up-left' or 'right'. The body is ivory with a brown edge;
    everything else is transparent (the window is cut to the drawn pixels)."""
    p = Pic(w, h)
    edge = (110, 70, 30, 255)
    fill = (255, 250, 228, 255)
    t = 22  # room for the tail
    # body box, tail tip, and the angle on the body's edge where the tail leaves it
    body, tip, angle = {
        "down-left": ((2, 2, w - 3, h - t), (4, h - 2), 2.0),
        "left": ((t, 2, w - 3, h - 3), (1, h * 0.66), 2.9),
        "up-left": ((2, t, w - 3, h - 3), (6, 1), -2.0),
        "right": ((2, 2, w - t, h - 3), (w - 2, h * 0.66), 0.25),
    }[tail]
    x0, y0, x1, y1 = body
    cx, cy, rx, ry = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    # the tail leaves the rounded box where the ellipse inside it would

    def on_body(a, k):
        return (cx + rx * k * math.cos(a), cy + ry * k * math.sin(a))

    root = [on_body(angle - 0.22, 0.8), on_body(angle + 0.22, 0.8)]
    p.polygon([tip] + root, fill=edge)
    radius = min(x1 - x0, y1 - y0) * 0.3
    p.rect(body, fill=fill, outline=edge, width=2.4, radius=radius)
    # The tail's inside, joined to the body across its edge.
    tx, ty = tip
    mx, my = (root[0][0] + root[1][0]) / 2, (root[0][1] + root[1][1]) / 2
    inner_tip = (tx + (mx - tx) * 0.1, ty + (my - ty) * 0.1)
    inner_root = [(x + (mx - x) * 0.3, y + (my - y) * 0.3) for x, y in root]
    p.polygon([inner_tip] + inner_root, fill=fill)
    return p.final()


def plaque(w, h, lines, top=(120, 70, 30), bottom=(70, 36, 12), ink=GOLD, size=None, text_width=None):
    """A wooden plaque; its lines are centred in the left text_width pixels (the whole width by
    default), leaving the rest for a value that the table lays over it."""
    p = Pic(w, h)
    p.rect((0, 0, w, h), fill=(40, 20, 6, 255), radius=6)
    p.vgradient((1.5, 1.5, w - 1.5, h - 1.5), top + (255,), bottom + (255,), radius=5)
    p.rect((3, 3, w - 3, h - 3), outline=(230, 190, 110, 255), width=0.8, radius=4)
    n = len(lines)
    if n == 0:
        return p
    tw = text_width or w
    size = size or min(h * 0.8 / n, (tw - 10) / max(len(s) for s in lines))
    for k, s in enumerate(lines):
        p.text(tw / 2, h * (k + 0.5) / n, s, size, ink, stroke=size * 0.08, stroke_fill=(40, 20, 6, 255))
    return p


def time_plaque():
    """The countdown plaque: 时间 on its left part and a dark window on the right,
    where the seconds (the label Number, 48 px in, 24 x 24) stand."""
    p = plaque(81, 38, [])
    p.text(25, 19, "时间", 17, GOLD, stroke=1.4, stroke_fill=(40, 20, 6, 255))
    p.rect((46, 5, 76, 33), fill=(30, 14, 4, 255), outline=(230, 190, 110, 255), width=0.8, radius=3)
    return p.final()


def level_plaque(label, up):
    p = plaque(82, 80, [], top=(60, 110, 170) if up else (150, 70, 60), bottom=(20, 50, 100) if up else (80, 30, 24))
    arrow = [(41, 10), (58, 30), (48, 30), (48, 42), (34, 42), (34, 30), (24, 30)] if up else \
        [(41, 42), (58, 22), (48, 22), (48, 10), (34, 10), (34, 22), (24, 22)]
    p.polygon(arrow, fill=(120, 230, 120, 255) if up else (255, 110, 90, 255))
    p.text(41, 52, label[:2], 13, WHITE)
    p.text(41, 67, label[2:], 13, GOLD)
    return p.final()


def logo():
    p = Pic(82, 80)
    p.circle(41, 38, 36, fill=(30, 60, 110, 255), outline=GOLD, width=2.5)
    p.circle(41, 38, 31, outline=(255, 230, 150, 255), width=0.8)
    # A tile leaning in the emblem.
    tile = draw_face(20, 26, 0, 6)
    tile.img = tile.img.rotate(-12, resample=Image.BICUBIC, expand=True)
    p.img.alpha_composite(tile.img, (round(29 * S), round(12 * S)))
    p.text(41, 53, "Pellora", 12, GOLD, stroke=0.8, stroke_fill=(20, 30, 60, 255))
    p.text(41, 65, "Quenta", 8.5, WHITE, bold=False)
    return p.final()


def compass(top_wind):
    """The compass with wind `top_wind` (0 东 1 南 2 西 3 北) at the top, the others
    following a quarter turn apart."""
    words = "东南西北"
    p = Pic(77, 77)
    p.circle(38.5, 38.5, 37, fill=(60, 36, 14, 255))
    p.circle(38.5, 38.5, 35, fill=(190, 150, 90, 255))
    p.circle(38.5, 38.5, 26, fill=(240, 226, 190, 255), outline=(120, 80, 30, 255), width=1)
    p.polygon([(38.5, 14), (44, 38.5), (38.5, 63), (33, 38.5)], fill=(150, 40, 30, 255))
    p.polygon([(14, 38.5), (38.5, 33), (63, 38.5), (38.5, 44)], fill=(80, 60, 40, 255))
    p.circle(38.5, 38.5, 3.5, fill=GOLD)
    spots = [(38.5, 8.5), (68.5, 38.5), (38.5, 68.5), (8.5, 38.5)]  # top, right, bottom, left
    for k, (x, y) in enumerate(spots):
        wind = (top_wind + (0, 3, 2, 1)[k]) % 4
        p.circle(x, y, 8, fill=(250, 240, 210, 255) if k else (200, 30, 30, 255))
        p.text(x, y, words[wind], 11, WHITE if k == 0 else INK)
    return p.final()


# --------------------------------------------------------------------------------------
# Avatars

SKINS = [(250, 214, 182), (236, 190, 150), (245, 205, 170), (220, 170, 130), (252, 222, 196)]
HAIRS = [(30, 24, 20), (70, 40, 20), (20, 20, 30), (120, 70, 30), (50, 30, 30), (160, 110, 60)]
SHIRTS = [(40, 100, 190), (200, 60, 50), (40, 150, 90), (120, 70, 170), (230, 150, 40),
          (50, 130, 150), (160, 40, 90), (90, 90, 100), (30, 70, 120), (180, 120, 60)]
BGS = [(200, 225, 245), (245, 225, 200), (215, 240, 210), (235, 220, 245), (245, 240, 200)]


def avatar(k, female):
    w, h = 85, 90
    p = Pic(w, h)
    bg = BGS[(k + (2 if female else 0)) % len(BGS)]
    p.rect((0, 0, w, h), fill=bg + (255,), radius=6)
    p.rect((0, 0, w, h), outline=(120, 120, 140, 255), width=1.2, radius=6)
    skin = SKINS[k % len(SKINS)] + (255,)
    hair = HAIRS[(k * 3 + (1 if female else 0)) % len(HAIRS)] + (255,)
    shirt = SHIRTS[(k * 7 + (3 if female else 0)) % len(SHIRTS)] + (255,)
    cx = w / 2
    if female:  # long hair behind the head
        p.rect((cx - 25, 22, cx + 25, 74), fill=hair, radius=14)
    p.ellipse((cx - 34, 66, cx + 34, 110), fill=shirt)                     # shoulders
    p.rect((cx - 6, 56, cx + 6, 70), fill=skin)                            # neck
    p.ellipse((cx - 22, 16, cx + 22, 64), fill=skin)                       # head
    style = k % 5
    if female:
        p.ellipse((cx - 24, 10, cx + 24, 36), fill=hair)
        p.polygon([(cx - 24, 24), (cx - 12, 22), (cx - 20, 44)], fill=hair)
        p.polygon([(cx + 24, 24), (cx + 12, 22), (cx + 20, 44)], fill=hair)
        if style in (1, 3):
            p.circle(cx + 18, 20, 6, fill=(230, 80, 120, 255))            # hair flower
    else:
        if style == 0:
            p.ellipse((cx - 23, 10, cx + 23, 34), fill=hair)
        elif style == 1:
            p.polygon([(cx - 23, 30), (cx - 18, 10), (cx, 6), (cx + 18, 10), (cx + 23, 30), (cx + 6, 20)], fill=hair)
        elif style == 2:
            p.rect((cx - 22, 10, cx + 22, 26), fill=hair, radius=8)
        elif style == 3:
            p.ellipse((cx - 23, 12, cx + 23, 30), fill=hair)
            p.rect((cx - 26, 20, cx + 26, 24), fill=(60, 60, 140, 255))    # headband
        else:
            p.ellipse((cx - 24, 8, cx + 24, 30), fill=(40, 90, 170, 255))  # cap
            p.rect((cx - 4, 22, cx + 30, 28), fill=(30, 70, 140, 255), radius=3)
    # Face.
    p.circle(cx - 8, 40, 2.6, fill=(30, 30, 40, 255))
    p.circle(cx + 8, 40, 2.6, fill=(30, 30, 40, 255))
    if female:
        p.circle(cx - 14, 48, 3.5, fill=(250, 160, 160, 160))
        p.circle(cx + 14, 48, 3.5, fill=(250, 160, 160, 160))
        p.line([(cx - 11, 35), (cx - 5, 34)], fill=(30, 30, 40, 255), width=1)
        p.line([(cx + 5, 34), (cx + 11, 35)], fill=(30, 30, 40, 255), width=1)
    else:
        p.line([(cx - 12, 34), (cx - 4, 34)], fill=hair, width=1.8)
        p.line([(cx + 4, 34), (cx + 12, 34)], fill=hair, width=1.8)
    mouth = (200, 70, 70, 255) if female else (150, 60, 50, 255)
    p.arc((cx - 7, 44, cx + 7, 54), 20, 160, fill=mouth, width=1.6)
    if not female and k in (6, 9):
        p.arc((cx - 10, 46, cx + 10, 58), 20, 160, fill=hair, width=2)    # moustache
    if k in (2, 7):
        p.circle(cx - 8, 40, 5.5, outline=(40, 40, 40, 255), width=1.1)    # glasses
        p.circle(cx + 8, 40, 5.5, outline=(40, 40, 40, 255), width=1.1)
        p.line([(cx - 2.5, 40), (cx + 2.5, 40)], fill=(40, 40, 40, 255), width=1)
    p.polygon([(cx - 6, 66), (cx, 76), (cx + 6, 66)], fill=(255, 255, 255, 255))  # collar
    return p.final()


# --------------------------------------------------------------------------------------
# Video icons (16 x 14), zoom buttons (17 x 16)

def icon(kind, hi, w=16, h=14):
    p = Pic(w, h)
    c = (255, 210, 60, 255) if hi else (230, 230, 230, 255)
    dark = (40, 40, 40, 255)
    if kind == "camera_off":
        # A remote pane's close button ("屏蔽"): the camera struck through.
        p.rect((1, 3.5, 10.5, 11.5), fill=c, outline=dark, width=0.8, radius=1.5)
        p.polygon([(10.5, 7.5), (15, 4), (15, 11)], fill=c, outline=dark)
        p.line([(2, 13), (14, 1)], fill=dark, width=3)
        p.line([(2, 13), (14, 1)], fill=(220, 40, 30, 255), width=1.6)
    elif kind == "magnifier":
        p.circle(6.5, 6, 4.3, fill=(200, 230, 255, 255), outline=c, width=1.6)
        p.line([(9.6, 9.2), (14.5, 13)], fill=c, width=2.4)
    elif kind == "photo":
        p.rect((1, 4, 15, 13), fill=c, outline=dark, width=0.8, radius=1.5)
        p.rect((4, 2, 8, 4.5), fill=c, outline=dark, width=0.6)
        p.circle(8, 8.5, 3, fill=dark)
        p.circle(8, 8.5, 1.6, fill=(120, 170, 230, 255))
    elif kind == "music":
        p.line([(5.5, 10.5), (5.5, 2.5), (13.5, 1.5), (13.5, 9.5)], fill=c, width=1.3)
        p.line([(5.5, 3.8), (13.5, 2.8)], fill=c, width=1.8)
        p.ellipse((1.5, 8.5, 6.3, 12.5), fill=c)
        p.ellipse((9.5, 7.5, 14.3, 11.5), fill=c)
    elif kind == "persons":
        for cx, sc in ((5.2, 1.0), (11, 0.9)):
            p.circle(cx, 4.5 * sc + 0.5, 2.5 * sc, fill=c, outline=dark)
            p.ellipse((cx - 4.2 * sc, 8, cx + 4.2 * sc, 17), fill=c, outline=dark)
    elif kind == "screen":
        p.rect((1, 1, 15, 10), fill=(60, 110, 180, 255), outline=c, width=1.3, radius=1)
        p.rect((6, 10, 10, 12), fill=c)
        p.rect((4, 12, 12, 13.5), fill=c)
    elif kind == "close":
        p.rect((0.5, 0.5, w - 0.5, h - 0.5), fill=(190, 50, 40, 255), radius=3)
        p.line([(4.5, 4), (w - 4.5, h - 4)], fill=WHITE, width=1.8)
        p.line([(w - 4.5, 4), (4.5, h - 4)], fill=WHITE, width=1.8)
    elif kind == "enlarge":
        p.rect((0.5, 0.5, w - 0.5, h - 0.5), fill=(50, 110, 180, 255), radius=3)
        p.rect((4, 4, w - 4, h - 4), outline=WHITE, width=1.4)
        p.line([(4, 5), (w - 4, 5)], fill=WHITE, width=1.6)
    elif kind == "shrink":
        p.rect((0.5, 0.5, w - 0.5, h - 0.5), fill=(50, 110, 180, 255), radius=3)
        p.line([(4, h / 2), (w - 4, h / 2)], fill=WHITE, width=2)
    elif kind == "reopen":
        p.rect((0.5, 0.5, w - 0.5, h - 0.5), fill=(40, 100, 60, 255), radius=3)
        p.polygon([(5, 3), (12, 7), (5, 11)], fill=WHITE)
    return p.final()


# --------------------------------------------------------------------------------------
# Zoom-window backgrounds (JPEG)

# Where each size of the zoom windows lays its display control (twips: Left, Top,
# Width, Height); the background frames that place.
ZOOM_WELLS = ((110, 230, 2400, 1800), (150, 240, 3840, 2880), (240, 480, 6000, 4500))


def zoom_background(w, h, well, scale):
    """A zoom window's background at a screen scale: an aged-gold frame, a dark band
    along the top that carries the window's buttons (right) and a camera mark (left),
    and a sunken black well where the picture sits."""
    p = Pic(w, h, (0, 0, 0, 255))
    p.vgradient((0, 0, w, h), (156, 122, 64, 255), (92, 66, 30, 255))
    p.rect((0, 0, w, h), outline=(60, 42, 18, 255), width=1)
    p.rect((1, 1, w - 1, h - 1), outline=(206, 172, 104, 255), width=0.8)
    x0, y0 = well[0] * scale / 15, well[1] * scale / 15
    x1, y1 = x0 + well[2] * scale / 15, y0 + well[3] * scale / 15
    band = y0 - 2
    p.vgradient((2, 2, w - 2, band), (64, 70, 88, 255), (30, 34, 46, 255), radius=1.5)
    # The camera mark, as tall as half the band.
    m = band * 0.5
    cx, cy = 4 + m * 0.2, 2 + (band - 2) / 2
    gold = (226, 190, 112, 255)
    p.rect((cx, cy - m * 0.35, cx + m * 0.9, cy + m * 0.35), fill=gold, radius=m * 0.12)
    p.polygon([(cx + m * 0.9, cy), (cx + m * 1.35, cy - m * 0.35), (cx + m * 1.35, cy + m * 0.35)], fill=gold)
    p.circle(cx + m * 0.45, cy, m * 0.17, fill=(30, 34, 46, 255))
    # The sunken well: dark above and left, light below and right.
    p.rect((x0 - 1.5, y0 - 1.5, x1 + 1.5, y1 + 1.5), fill=(236, 210, 150, 255))
    p.rect((x0 - 1.5, y0 - 1.5, x1, y1), fill=(48, 34, 14, 255))
    p.rect((x0, y0, x1, y1), fill=(6, 8, 12, 255))
    return p.final().convert("RGB")


def save_jpeg(image, path, exif=False):
    kwargs = {"quality": 88}
    if exif:
        ex = Image.Exif()
        ex[0x0131] = "orvane picture generator"  # Software
        kwargs["exif"] = ex.tobytes()
    buf = io.BytesIO()
    image.save(buf, "JPEG", **kwargs)
    with open(path, "wb") as f:
        f.write(buf.getvalue())


# --------------------------------------------------------------------------------------
# The resource set

def resources():
    """Every GIF resource by id: id -> ('gif', image) or ('jpeg', image, exif)."""
    out = {}

    def gif(rid, img):
        out[rid] = ("gif", img)

    gif(101, button(48, 30, "发送", "table"))
    gif(102, button(48, 30, "发送", "table_hi"))
    for k, label in enumerate(TABLE_BUTTONS):
        gif(103 + 2 * k, button(55, 31, label, "table"))
        gif(104 + 2 * k, button(55, 31, label, "table_hi"))
        gif(381 + 2 * k, button(43, 24, label, "table"))
        gif(382 + 2 * k, button(43, 24, label, "table_hi"))
    gif(123, logo())
    gif(124, level_plaque("用户降级", False))
    gif(125, level_plaque("用户升级", True))
    for k, wind in enumerate((1, 0, 3, 2)):  # 南, 东, 北, 西 at the top
        gif(126 + k, compass(wind))
    gif(130, button(70, 29, "确定", "dialog"))
    gif(131, button(70, 29, "确定", "dialog_hi"))
    gif(132, button(70, 29, "取消", "dialog"))
    gif(133, button(70, 29, "取消", "dialog_hi"))
    for k, label in enumerate(("关闭", "开启", "普通话", "方言")):
        gif(134 + k, button(64, 26, label, "dialog"))
    for k, label in enumerate("对杠胡过"):
        for state in range(3):
            gif(144 + 3 * k + state, claim_button(label, state))
    for n in range(1, 7):
        gif(160 + n, die_face(50, 56, n).final())
        gif(599 + n, die_face(24, 24, n, depth=0.1).final())
    for k in range(10):
        gif(167 + k, tumbling_die(k))
    gif(183, claim_word(56, 56, "吃", (30, 120, 40, 255)))
    gif(184, claim_word(57, 57, "对", (30, 80, 180, 255)))
    gif(185, claim_word(58, 58, "杠", (170, 60, 10, 255)))
    gif(186, claim_word(78, 32, "暗杠", (110, 40, 150, 255)))
    gif(187, claim_word(84, 36, "红中杠", RED))
    gif(188, claim_word(84, 38, "癞子杠", (170, 60, 10, 255)))
    gif(189, claim_word(80, 30, "开杠", (30, 80, 180, 255)))
    gif(190, claim_word(43, 32, "胡", RED))
    for k in range(10):
        gif(191 + k, avatar(k, False))
        gif(401 + k, avatar(k, True))
    for rid, img in tile_pictures().items():
        gif(rid, img)
    gif(411, button(55, 31, "扣牌", "table"))
    gif(412, button(55, 31, "扣牌", "table_hi"))
    gif(413, button(55, 31, "放弃", "table"))
    gif(414, button(55, 31, "放弃", "table_hi"))
    for base, label in ((415, "扣牌"), (418, "跟庄")):
        gif(base, bubble(131, 102, label, "low"))
        gif(base + 1, bubble(131, 102, label, "high"))
        gif(base + 2, bubble(129, 100, label, None))
    gif(450, button(55, 31, "仓库", "table"))
    gif(451, button(55, 31, "仓库", "table_hi"))
    for k, kind in enumerate(("camera_off", "magnifier", "photo", "music")):
        gif(850 + k, icon(kind, False))
        gif(854 + k, icon(kind, True))
    gif(858, icon("persons", False))
    gif(859, icon("persons", True))
    for k, kind in enumerate(("close", "enlarge", "shrink")):
        gif(860 + k, icon(kind, False, 17, 16))
    gif(863, icon("screen", False))
    gif(864, icon("screen", True))
    for k, (w, h) in enumerate(((175, 138), (276, 215), (434, 341), (137, 108), (216, 168), (339, 266))):
        scale = 1.0 if k < 3 else 0.78125
        out[870 + k] = ("jpeg", zoom_background(w, h, ZOOM_WELLS[k % 3], scale), 870 + k == 875)
    return out


# --------------------------------------------------------------------------------------
# Window design pictures

def skin():
    """The frame skin, 46 x 220: title band 20 high at the top, 8-pixel borders."""
    w, h = 46, 220
    p = Pic(w, h, (0, 0, 0, 255))
    band_top, band_bottom = (58, 96, 156, 255), (22, 46, 92, 255)
    p.vgradient((0, 0, w, 20), band_top, band_bottom)
    p.rect((0, 0, w, 1), fill=(130, 170, 230, 255))
    # Left and right borders: a dark bevel with a light inner line.
    for x0 in (0, 38):
        p.vgradient((x0, 20, x0 + 8, 212), (30, 56, 104, 255), (20, 40, 80, 255))
    p.rect((0, 0, 1, h), fill=(110, 150, 210, 255))
    p.rect((w - 1, 0, w, h), fill=(10, 20, 40, 255))
    p.rect((7, 20, 8, 212), fill=(120, 160, 220, 255))
    p.rect((38, 20, 39, 212), fill=(10, 24, 50, 255))
    # Bottom band.
    p.vgradient((0, 212, w, 220), (30, 56, 104, 255), (12, 26, 54, 255))
    p.rect((0, 212, w, 213), fill=(10, 24, 50, 255))
    p.rect((0, 219, w, 220), fill=(6, 12, 26, 255))
    # The unused middle stays the band colour.
    p.rect((8, 20, 38, 212), fill=(22, 46, 92, 255))
    return p.final()


def title_button(kind, state):
    p = Pic(16, 16)
    fills = [((90, 130, 200), (40, 70, 140)), ((130, 180, 250), (60, 110, 200)), ((30, 50, 100), (60, 90, 160))]
    if kind == "close":
        fills = [((220, 100, 90), (160, 40, 30)), ((255, 140, 120), (210, 60, 40)), ((120, 20, 10), (170, 50, 40))]
    top, bottom = fills[state]
    p.rect((0, 0, 16, 16), fill=(10, 20, 40, 255), radius=3)
    p.vgradient((1, 1, 15, 15), top + (255,), bottom + (255,), radius=2.5)
    if kind == "close":
        p.line([(4.5, 4.5), (11.5, 11.5)], fill=WHITE, width=1.8)
        p.line([(11.5, 4.5), (4.5, 11.5)], fill=WHITE, width=1.8)
    else:
        p.line([(4, 11), (12, 11)], fill=WHITE, width=2)
    return p.final()


def hand_cursor():
    """A pointing hand, 32 x 32, the fingertip at (12, 4)."""
    p = Pic(32, 32)
    ink, fill = BLACK, WHITE
    # Index finger up from (12, 4), the fist below it.
    finger = (9.5, 3, 14.5, 16)
    p.rect((9, 2.5, 15, 17), fill=ink, radius=3)
    p.rect(finger, fill=fill, radius=2.5)
    p.rect((8, 12, 24, 27), fill=ink, radius=4)
    p.rect((9, 13, 23, 26), fill=fill, radius=3.5)
    for x in (14.5, 18.8):
        p.rect((x - 0.4, 12, x + 0.4, 18), fill=ink)
    p.rect((9.5, 12, 14.5, 16), fill=fill)
    p.rect((5, 15, 10, 22), fill=ink, radius=2.5)
    p.rect((5.8, 15.8, 9.6, 21.2), fill=fill, radius=2)
    return p.final()


def table_background(w=1024, h=768):
    img = Image.new("RGB", (w, h))
    px = img.load()
    cx, cy = w / 2, h / 2
    maxd = math.hypot(cx, cy)
    for y in range(h):
        for x in range(w):
            t = math.hypot(x - cx, y - cy) / maxd
            px[x, y] = (round(26 + 20 * (1 - t)), round(92 + 50 * (1 - t)), round(64 + 30 * (1 - t)))
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, w - 1, h - 1), outline=(14, 52, 36), width=3)
    return img.convert("RGBA")


def board():
    """The hand information board (100 x 105): a wooden frame round a black board."""
    w, h = 100, 105
    p = Pic(w, h)
    p.rect((0, 0, w, h), fill=(110, 66, 26, 255), radius=6)
    p.rect((2, 2, w - 2, h - 2), outline=(190, 140, 80, 255), width=1, radius=5)
    p.rect((6, 24, w - 6, h - 6), fill=(18, 20, 22, 255), radius=3)
    p.text(w / 2, 13, "本局信息", 13, GOLD, stroke=0.6, stroke_fill=(60, 30, 6, 255))
    return p.final()


def location_panel():
    """The information panel (394 x 39): two phrase buttons at the left end, room
    for the warehouse button that the table lays over it (67..121), then a dark box
    headed 当前位置 whose lower part holds the room title (the label from x 128, y 14)."""
    w, h = 394, 39
    p = Pic(w, h)
    p.rect((0, 0, w, h), fill=(70, 40, 14, 255), radius=5)
    p.vgradient((1.5, 1.5, w - 1.5, h - 1.5), (170, 116, 60, 255), (120, 76, 34, 255), radius=4)
    for k, label in enumerate(("短语1", "短语2")):
        y0 = 5 + 16 * k
        p.rect((8, y0, 65, y0 + 13), fill=(60, 120, 80, 255), outline=(240, 220, 160, 255), width=0.7, radius=3)
        p.text(36.5, y0 + 6.5, label, 10, WHITE, bold=False)
    p.rect((124, 3, w - 8, h - 3), fill=(22, 18, 14, 255), outline=(220, 180, 110, 255), width=0.8, radius=3)
    p.text(152, 8.5, "当前位置", 9, (255, 236, 180, 255), bold=False)
    return p.final()


def ready_mark():
    """142 x 158: a cartoon tile with a face making a V sign."""
    w, h = 142, 158
    p = Pic(w, h)
    p.rect((22, 30, 122, 152), fill=BACK_GREEN, radius=14)
    p.rect((22, 30, 122, 140), fill=IVORY, outline=IVORY_EDGE, width=2, radius=14)
    p.circle(52, 76, 6, fill=BLACK)
    p.circle(92, 76, 6, fill=BLACK)
    p.arc((50, 82, 94, 118), 20, 160, fill=RED, width=4)
    p.circle(40, 96, 7, fill=(250, 160, 160, 200))
    p.circle(104, 96, 7, fill=(250, 160, 160, 200))
    # The V-sign hand at the upper right.
    p.ellipse((104, 44, 132, 72), fill=(250, 214, 182, 255), outline=(120, 80, 50, 255), width=2)
    p.rect((104, 4, 114, 54), fill=(250, 214, 182, 255), outline=(120, 80, 50, 255), width=2, radius=5)
    p.rect((119, 8, 129, 56), fill=(250, 214, 182, 255), outline=(120, 80, 50, 255), width=2, radius=5)
    p.text(72, 44, "OK", 20, GREEN)
    return p.final()


def video_frame(w=126, h=105):
    p = Pic(w, h, (0, 0, 0, 255))
    p.vgradient((0, 0, w, h), (150, 110, 60, 255), (90, 60, 26, 255))
    p.rect((5, 5, w - 5, h - 5), fill=(10, 10, 14, 255), outline=(230, 200, 140, 255), width=1)
    return p.final().convert("RGB")


def strip(w, h, wood=True):
    p = Pic(w, h, (0, 0, 0, 255))
    if wood:
        p.vgradient((0, 0, w, h), (180, 126, 66, 255), (110, 70, 30, 255))
    else:
        p.vgradient((0, 0, w, h), (70, 80, 100, 255), (30, 34, 46, 255))
    p.rect((0, 0, w, h), outline=(50, 30, 10, 255), width=1)
    return p.final()


def treasure_box():
    w, h = 75, 35
    p = Pic(w, h)
    p.rect((14, 4, 61, 16), fill=(150, 80, 20, 255), outline=(60, 30, 6, 255), width=1, radius=4)
    p.rect((14, 15, 61, 33), fill=(130, 66, 16, 255), outline=(60, 30, 6, 255), width=1, radius=2)
    for x in (22, 53):
        p.rect((x - 2, 4, x + 2, 33), fill=GOLD)
    p.rect((34, 12, 41, 21), fill=GOLD, outline=(100, 60, 0, 255), width=0.8, radius=1.5)
    return p.final()


def plugin_chest(opened):
    """A treasure chest of the demo props plug-ins: closed 64 x 52, or opened 72 x 64 with its coins."""
    w, h = (72, 64) if opened else (64, 52)
    p = Pic(w, h)
    wood_top, wood_bottom, edge = (176, 96, 30, 255), (112, 56, 14, 255), (58, 28, 6, 255)
    x0, x1 = (6, w - 6)
    body_top = h - 30
    if opened:
        # The lid stands open behind the body, its inside dark.
        p.polygon([(x0 + 2, body_top), (x0 + 8, 4), (x1 - 8, 4), (x1 - 2, body_top)], fill=(70, 34, 10, 255),
                  outline=edge)
        p.rect((x0 + 8, 4, x1 - 8, 10), fill=wood_top, outline=edge, width=1)
        # Coins heaped in the chest and one jewel.
        for cx, cy in ((20, body_top - 2), (30, body_top - 6), (40, body_top - 4), (50, body_top - 7),
                       (56, body_top - 1), (26, body_top + 1), (46, body_top + 1), (36, body_top - 11)):
            p.circle(cx, cy, 6, fill=GOLD, outline=(150, 100, 10, 255), width=1)
            p.circle(cx - 1.5, cy - 1.5, 2, fill=(255, 240, 170, 255))
        p.polygon([(33, body_top - 2), (37, body_top - 8), (41, body_top - 2), (37, body_top + 3)],
                  fill=(200, 30, 60, 255), outline=(120, 10, 30, 255))
    else:
        # The rounded lid.
        p.vgradient((x0, 3, x1, body_top + 2), (196, 112, 40, 255), wood_top, radius=8)
        p.rect((x0, 3, x1, body_top + 2), outline=edge, width=1.2, radius=8)
    p.vgradient((x0, body_top, x1, h - 3), wood_top, wood_bottom, radius=3)
    p.rect((x0, body_top, x1, h - 3), outline=edge, width=1.2, radius=3)
    # Gold bands and corners.
    for bx in (x0 + 10, x1 - 10):
        p.rect((bx - 3, 3 if not opened else body_top, bx + 3, h - 3), fill=GOLD, outline=(150, 100, 10, 255),
               width=0.8)
    p.rect((x0, body_top - 1, x1, body_top + 3), fill=GOLD, outline=(150, 100, 10, 255), width=0.8)
    if not opened:
        # The lock.
        cx = w / 2
        p.rect((cx - 6, body_top - 5, cx + 6, body_top + 9), fill=GOLD, outline=(110, 70, 0, 255), width=1,
               radius=2)
        p.circle(cx, body_top + 1, 2, fill=(60, 30, 0, 255))
        p.rect((cx - 0.8, body_top + 1, cx + 0.8, body_top + 6), fill=(60, 30, 0, 255))
    return p.final()


def result_board(w, h, title, wells):
    """A dark wooden board with a gold title and gold-edged wells (x0, y0, x1, y1) behind lists."""
    p = Pic(w, h, (0, 0, 0, 255))
    p.vgradient((0, 0, w, h), (120, 66, 26, 255), (64, 32, 10, 255))
    p.rect((1, 1, w - 1, h - 1), outline=(230, 190, 110, 255), width=1.2, radius=6)
    p.rect((5, 5, w - 5, h - 5), outline=(150, 100, 50, 255), width=0.8, radius=5)
    p.text(w / 2, 16, title, 17, GOLD, stroke=0.9, stroke_fill=(50, 24, 4, 255))
    for x0, y0, x1, y1 in wells:
        p.rect((x0 - 2, y0 - 2, x1 + 2, y1 + 2), fill=(40, 20, 6, 255), outline=(230, 190, 110, 255), width=1,
               radius=3)
    return p


def score_board():
    """The result window's background, 640 x 480, with wells behind its eight lists."""
    columns = [(6, 151), (162, 155), (322, 155), (485, 149)]
    boxes = [(8, 147), (164, 151), (326, 149), (486, 147)]
    wells = [(x, 84, x + w, 412) for x, w in columns] + [(x, 422, x + w, 472) for x, w in boxes]
    p = result_board(640, 480, "战绩板", wells)
    for k in range(4):
        p.circle(8 + 160 * k + 22.5, 32 + 20.5, 24, outline=(230, 190, 110, 255), width=1)
    return p.final()


def hero_board():
    """The history window's background, 600 x 380: the hand-number column and four player columns."""
    wells = [(16, 100, 100, 340)] + [(106 + 120 * i, 100, 218 + 120 * i, 340) for i in range(4)]
    p = result_board(600, 380, "英雄榜", wells)
    p.text(58, 86, "局数", 12, (255, 236, 180, 255), stroke=0.5, stroke_fill=(50, 24, 4, 255))
    for i in range(4):
        p.circle(162 + 120 * i, 54.5, 23, outline=(230, 190, 110, 255), width=1)
    return p.final()


def ruled_parchment(w, h, title, first_row, row_step, rows):
    """A parchment dialog under a wooden title band, with ruled rows."""
    p = Pic(w, h, (0, 0, 0, 255))
    p.rect((0, 0, w, h), fill=(110, 66, 26, 255), radius=8)
    p.vgradient((3, 3, w - 3, h - 3), (252, 236, 196, 255), (232, 204, 150, 255), radius=6)
    p.vgradient((3, 3, w - 3, 34), (150, 90, 36, 255), (110, 60, 20, 255), radius=6)
    p.text(w / 2, 19, title, 15, GOLD, stroke=0.8, stroke_fill=(50, 24, 4, 255))
    for k in range(rows):
        y = first_row + row_step * k
        p.line([(14, y), (w - 14, y)], fill=(190, 150, 90, 255), width=0.8)
    return p.final()


def information_panel():
    """The player-information pop-up's background, 220 x 330: parchment with ruled rows."""
    return ruled_parchment(220, 330, "玩家信息", 38, 32, 10)


def dealer_call_panel():
    """The dealer's call dialog's background, 320 x 150: a brown panel of RGB(181,148,107)
    (the colour its option rows are filled with) inside an ornamented frame."""
    w, h = 320, 150
    panel = (181, 148, 107, 255)
    p = Pic(w, h, (0, 0, 0, 255))
    p.rect((0, 0, w, h), fill=(96, 58, 22, 255))
    p.rect((3, 3, w - 3, h - 3), fill=(150, 104, 52, 255), outline=(236, 200, 120, 255), width=1.2)
    p.rect((7, 7, w - 7, h - 7), fill=panel, outline=(110, 70, 30, 255), width=1)
    for cx, cy in ((7, 7), (w - 7, 7), (7, h - 7), (w - 7, h - 7)):
        p.polygon([(cx, cy - 5), (cx + 5, cy), (cx, cy + 5), (cx - 5, cy)], fill=GOLD)
    for x in range(24, w - 20, 16):
        p.circle(x, 4.6, 1.2, fill=(236, 200, 120, 255))
        p.circle(x, h - 4.6, 1.2, fill=(236, 200, 120, 255))
    p.text(w / 2, 24, "叫 头", 16, GOLD, stroke=0.8, stroke_fill=(70, 36, 8, 255))
    return p.final()


def exit_dialog():
    """The leave dialogs' background, 300 x 150: a wooden title band over a parchment face."""
    w, h = 300, 150
    p = Pic(w, h, (0, 0, 0, 255))
    p.rect((0, 0, w, h), fill=(110, 66, 26, 255), radius=8)
    p.vgradient((3, 3, w - 3, h - 3), (252, 236, 196, 255), (232, 204, 150, 255), radius=6)
    p.vgradient((3, 3, w - 3, 30), (150, 90, 36, 255), (110, 60, 20, 255), radius=6)
    p.text(w / 2, 17, "退出", 15, GOLD, stroke=0.8, stroke_fill=(50, 24, 4, 255))
    p.line([(14, 96), (w - 14, 96)], fill=(190, 150, 90, 255), width=0.8)
    return p.final()


def chat_panel(title):
    """The chat windows' background, 320 x 180: a blue-grey frame with a title strip
    of 17 pixels (a click on it closes the window, marked by a cross at its right)."""
    w, h = 320, 180
    p = Pic(w, h, (0, 0, 0, 255))
    p.rect((0, 0, w, h), fill=(40, 62, 96, 255), radius=6)
    p.vgradient((2, 2, w - 2, h - 2), (214, 232, 246, 255), (176, 204, 230, 255), radius=5)
    p.vgradient((2, 2, w - 2, 17), (86, 126, 186, 255), (46, 80, 140, 255), radius=5)
    p.text(w / 2, 9.5, title, 11, (255, 255, 255, 255))
    p.line([(w - 20, 5), (w - 12, 13)], fill=(255, 255, 255, 255), width=1.6)
    p.line([(w - 20, 13), (w - 12, 5)], fill=(255, 255, 255, 255), width=1.6)
    p.rect((7, 17, w - 7, h - 5), outline=(60, 90, 140, 255), width=1)
    return p.final()


def sound_settings_panel():
    """The sound settings dialog's background, 220 x 330: a ruled line above and below each row."""
    return ruled_parchment(220, 330, "音效设置", 52, 46, 5)


def sound_row_caption(label):
    """A row caption of the sound settings, 96 x 24: the words on a small wooden plaque."""
    return plaque(96, 24, [label], size=13, text_width=80).final()


def design_pictures():
    """The fixed pictures of the window designs: name -> ('gif'|'jpeg', image)."""
    out = {
        "skin": ("gif", skin()),
        "hand_cursor": ("gif", hand_cursor()),
        "table": ("jpeg", table_background().convert("RGB")),
        "board": ("gif", board()),
        "location": ("gif", location_panel()),
        "time": ("gif", time_plaque()),
        "host": ("gif", plaque(71, 25, ["庄家"], top=(200, 40, 30), bottom=(120, 10, 10), size=14,
                                text_width=42).final()),
        "beishu": ("gif", plaque(80, 29, ["骰子倍数"], size=12, text_width=54).final()),
        "wealth": ("gif", plaque(80, 29, ["财富倍数"], size=12, text_width=54).final()),
        # No words of its own: the seat-change caption LblShuffle is written over it.
        "shuffle": ("gif", plaque(185, 35, [], top=(40, 90, 160), bottom=(16, 40, 90)).final()),
        "ready": ("gif", ready_mark()),
        "video_frame": ("jpeg", video_frame()),
        "own_strip": ("jpeg", strip(85, 16, wood=False).convert("RGB")),
        "pane_strip": ("gif", strip(145, 17)),
        "reopen": ("gif", icon("reopen", False)),
        "treasure": ("gif", treasure_box()),
        "chow": ("gif", claim_button("吃", 0)),
        "icon": ("gif", title_icon()),
        "score": ("gif", score_board()),
        "hero": ("gif", hero_board()),
        "information": ("gif", information_panel()),
        "tishi": ("gif", dealer_call_panel()),
        "exit": ("gif", exit_dialog()),
        # The speech bubbles of the four display positions (own seat, left, across, right).
        "speakbox0": ("gif", speak_bubble(174, 92, "down-left")),
        "speakbox1": ("gif", speak_bubble(198, 92, "left")),
        "speakbox2": ("gif", speak_bubble(208, 104, "up-left")),
        "speakbox3": ("gif", speak_bubble(208, 104, "right")),
        "claimbubble": ("gif", claim_bubble()),
        "talk": ("gif", chat_panel("聊天记录")),
        "huifu": ("gif", chat_panel("快捷短语")),
        "vosset": ("gif", sound_settings_panel()),
    }
    for k, label in enumerate(("背景音乐", "系统声音", "功能声音", "方言选择")):
        out[f"vosset_row{k}"] = ("gif", sound_row_caption(label))
    for kind in ("close", "min"):
        for state, name in enumerate(("normal", "hover", "pressed")):
            out[f"{kind}_{name}"] = ("gif", title_button(kind, state))
    return out


def title_icon():
    """The window icon, 16 x 16: a small 發 tile."""
    p = Pic(16, 16)
    p.rect((2, 0.5, 14, 15.5), fill=BACK_GREEN, radius=2)
    p.rect((2, 0.5, 14, 13), fill=IVORY, radius=2)
    p.text(8, 7, "發", 10, GREEN)
    return p.final()


# The installed program's icon in the desktop's icon theme, one PNG a size.
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICON_DIR = os.path.join(ROOT, "resources", "icons")


def app_icon(n):
    """The program's icon, n x n: the 發 tile standing in the own hand (as the table draws it), centred."""
    k = n / 80
    W, H, thick = 50 * k, 77 * k, 9 * k
    x0, y0 = (n - W) / 2, (n - H) / 2
    p = Pic(n, n)
    p.rect((x0 + 0.5, y0 + 0.5, x0 + W - 0.5, y0 + H - 0.5), fill=BACK_GREEN, radius=5 * k)
    face_box = (x0 + 1.5 * k, y0 + thick, x0 + W - 1.5 * k, y0 + H - 1.5 * k)
    p.rect(face_box, fill=IVORY, outline=IVORY_EDGE, width=max(0.5, k), radius=4 * k)
    fx0, fy0, fx1, fy1 = face_box
    size = min((fx1 - fx0) * 0.82, (fy1 - fy0) * 0.66)
    # Thickened as the tiles' faces are at small sizes; large, a lighter stroke keeps the strokes apart.
    p.text((fx0 + fx1) / 2, (fy0 + fy1) / 2, "發", size, GREEN, stroke=size * (0.045 if n <= 32 else 0.015))
    return p.final()


def write_icons():
    os.makedirs(ICON_DIR, exist_ok=True)
    for n in ICON_SIZES:
        app_icon(n).save(os.path.join(ICON_DIR, f"orvane-{n}.png"), optimize=True)


def main():
    os.makedirs(GIF_DIR, exist_ok=True)
    os.makedirs(DESIGN_DIR, exist_ok=True)
    for name in os.listdir(GIF_DIR):
        os.remove(os.path.join(GIF_DIR, name))
    for rid, entry in sorted(resources().items()):
        path = os.path.join(GIF_DIR, f"{rid}.gif")
        if entry[0] == "gif":
            save_gif(entry[1], path)
        else:
            save_jpeg(entry[1], path, exif=entry[2])
    for name, (kind, img) in sorted(design_pictures().items()):
        if kind == "gif":
            save_gif(img, os.path.join(DESIGN_DIR, f"{name}.gif"))
        else:
            save_jpeg(img, os.path.join(DESIGN_DIR, f"{name}.jpg"))
    write_qrc()
    # The demo props plug-ins' chests, which the build embeds in the plug-in libraries.
    os.makedirs(PLUGIN_DIR, exist_ok=True)
    plugin_chest(False).save(os.path.join(PLUGIN_DIR, "chest_closed.png"), optimize=True)
    plugin_chest(True).save(os.path.join(PLUGIN_DIR, "chest_open.png"), optimize=True)
    write_icons()
    print(f"wrote {len(os.listdir(GIF_DIR))} resources and {len(os.listdir(DESIGN_DIR))} design pictures")


def write_qrc():
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">']
    for folder in ("gif", "design"):
        for name in sorted(os.listdir(os.path.join(ROOT, "resources", folder)),
                           key=lambda n: (len(n), n)):
            lines.append(f"    <file>{folder}/{name}</file>")
    lines += ["</qresource>", "</RCC>", ""]
    with open(os.path.join(ROOT, "resources", "orvane.qrc"), "w") as f:
        f.write("\n".join(lines))


def contact_sheet(path):
    """A PNG of every picture, for looking at the artwork while drawing it."""
    items = [(str(rid), e[1]) for rid, e in sorted(resources().items())]
    items += [(n, e[1]) for n, e in sorted(design_pictures().items()) if n != "table"]
    items += [("chest", plugin_chest(False)), ("chest_open", plugin_chest(True))]
    cell_w, cols = 120, 12
    rows = []
    for k in range(0, len(items), cols):
        row = items[k:k + cols]
        rows.append((row, max(img.size[1] for _, img in row) + 16))
    sheet = Image.new("RGB", (cell_w * cols, sum(h for _, h in rows)), (70, 110, 90))
    d = ImageDraw.Draw(sheet)
    y = 0
    for row, h in rows:
        for c, (name, img) in enumerate(row):
            img = img.convert("RGBA")
            if img.size[0] > cell_w - 4:
                img = img.resize((cell_w - 4, round(img.size[1] * (cell_w - 4) / img.size[0])))
            sheet.paste(img, (c * cell_w + 2, y + 14), img)
            d.text((c * cell_w + 2, y + 1), name, fill=(255, 255, 255))
        y += h
    sheet.save(path)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--sheet":
        contact_sheet(sys.argv[2])
        sys.exit(0)
    sys.exit(main())
