"""Writers for the texture formats the engine reads: DDS (RGBA8 and BC1), TGA, PNG and Radiance HDR.

Images are lists of rows, each row a list of (r, g, b) or (r, g, b, a) tuples: bytes 0..255 for
the 8-bit formats, linear floats for HDR.
"""

import math
import struct
import zlib


def srgb_to_linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_to_srgb(c):
    c = 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1.0 / 2.4) - 0.055
    return max(0, min(255, int(round(c * 255.0))))


_TO_LINEAR = [srgb_to_linear(float(i)) for i in range(256)]


def downsample(image, srgb=True):
    """One mip level down with a 2x2 box filter (averaging colour in linear light when srgb)."""
    h, w = len(image), len(image[0])
    nh, nw = max(1, h // 2), max(1, w // 2)
    channels = len(image[0][0])
    out = []
    for y in range(nh):
        rows = [image[min(2 * y, h - 1)], image[min(2 * y + 1, h - 1)]]
        row = []
        for x in range(nw):
            px = [r[min(2 * x, w - 1)] for r in rows] + [r[min(2 * x + 1, w - 1)] for r in rows]
            texel = []
            for c in range(channels):
                if srgb and c < 3:
                    texel.append(linear_to_srgb(sum(_TO_LINEAR[p[c]] for p in px) / 4.0))
                else:
                    texel.append(int(round(sum(p[c] for p in px) / 4.0)))
            row.append(tuple(texel))
        out.append(row)
    return out


def mip_chain(image, srgb=True):
    """The full chain down to 1x1, level 0 first."""
    levels = [image]
    while len(levels[-1]) > 1 or len(levels[-1][0]) > 1:
        levels.append(downsample(levels[-1], srgb))
    return levels


# --- DDS -------------------------------------------------------------------------------------

_DDSD_CAPS, _DDSD_HEIGHT, _DDSD_WIDTH, _DDSD_PITCH = 0x1, 0x2, 0x4, 0x8
_DDSD_PIXELFORMAT, _DDSD_MIPMAPCOUNT, _DDSD_LINEARSIZE = 0x1000, 0x20000, 0x80000
_DDPF_ALPHAPIXELS, _DDPF_FOURCC, _DDPF_RGB = 0x1, 0x4, 0x40
_DDSCAPS_COMPLEX, _DDSCAPS_TEXTURE, _DDSCAPS_MIPMAP = 0x8, 0x1000, 0x400000


def _dds_header(width, height, mip_count, pitch_or_size, compressed, pixel_format):
    flags = _DDSD_CAPS | _DDSD_HEIGHT | _DDSD_WIDTH | _DDSD_PIXELFORMAT
    flags |= _DDSD_LINEARSIZE if compressed else _DDSD_PITCH
    caps = _DDSCAPS_TEXTURE
    if mip_count > 1:
        flags |= _DDSD_MIPMAPCOUNT
        caps |= _DDSCAPS_COMPLEX | _DDSCAPS_MIPMAP
    header = struct.pack("<4s7I44x", b"DDS ", 124, flags, height, width, pitch_or_size, 0, mip_count)
    header += pixel_format
    header += struct.pack("<5I", caps, 0, 0, 0, 0)
    assert len(header) == 128
    return header


def write_dds_rgba8(path, levels):
    """R8G8B8A8_UNORM: the masks DirectXTex maps to that format."""
    h, w = len(levels[0]), len(levels[0][0])
    pf = struct.pack("<8I", 32, _DDPF_RGB | _DDPF_ALPHAPIXELS, 0, 32,
                     0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)
    data = bytearray(_dds_header(w, h, len(levels), w * 4, False, pf))
    for level in levels:
        for row in level:
            for p in row:
                data += bytes((p[0], p[1], p[2], p[3] if len(p) > 3 else 255))
    with open(path, "wb") as f:
        f.write(data)


def _pack565(c):
    return ((c[0] * 31 + 127) // 255) << 11 | ((c[1] * 63 + 127) // 255) << 5 | ((c[2] * 31 + 127) // 255)


def _unpack565(v):
    r, g, b = (v >> 11) & 31, (v >> 5) & 63, v & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def bc1_block(texels):
    """Encodes 16 RGB texels: endpoints at the extremes of the block's main diagonal, four-colour mode."""
    mean = [sum(t[c] for t in texels) / 16.0 for c in range(3)]
    # Principal axis by a few power iterations on the covariance matrix.
    cov = [[sum((t[i] - mean[i]) * (t[j] - mean[j]) for t in texels) for j in range(3)] for i in range(3)]
    axis = [1.0, 1.0, 1.0]
    for _ in range(4):
        axis = [sum(cov[i][j] * axis[j] for j in range(3)) for i in range(3)]
        norm = math.sqrt(sum(a * a for a in axis))
        axis = [a / norm for a in axis] if norm > 1e-9 else [0.577, 0.577, 0.577]
    proj = [sum((t[c] - mean[c]) * axis[c] for c in range(3)) for t in texels]
    lo, hi = texels[proj.index(min(proj))], texels[proj.index(max(proj))]
    c0, c1 = _pack565(hi), _pack565(lo)
    if c0 < c1:
        c0, c1 = c1, c0
    if c0 == c1:
        return struct.pack("<HHI", c0, c1, 0)
    e0, e1 = _unpack565(c0), _unpack565(c1)
    palette = [e0, e1, tuple((2 * a + b) // 3 for a, b in zip(e0, e1)),
               tuple((a + 2 * b) // 3 for a, b in zip(e0, e1))]
    indices = 0
    for i, t in enumerate(texels):
        best = min(range(4), key=lambda k: sum((t[c] - palette[k][c]) ** 2 for c in range(3)))
        indices |= best << (2 * i)
    return struct.pack("<HHI", c0, c1, indices)


def bc1_level(image):
    h, w = len(image), len(image[0])
    out = bytearray()
    for by in range(0, h, 4):
        for bx in range(0, w, 4):
            texels = [image[min(by + y, h - 1)][min(bx + x, w - 1)] for y in range(4) for x in range(4)]
            out += bc1_block(texels)
    return bytes(out)


def write_dds_bc1(path, levels):
    h, w = len(levels[0]), len(levels[0][0])
    pf = struct.pack("<2I4s5I", 32, _DDPF_FOURCC, b"DXT1", 0, 0, 0, 0, 0)
    linear_size = max(1, (w + 3) // 4) * max(1, (h + 3) // 4) * 8
    data = bytearray(_dds_header(w, h, len(levels), linear_size, True, pf))
    for level in levels:
        data += bc1_level(level)
    with open(path, "wb") as f:
        f.write(data)


# --- TGA -------------------------------------------------------------------------------------

def write_tga(path, image, grey=False):
    """Uncompressed TGA, top-left origin: true colour (24 or 32 bit, BGR order) or 8-bit grey."""
    h, w = len(image), len(image[0])
    if grey:
        image_type, bpp, descriptor = 3, 8, 0x20
    else:
        alpha = len(image[0][0]) > 3
        image_type, bpp, descriptor = 2, 32 if alpha else 24, 0x20 | (8 if alpha else 0)
    data = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, w, h, bpp, descriptor))
    for row in image:
        for p in row:
            if grey:
                data.append(p[0])
            elif bpp == 32:
                data += bytes((p[2], p[1], p[0], p[3]))
            else:
                data += bytes((p[2], p[1], p[0]))
    with open(path, "wb") as f:
        f.write(data)


# --- PNG -------------------------------------------------------------------------------------

def _png_chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


def write_png(path, image):
    """8-bit RGB or RGBA PNG; each row uses the Sub or Up filter, whichever leaves smaller residues."""
    h, w = len(image), len(image[0])
    channels = len(image[0][0])
    raw = bytearray()
    previous = bytes(w * channels)
    for row in image:
        line = bytes(v for p in row for v in p[:channels])
        sub = bytes((line[i] - (line[i - channels] if i >= channels else 0)) & 255 for i in range(len(line)))
        up = bytes((line[i] - previous[i]) & 255 for i in range(len(line)))
        cost = lambda bs: sum(b if b < 128 else 256 - b for b in bs)
        raw += b"\x01" + sub if cost(sub) <= cost(up) else b"\x02" + up
        previous = line
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6 if channels == 4 else 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", ihdr)
    data += _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


# --- Radiance HDR ----------------------------------------------------------------------------

def _rgbe(rgb):
    v = max(rgb)
    if v < 1e-32:
        return (0, 0, 0, 0)
    mantissa, exponent = math.frexp(v)
    scale = mantissa * 256.0 / v
    return tuple(min(255, int(c * scale)) for c in rgb) + (exponent + 128,)


def _rle_channel(values):
    """Radiance's run-length scheme: runs of 3 or more equal bytes as (128 + n, byte), else literals."""
    out = bytearray()
    i, n = 0, len(values)
    while i < n:
        run = 1
        while i + run < n and run < 127 and values[i + run] == values[i]:
            run += 1
        if run >= 3:
            out += bytes((128 + run, values[i]))
            i += run
            continue
        start = i
        while i < n and i - start < 128:
            if i + 2 < n and values[i] == values[i + 1] == values[i + 2]:
                break
            i += 1
        out.append(i - start)
        out += bytes(values[start:i])
    return out


def write_hdr(path, image):
    """Radiance RGBE with new-style run-length encoded scanlines (widths 8 to 32767)."""
    h, w = len(image), len(image[0])
    assert 8 <= w < 32768
    data = bytearray(b"#?RADIANCE\n# Skyvale demo content\nFORMAT=32-bit_rle_rgbe\n\n")
    data += ("-Y %d +X %d\n" % (h, w)).encode("ascii")
    for row in image:
        rgbe = [_rgbe(p) for p in row]
        data += bytes((2, 2, w >> 8, w & 255))
        for c in range(4):
            data += _rle_channel([p[c] for p in rgbe])
    with open(path, "wb") as f:
        f.write(data)
