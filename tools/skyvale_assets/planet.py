"""The planet's surface: one height field on the unit sphere drives its colour map, its normal map
and where things may stand (trees and houses only on land)."""

import math

from .meshes import normalize, dot
from .noise import ValueNoise

# The hemisphere the demo camera looks at (engine space) gets a continent; the far side stays mostly sea.
VIEW_CENTRE = normalize((-0.05, 0.30, -0.95))
# The village stands on a low grassy plateau right of the view centre, near the terminator.
VILLAGE_SITE = normalize((0.42, 0.12, -0.9))
SEA_LEVEL = 0.0
SNOW_LEVEL = 0.56


def engine_to_obj(d):
    """assimp's left-handed conversion mirrors z; directions on the planet's OBJ go back the same way."""
    return (d[0], d[1], -d[2])


class PlanetSurface:
    def __init__(self, seed):
        self.noise = ValueNoise(seed)
        self.detail = ValueNoise(seed + 1)
        self.view_centre_obj = engine_to_obj(VIEW_CENTRE)
        self.village_obj = engine_to_obj(VILLAGE_SITE)

    def height(self, d):
        """Height above sea level (roughly -0.6..0.6) at unit direction d given in OBJ space."""
        h = self.noise.fbm(d[0] * 1.7 + 5.0, d[1] * 1.7, d[2] * 1.7, octaves=6)
        bias = max(0.0, dot(d, self.view_centre_obj))
        h = h * 1.1 + 0.3 * bias ** 1.5 - 0.14
        angle = math.acos(max(-1.0, min(1.0, dot(d, self.village_obj))))
        t = max(0.0, min(1.0, (0.45 - angle) / 0.15))
        plateau = t * t * (3.0 - 2.0 * t)
        return h + (0.12 - h) * plateau

    def height_engine(self, d):
        return self.height(engine_to_obj(d))

    def is_land(self, d_engine, margin=0.04):
        h = self.height_engine(d_engine)
        return SEA_LEVEL + margin < h < SNOW_LEVEL - 0.05

    def colour(self, d, h):
        """Linear-ish RGB bytes for direction d (OBJ space) with height h."""
        jitter = self.detail.fbm(d[0] * 9.0, d[1] * 9.0, d[2] * 9.0, octaves=3)
        polar = abs(d[1]) + jitter * 0.05
        if h < SEA_LEVEL:
            t = max(0.0, min(1.0, -h / 0.3))
            c = _mix((38, 104, 150), (14, 38, 92), t)
            if polar > 0.86:
                c = _mix(c, (225, 235, 245), min(1.0, (polar - 0.86) * 12.0))
            return c
        if h < 0.025:
            c = (200, 186, 138)
        elif h < 0.32:
            t = (h - 0.025) / 0.295
            c = _mix((104, 150, 62), (58, 104, 44), t + jitter * 0.6)
        elif h < SNOW_LEVEL:
            t = (h - 0.32) / (SNOW_LEVEL - 0.32)
            c = _mix((96, 112, 60), (128, 112, 92), t + jitter * 0.4)
        else:
            c = (236, 238, 242)
        if polar > 0.84:
            c = _mix(c, (236, 240, 246), min(1.0, (polar - 0.84) * 10.0))
        return c


def _mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def direction_of_texel(x, y, width, height):
    """OBJ-space direction of the centre of texel (x, y) of the equirectangular map (row 0 = north)."""
    u = (x + 0.5) / width
    v = 1.0 - (y + 0.5) / height
    theta = math.pi * (1.0 - v)
    phi = 2.0 * math.pi * u
    return (math.sin(theta) * math.cos(phi), math.cos(theta), -math.sin(theta) * math.sin(phi))
