"""The demo's textures: what each looks like and in which file format it is stored."""

import math
import os
import random

from . import imagefiles as img
from .meshes import normalize
from .noise import ValueNoise, tileable2d
from .planet import PlanetSurface, direction_of_texel, SEA_LEVEL


def _clamp(v):
    return max(0, min(255, int(round(v))))


def _shade(c, f):
    return tuple(_clamp(x * f) for x in c)


def planet_maps(surface, width, height):
    """Colour map and tangent-space normal map (green along +v, towards the north pole)."""
    heights = [[surface.height(direction_of_texel(x, y, width, height)) for x in range(width)]
               for y in range(height)]
    colour, normal = [], []
    strength = 5.0
    for y in range(height):
        theta = math.pi * (y + 0.5) / height
        ring = max(0.05, math.sin(theta))
        crow, nrow = [], []
        for x in range(width):
            d = direction_of_texel(x, y, width, height)
            h = heights[y][x]
            crow.append(surface.colour(d, h) + (255,))
            land = lambda v: max(v, SEA_LEVEL)
            # Height differences per radian of arc, east (+u) and north (+v, row above).
            du = (land(heights[y][(x + 1) % width]) - land(heights[y][x - 1])) / (2.0 * 2.0 * math.pi / width * ring)
            up, down = max(0, y - 1), min(height - 1, y + 1)
            dv = (land(heights[up][x]) - land(heights[down][x])) / ((down - up) * math.pi / height)
            n = normalize((-du * strength * 0.1, -dv * strength * 0.1, 1.0))
            nrow.append(tuple(_clamp((c * 0.5 + 0.5) * 255.0) for c in n))
        colour.append(crow)
        normal.append(nrow)
    return colour, normal


def moon_map(seed, width, height):
    """Grey regolith with craters, equirectangular like the planet's map."""
    noise = ValueNoise(seed)
    rng = random.Random(seed)
    craters = []
    for _ in range(70):
        z = rng.uniform(-1.0, 1.0)
        a = rng.uniform(0.0, 2.0 * math.pi)
        r = math.sqrt(1.0 - z * z)
        craters.append(((r * math.cos(a), z, r * math.sin(a)), rng.uniform(0.04, 0.22) ** 1.3))
    image = []
    for y in range(height):
        row = []
        for x in range(width):
            d = direction_of_texel(x, y, width, height)
            g = 150.0 + 55.0 * noise.fbm(d[0] * 3.0, d[1] * 3.0, d[2] * 3.0, octaves=5)
            mare = noise.fbm(d[0] * 1.2 + 9.0, d[1] * 1.2, d[2] * 1.2, octaves=3)
            if mare > 0.12:
                g *= 0.72
            for centre, radius in craters:
                dist = math.acos(max(-1.0, min(1.0, sum(a * b for a, b in zip(d, centre))))) / radius
                if dist < 1.0:
                    g *= 0.78 + 0.22 * dist * dist
                elif dist < 1.25:
                    g *= 1.0 + 0.5 * (1.25 - dist)
            row.append((_clamp(g), _clamp(g * 0.98), _clamp(g * 0.95), 255))
        image.append(row)
    return image


def rock_maps(seed, size):
    """Lichen-speckled granite colour and its grey height map (the bump map of the rocks)."""
    noise = ValueNoise(seed)
    colour, heights = [], []
    for y in range(size):
        crow, hrow = [], []
        for x in range(size):
            u, v = x / size, y / size
            h = tileable2d(noise, u, v, 6.0, octaves=5)
            speck = tileable2d(noise, u + 0.37, v + 0.11, 24.0, octaves=2)
            base = 118.0 + 70.0 * h
            c = (base * 1.02, base * 0.97, base * 0.9)
            if speck > 0.35:
                c = (c[0] * 0.75, c[1] * 0.9, c[2] * 0.55)
            crow.append(tuple(_clamp(v_) for v_ in c))
            hrow.append((_clamp(128.0 + 120.0 * h),))
        colour.append(crow)
        heights.append(hrow)
    return colour, heights


def bark_map(seed, width, height):
    noise = ValueNoise(seed)
    image = []
    for y in range(height):
        row = []
        for x in range(width):
            u, v = x / width, y / height
            grain = tileable2d(noise, u * 1.0, v, 10.0, octaves=4)
            stripe = 0.5 + 0.5 * math.sin(u * 2.0 * math.pi * 9.0 + grain * 6.0)
            f = 0.6 + 0.25 * stripe + 0.2 * grain
            row.append(_shade((112, 78, 52), f))
        image.append(row)
    return image


def leaves_map(seed, size):
    """Bright foliage clusters over darker gaps; the materials tint it per tree kind."""
    noise = ValueNoise(seed)
    image = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / size, y / size
            n = tileable2d(noise, u, v, 14.0, octaves=4)
            cells = tileable2d(noise, u + 0.5, v + 0.25, 36.0, octaves=1)
            f = 0.7 + 0.35 * n + (0.18 if cells > 0.2 else -0.05)
            row.append(_shade((150, 205, 120), f) + (255,))
        image.append(row)
    return image


def wall_map(seed, size):
    """Warm plaster between dark timber beams (a beam frame every quarter of the texture)."""
    noise = ValueNoise(seed)
    image = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / size, y / size
            n = tileable2d(noise, u, v, 12.0, octaves=4)
            beam = min(u % 0.5, 0.5 - u % 0.5) < 0.025 or min(v % 0.5, 0.5 - v % 0.5) < 0.02
            if beam:
                row.append(_shade((92, 62, 40), 0.9 + 0.2 * n))
            else:
                row.append(_shade((232, 214, 180), 0.9 + 0.12 * n))
        image.append(row)
    return image


def roof_map(seed, size):
    """Rows of overlapping terracotta tiles."""
    noise = ValueNoise(seed)
    rng = random.Random(seed)
    tint = [[rng.uniform(0.85, 1.1) for _ in range(8)] for _ in range(8)]
    image = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / size, y / size
            tile_row = int(v * 8)
            shifted = (u + (0.0625 if tile_row % 2 else 0.0)) % 1.0
            tile_col = int(shifted * 8)
            fv = (v * 8) % 1.0
            edge = 0.65 + 0.35 * fv
            n = tileable2d(noise, u, v, 16.0, octaves=3)
            gap = (shifted * 8) % 1.0 < 0.06
            f = tint[tile_row][tile_col] * edge * (0.92 + 0.1 * n) * (0.6 if gap else 1.0)
            row.append(_shade((176, 84, 58), f))
        image.append(row)
    return image


def panel_map(size):
    """Solar cells: a blue grid with bright gaps."""
    image = []
    cells = 8
    for y in range(size):
        row = []
        for x in range(size):
            fu, fv = (x * cells / size) % 1.0, (y * cells / size) % 1.0
            if fu < 0.06 or fv < 0.06:
                row.append((200, 205, 215))
            else:
                shine = 0.85 + 0.3 * (1.0 - fv)
                row.append(_shade((30, 60, 140), shine))
        image.append(row)
    return image


def window_glow(width, height):
    """Linear-light emission of a lit window: warm, brightest at the centre, above 1 (needs HDR)."""
    image = []
    for y in range(height):
        row = []
        for x in range(width):
            u, v = (x + 0.5) / width, (y + 0.5) / height
            frame = u < 0.08 or u > 0.92 or v < 0.08 or v > 0.92 or abs(u - 0.5) < 0.03 or abs(v - 0.5) < 0.03
            if frame:
                row.append((0.02, 0.015, 0.01))
                continue
            r2 = (u - 0.5) ** 2 + (v - 0.45) ** 2
            e = 2.4 * math.exp(-r2 * 6.0) + 0.4
            row.append((e * 1.0, e * 0.72, e * 0.38))
        image.append(row)
    return image


def write_all(out_dir, seed):
    """Writes every texture into out_dir and returns {file name: description}."""
    os.makedirs(out_dir, exist_ok=True)
    path = lambda name: os.path.join(out_dir, name)
    made = {}

    surface = PlanetSurface(seed)
    colour, normal = planet_maps(surface, 512, 256)
    img.write_dds_rgba8(path("planet_diffuse.dds"), img.mip_chain(colour))
    made["planet_diffuse.dds"] = "DDS R8G8B8A8 512x256, full mip chain (10 levels)"
    img.write_png(path("planet_normal.png"), normal)
    made["planet_normal.png"] = "PNG RGB 512x256, tangent-space normals, green towards +v"

    img.write_dds_rgba8(path("moon.dds"), [moon_map(seed + 10, 256, 128)])
    made["moon.dds"] = "DDS R8G8B8A8 256x128, one level (the loader generates the mips)"

    rock, rock_height = rock_maps(seed + 20, 128)
    img.write_dds_bc1(path("rock.dds"), img.mip_chain(rock))
    made["rock.dds"] = "DDS BC1 (DXT1) 128x128, full mip chain (8 levels)"
    img.write_tga(path("rock_height.tga"), rock_height, grey=True)
    made["rock_height.tga"] = "TGA 8-bit grey 128x128, height map (bump slot)"

    img.write_tga(path("bark.tga"), bark_map(seed + 30, 64, 128))
    made["bark.tga"] = "TGA 24-bit 64x128"
    img.write_tga(path("leaves.tga"), leaves_map(seed + 40, 128))
    made["leaves.tga"] = "TGA 32-bit 128x128"
    img.write_png(path("wall.png"), wall_map(seed + 50, 256))
    made["wall.png"] = "PNG RGB 256x256"
    img.write_png(path("roof.png"), roof_map(seed + 60, 128))
    made["roof.png"] = "PNG RGB 128x128"
    img.write_png(path("solar_panel.png"), panel_map(128))
    made["solar_panel.png"] = "PNG RGB 128x128"
    img.write_hdr(path("window_glow.hdr"), window_glow(32, 32))
    made["window_glow.hdr"] = "Radiance HDR 32x32, run-length encoded, emission up to 2.8"
    return made
