"""The demo's models: OBJ files with MTL materials, texture paths relative to the model's folder."""

import math
import os
import random

from . import meshes as m

TEX = "../textures/"


def _planet(seed):
    mat = m.Material("PlanetSurface", (1.0, 1.0, 1.0), specular=(0.18, 0.2, 0.25), shininess=24.0,
                     maps={"map_Kd": TEX + "planet_diffuse.dds", "norm": TEX + "planet_normal.png"})
    part = m.Part("Planet", mat)
    m.uv_sphere(part, 10.0, 96, 48)
    part.check_winding((0, 0, 0))
    return [part]


def _moon(seed):
    mat = m.Material("MoonRegolith", (1.0, 1.0, 1.0), specular=(0.04, 0.04, 0.04), shininess=8.0,
                     maps={"map_Kd": TEX + "moon.dds"})
    part = m.Part("Moon", mat)
    m.uv_sphere(part, 2.2, 48, 24)
    part.check_winding((0, 0, 0))
    return [part]


def _trunk(height, radius, bark):
    part = m.Part("Trunk", bark)
    # The trunk reaches a little below the origin so it meets the curved ground without a gap.
    m.frustum(part, -0.08, height, radius, radius * 0.6, 8, v_repeat=2.0, caps=False)
    return part


def _pine(seed):
    bark = m.Material("PineBark", (0.9, 0.85, 0.8), shininess=4.0, maps={"map_Kd": TEX + "bark.tga"})
    needles = m.Material("PineNeedles", (0.45, 0.7, 0.5), specular=(0.05, 0.08, 0.05), shininess=6.0,
                         maps={"map_Kd": TEX + "leaves.tga"})
    crown = m.Part("Crown", needles)
    for bottom, top, radius in ((0.35, 1.15, 0.55), (0.75, 1.5, 0.42), (1.1, 1.85, 0.28)):
        tier = m.Part("tier", needles)
        m.frustum(tier, bottom, top, radius, 0.0, 12, v_repeat=1.5)
        base = len(crown.vertices)
        crown.vertices += tier.vertices
        crown.triangles += [(a + base, b + base, c + base) for a, b, c in tier.triangles]
    return [_trunk(0.5, 0.09, bark), crown]


def _broadleaf(seed):
    rng = random.Random(seed)
    bark = m.Material("OakBark", (1.0, 0.95, 0.9), shininess=4.0, maps={"map_Kd": TEX + "bark.tga"})
    leaves = m.Material("OakLeaves", (0.85, 1.0, 0.6), specular=(0.06, 0.08, 0.04), shininess=8.0,
                        maps={"map_Kd": TEX + "leaves.tga"})
    crown = m.Part("Crown", leaves)
    bumps = [m.normalize((rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1))) for _ in range(7)]
    lumpy = lambda v: 1.0 + 0.12 * sum(max(0.0, m.dot(v, b)) ** 4 for b in bumps)
    m.blob(crown, 0.55, 2, lumpy, squash=(1.0, 0.85, 1.0), centre=(0.0, 1.05, 0.0), uv_scale=1.2)
    return [_trunk(0.75, 0.1, bark), crown]


def _rock(seed):
    rng = random.Random(seed)
    mat = m.Material("Granite", (1.0, 1.0, 1.0), specular=(0.12, 0.12, 0.12), shininess=20.0,
                     maps={"map_Kd": TEX + "rock.dds", "bump": TEX + "rock_height.tga"})
    part = m.Part("Rock", mat)
    dents = [(m.normalize((rng.uniform(-1, 1), rng.uniform(-0.3, 1), rng.uniform(-1, 1))), rng.uniform(0.1, 0.25))
             for _ in range(6)]
    shape = lambda v: 1.0 - sum(depth * max(0.0, m.dot(v, d)) ** 6 for d, depth in dents)
    m.blob(part, 0.45, 2, shape, squash=(1.3, 0.7, 1.0), centre=(0.0, 0.12, 0.0), uv_scale=0.9)
    return [part]


def _house(seed):
    wall = m.Material("HouseWall", (1.0, 1.0, 1.0), shininess=6.0, maps={"map_Kd": TEX + "wall.png"})
    roof = m.Material("HouseRoof", (1.0, 1.0, 1.0), specular=(0.15, 0.1, 0.1), shininess=12.0,
                      maps={"map_Kd": TEX + "roof.png"})
    glow = m.Material("HouseWindows", (0.15, 0.15, 0.18), specular=(0.6, 0.6, 0.6), shininess=64.0,
                      emissive=(1.0, 1.0, 1.0), maps={"map_Ke": TEX + "window_glow.hdr"})
    door = m.Material("HouseDoor", (0.38, 0.24, 0.14), shininess=10.0)
    w, d, h = 0.7, 0.5, 0.6  # half width, half depth, wall height
    walls = m.Part("Walls", wall)
    m.box(walls, (-w, -0.1, -d), (w, h, d), uv_per_unit=0.8)
    # Gables: triangles closing the roof at both ends.
    ridge = h + 0.45
    walls.flat_triangle((-w, h, d), (w, h, d), (0.0, ridge, d), (0, 0), (1.1, 0), (0.55, 0.36))
    walls.flat_triangle((w, h, -d), (-w, h, -d), (0.0, ridge, -d), (0, 0), (1.1, 0), (0.55, 0.36))
    roofs = m.Part("Roof", roof)
    o = 0.12  # overhang
    for side in (-1.0, 1.0):
        eave = (side * (w + o), h - 0.08, 0.0)
        p0, p1 = (eave[0], eave[1], d + o), (eave[0], eave[1], -d - o)
        p2, p3 = (0.0, ridge + 0.02, -d - o), (0.0, ridge + 0.02, d + o)
        quad = (p0, p1, p2, p3) if side > 0 else (p1, p0, p3, p2)
        roofs.flat_quad(*quad, uvs=((0, 0), (2, 0), (2, 1.2), (0, 1.2)))
        under = tuple(reversed(quad))
        roofs.flat_quad(*under, uvs=((0, 0), (2, 0), (2, 1.2), (0, 1.2)))
    windows = m.Part("Windows", glow)
    doors = m.Part("Door", door)
    eps = 0.012
    for x in (-0.4, 0.4):
        windows.flat_quad((x - 0.14, 0.22, d + eps), (x + 0.14, 0.22, d + eps), (x + 0.14, 0.46, d + eps),
                          (x - 0.14, 0.46, d + eps))
        windows.flat_quad((x + 0.14, 0.22, -d - eps), (x - 0.14, 0.22, -d - eps), (x - 0.14, 0.46, -d - eps),
                          (x + 0.14, 0.46, -d - eps))
    for z in (-0.2, 0.2):
        windows.flat_quad((w + eps, 0.22, z + 0.12), (w + eps, 0.22, z - 0.12), (w + eps, 0.46, z - 0.12),
                          (w + eps, 0.46, z + 0.12))
    doors.flat_quad((-0.12, -0.1, d + eps), (0.12, -0.1, d + eps), (0.12, 0.4, d + eps), (-0.12, 0.4, d + eps))
    # A chimney through the roof slope on the +x side.
    m.box(walls, (0.3, h, -0.25), (0.45, ridge + 0.15, -0.1), uv_per_unit=0.8)
    return [walls, roofs, windows, doors]


def _greenhouse(seed):
    frame = m.Material("GreenhouseFrame", (0.82, 0.84, 0.86), specular=(0.5, 0.5, 0.5), shininess=48.0)
    glass = m.Material("GreenhouseGlass", (0.7, 0.9, 0.85), specular=(0.9, 0.9, 0.9), shininess=96.0,
                       opacity=0.35)
    beds = m.Material("GreenhouseBeds", (0.35, 0.6, 0.25), shininess=4.0, maps={"map_Kd": TEX + "leaves.tga"})
    w, d, h = 0.5, 0.85, 0.4
    frames = m.Part("Frame", frame)
    glassp = m.Part("Glass", glass)
    bedp = m.Part("Beds", beds)
    m.box(bedp, (-w + 0.08, -0.1, -d + 0.08), (w - 0.08, 0.12, d - 0.08), uv_per_unit=1.0)
    posts = [(x, z) for x in (-w, w) for z in (-d, 0.0, d)]
    for x, z in posts:
        m.box(frames, (x - 0.03, -0.1, z - 0.03), (x + 0.03, h, z + 0.03))
    ridge = h + 0.35
    for z in (-d, 0.0, d):
        # Rafters: thin boxes would need rotation; a flat strip on each roof slope is enough.
        for side in (-1.0, 1.0):
            a, b = (side * w, h, z - 0.03), (0.0, ridge, z - 0.03)
            c, e = (0.0, ridge, z + 0.03), (side * w, h, z + 0.03)
            quad = (a, e, c, b) if side > 0 else (e, a, b, c)
            frames.flat_quad(*(p[:1] + (p[1] + 0.01,) + p[2:] for p in quad))
            frames.flat_quad(*reversed(quad))
    # Glass: sides, gables and the two roof slopes, one sided facing out.
    glassp.flat_quad((-w, 0.0, d), (w, 0.0, d), (w, h, d), (-w, h, d))
    glassp.flat_quad((w, 0.0, -d), (-w, 0.0, -d), (-w, h, -d), (w, h, -d))
    glassp.flat_quad((w, 0.0, d), (w, 0.0, -d), (w, h, -d), (w, h, d))
    glassp.flat_quad((-w, 0.0, -d), (-w, 0.0, d), (-w, h, d), (-w, h, -d))
    glassp.flat_triangle((-w, h, d), (w, h, d), (0.0, ridge, d), (0, 0), (1, 0), (0.5, 1))
    glassp.flat_triangle((w, h, -d), (-w, h, -d), (0.0, ridge, -d), (0, 0), (1, 0), (0.5, 1))
    glassp.flat_quad((w, h, d), (w, h, -d), (0.0, ridge, -d), (0.0, ridge, d))
    glassp.flat_quad((-w, h, -d), (-w, h, d), (0.0, ridge, d), (0.0, ridge, -d))
    return [frames, glassp, bedp]


def _lamp_post(seed):
    metal = m.Material("LampIron", (0.16, 0.17, 0.2), specular=(0.6, 0.6, 0.6), shininess=40.0)
    bulb = m.Material("LampBulb", (1.0, 0.9, 0.7), emissive=(1.0, 0.82, 0.5), shininess=1.0)
    post = m.Part("Post", metal)
    m.frustum(post, -0.08, 1.0, 0.035, 0.025, 8)
    head = m.Part("Lantern", bulb)
    m.blob(head, 0.09, 1, lambda v: 1.0, squash=(1.0, 1.3, 1.0), centre=(0.0, 1.08, 0.0))
    cap = m.Part("Cap", metal)
    m.frustum(cap, 1.16, 1.26, 0.12, 0.0, 8)
    return [post, head, cap]


def _satellite(seed):
    body_mat = m.Material("SatelliteFoil", (0.85, 0.7, 0.3), specular=(0.9, 0.8, 0.5), shininess=64.0)
    panel_mat = m.Material("SatellitePanels", (1.0, 1.0, 1.0), specular=(0.7, 0.7, 0.8), shininess=80.0,
                           maps={"map_Kd": TEX + "solar_panel.png"})
    dish_mat = m.Material("SatelliteDish", (0.9, 0.9, 0.92), specular=(0.4, 0.4, 0.4), shininess=24.0)
    body = m.Part("Body", body_mat)
    m.box(body, (-0.25, -0.3, -0.25), (0.25, 0.3, 0.25), uv_per_unit=1.0)
    panels = m.Part("Panels", panel_mat)
    for side in (-1.0, 1.0):
        x0, x1 = sorted((side * 0.3, side * 1.5))
        m.box(panels, (x0, -0.01, -0.3), (x1, 0.01, 0.3), uv_per_unit=0.8)
    dish = m.Part("Dish", dish_mat)
    m.frustum(dish, 0.3, 0.55, 0.03, 0.03, 6)
    m.frustum(dish, 0.55, 0.7, 0.05, 0.3, 16)
    return [body, panels, dish]


def _shifted(part, offset):
    """The part's vertices moved by offset (normals and texture coordinates kept)."""
    part.vertices = [(m.add(v, offset), n, uv) for v, n, uv in part.vertices]
    return part


def _merged(name, material, pieces):
    """One part of the given pieces' triangles, for pieces that share a material."""
    whole = m.Part(name, material)
    for piece in pieces:
        base = len(whole.vertices)
        whole.vertices += piece.vertices
        whole.triangles += [(a + base, b + base, c + base) for a, b, c in piece.triangles]
    return whole


def _drone(seed):
    """A quadcopter on an H frame, about a unit across before its size (1.5) is applied. Its nose, with a green light, points along +z of the
    OBJ, which the import turns into the engine's -z: the way the orientation relation turns a chaser's
    forward axis away from where it flies, so the nose leads."""
    shell = m.Material("DroneShell", (0.9, 0.5, 0.15), specular=(0.6, 0.55, 0.5), shininess=40.0)
    dark = m.Material("DroneRotors", (0.12, 0.12, 0.14), specular=(0.3, 0.3, 0.3), shininess=24.0)
    nose = m.Material("DroneNoseLight", (0.2, 0.6, 0.4), emissive=(0.3, 1.0, 0.55), shininess=1.0)
    tail = m.Material("DroneTailLight", (0.6, 0.15, 0.1), emissive=(1.0, 0.18, 0.1), shininess=1.0)
    body = m.Part("Body", shell)
    m.blob(body, 0.2, 2, lambda v: 1.0, squash=(0.9, 0.45, 1.4))
    frame = m.Part("Frame", shell)
    for z in (-0.3, 0.3):
        m.box(frame, (-0.38, -0.02, z - 0.025), (0.38, 0.02, z + 0.025))
    rotors = []
    for x in (-0.38, 0.38):
        for z in (-0.3, 0.3):
            rotor = m.Part("Rotor", dark)
            m.frustum(rotor, 0.02, 0.06, 0.045, 0.035, 8)
            m.frustum(rotor, 0.06, 0.075, 0.17, 0.17, 16)
            rotors.append(_shifted(rotor, (x, 0.0, z)))
    lights = m.Part("NoseLight", nose)
    m.blob(lights, 0.045, 1, lambda v: 1.0, centre=(0.0, 0.02, 0.29))
    tails = m.Part("TailLight", tail)
    m.blob(tails, 0.035, 1, lambda v: 1.0, centre=(0.0, 0.02, -0.29))
    return [_merged("Body", shell, [body, frame]), _merged("Rotors", dark, rotors), lights, tails]


MODELS = {
    "planet": (_planet, "UV sphere of radius 10, colour and normal map"),
    "moon": (_moon, "UV sphere of radius 2.2, texture without mips"),
    "tree_pine": (_pine, "trunk and three-tier crown", 0.8),
    "tree_broadleaf": (_broadleaf, "trunk and lumpy round crown", 0.8),
    "rock": (_rock, "dented boulder, BC1 colour and a grey height map", 0.7),
    "house": (_house, "timber-framed house: walls, roof, glowing windows (HDR emission), door"),
    "greenhouse": (_greenhouse, "frame, plant beds and transparent glass (opacity 0.35)"),
    "lamp_post": (_lamp_post, "iron post with an emissive lantern"),
    "satellite": (_satellite, "body, solar panels and dish"),
    "drone": (_drone, "quadcopter on an H frame, green nose light and red tail light", 1.5),
}

# The order that gives each model its seed. A new model goes at the end, so that the others keep theirs
# (and the demo world its files, byte for byte).
SEED_ORDER = ["greenhouse", "house", "lamp_post", "moon", "planet", "rock", "satellite", "tree_broadleaf",
              "tree_pine", "drone"]


def build(name, seed):
    """The parts of one model, at the size they are written."""
    index = SEED_ORDER.index(name)
    entry = MODELS[name]
    parts = entry[0](seed + 100 + index)
    size = entry[2] if len(entry) > 2 else 1.0
    if size != 1.0:
        # Sizes live in the models: an actor's Scale would also scale its position (instancing's
        # model matrix multiplies the translation too), so every actor keeps scale 1.
        for p in parts:
            p.vertices = [(m.scale(v, size), n, uv) for v, n, uv in p.vertices]
    return parts


def write_all(out_dir, seed):
    """Writes every model; returns {obj file: (triangle count, description)}."""
    os.makedirs(out_dir, exist_ok=True)
    made = {}
    for name in sorted(MODELS):
        description = MODELS[name][1]
        parts = build(name, seed)
        materials = []
        for p in parts:
            if p.material not in materials:
                materials.append(p.material)
        comment = "Skyvale demo model '%s': %s. Written by tools/generate_assets.py." % (name, description)
        m.write_mtl(os.path.join(out_dir, name + ".mtl"), materials, comment)
        m.write_obj(os.path.join(out_dir, name + ".obj"), name + ".mtl", parts, comment)
        made[name + ".obj"] = (m.triangle_count(parts), description)
    return made

