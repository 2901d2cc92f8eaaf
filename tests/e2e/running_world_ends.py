#!/usr/bin/env python3
"""Checks where the running world's particles ended, from the program's --print-actors report.

Usage: running_world_ends.py <run folder> <report file>
Every drone must rest against its target's contact sphere (its distance from the target's centre at most the
sphere's radius plus its own, plus DRONE_SLACK), and every falling rock on the surface of a body that pulls
(its distance from that body's centre within its own radius of the body's radius, plus ROCK_SLACK), asleep.
Radii come from the run folder's running_world.xml and actor files, as the program reads them.
Prints one line per particle; exit code 1 when one is not where it should be.
"""

import os
import sys
import xml.etree.ElementTree as ET

# Drones come to rest pressed against the sphere; this leaves room for one still settling after a bounce.
DRONE_SLACK = 0.1
# A resting rock stands exactly on the surface, up to rounding.
ROCK_SLACK = 0.001


def read_report(path):
    """{name: (position, velocity or None, state or None)} from the report's lines."""
    actors = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            words = line.split()
            if "(no" in words:
                continue
            name, position = words[1], tuple(map(float, words[2:5]))
            velocity = tuple(map(float, words[6:9])) if len(words) > 5 and words[5] == "velocity" else None
            actors[name] = (position, velocity, words[9] if velocity else None)
    return actors


def main():
    run_folder, report = sys.argv[1], sys.argv[2]
    world = ET.parse(os.path.join(run_folder, "running_world.xml")).getroot()
    bodies = {b.findtext("ActorName"): (float(b.findtext("Radius")), float(b.findtext("Gravity") or 0))
              for b in world.find("Physics").findall("Body")}
    actors = read_report(report)
    failures = 0
    checked = {"drone": 0, "rock": 0}
    for placed in world.find("Actors"):
        name = placed.get("name")
        actor_file = ET.parse(os.path.join(run_folder, placed.get("resource"))).getroot()
        particle = actor_file.find("ParticleComponent")
        if particle is None:
            continue
        radius = float(particle.findtext("Radius"))
        if name not in actors or actors[name][1] is None:
            print("FAIL %s: not in the report with its particle" % name)
            failures += 1
            continue
        position, _, state = actors[name]
        target = actor_file.findtext("EnemyComponent/EnemyTarget")
        if target is not None:
            checked["drone"] += 1
            centre = actors[target][0]
            distance = dist(position, centre)
            limit = bodies[target][0] + radius + DRONE_SLACK
            ok = distance <= limit
            print("%s %s: %.3f from %s (at most %.3f)" % ("ok  " if ok else "FAIL", name, distance, target, limit))
        else:
            checked["rock"] += 1
            heights = [(dist(position, actors[b][0]) - r, b) for b, (r, g) in bodies.items() if g > 0]
            height, body = min(heights, key=lambda h: abs(h[0]))
            ok = abs(height) <= radius + ROCK_SLACK and state == "asleep"
            print("%s %s: %s, %.4f from the surface of %s (within %.4f)"
                  % ("ok  " if ok else "FAIL", name, state, height, body, radius + ROCK_SLACK))
        failures += 0 if ok else 1
    if checked["drone"] == 0 or checked["rock"] == 0:
        print("FAIL the running world has no drones or no falling rocks: %s" % checked)
        failures += 1
    sys.exit(1 if failures else 0)


def dist(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5


if __name__ == "__main__":
    main()
