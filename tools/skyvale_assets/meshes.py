"""Triangle meshes in the OBJ's own space (right-handed, y up, counter-clockwise front faces) and
the OBJ/MTL writer. assimp turns them left-handed on import; shapes here do not depend on it."""

import math


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalize(a):
    n = math.sqrt(dot(a, a))
    return scale(a, 1.0 / n) if n > 1e-12 else (0.0, 1.0, 0.0)


class Part:
    """One named object of a model with one material: vertices (position, normal, uv) and triangles."""

    def __init__(self, name, material):
        self.name = name
        self.material = material
        self.vertices = []
        self.triangles = []

    def vertex(self, position, normal, uv):
        self.vertices.append((position, normalize(normal), uv))
        return len(self.vertices) - 1

    def triangle(self, a, b, c):
        self.triangles.append((a, b, c))

    def flat_triangle(self, p0, p1, p2, uv0, uv1, uv2):
        n = normalize(cross(sub(p1, p0), sub(p2, p0)))
        self.triangle(self.vertex(p0, n, uv0), self.vertex(p1, n, uv1), self.vertex(p2, n, uv2))

    def flat_quad(self, p0, p1, p2, p3, uvs=((0, 0), (1, 0), (1, 1), (0, 1))):
        """Quad p0..p3 counter-clockwise seen from its front."""
        self.flat_triangle(p0, p1, p2, uvs[0], uvs[1], uvs[2])
        self.flat_triangle(p0, p2, p3, uvs[0], uvs[2], uvs[3])

    def check_winding(self, centre):
        """Every face of a closed convex-ish part must face away from its centre."""
        for a, b, c in self.triangles:
            p0, p1, p2 = (self.vertices[i][0] for i in (a, b, c))
            n = cross(sub(p1, p0), sub(p2, p0))
            mid = scale(add(add(p0, p1), p2), 1.0 / 3.0)
            if dot(n, sub(mid, centre)) < -1e-9:
                raise ValueError("%s: a face points inwards" % self.name)


class Material:
    def __init__(self, name, diffuse, specular=(0.1, 0.1, 0.1), shininess=16.0, ambient_share=0.25,
                 emissive=(0.0, 0.0, 0.0), opacity=1.0, maps=None):
        self.name = name
        self.diffuse = diffuse
        self.specular = specular
        self.shininess = shininess
        self.ambient = tuple(c * ambient_share for c in diffuse)
        self.emissive = emissive
        self.opacity = opacity
        self.maps = maps or {}


def _fmt(x):
    text = "%.5f" % x
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def write_obj(path, mtl_name, parts, comment):
    lines = ["# " + comment, "mtllib " + mtl_name]
    base = 1
    for part in parts:
        lines.append("o " + part.name)
        for p, _, _ in part.vertices:
            lines.append("v %s %s %s" % tuple(_fmt(c) for c in p))
        for _, _, uv in part.vertices:
            lines.append("vt %s %s" % tuple(_fmt(c) for c in uv))
        for _, n, _ in part.vertices:
            lines.append("vn %s %s %s" % tuple(_fmt(c) for c in n))
        lines.append("usemtl " + part.material.name)
        for tri in part.triangles:
            lines.append("f " + " ".join("%d/%d/%d" % ((base + i,) * 3) for i in tri))
        base += len(part.vertices)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def write_mtl(path, materials, comment):
    lines = ["# " + comment]
    for m in materials:
        lines += ["", "newmtl " + m.name,
                  "Ka %s %s %s" % tuple(_fmt(c) for c in m.ambient),
                  "Kd %s %s %s" % tuple(_fmt(c) for c in m.diffuse),
                  "Ks %s %s %s" % tuple(_fmt(c) for c in m.specular),
                  "Ke %s %s %s" % tuple(_fmt(c) for c in m.emissive),
                  "Ns " + _fmt(m.shininess),
                  "d " + _fmt(m.opacity),
                  "illum 2"]
        for key in ("map_Kd", "map_Ke", "norm", "bump"):
            if key in m.maps:
                lines.append("%s %s" % (key, m.maps[key]))
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# --- shapes ----------------------------------------------------------------------------------

def uv_sphere(part, radius, segments, rings, centre=(0.0, 0.0, 0.0)):
    """Longitude u in [0, 1] east from +x, v = 1 at the north pole (+y); the seam column is doubled."""
    index = {}
    for r in range(rings + 1):
        theta = math.pi * r / rings
        for s in range(segments + 1):
            phi = 2.0 * math.pi * s / segments
            d = (math.sin(theta) * math.cos(phi), math.cos(theta), -math.sin(theta) * math.sin(phi))
            index[r, s] = part.vertex(add(centre, scale(d, radius)), d, (s / segments, 1.0 - r / rings))
    for r in range(rings):
        for s in range(segments):
            a, b = index[r, s], index[r, s + 1]
            c, d = index[r + 1, s], index[r + 1, s + 1]
            if r > 0:
                part.triangle(a, c, b)
            if r < rings - 1:
                part.triangle(b, c, d)


def sphere_uv(d):
    """The (u, v) that uv_sphere gives direction d (OBJ space)."""
    theta = math.acos(max(-1.0, min(1.0, d[1])))
    phi = math.atan2(-d[2], d[0]) % (2.0 * math.pi)
    return phi / (2.0 * math.pi), 1.0 - theta / math.pi


def icosphere(subdivisions):
    """Unit icosphere: (vertices, triangles) with counter-clockwise outward faces."""
    t = (1.0 + math.sqrt(5.0)) / 2.0
    verts = [normalize(v) for v in [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
                                    (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
             (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5),
             (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(subdivisions):
        cache, new_faces = {}, []

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in cache:
                verts.append(normalize(scale(add(verts[a], verts[b]), 0.5)))
                cache[key] = len(verts) - 1
            return cache[key]

        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            new_faces += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = new_faces
    return verts, faces


def blob(part, radius, subdivisions, displace, squash=(1.0, 1.0, 1.0), centre=(0.0, 0.0, 0.0),
         uv_scale=1.0):
    """A displaced icosphere with smooth normals and spherical texture coordinates."""
    verts, faces = icosphere(subdivisions)
    positions = [add(centre, (v[0] * radius * squash[0] * displace(v), v[1] * radius * squash[1] * displace(v),
                              v[2] * radius * squash[2] * displace(v))) for v in verts]
    normals = [(0.0, 0.0, 0.0)] * len(verts)
    for a, b, c in faces:
        n = cross(sub(positions[b], positions[a]), sub(positions[c], positions[a]))
        for i in (a, b, c):
            normals[i] = add(normals[i], n)
    # Texture coordinates by triplanar-style projection onto the dominant axis plane, which has
    # no seam to split.
    ids = []
    for v, p, n in zip(verts, positions, normals):
        ax = max(range(3), key=lambda k: abs(v[k]))
        u_, w_ = [p[k] for k in range(3) if k != ax]
        ids.append(part.vertex(p, n, (u_ * uv_scale + 0.5, w_ * uv_scale + 0.5)))
    for a, b, c in faces:
        part.triangle(ids[a], ids[b], ids[c])


def frustum(part, bottom, top, r_bottom, r_top, sides, v_repeat=1.0, caps=True):
    """Vertical truncated cone (cylinder when radii match, cone when r_top is 0) around the y axis."""
    slope = (r_bottom - r_top) / (top - bottom)
    ring = []
    for s in range(sides + 1):
        a = 2.0 * math.pi * s / sides
        c, d = math.cos(a), -math.sin(a)
        n = (c, slope, d)
        lo = part.vertex((c * r_bottom, bottom, d * r_bottom), n, (s / sides, 0.0))
        hi = part.vertex((c * r_top, top, d * r_top), n, (s / sides, v_repeat))
        ring.append((lo, hi))
    for s in range(sides):
        (a, b), (c, d) = ring[s], ring[s + 1]
        part.triangle(a, c, d)
        if r_top > 0.0:
            part.triangle(a, d, b)
    if caps:
        for y, r, up in ((bottom, r_bottom, -1.0), (top, r_top, 1.0)):
            if r <= 0.0:
                continue
            centre = part.vertex((0.0, y, 0.0), (0.0, up, 0.0), (0.5, 0.5))
            rim = []
            for s in range(sides):
                a = 2.0 * math.pi * s / sides
                rim.append(part.vertex((math.cos(a) * r, y, -math.sin(a) * r), (0.0, up, 0.0),
                                       (0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a))))
            for s in range(sides):
                a, b = rim[s], rim[(s + 1) % sides]
                part.triangle(centre, a, b) if up > 0 else part.triangle(centre, b, a)


def box(part, lo, hi, uv_per_unit=1.0):
    """Axis-aligned box with flat faces; texture coordinates in world units times uv_per_unit."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    k = uv_per_unit

    def quad(p0, p1, p2, p3, w, h):
        part.flat_quad(p0, p1, p2, p3, ((0, 0), (w * k, 0), (w * k, h * k), (0, h * k)))

    dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
    quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), dx, dy)  # front (+z)
    quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), dx, dy)  # back (-z)
    quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), dz, dy)  # right (+x)
    quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), dz, dy)  # left (-x)
    quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0), dx, dz)  # top
    quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), dx, dz)  # bottom


def triangle_count(parts):
    return sum(len(p.triangles) for p in parts)
