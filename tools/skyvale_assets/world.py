"""Where everything stands: the actor files, "main_menu.xml", "World.xml" and "running_world.xml".

Positions are in the engine's left-handed space (y up); the planet sits at the origin with radius 10.
"""

import math
import os
import random

from .meshes import add, cross, dot, normalize, scale, sub
from .planet import PlanetSurface, VILLAGE_SITE

PLANET_RADIUS = 10.0
SUN_DIRECTION = normalize((0.88, -0.32, 0.3))  # the way the sunlight travels
CAMERA_POSITION = (-1.0, 7.5, -30.0)
CAMERA_TARGET = (3.0, 0.5, 0.0)
CAMERA_FOV = 55.0
MOON_POSITION = (15.0, 6.5, -6.0)
SATELLITE_POSITION = (-10.0, 9.5, -8.5)
OUTPOST_CENTRE = (600.0, 0.0, 0.0)
# The running world's particles: a falling rock's radius is the depth of the rock model below its origin, so
# that it comes to rest standing on the ground; a drone's is about its rotors' reach.
FALLING_ROCK_RADIUS = 0.14
DRONE_RADIUS = 0.6
# A drone's pull toward the satellite (its mass is 1): 4 units per second squared, against a damping that keeps
# 0.9993 of its speed each millisecond (half of it each second): it cruises at about 5.7 units per second.
DRONE_FORCE = 0.000004
DRONE_DAMPING = 0.9993


def yaw_pitch_roll(direction):
    """Angles in degrees that turn the local +z axis onto direction (roll 0)."""
    d = normalize(direction)
    pitch = math.degrees(math.asin(max(-1.0, min(1.0, -d[1]))))
    yaw = math.degrees(math.atan2(d[0], d[2]))
    return (yaw, pitch, 0.0)


def _tangent_frame(up):
    helper = (0.0, 1.0, 0.0) if abs(up[1]) < 0.9 else (1.0, 0.0, 0.0)
    east = normalize(cross(helper, up))
    north = normalize(cross(up, east))
    return east, north


def _on_surface(direction, height=0.0):
    return scale(normalize(direction), PLANET_RADIUS + height)


def _offset(centre_dir, east_m, north_m):
    """The surface direction reached by walking east_m and north_m units from centre_dir."""
    east, north = _tangent_frame(centre_dir)
    return normalize(add(scale(centre_dir, PLANET_RADIUS), add(scale(east, east_m), scale(north, north_m))))


class Actor:
    def __init__(self, resource, name, position=None, angles=None):
        self.resource = resource
        self.name = name
        self.position = position
        self.angles = angles


class Layout:
    """Every actor of the demo world, with what it is there to show."""

    def __init__(self, seed):
        self.surface = PlanetSurface(seed)
        self.rng = random.Random(seed + 1000)
        self.actors = []
        self.notes = {}
        self._build()

    def _add(self, resource, name, position=None, angles=None):
        self.actors.append(Actor("data/actors/%s.xml" % resource, name, position, angles))

    def _village_site(self):
        for e in (-2.0, 0.0, 2.0):
            for n in (-2.0, 0.0, 2.0):
                if not self.surface.is_land(_offset(VILLAGE_SITE, e, n), 0.03):
                    raise RuntimeError("the village site is not on land; check the planet's plateau")
        return VILLAGE_SITE

    def _scatter(self, count, min_gap, taken, accept, rng=None):
        """count surface directions on the visible side, at least min_gap apart and from taken."""
        rng = rng or self.rng
        view = normalize(CAMERA_POSITION)
        found = []
        tries = 0
        while len(found) < count:
            tries += 1
            if tries > 200000:
                raise RuntimeError("could not place %d things" % count)
            z = rng.uniform(-1.0, 1.0)
            a = rng.uniform(0.0, 2.0 * math.pi)
            r = math.sqrt(1.0 - z * z)
            d = (r * math.cos(a), z, r * math.sin(a))
            if dot(d, view) < 0.45 or not accept(d):
                continue
            p = _on_surface(d)
            if all(math.dist(p, q) >= gap for q, gap in taken + [(f, min_gap) for f in found]):
                found.append(p)
        return found

    def _build(self):
        self._add("planet", "planet", (0.0, 0.0, 0.0))
        self.notes["planet"] = "non-instanced UV sphere; DDS RGBA8 with mips, PNG normal map, IsInvYNormalTexture"

        village = self._village_site()
        self.village = village
        taken = []
        # The village is laid out along the way to the sun (s) and across it (t), so the greenhouse
        # can stand on the sunny edge, where the shadow of its glass shows.
        s_axis = normalize(sub(scale(SUN_DIRECTION, -1.0), scale(village, -dot(SUN_DIRECTION, village))))
        t_axis = cross(village, s_axis)
        spot = lambda a, b: normalize(add(scale(village, PLANET_RADIUS), add(scale(s_axis, a), scale(t_axis, b))))
        houses = [(-1.6, 1.1), (-0.3, -1.7), (0.5, 1.7)]
        for k, (a, b) in enumerate(houses):
            p = _on_surface(spot(a, b))
            self._add("house", "house_%d" % (k + 1), p)
            taken.append((p, 1.6))
        self.notes["house_*"] = "non-instanced, one model shown three times; PNG and HDR (emissive) textures"
        p = _on_surface(spot(2.2, -0.4))
        self._add("greenhouse", "greenhouse", p)
        taken.append((p, 1.6))
        self.notes["greenhouse"] = "non-instanced; its glass (opacity 0.35) is drawn only into the shadow map"

        lamps = [(-0.5, 0.5), (0.6, -0.7)]
        for k, (a, b) in enumerate(lamps):
            d = spot(a, b)
            self._add("lamp_post", "lamp_post_%d" % (k + 1), _on_surface(d))
            self._add("lamp_light", "lamp_light_%d" % (k + 1), _on_surface(d, 1.08))
            taken.append((_on_surface(d), 0.6))
        self.notes["lamp_post_*"] = "non-instanced, emissive lantern material"
        self.notes["lamp_light_*"] = "point lights (warm, short attenuation)"

        spot_at = _on_surface(village, 3.2)
        self._add("spot_light", "village_spot", spot_at, yaw_pitch_roll(scale(village, -1.0)))
        self.notes["village_spot"] = "spot light shining down on the village square"

        land = lambda d: self.surface.is_land(d)
        highland = lambda d: land(d) and self.surface.height_engine(d) > 0.16
        lowland = lambda d: land(d) and self.surface.height_engine(d) <= 0.2
        taken.append((_on_surface(village), 2.6))
        pines = self._scatter(20, 0.8, taken, highland)
        for k, p in enumerate(pines):
            self._add("tree_pine", "pine_%02d" % (k + 1), p)
        taken += [(p, 0.8) for p in pines]
        oaks = self._scatter(18, 0.95, taken, lowland)
        for k, p in enumerate(oaks):
            self._add("tree_broadleaf", "oak_%02d" % (k + 1), p)
        taken += [(p, 0.95) for p in oaks]
        self.notes["pine_*, oak_*"] = "instanced trees (two models, trunk and crown meshes each), upright on the planet"
        shore = lambda d: self.surface.height_engine(d) > -0.02
        rocks = self._scatter(14, 0.9, taken, shore)
        for k, p in enumerate(rocks):
            self._add("rock", "rock_%02d" % (k + 1), p)
        self.notes["rock_*"] = "instanced rocks; BC1 DDS colour, 8-bit TGA height map (bump slot)"

        self._add("moon", "moon", MOON_POSITION)
        self.notes["moon"] = "non-instanced sphere; DDS without mips (generated at load)"
        self._add("satellite", "satellite", SATELLITE_POSITION)
        self.notes["satellite"] = "non-instanced, turned to face away from the planet"

        self._add("camera", "camera1", CAMERA_POSITION, yaw_pitch_roll(sub(CAMERA_TARGET, CAMERA_POSITION)))
        self.notes["camera1"] = "the scene's camera; drifts along x from -2 to 0"
        # Only the sun's direction lights the scene, but its node counts towards the bounds the
        # shadow camera fits; just outside the planet it does not widen them.
        self._add("sun", "sun", scale(SUN_DIRECTION, -12.0), yaw_pitch_roll(SUN_DIRECTION))
        self.notes["sun"] = "directional light with the shadow camera"


class RunningWorld:
    """The running world ("running_world.xml", started with --running): the demo world's planet, village and
    sky, watched from a still camera, with drones that chase the satellite and rocks that fall onto the planet.
    Its Physics element makes the engine's particle system; the numbers are in the engine's units, which count
    time in milliseconds (speeds in units per millisecond, accelerations per millisecond squared)."""

    CAMERA = "observer"
    # Back and to the left of camera1, so that the satellite, where the drones end, stands clear of the debug
    # GUI's windows in the top corners.
    CAMERA_POSITION = (-8.0, 6.0, -32.0)
    CAMERA_TARGET = (-4.0, 3.0, 0.0)
    # Strong enough that a rock comes to rest within about 35 steps of the particle system, which steps at most
    # 16 ms a frame: 4 s where the program draws 9 frames a second.
    GRAVITY = 0.00004  # at the planet's surface: 40 units per second squared
    RESTITUTION = 0.35
    RESTING_SPEED = 0.0025  # a bounce that would leave slower than 2.5 units per second comes to rest
    SATELLITE_RADIUS = 1.6  # the satellite's contact sphere holds its solar panels
    # In front of the planet as the camera sees it: above the village, low on the right, low in the middle.
    DRONE_STARTS = [(5.9, 2.0, -11.9), (7.0, -4.0, -13.0), (-6.0, -4.0, -14.0)]
    FALLING_ROCKS = 5
    FALL_HEIGHTS = (0.6, 1.4)  # above the surface, for the rock's lowest point
    THROWN_SPEED = 0.015  # the first rock is thrown down at 15 units per second, to bounce high

    def __init__(self, layout, seed):
        self.rng = random.Random(seed + 2000)
        self.actors = [a for a in layout.actors if a.name != "camera1"]
        self.actors.append(Actor("data/actors/camera.xml", self.CAMERA, self.CAMERA_POSITION,
                                 yaw_pitch_roll(sub(self.CAMERA_TARGET, self.CAMERA_POSITION))))
        for k, start in enumerate(self.DRONE_STARTS):
            self._check_clear_path(start)
            self.actors.append(Actor("data/actors/drone.xml", "drone_%d" % (k + 1), start))
        # Landing spots on land on the visible side, clear of the village, the trees and the rocks.
        taken = [(a.position, 1.4) for a in layout.actors
                 if a.position is not None and abs(math.dist(a.position, (0, 0, 0)) - PLANET_RADIUS) < 0.5]
        taken.append((_on_surface(layout.village), 3.0))
        spots = layout._scatter(self.FALLING_ROCKS, 1.5, taken, layout.surface.is_land, self.rng)
        self.throws = {}
        for k, spot in enumerate(spots):
            up = normalize(spot)
            height = self.rng.uniform(*self.FALL_HEIGHTS)
            name = "falling_rock_%d" % (k + 1)
            self.actors.append(Actor("data/actors/falling_rock.xml", name,
                                     scale(up, PLANET_RADIUS + FALLING_ROCK_RADIUS + height)))
            if k == 0:
                self.throws[name] = scale(up, -self.THROWN_SPEED)

    def _check_clear_path(self, start):
        """A drone flies straight at the satellite: its way must pass the planet with room to spare."""
        d = sub(SATELLITE_POSITION, start)
        t = max(0.0, min(1.0, -dot(start, d) / dot(d, d)))
        closest = math.dist(add(start, scale(d, t)), (0.0, 0.0, 0.0))
        if closest < PLANET_RADIUS + DRONE_RADIUS + 0.5:
            raise RuntimeError("a drone starting at %s would fly through the planet" % (start,))

    def physics_lines(self, indent):
        i = indent
        return [i + "<Physics>",
                i + "  <Restitution>%s</Restitution>" % _small(self.RESTITUTION),
                i + "  <RestingSpeed>%s</RestingSpeed>" % _small(self.RESTING_SPEED),
                i + "  <Body>", i + "    <ActorName>planet</ActorName>",
                i + "    <Radius>%s</Radius>" % _num(PLANET_RADIUS),
                i + "    <Gravity>%s</Gravity>" % _small(self.GRAVITY), i + "  </Body>",
                i + "  <Body>", i + "    <ActorName>satellite</ActorName>",
                i + "    <Radius>%s</Radius>" % _num(self.SATELLITE_RADIUS), i + "  </Body>",
                i + "</Physics>"]


def _small(v):
    """Small physics numbers in plain decimals (0.00002 rather than 2e-05)."""
    text = ("%.10f" % v).rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def _num(v):
    text = "%.4f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def _vec(tag, v):
    return '<%s x="%s" y="%s" z="%s"/>' % (tag, _num(v[0]), _num(v[1]), _num(v[2]))


def _actor_element(actor, indent):
    head = '%s<Actor resource="%s" name="%s"' % (indent, actor.resource, actor.name)
    if actor.position is None:
        return [head + "/>"]
    lines = [head + ">", indent + "  <TransformComponent>", indent + "    " + _vec("Position", actor.position)]
    if actor.angles is not None:
        lines.append(indent + "    " + _vec("YawPitchRoll", actor.angles))
    lines += [indent + "  </TransformComponent>", indent + "</Actor>"]
    return lines


def _scene_settings(camera, background, fog_colour, fog_start, fog_range, indent):
    i = indent
    return [i + "<Scene>",
            i + "  <Camera>", i + "    <SelectName>%s</SelectName>" % camera, i + "  </Camera>",
            i + '  <BackgroundColor r="%s" g="%s" b="%s"/>' % tuple(_num(c) for c in background),
            i + "  <Fog>",
            i + '    <FogColor r="%s" g="%s" b="%s"/>' % tuple(_num(c) for c in fog_colour),
            i + "    <FogStart>%s</FogStart>" % _num(fog_start),
            i + "    <FogRange>%s</FogRange>" % _num(fog_range),
            i + "  </Fog>",
            i + "</Scene>"]


HEADER = '<?xml version="1.0" encoding="utf-8"?>'


def write_main_menu(path, layout):
    lines = [HEADER, "<!-- The demo world: a small planet seen from space. Written by tools/generate_assets.py. -->",
             "<World>", "  <Actors>"]
    for actor in layout.actors:
        lines += _actor_element(actor, "    ")
    lines.append("  </Actors>")
    lines += _scene_settings("camera1", (0.02, 0.03, 0.08), (0.1, 0.15, 0.3), 24.0, 30.0, "  ")
    lines.append("</World>")
    _write(path, lines)


def write_running_world(path, running):
    # No double hyphen in the comment (XML forbids it there), so not the option's own spelling.
    lines = [HEADER, "<!-- The running world, played with the option running: drones chase the satellite, rocks "
             "fall onto the planet. Written by tools/generate_assets.py. -->", "<World>"]
    lines += running.physics_lines("  ")
    lines.append("  <Actors>")
    for actor in running.actors:
        element = _actor_element(actor, "    ")
        if actor.name in running.throws:
            # The thrown rock's override gives its particle a velocity; the rest of the element is the file's.
            v = running.throws[actor.name]
            element[-1:-1] = ["      <ParticleComponent>", "        " + _small_vec("Velocity", v),
                              "      </ParticleComponent>"]
        lines += element
    lines.append("  </Actors>")
    lines += _scene_settings(running.CAMERA, (0.02, 0.03, 0.08), (0.1, 0.15, 0.3), 24.0, 30.0, "  ")
    lines.append("</World>")
    _write(path, lines)


def _small_vec(tag, v):
    return '<%s x="%s" y="%s" z="%s"/>' % (tag, _small(v[0]), _small(v[1]), _small(v[2]))


def write_outpost_world(path):
    """The world of the transition state: an asteroid outpost far from the planet, with its own camera.

    As that state reads it, "Actors" and "Scene" are both top-level elements of the document."""
    c = OUTPOST_CENTRE
    actors = [Actor("data/actors/asteroid.xml", "outpost_asteroid", c)]
    for k, d in enumerate([(0.2, 1.0, -0.3), (-0.8, 0.5, -0.6)]):
        actors.append(Actor("data/actors/outpost_house.xml", "outpost_house_%d" % (k + 1),
                            add(c, scale(normalize(d), 2.2))))
    actors.append(Actor("data/actors/lamp_light.xml", "outpost_lamp", add(c, scale(normalize((-0.2, 1.0, -0.9)), 3.4))))
    eye = add(c, (1.5, 2.5, -9.0))
    actors.append(Actor("data/actors/camera.xml", "camera2", eye, yaw_pitch_roll(sub(c, eye))))
    lines = [HEADER, "<!-- The outpost world. Written by tools/generate_assets.py. -->", "<Actors>"]
    for actor in actors:
        lines += _actor_element(actor, "  ")
    lines.append("</Actors>")
    lines += _scene_settings("camera2", (0.02, 0.01, 0.03), (0.2, 0.12, 0.25), 8.0, 14.0, "")
    _write(path, lines)
    return actors


def _write(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def _component_xml(kind, body):
    return ["  <%s>" % kind] + ["    " + line for line in body] + ["  </%s>" % kind]


def _mesh(model, instanced=False, inv_y=False):
    body = ["<Mesh>data/models/%s.obj</Mesh>" % model, "<IsInstanced>%d</IsInstanced>" % int(instanced)]
    if inv_y:
        body.append("<IsInvYNormalTexture>1</IsInvYNormalTexture>")
    return _component_xml("MeshComponent", body)


def _transform():
    return _component_xml("TransformComponent", [_vec("Position", (0, 0, 0)), _vec("YawPitchRoll", (0, 0, 0))])


def _relation(name):
    return _component_xml("OrientationRelationComponent", ["<RelateTo>%s</RelateTo>" % name])


def _particle(radius, damping, sleep_epsilon=None, can_sleep=True):
    body = ["<Mass>1</Mass>", "<Damping>%s</Damping>" % _small(damping), "<Radius>%s</Radius>" % _num(radius)]
    if sleep_epsilon is not None:
        body.append("<SleepEpsilon>%s</SleepEpsilon>" % _small(sleep_epsilon))
    body.append("<CanSleep>%d</CanSleep>" % int(can_sleep))
    return _component_xml("ParticleComponent", body)


def _enemy(target, force):
    return _component_xml("EnemyComponent", ["<EnemyTarget>%s</EnemyTarget>" % target,
                                             "<EnemyForce>%s</EnemyForce>" % _small(force)])


def _light(kind, strength, ambient, attenuation=None, shape=None):
    body = ['<Light type="%s">' % kind,
            '  <Strength r="%s" g="%s" b="%s"/>' % tuple(_num(c) for c in strength)]
    if attenuation:
        body.append('  <Attenuation const="%s" linear="%s" exp="%s"/>' % tuple(_num(c) for c in attenuation))
    if shape:
        body.append('  <Shape range="%s" spot="%s"/>' % tuple(_num(c) for c in shape))
    body += ['  <Ambient r="%s" g="%s" b="%s"/>' % tuple(_num(c) for c in ambient), "</Light>"]
    return _component_xml("LightComponent", body)


ACTOR_FILES = {
    "planet": ("Planet", lambda: _transform() + _mesh("planet", inv_y=True)),
    "moon": ("Moon", lambda: _transform() + _mesh("moon")),
    "asteroid": ("Planet", lambda: _transform() + _mesh("moon")),
    "satellite": ("Satellite", lambda: _transform() + _mesh("satellite") + _relation("planet")),
    "tree_pine": ("Tree", lambda: _transform() + _mesh("tree_pine", instanced=True) + _relation("planet")),
    "tree_broadleaf": ("Tree", lambda: _transform() + _mesh("tree_broadleaf", instanced=True) + _relation("planet")),
    "rock": ("Rock", lambda: _transform() + _mesh("rock", instanced=True) + _relation("planet")),
    # Falls asleep once it rests: below 0.0001 units per millisecond (0.1 per second).
    "falling_rock": ("Rock", lambda: _transform() + _mesh("rock", instanced=True)
                     + _particle(FALLING_ROCK_RADIUS, 0.9999, sleep_epsilon=0.00000001) + _relation("planet")),
    # Never sleeps: an asleep particle is not integrated, and a drone must keep chasing.
    "drone": ("Drone", lambda: _transform() + _mesh("drone", instanced=True)
              + _particle(DRONE_RADIUS, DRONE_DAMPING, can_sleep=False) + _enemy("satellite", DRONE_FORCE)
              + _relation("planet")),
    "house": ("Building", lambda: _transform() + _mesh("house") + _relation("planet")),
    "outpost_house": ("Building", lambda: _transform() + _mesh("house") + _relation("outpost_asteroid")),
    "greenhouse": ("Building", lambda: _transform() + _mesh("greenhouse") + _relation("planet")),
    "lamp_post": ("Prop", lambda: _transform() + _mesh("lamp_post") + _relation("planet")),
    "lamp_light": ("Light", lambda: _transform() + _light("PointLight", (1.0, 0.72, 0.38), (0.0, 0.0, 0.0),
                                                          attenuation=(1.0, 0.9, 1.6), shape=(2.5, 0.0))),
    "spot_light": ("Light", lambda: _transform() + _light("SpotLight", (1.3, 1.25, 1.1), (0.0, 0.0, 0.0),
                                                          attenuation=(1.0, 0.05, 0.02), shape=(8.0, 28.0))),
    "sun": ("Light", lambda: _transform() + _light("DirectionalLight", (1.5, 1.42, 1.28), (0.07, 0.08, 0.12))
            + _component_xml("ShadowCameraComponent", ["<ShadowMapSize>2048</ShadowMapSize>",
                                                       "<DepthBias>20000</DepthBias>",
                                                       "<DepthBiasClamp>0.01</DepthBiasClamp>",
                                                       "<SlopeScaledDepthBias>1.5</SlopeScaledDepthBias>"])),
    "camera": ("Camera", lambda: _transform() + _component_xml(
        "CameraComponent", ["<Fov>%s</Fov>" % _num(CAMERA_FOV), "<Near>0.3</Near>", "<Far>150</Far>"])),
}


def write_actor_files(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, (kind, body) in sorted(ACTOR_FILES.items()):
        resource = "data/actors/%s.xml" % name
        lines = [HEADER, '<Actor type="%s" resource="%s">' % (kind, resource)] + body() + ["</Actor>"]
        _write(os.path.join(out_dir, name + ".xml"), lines)
    return sorted(ACTOR_FILES)
