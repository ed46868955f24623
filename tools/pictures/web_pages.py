#!/usr/bin/env python3
"""Draws the pictures of the demo table's web pages (the advert banner over the
logo and the seat-change page) into resources/web/. Our own drawings, like every
other picture of the project; run by hand, output committed."""
import os

from PIL import Image, ImageDraw, ImageFont

FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB_DIR = os.path.join(ROOT, "resources", "web")


def gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1, h - 1)
        d.line([(0, y), (w, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return img


def centred(d, w, y, text, px, fill):
    f = ImageFont.truetype(FONT_PATH, px)
    x0, y0, x1, y1 = d.textbbox((0, 0), text, font=f)
    d.text(((w - (x1 - x0)) // 2 - x0, y), text, font=f, fill=fill)


def advert():
    # 82 x 80: the banner's size over the logo.
    img = gradient(82, 80, (176, 40, 32), (110, 16, 16))
    d = ImageDraw.Draw(img)
    d.rectangle([1, 1, 80, 78], outline=(240, 196, 80), width=2)
    # A tile standing on the banner.
    d.rounded_rectangle([27, 8, 55, 44], radius=4, fill=(250, 246, 232), outline=(200, 170, 90))
    centred(d, 82, 12, "中", 22, (200, 30, 30))
    centred(d, 82, 48, "新春赛", 13, (255, 230, 140))
    centred(d, 82, 63, "报名中", 11, (255, 255, 255))
    return img


def seat_change():
    # Wide and low: the page under the seat-change plaque.
    img = gradient(300, 60, (32, 96, 64), (16, 56, 36))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, 299, 59], outline=(240, 196, 80), width=2)
    for i, ch in enumerate("东南西北"):
        x = 14 + i * 30
        d.rounded_rectangle([x, 12, x + 24, 46], radius=3, fill=(250, 246, 232), outline=(200, 170, 90))
        f = ImageFont.truetype(FONT_PATH, 16)
        d.text((x + 4, 18), ch, font=f, fill=(30, 60, 140))
    f = ImageFont.truetype(FONT_PATH, 15)
    d.text((140, 12), "座位随机调换中", font=f, fill=(255, 236, 160))
    f = ImageFont.truetype(FONT_PATH, 12)
    d.text((140, 34), "祝您好运，稍候开局", font=f, fill=(255, 255, 255))
    return img


def main():
    os.makedirs(WEB_DIR, exist_ok=True)
    advert().save(os.path.join(WEB_DIR, "advert.png"), optimize=True)
    seat_change().save(os.path.join(WEB_DIR, "seat_change.png"), optimize=True)


if __name__ == "__main__":
    main()
