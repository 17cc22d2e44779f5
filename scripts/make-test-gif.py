#!/usr/bin/env python3
"""Writes a small animated GIF for the view tests: frames of solid colours that loop forever.

Usage: make-test-gif.py OUTPUT [WIDTH HEIGHT]
Every pixel code is sent right after a clear code, so the LZW table never grows: a valid GIF
with nothing but the standard library.
"""
import struct
import sys


def lzw_literal(pixels):
    clear, end, width = 4, 5, 3
    bits, count, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, count
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8

    for p in pixels:
        emit(clear)
        emit(p)
    emit(end)
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def main():
    path = sys.argv[1]
    width, height = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (16, 12)
    palette = [(230, 40, 40), (40, 120, 230), (40, 180, 80), (250, 250, 250)]
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF1, 0, 0)  # global table of 4 colours
    for r, g, b in palette:
        data += bytes((r, g, b))
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop forever
    for colour in range(3):
        data += b"\x21\xF9\x04\x00\x0A\x00\x00\x00"  # 0.1 s a frame
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += b"\x02"
        stream = lzw_literal([colour] * (width * height))
        for i in range(0, len(stream), 255):
            block = stream[i : i + 255]
            data += bytes((len(block),)) + block
        data += b"\x00"
    data += b"\x3B"
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
