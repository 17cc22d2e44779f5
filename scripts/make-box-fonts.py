#!/usr/bin/env python3
"""Writes the kit's icon fonts and the font-test fixture: small TrueType fonts of our own,
each a handful of box-shaped glyphs in the private use area (U+E000 on), so that the font
registration has real font files to work with. The output is deterministic; run it again
after changing it (needs Debian's python3-fonttools) and commit the files it writes:

    /usr/bin/python3 scripts/make-box-fonts.py
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KIT_BUNDLE = os.path.join(ROOT, "CorvaleKit", "resources", "CorvaleKit_CorvaleKit.bundle")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "Services")

# The kit's font files, named as the kit registers them; the family is the file's name.
KIT_FONTS = ["devopicons", "file-icons", "fontawesome", "mfixx", "octicons"]

UNITS = 1000
ADVANCE = 1000
# 2001-01-01, so that two runs write the same bytes.
FIXED_TIME = 3061152000


def rectangle(pen, x0, y0, x1, y1, hole=False):
    # Outer contours run clockwise in TrueType, holes the other way.
    corners = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    if hole:
        corners.reverse()
    pen.moveTo(corners[0])
    for corner in corners[1:]:
        pen.lineTo(corner)
    pen.closePath()


def hole(pen, x0, y0, x1, y1):
    rectangle(pen, x0, y0, x1, y1, hole=True)


def glyph(draw):
    pen = TTGlyphPen(None)
    draw(pen)
    return pen.glyph()


# Each glyph: (name, code point or None, drawing).
GLYPHS = [
    (".notdef", None, lambda p: (rectangle(p, 100, 0, 900, 800), hole(p, 200, 100, 800, 700))),
    ("space", 0x20, lambda p: None),
    ("box", 0xE000, lambda p: rectangle(p, 100, 0, 900, 800)),
    ("frame", 0xE001, lambda p: (rectangle(p, 100, 0, 900, 800), hole(p, 250, 150, 750, 650))),
    ("bars", 0xE002, lambda p: (rectangle(p, 100, 0, 400, 800), rectangle(p, 600, 0, 900, 800))),
    ("steps", 0xE003, lambda p: (rectangle(p, 100, 0, 900, 300), rectangle(p, 100, 500, 600, 800))),
]


def build(family, path):
    builder = FontBuilder(UNITS, isTTF=True)
    builder.font.recalcTimestamp = False
    builder.setupGlyphOrder([name for name, _, _ in GLYPHS])
    builder.setupCharacterMap({code: name for name, code, _ in GLYPHS if code is not None})
    outlines = {name: glyph(draw) for name, _, draw in GLYPHS}
    builder.setupGlyf(outlines)
    metrics = {}
    for name, outline in outlines.items():
        outline.recalcBounds(builder.font["glyf"])
        metrics[name] = (ADVANCE, getattr(outline, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": family + " Regular",
        "fullName": family,
        "psName": family.replace(" ", ""),
        "version": "Version 1.000",
        "copyright": "Made for CorvaleKit by scripts/make-box-fonts.py",
    })
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    builder.updateHead(created=FIXED_TIME, modified=FIXED_TIME)
    builder.save(path)


def main():
    for name in KIT_FONTS:
        build(name, os.path.join(KIT_BUNDLE, name + ".ttf"))
    os.makedirs(FIXTURES, exist_ok=True)
    build("Corvale Test Boxes", os.path.join(FIXTURES, "boxes.ttf"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
