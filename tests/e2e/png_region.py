#!/usr/bin/env python3
"""Prints the mean red, green and blue (0-255, rounded) of a rectangle of an 8-bit RGB or RGBA PNG file.

Usage: png_region.py <file.png> <x> <y> <width> <height>
       png_region.py --difference <a.png> <b.png> <x> <y> <width> <height>
                     the mean absolute difference of red, green and blue over the rectangle instead
       png_region.py --size <file.png>
                     the picture's size, as WIDTHxHEIGHT
       png_region.py --shape <file.png> <r> <g> <b> <tolerance>
                     "x y width height" of the bounding box of the largest connected shape standing out from
                     the background colour (r, g, b) by more than the tolerance in a channel
Pictures are decoded by ImageMagick's convert.
"""

import struct
import subprocess
import sys


def read_png(path):
    """(width, height, 3, rows of r, g, b bytes): ImageMagick decodes, which takes a hundredth of the time a
    decoder written in Python takes on a whole frame."""
    width, height = map(int, size(path).split("x"))
    pixels = subprocess.run(["convert", path, "-depth", "8", "RGB:-"], check=True, capture_output=True).stdout
    stride = width * 3
    if len(pixels) != stride * height:
        raise SystemExit(f"{path}: ImageMagick gave {len(pixels)} bytes for a {width}x{height} picture")
    return width, height, 3, [pixels[y * stride:(y + 1) * stride] for y in range(height)]


def checked_region(path, width, height, x, y, w, h):
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
        raise SystemExit(f"{path}: region {x},{y} {w}x{h} outside the {width}x{height} picture")


def mean(path, x, y, w, h):
    width, height, channels, rows = read_png(path)
    checked_region(path, width, height, x, y, w, h)
    sums = [0, 0, 0]
    for row in rows[y:y + h]:
        span = row[x * channels:(x + w) * channels]
        for c in range(3):
            sums[c] += sum(span[c::channels])
    count = w * h
    return " ".join(str(round(s / count)) for s in sums)


def difference(path_a, path_b, x, y, w, h):
    """Mean absolute difference of r, g and b between two pictures of one size, over the region."""
    a, b = read_png(path_a), read_png(path_b)
    if a[:2] != b[:2]:
        raise SystemExit(f"{path_a} and {path_b} differ in size")
    checked_region(path_a, a[0], a[1], x, y, w, h)
    total = 0
    for row_a, row_b in zip(a[3][y:y + h], b[3][y:y + h]):
        span_a, span_b = row_a[x * 3:(x + w) * 3], row_b[x * 3:(x + w) * 3]
        total += sum(abs(p - q) for p, q in zip(span_a, span_b))
    return f"{total / (w * h * 3):.1f}"


def size(path):
    """WIDTHxHEIGHT from the header chunk, which comes first: the picture itself is not decoded."""
    with open(path, "rb") as f:
        start = f.read(24)
    if start[:8] != b"\x89PNG\r\n\x1a\n" or start[12:16] != b"IHDR":
        raise SystemExit(f"{path}: not a PNG file")
    width, height = struct.unpack(">II", start[16:24])
    return f"{width}x{height}"


def largest_shape(path, background, tolerance):
    width, height, channels, rows = read_png(path)
    # One flag per pixel, row after row: 1 where the pixel stands out, 0 where it is background or visited.
    mask = bytearray(width * height)
    for y, row in enumerate(rows):
        for x in range(width):
            p = x * channels
            if (abs(row[p] - background[0]) > tolerance or abs(row[p + 1] - background[1]) > tolerance
                    or abs(row[p + 2] - background[2]) > tolerance):
                mask[y * width + x] = 1
    best, best_box = 0, (0, 0, 0, 0)
    start = mask.find(1)
    while start >= 0:
        mask[start] = 0
        stack, count = [start], 0
        left, right, top, bottom = width, -1, height, -1
        while stack:
            i = stack.pop()
            count += 1
            y, x = divmod(i, width)
            left, right, top, bottom = min(left, x), max(right, x), min(top, y), max(bottom, y)
            if x + 1 < width and mask[i + 1]:
                mask[i + 1] = 0
                stack.append(i + 1)
            if x > 0 and mask[i - 1]:
                mask[i - 1] = 0
                stack.append(i - 1)
            if y + 1 < height and mask[i + width]:
                mask[i + width] = 0
                stack.append(i + width)
            if y > 0 and mask[i - width]:
                mask[i - width] = 0
                stack.append(i - width)
        if count > best:
            best, best_box = count, (left, top, right - left + 1, bottom - top + 1)
        start = mask.find(1, start)
    return " ".join(map(str, best_box))


def main():
    if sys.argv[1] == "--shape":
        print(largest_shape(sys.argv[2], list(map(int, sys.argv[3:6])), int(sys.argv[6])))
    elif sys.argv[1] == "--size":
        print(size(sys.argv[2]))
    elif sys.argv[1] == "--difference":
        print(difference(sys.argv[2], sys.argv[3], *map(int, sys.argv[4:8])))
    else:
        print(mean(sys.argv[1], *map(int, sys.argv[2:6])))


if __name__ == "__main__":
    main()
