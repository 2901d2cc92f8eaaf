#!/usr/bin/env python3
"""Renders a rough picture of "main_menu.xml" from camera1 to check the layout: flat-coloured
geometry, the sun's light and shadow, the lamps and the fog. Not the engine's look; a sanity check.

    python3 tools/preview.py [--seed N] [--camera-x X] [--out preview.png]
"""

import argparse
import math
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from skyvale_assets import imagefiles, models, world  # noqa: E402
from skyvale_assets.meshes import add, cross, dot, normalize, scale, sub  # noqa: E402
from skyvale_assets.planet import PlanetSurface, engine_to_obj  # noqa: E402

WIDTH, HEIGHT = 480, 360
TEXTURE_TINT = {"planet_diffuse.dds": None, "moon.dds": (0.62, 0.61, 0.6), "rock.dds": (0.48, 0.47, 0.42),
                "bark.tga": (0.42, 0.3, 0.2), "leaves.tga": (0.55, 0.78, 0.45), "wall.png": (0.85, 0.78, 0.65),
                "roof.png": (0.62, 0.3, 0.2), "solar_panel.png": (0.2, 0.3, 0.6)}


def rotation_rows(angles):
    """Rows of Rz(roll) x Rx(pitch) x Ry(yaw) in the row-vector convention (angles in degrees)."""
    yaw, pitch, roll = (math.radians(a) for a in angles)
    cy, sy, cp, sp, cr, sr = math.cos(yaw), math.sin(yaw), math.cos(pitch), math.sin(pitch), math.cos(roll), math.sin(roll)
    rz = [(cr, sr, 0), (-sr, cr, 0), (0, 0, 1)]
    rx = [(1, 0, 0), (0, cp, sp), (0, -sp, cp)]
    ry = [(cy, 0, -sy), (0, 1, 0), (sy, 0, cy)]
    mul = lambda a, b: [tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3)]
    return mul(mul(rz, rx), ry)


def apply(v, rows):
    return tuple(v[0] * rows[0][j] + v[1] * rows[1][j] + v[2] * rows[2][j] for j in range(3))


class Scene:
    def __init__(self, seed, data):
        self.surface = PlanetSurface(seed)
        self.triangles = []  # (p0, p1, p2, n0, n1, n2, c0, c1, c2, emissive)
        tree = ET.parse(os.path.join(data, "main_menu.xml")).getroot()
        self.actors = {}
        for el in tree.find("Actors"):
            name = el.get("name")
            pos = el.find("TransformComponent/Position")
            ypr = el.find("TransformComponent/YawPitchRoll")
            p = tuple(float(pos.get(k)) for k in "xyz") if pos is not None else (0.0, 0.0, 0.0)
            a = tuple(float(ypr.get(k)) for k in "xyz") if ypr is not None else None
            self.actors[name] = (el.get("resource"), p, a)
        self.lights = []
        for name, (resource, p, a) in self.actors.items():
            actor = ET.parse(os.path.join(data, os.path.relpath(resource, "data"))).getroot()
            light = actor.find("LightComponent/Light")
            if light is not None:
                s = light.find("Strength")
                att = light.find("Attenuation")
                shape = light.find("Shape")
                self.lights.append({
                    "type": light.get("type"), "pos": p,
                    "dir": apply((0, 0, 1), rotation_rows(a or (0, 0, 0))),
                    "colour": tuple(float(s.get(k)) for k in "rgb"),
                    "ambient": tuple(float(light.find("Ambient").get(k)) for k in "rgb"),
                    "att": tuple(float(att.get(k)) for k in ("const", "linear", "exp")) if att is not None else None,
                    "spot": float(shape.get("spot")) if shape is not None else 0.0})
            mesh = actor.find("MeshComponent/Mesh")
            if mesh is None:
                continue
            model = os.path.basename(mesh.text)[:-4]
            relation = actor.find("OrientationRelationComponent/RelateTo")
            if relation is not None:
                up = normalize(sub(p, self.actors[relation.text][1]))
                helper = (0.0, 0.0, 1.0) if abs(up[2]) < 0.9 else (1.0, 0.0, 0.0)
                right = normalize(cross(up, helper))
                forward = cross(right, up)
                rows = [right, up, forward]
            else:
                rows = rotation_rows(a or (0, 0, 0))
            self._add_model(model, seed, rows, p)

    def _add_model(self, model, seed, rows, position):
        for part in models.build(model, seed):
            mat = part.material
            if mat.opacity < 1.0:
                colour = None  # transparent: shadow only
            elif "map_Kd" in mat.maps and os.path.basename(mat.maps["map_Kd"]) != "planet_diffuse.dds":
                tint = [imagefiles.srgb_to_linear(v * 255.0) for v in TEXTURE_TINT[os.path.basename(mat.maps["map_Kd"])]]
                colour = tuple(t * k for t, k in zip(tint, mat.diffuse))
            else:
                colour = mat.diffuse
            planet = model == "planet"
            emissive = (1.2, 0.86, 0.46) if "map_Ke" in mat.maps else mat.emissive
            verts = []
            for p_obj, n_obj, _ in part.vertices:
                p_e = (p_obj[0], p_obj[1], -p_obj[2])
                n_e = (n_obj[0], n_obj[1], -n_obj[2])
                wp = add(apply(p_e, rows), position)
                wn = apply(n_e, rows)
                if planet:
                    d = normalize(p_obj)
                    c = tuple(imagefiles.srgb_to_linear(v) for v in self.surface.colour(d, self.surface.height(d)))
                else:
                    c = colour
                verts.append((wp, wn, c))
            for a, b, c in part.triangles:
                va, vb, vc = verts[a], verts[b], verts[c]
                self.triangles.append((va[0], vb[0], vc[0], va[1], vb[1], vc[1], va[2], vb[2], vc[2],
                                       emissive))


def rasterise(triangles, project, width, height, shade=None):
    """Z-buffered triangles; project maps a world point to (x, y, depth) in pixels or None."""
    depth = [[math.inf] * width for _ in range(height)]
    ids = [[-1] * width for _ in range(height)]
    bary = [[None] * width for _ in range(height)]
    for t, tri in enumerate(triangles):
        ps = [project(p) for p in tri[:3]]
        if any(p is None for p in ps):
            continue
        (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = ps
        area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
        if abs(area) < 1e-9:
            continue
        minx, maxx = max(0, int(min(x0, x1, x2))), min(width - 1, int(max(x0, x1, x2)) + 1)
        miny, maxy = max(0, int(min(y0, y1, y2))), min(height - 1, int(max(y0, y1, y2)) + 1)
        for y in range(miny, maxy + 1):
            py = y + 0.5
            for x in range(minx, maxx + 1):
                px = x + 0.5
                w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area
                w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area
                w2 = 1.0 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                z = w0 * z0 + w1 * z1 + w2 * z2
                if z < depth[y][x]:
                    depth[y][x] = z
                    ids[y][x] = t
                    bary[y][x] = (w0, w1, w2)
    return depth, ids, bary


def to_byte(colour):
    """The engine's colour target is R8G8B8A8_UNORM: shader results are stored as they are, without
    an sRGB encode, while sRGB textures are sampled in linear light. The preview does the same."""
    return tuple(max(0, min(255, int(round(c * 255.0)))) for c in colour)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--camera-x", type=float, default=None)
    parser.add_argument("--out", default="preview.png")
    args = parser.parse_args()
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    scene = Scene(args.seed, data)
    _, cam_pos, cam_angles = scene.actors["camera1"]
    if args.camera_x is not None:
        cam_pos = (args.camera_x, cam_pos[1], cam_pos[2])
    cam_rows = rotation_rows(cam_angles)
    tan_half = math.tan(math.radians(world.CAMERA_FOV) / 2.0)
    aspect = WIDTH / HEIGHT

    def to_view(p):
        d = sub(p, cam_pos)
        return tuple(dot(d, cam_rows[i]) for i in range(3))

    def project(p):
        v = to_view(p)
        if v[2] < 0.3:
            return None
        return ((v[0] / (v[2] * tan_half * aspect) * 0.5 + 0.5) * WIDTH,
                (0.5 - v[1] / (v[2] * tan_half) * 0.5) * HEIGHT, v[2])

    sun = next(l for l in scene.lights if l["type"] == "DirectionalLight")
    sun_dir = normalize(sun["dir"])
    s_right = normalize(cross((0.0, 1.0, 0.0), sun_dir))
    s_up = cross(sun_dir, s_right)
    shadow_size, extent = 1024, 26.0

    def shadow_project(p):
        return ((dot(p, s_right) / extent * 0.5 + 0.5) * shadow_size,
                (0.5 - dot(p, s_up) / extent * 0.5) * shadow_size, dot(p, sun_dir) + 100.0)

    shadow_depth, _, _ = rasterise(scene.triangles, shadow_project, shadow_size, shadow_size)
    opaque = [t for t in scene.triangles if t[6] is not None]
    depth, ids, bary = rasterise(opaque, project, WIDTH, HEIGHT)

    scene_el = ET.parse(os.path.join(data, "main_menu.xml")).getroot().find("Scene")
    bg = tuple(float(scene_el.find("BackgroundColor").get(k)) for k in "rgb")
    fog_colour = tuple(float(scene_el.find("Fog/FogColor").get(k)) for k in "rgb")
    fog_start = float(scene_el.find("Fog/FogStart").text)
    fog_range = float(scene_el.find("Fog/FogRange").text)
    image = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            t = ids[y][x]
            if t < 0:
                row.append(to_byte(bg))
                continue
            tri = opaque[t]
            w = bary[y][x]
            p = tuple(sum(w[i] * tri[i][k] for i in range(3)) for k in range(3))
            n = normalize(tuple(sum(w[i] * tri[3 + i][k] for i in range(3)) for k in range(3)))
            c = tuple(sum(w[i] * tri[6 + i][k] for i in range(3)) for k in range(3))
            sx, sy, sz = shadow_project(add(p, scale(n, 0.05)))
            lit = 1.0
            ix, iy = int(sx), int(sy)
            if 0 <= ix < shadow_size and 0 <= iy < shadow_size and shadow_depth[iy][ix] < sz - 0.05:
                lit = 0.0
            light = list(sun["ambient"])
            ndl = max(0.0, -dot(n, sun_dir)) * lit
            for k in range(3):
                light[k] += ndl * sun["colour"][k]
            for l in scene.lights:
                if l["type"] == "DirectionalLight":
                    continue
                to = sub(l["pos"], p)
                dist = math.sqrt(dot(to, to))
                to = scale(to, 1.0 / dist)
                a = l["att"]
                f = max(0.0, dot(n, to)) / (a[0] + a[1] * dist + a[2] * dist * dist)
                if l["type"] == "SpotLight":
                    cos_cone = math.cos(math.radians(l["spot"]))
                    f *= max(0.0, min(1.0, (-dot(to, normalize(l["dir"])) - cos_cone) / 0.1))
                for k in range(3):
                    light[k] += f * l["colour"][k]
            colour = [c[k] * light[k] + tri[9][k] for k in range(3)]
            dist = math.sqrt(dot(sub(p, cam_pos), sub(p, cam_pos)))
            fog = max(0.0, min(1.0, (dist - fog_start) / fog_range))
            colour = [colour[k] * (1 - fog) + fog_colour[k] * fog for k in range(3)]
            row.append(to_byte(colour))
        image.append(row)
    imagefiles.write_png(args.out, image)
    print("wrote", args.out)


if __name__ == "__main__":
    main()
