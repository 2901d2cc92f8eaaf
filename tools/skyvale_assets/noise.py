"""Seeded 3D value noise. Sampling on the unit sphere gives seamless planet maps."""

import math
import random


class ValueNoise:
    def __init__(self, seed):
        rng = random.Random(seed)
        self.perm = list(range(256))
        rng.shuffle(self.perm)
        self.perm += self.perm
        self.values = [rng.random() * 2.0 - 1.0 for _ in range(256)]

    def _lattice(self, x, y, z):
        p = self.perm
        return self.values[p[p[p[x & 255] + (y & 255)] + (z & 255)]]

    def noise(self, x, y, z):
        """Smoothly interpolated lattice noise in [-1, 1]."""
        xi, yi, zi = math.floor(x), math.floor(y), math.floor(z)
        fx, fy, fz = x - xi, y - yi, z - zi
        ux = fx * fx * (3.0 - 2.0 * fx)
        uy = fy * fy * (3.0 - 2.0 * fy)
        uz = fz * fz * (3.0 - 2.0 * fz)
        lat = self._lattice
        c000, c100 = lat(xi, yi, zi), lat(xi + 1, yi, zi)
        c010, c110 = lat(xi, yi + 1, zi), lat(xi + 1, yi + 1, zi)
        c001, c101 = lat(xi, yi, zi + 1), lat(xi + 1, yi, zi + 1)
        c011, c111 = lat(xi, yi + 1, zi + 1), lat(xi + 1, yi + 1, zi + 1)
        x00 = c000 + (c100 - c000) * ux
        x10 = c010 + (c110 - c010) * ux
        x01 = c001 + (c101 - c001) * ux
        x11 = c011 + (c111 - c011) * ux
        y0 = x00 + (x10 - x00) * uy
        y1 = x01 + (x11 - x01) * uy
        return y0 + (y1 - y0) * uz

    def periodic2(self, x, y, period, z):
        """2D lattice noise whose lattice repeats every period cells in x and y."""
        xi, yi = math.floor(x), math.floor(y)
        fx, fy = x - xi, y - yi
        ux = fx * fx * (3.0 - 2.0 * fx)
        uy = fy * fy * (3.0 - 2.0 * fy)
        zi = int(z * 100.0)
        x0, x1 = xi % period, (xi + 1) % period
        y0, y1 = yi % period, (yi + 1) % period
        lat = self._lattice
        a = lat(x0, y0, zi) + (lat(x1, y0, zi) - lat(x0, y0, zi)) * ux
        b = lat(x0, y1, zi) + (lat(x1, y1, zi) - lat(x0, y1, zi)) * ux
        return a + (b - a) * uy

    def fbm(self, x, y, z, octaves=5, lacunarity=2.0, gain=0.5):
        total, amplitude, norm = 0.0, 1.0, 0.0
        for _ in range(octaves):
            total += amplitude * self.noise(x, y, z)
            norm += amplitude
            amplitude *= gain
            x, y, z = x * lacunarity + 17.1, y * lacunarity + 3.7, z * lacunarity + 9.3
        return total / norm


def tileable2d(noise, u, v, period, octaves=4):
    """Fractal noise over [0,1)^2 that repeats seamlessly: each octave's lattice wraps around."""
    total, amplitude, norm = 0.0, 1.0, 0.0
    cells = max(1, int(round(period)))
    for octave in range(octaves):
        total += amplitude * noise.periodic2(u * cells, v * cells, cells, 0.37 * octave)
        norm += amplitude
        amplitude *= 0.5
        cells *= 2
    return total / norm
