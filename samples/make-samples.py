#!/usr/bin/env python3
"""Makes the sample images in samples/ and the image fixtures in tests/fixtures/Graphics/.

Every picture is drawn here (gradients and shapes). PNG, BMP and the damaged or forged files
are written by this script itself; JPEG, GIF, TIFF, WebP and HEIC come from the `vips`
command (Debian package libvips-tools) converting a PNG drawn here.

Run from anywhere: python3 samples/make-samples.py
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "samples")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "Graphics")


# --- drawing -------------------------------------------------------------------------------

def draw(width, height, shader):
    """Rows of (r, g, b, a) tuples from shader(x, y, width, height)."""
    return [[shader(x, y, width, height) for x in range(width)] for y in range(height)]


def gradient_with_disc(x, y, w, h):
    r = int(255 * x / max(1, w - 1))
    g = int(255 * y / max(1, h - 1))
    b = 160
    a = 255
    cx, cy, radius = w * 0.62, h * 0.5, min(w, h) * 0.3
    if (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2:
        r, g, b = 250, 250, 250
    if x < w // 6:  # a half-transparent band on the left
        a = 128
    return (r, g, b, a)


def sunset(x, y, w, h):
    t = y / max(1, h - 1)
    r = int(250 - 90 * t)
    g = int(170 - 120 * t + 20 * math.sin(x / 5.0))
    b = int(60 + 150 * t)
    sun = (x - w * 0.3) ** 2 + (y - h * 0.55) ** 2 <= (h * 0.22) ** 2
    if sun:
        r, g, b = 255, 220, 90
    if y > h * 0.75:  # a dark hill
        r, g, b = 40, 70 + int(20 * math.sin(x / 9.0)), 50
    return (max(0, min(255, r)), max(0, min(255, g)), max(0, min(255, b)), 255)


def badge(x, y, w, h):
    colours = [(220, 60, 60), (60, 160, 220), (240, 200, 40), (70, 180, 90)]
    square = (x * 4 // w) + 4 * (y * 4 // h)
    r, g, b = colours[square % 4]
    if abs(x - y) < 2 or abs(x + y - w) < 2:
        r, g, b = 20, 20, 20
    return (r, g, b, 255)


def waves(x, y, w, h):
    v = math.sin(x / 6.0) + math.sin(y / 4.0) + math.sin((x + y) / 9.0)
    t = (v + 3) / 6
    return (int(30 + 60 * t), int(90 + 140 * t), int(160 + 90 * t), 255)


def noise(x, y, w, h):
    # A fixed hash so the file is the same at each run and compresses poorly.
    n = (x * 73856093) ^ (y * 19349663)
    n = (n * 2654435761) & 0xFFFFFFFF
    return (n & 255, (n >> 8) & 255, (n >> 16) & 255, 255)


# --- writers -------------------------------------------------------------------------------

def png_chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


def png_bytes(rows, alpha=True):
    height, width = len(rows), len(rows[0])
    colour_type = 6 if alpha else 2
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a) if alpha else (r, g, b))
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def png_interlaced(rows):
    """RGBA rows as an Adam7-interlaced PNG: seven passes, each its own run of filtered rows."""
    height, width = len(rows), len(rows[0])
    passes = [(0, 8, 0, 8), (4, 8, 0, 8), (0, 4, 4, 8), (2, 4, 0, 4), (0, 2, 2, 4), (1, 2, 0, 2), (0, 1, 1, 2)]
    raw = bytearray()
    for x0, dx, y0, dy in passes:
        columns = range(x0, width, dx)
        if not columns:
            continue  # a pass without columns has no rows at all
        for y in range(y0, height, dy):
            raw.append(0)
            for x in columns:
                raw += bytes(rows[y][x])
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 1))
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def png_grey16(width, height):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += struct.pack(">H", int(65535 * (x + y) / (width + height - 2)))
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 0, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def png_bomb(width, height):
    """A valid-looking PNG header declaring a huge picture, with almost no data behind it."""
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(b"\0" * 64))
            + png_chunk(b"IEND", b""))


def png_undecodable():
    """59 bytes whose chunks and checksums are intact, but whose image data is a zlib header
    and nothing else: it does not inflate to the one row the header implies."""
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", b"\x78\x9c")
            + png_chunk(b"IEND", b""))


def webp_flat(width, height):
    """A lossless WebP of one colour in a few bytes, whatever its size: no transform, no
    colour cache, and a single symbol in each prefix code, so every pixel takes no bit."""
    bits = []

    def put(value, count):
        bits.extend((value >> k) & 1 for k in range(count))

    put(0x2F, 8)
    put(width - 1, 14)
    put(height - 1, 14)
    put(0, 1)  # no alpha hint
    put(0, 3)  # version 0
    put(0, 1)  # no transform
    put(0, 1)  # no colour cache
    put(0, 1)  # no meta prefix codes
    for symbol in (0, 0, 0, 255, 0):  # green, red, blue, alpha, distance
        put(1, 1)  # a simple code
        put(0, 1)  # of one symbol
        if symbol < 2:
            put(0, 1)
            put(symbol, 1)
        else:
            put(1, 1)
            put(symbol, 8)
    bits.extend([0] * (-len(bits) % 8))
    data = bytes(sum(bits[i + k] << k for k in range(8)) for i in range(0, len(bits), 8))
    data += b"\0" * (len(data) % 2)
    chunk = b"VP8L" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"WEBP" + chunk


def gif_flat(width, height):
    """A GIF whose one frame fills a large screen from almost no data."""
    return (b"GIF89a" + struct.pack("<HH", width, height) + bytes((0x80, 0, 0))
            + bytes(6) + b"," + struct.pack("<HHHH", 0, 0, width, height) + b"\0"
            + bytes((2, 2, 0x4C, 0x01, 0)) + b";")


def bmp_bytes(rows, bits):
    height, width = len(rows), len(rows[0])
    if bits == 24:
        dib = 40
        stride = (width * 3 + 3) // 4 * 4
    else:
        dib = 108
        stride = width * 4
    offset = 14 + dib
    size = offset + stride * height
    out = bytearray(b"BM" + struct.pack("<IHHI", size, 0, 0, offset))
    out += struct.pack("<IiiHHIIiiII", dib, width, height, 1, bits, 0 if bits == 24 else 3,
                       stride * height, 2835, 2835, 0, 0)
    if bits == 32:
        out += struct.pack("<IIIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x73524742)
        out += bytes(48)
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            line += bytes((b, g, r)) if bits == 24 else bytes((b, g, r, a))
        line += bytes(stride - len(line))
        out += line
    return bytes(out)


def gif_bomb():
    """A GIF whose logical screen claims 65535 x 65535 pixels."""
    return (b"GIF89a" + struct.pack("<HH", 65535, 65535) + bytes((0x80, 0, 0))
            + bytes(6) + b"," + struct.pack("<HHHH", 0, 0, 65535, 65535) + b"\0"
            + bytes((2, 2, 0x4C, 0x01, 0)) + b";")


def with_exif_orientation(jpeg, orientation):
    """The JPEG with an APP1 EXIF segment holding only the orientation tag."""
    tiff = (b"MM\0*" + struct.pack(">I", 8) + struct.pack(">H", 1)
            + struct.pack(">HHIHH", 0x0112, 3, 1, orientation, 0) + struct.pack(">I", 0))
    payload = b"Exif\0\0" + tiff
    segment = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    assert jpeg[:2] == b"\xff\xd8"
    return jpeg[:2] + segment + jpeg[2:]


def vips(source, target):
    subprocess.run(["vips", "copy", source, target], check=True)


def vips_colourspace(source, target, space):
    subprocess.run(["vips", "colourspace", source, target, space], check=True)


def with_profile(work, rows, name):
    """A JPEG of rows carrying libvips' own sRGB colour profile; returns its bytes."""
    source = os.path.join(work, "unprofiled.png")
    with open(source, "wb") as f:
        f.write(png_bytes(rows, alpha=False))
    target = os.path.join(work, name)
    subprocess.run(["vips", "icc_transform", source, target + "[Q=85]", "srgb"], check=True)
    with open(target, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    print("%-48s %6d bytes" % (os.path.relpath(path, ROOT), len(data)))


def converted(work, rows, name, options=""):
    """Converts a PNG of rows with vips; returns the bytes of `name`."""
    source = os.path.join(work, "source.png")
    with open(source, "wb") as f:
        f.write(png_bytes(rows))
    target = os.path.join(work, name)
    vips(source, target + options)
    with open(target, "rb") as f:
        return f.read()


def main():
    if not shutil.which("vips"):
        sys.exit("make-samples: the vips command is missing (apt-get install libvips-tools)")
    os.makedirs(FIXTURES, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        # Samples: a few small pictures of each format, and a file that is not an image.
        write(os.path.join(SAMPLES, "gradient.png"), png_bytes(draw(96, 64, gradient_with_disc)))
        write(os.path.join(SAMPLES, "sunset.jpg"), converted(work, draw(120, 80, sunset), "s.jpg", "[Q=80]"))
        write(os.path.join(SAMPLES, "badge.gif"), converted(work, draw(64, 64, badge), "b.gif"))
        write(os.path.join(SAMPLES, "waves.webp"), converted(work, draw(96, 64, waves), "w.webp", "[Q=75]"))
        write(os.path.join(SAMPLES, "not-an-image.txt"),
              b"This is a plain text file, not an image.\nThe quick action leaves it alone.\n")

        # Fixtures: one small valid file per format, then damaged and forged ones.
        small = draw(24, 16, gradient_with_disc)
        write(os.path.join(FIXTURES, "rgba.png"), png_bytes(small))
        write(os.path.join(FIXTURES, "grey16.png"), png_grey16(24, 16))
        write(os.path.join(FIXTURES, "interlaced.png"), png_interlaced(draw(13, 11, gradient_with_disc)))
        photo = converted(work, small, "p.jpg", "[Q=85]")
        write(os.path.join(FIXTURES, "photo.jpg"), photo)
        write(os.path.join(FIXTURES, "rotated.jpg"), with_exif_orientation(photo, 6))
        write(os.path.join(FIXTURES, "profiled.jpg"), with_profile(work, small, "icc.jpg"))
        write(os.path.join(FIXTURES, "progressive.jpg"), converted(work, small, "pr.jpg", "[Q=85,interlace]"))
        write(os.path.join(FIXTURES, "shapes.gif"), converted(work, draw(24, 16, badge), "g.gif"))
        write(os.path.join(FIXTURES, "page.tif"), converted(work, small, "t.tif"))
        write(os.path.join(FIXTURES, "tile.webp"), converted(work, small, "w.webp", "[lossless]"))
        write(os.path.join(FIXTURES, "rgb24.bmp"), bmp_bytes(small, 24))
        write(os.path.join(FIXTURES, "rgba32.bmp"), bmp_bytes(small, 32))
        source = os.path.join(work, "cmyk-source.png")
        with open(source, "wb") as f:
            f.write(png_bytes(draw(24, 16, sunset)))
        # Stripped: the CMYK profile libvips embeds is a megabyte on its own.
        vips_colourspace(source, os.path.join(work, "cmyk.jpg") + "[strip]", "cmyk")
        with open(os.path.join(work, "cmyk.jpg"), "rb") as f:
            write(os.path.join(FIXTURES, "cmyk.jpg"), f.read())
        try:
            write(os.path.join(FIXTURES, "photo.heic"), converted(work, small, "h.heic", "[Q=60]"))
        except subprocess.CalledProcessError:
            print("make-samples: no HEIC encoder here; photo.heic not made")

        noisy = png_bytes(draw(64, 64, noise), alpha=False)
        write(os.path.join(FIXTURES, "truncated.png"), noisy[: len(noisy) * 6 // 10])
        noisy_jpeg = converted(work, draw(64, 64, noise), "n.jpg", "[Q=95]")
        write(os.path.join(FIXTURES, "truncated.jpg"), noisy_jpeg[: len(noisy_jpeg) // 2])
        bmp = bmp_bytes(small, 24)
        write(os.path.join(FIXTURES, "short.bmp"), bmp[: len(bmp) - 100])
        write(os.path.join(FIXTURES, "text.png"), b"Not a picture at all, only a file named like one.\n")
        write(os.path.join(FIXTURES, "empty.png"), b"")
        write(os.path.join(FIXTURES, "bomb.png"), png_bomb(100000, 100000))
        write(os.path.join(FIXTURES, "bomb.gif"), gif_bomb())
        # Hostile inputs that pass every header check: image data that does not inflate,
        # pictures whose decoders would hold far more than their few bytes, and a photo
        # whose EXIF a PNG encoder used to repeat.
        write(os.path.join(FIXTURES, "undecodable.png"), png_undecodable())
        write(os.path.join(FIXTURES, "flat.webp"), webp_flat(14000, 14000))
        write(os.path.join(FIXTURES, "flat.gif"), gif_flat(12000, 12000))
        write(os.path.join(FIXTURES, "exif.jpg"),
              with_exif_orientation(converted(work, draw(1, 1, sunset), "e.jpg", "[Q=90]"), 6))


if __name__ == "__main__":
    main()
