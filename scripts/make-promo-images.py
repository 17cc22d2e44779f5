#!/usr/bin/env python3
"""Draws the pictures of the kit's promotion view: one icon (PNG, 128 x 128) and the
screenshots (WebP, 640 x 400) of every product of the catalogue, into the kit resource bundle.
They are our own drawings: a rounded tile with the product's initial, and a window with a
sidebar, a toolbar and the product's subtitle, in the product's colours. The output is
deterministic; run it again after changing the catalogue or this script (needs vips from
Debian's libvips-tools) and commit the files it writes:

    python3 scripts/make-promo-images.py
"""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KIT_BUNDLE = os.path.join(ROOT, "CorvaleKit", "resources", "CorvaleKit_CorvaleKit.bundle")

# The catalogue's products (CorvaleKit/foundation/MyAppsId.cpp): word, name, screenshot count,
# and two colours of our choosing; the captions are the products' subtitles.
PRODUCTS = [
    ("lumeno", "Lumeno", 3, "#2f80ed", "#56ccf2", "Copy selected images to the clipboard"),
    ("quillet", "Quillet", 3, "#6c5ce7", "#a29bfe", "Plain-text notes written in Markdown"),
    ("pavisto", "Pavisto", 2, "#e17055", "#fab1a0", "Convert and trim videos in a few clicks"),
    ("tessary", "Tessary", 3, "#00b894", "#55efc4", "Arrange images into grids and collages"),
    ("ondrell", "Ondrell", 2, "#d63031", "#ff7675", "Read text aloud with natural voices"),
    ("marquin", "Marquin", 1, "#0984e3", "#74b9ff", "Measure anything on your screen"),
    ("velloq", "Velloq", 2, "#fdcb6e", "#ffeaa7", "Rename many files at once"),
    ("nimbrel", "Nimbrel", 3, "#636e72", "#b2bec3", "Back up folders to the cloud on a schedule"),
]

ICON = 128
SHOT_W, SHOT_H = 640, 400


def icon_svg(name, dark, light):
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{ICON}" height="{ICON}">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="{light}"/><stop offset="1" stop-color="{dark}"/></linearGradient></defs>
  <rect x="6" y="6" width="{ICON - 12}" height="{ICON - 12}" rx="26" fill="url(#g)"/>
  <rect x="6.5" y="6.5" width="{ICON - 13}" height="{ICON - 13}" rx="26" fill="none" stroke="#000" stroke-opacity="0.12"/>
  <text x="{ICON / 2}" y="{ICON / 2 + 24}" font-family="DejaVu Sans" font-weight="bold" font-size="68"
        text-anchor="middle" fill="#ffffff">{escape(name[0])}</text>
</svg>"""


def screenshot_svg(name, dark, light, caption, index):
    # Each screenshot of a product shows its window with a different part picked.
    rows = []
    for row in range(6):
        y = 92 + row * 44
        picked = row == (index % 6)
        fill = light if picked else "#f1f2f6"
        rows.append(f'<rect x="24" y="{y}" width="150" height="32" rx="6" fill="{fill}"/>')
        rows.append(f'<rect x="36" y="{y + 12}" width="{70 + (row * 17) % 60}" height="8" rx="4" fill="#57606f" fill-opacity="0.5"/>')
    tiles = []
    for i in range(6):
        x = 200 + (i % 3) * 140
        y = 92 + (i // 3) * 140
        shade = dark if (i + index) % 3 == 0 else light
        tiles.append(f'<rect x="{x}" y="{y}" width="124" height="124" rx="10" fill="{shade}" fill-opacity="{0.55 + 0.15 * (i % 3)}"/>')
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{SHOT_W}" height="{SHOT_H}">
  <rect width="{SHOT_W}" height="{SHOT_H}" fill="#dfe4ea"/>
  <rect x="8" y="8" width="{SHOT_W - 16}" height="{SHOT_H - 16}" rx="12" fill="#ffffff"/>
  <rect x="8" y="8" width="{SHOT_W - 16}" height="56" rx="12" fill="{dark}"/>
  <rect x="8" y="40" width="{SHOT_W - 16}" height="24" fill="{dark}"/>
  <circle cx="32" cy="30" r="7" fill="#ff5f57"/><circle cx="54" cy="30" r="7" fill="#febc2e"/>
  <circle cx="76" cy="30" r="7" fill="#28c840"/>
  <text x="100" y="37" font-family="DejaVu Sans" font-weight="bold" font-size="20" fill="#ffffff">{escape(name)}</text>
  <text x="{SHOT_W - 24}" y="36" font-family="DejaVu Sans" font-size="13" fill="#ffffff" fill-opacity="0.85"
        text-anchor="end">{escape(caption)}</text>
  {''.join(rows)}
  {''.join(tiles)}
  <text x="{SHOT_W - 24}" y="{SHOT_H - 22}" font-family="DejaVu Sans" font-size="12" fill="#57606f"
        text-anchor="end">{index + 1}</text>
</svg>"""


def render(svg, target, options=""):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as source:
        source.write(svg)
        path = source.name
    try:
        # [strip] keeps the files free of metadata, so two runs write the same bytes.
        subprocess.run(["vips", "copy", path, target + options], check=True)
    finally:
        os.unlink(path)


def main():
    for word, name, shots, dark, light, caption in PRODUCTS:
        render(icon_svg(name, dark, light), os.path.join(KIT_BUNDLE, f"appIcon_{word}.png"), "[strip,compression=9]")
        for n in range(1, shots + 1):
            render(screenshot_svg(name, dark, light, caption, n - 1), os.path.join(KIT_BUNDLE, f"md-{word}-{n}.webp"),
                   "[strip,Q=82]")
    return 0


if __name__ == "__main__":
    sys.exit(main())
