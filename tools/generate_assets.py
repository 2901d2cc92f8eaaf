#!/usr/bin/env python3
"""Writes the demo's content into data/: textures, models, actor files and the three world files.

Deterministic for a given seed. The music has its own script (compose_music.py) because it needs
lame. Run from anywhere:  python3 tools/generate_assets.py [--seed N] [--data DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from skyvale_assets import models, textures, world  # noqa: E402

DEFAULT_SEED = 7


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("--data", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
    args = parser.parse_args()
    data = os.path.abspath(args.data)

    made = textures.write_all(os.path.join(data, "textures"), args.seed)
    for name, description in sorted(made.items()):
        print("texture  %-20s %s" % (name, description))

    counts = models.write_all(os.path.join(data, "models"), args.seed)
    for name, (tris, description) in sorted(counts.items()):
        print("model    %-20s %6d triangles  %s" % (name, tris, description))

    for name in world.write_actor_files(os.path.join(data, "actors")):
        print("actor    data/actors/%s.xml" % name)

    layout = world.Layout(args.seed)
    world.write_main_menu(os.path.join(data, "main_menu.xml"), layout)
    outpost = world.write_outpost_world(os.path.join(data, "World.xml"))
    running = world.RunningWorld(layout, args.seed)
    world.write_running_world(os.path.join(data, "running_world.xml"), running)

    print("\nmain_menu.xml: %d actors" % len(layout.actors))
    total = 0
    per_resource = {}
    for actor in layout.actors:
        per_resource[actor.resource] = per_resource.get(actor.resource, 0) + 1
    for resource, n in sorted(per_resource.items()):
        tris = _model_triangles(data, resource, counts)
        total += n * tris
        print("  %2d x %-32s %6d triangles each" % (n, resource, tris))
    print("  scene total: %d triangles" % total)
    print("World.xml: %d actors" % len(outpost))
    print("running_world.xml: %d actors (the demo world's without camera1, camera %s, %d drones, %d falling rocks)"
          % (len(running.actors), running.CAMERA, len(running.DRONE_STARTS), running.FALLING_ROCKS))
    for key, note in layout.notes.items():
        print("  %-18s %s" % (key, note))


def _model_triangles(data, resource, counts):
    """Triangles of the model an actor file shows (0 without a mesh); resource is run-folder relative."""
    path = os.path.join(data, os.path.relpath(resource, "data"))
    with open(path) as f:
        text = f.read()
    start = text.find("<Mesh>")
    if start < 0:
        return 0
    model = os.path.basename(text[start + 6:text.find("</Mesh>")])
    return counts[model][0]


if __name__ == "__main__":
    main()
