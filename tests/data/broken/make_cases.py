#!/usr/bin/env python3
"""Broken inputs for the real program: each case spoils a copy of the run folder in one way and says
what the program has to do with it.

  make_cases.py list
      One line per case, tab-separated: name, outcome, texts the program's stderr must contain (separated
      by "|"; "-" for none), text it must not contain ("-" for none), environment assignments for the
      program ("-" for none), seconds after which a run that has not ended counts as hung ("-" for the
      usual). The outcome is "runs" (the program runs to its timed close and exits 0: the world shows
      with the fallbacks) or "fails" (it exits 1 at once with a message naming the broken file).
  make_cases.py apply <case> <folder> [<caches>]
      Spoils <folder>, a copy of the run folder without model caches. <caches> is a folder holding
      the .assbin files a finished run wrote; only the cache cases need it.

The small text cases are the files beside this script; everything large or binary is made here, from
a fixed seed, so that every run sees the same bytes.
"""
import random
import shutil
import struct
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Dict, List, Optional, Union

HERE = Path(__file__).resolve().parent
NO_MESH = "the actor has no mesh"
REFUSED_CACHE = 'the model cache "data/models/house.assbin" is refused ('



@dataclass
class Case:
    name: str
    outcome: str  # "runs" or "fails"
    spoil: Callable[[Path, Optional[Path]], None]
    # One text stderr must contain, or several (each a line of its own).
    says: Union[str, List[str], None] = None
    never: Optional[str] = None
    env: Dict[str, str] = field(default_factory=dict)
    hang_limit: Optional[int] = None


def garbage(size: int, seed: int) -> bytes:
    data = bytearray(random.Random(seed).randbytes(size))
    # No reader may take it for something it knows by its first bytes.
    data[0:4] = b"\x00\xfe\x13\x99"
    return bytes(data)


def truncate(path: Path, size: int) -> None:
    path.write_bytes(path.read_bytes()[:size])


def halve(path: Path) -> None:
    truncate(path, path.stat().st_size // 2)


def replace_in(path: Path, old: str, new: str) -> None:
    text = path.read_text()
    if old not in text:
        raise SystemExit(f"{path}: '{old}' not found; the case no longer fits the run folder")
    path.write_text(text.replace(old, new))


def copy_case_file(name: str, target: Path) -> None:
    shutil.copyfile(HERE / name, target)


# --- world and actor files -------------------------------------------------------------------------

def world_truncated(folder: Path, _caches) -> None:
    # Cut after a whole tag in the middle: the elements still open are never closed.
    text = (folder / "main_menu.xml").read_text()
    half = text[: len(text) // 2]
    (folder / "main_menu.xml").write_text(half[: half.rfind(">") + 1])


def world_deep_nesting(folder: Path, _caches) -> None:
    depth = 100_000
    replace_in(folder / "main_menu.xml", "</Actors>", "</Actors>" + "<a>" * depth + "</a>" * depth)


def world_deep_actor_nesting(folder: Path, _caches) -> None:
    # Actor elements inside actor elements: each inner one is an override child of the outer one.
    depth = 20_000
    actor = '<Actor resource="data/actors/rock.xml">'
    replace_in(folder / "main_menu.xml", "<Actors>", "<Actors>" + actor * depth + "</Actor>" * depth)


def world_5000_actors(folder: Path, _caches) -> None:
    rocks = "".join(
        f'<Actor resource="data/actors/rock.xml" name="extra_rock_{i}"><TransformComponent>'
        f'<Position x="{(i % 70) * 0.3 - 10:.1f}" y="{(i // 70) * 0.3 - 10:.1f}" z="-12"/>'
        f"</TransformComponent></Actor>"
        for i in range(5000)
    )
    replace_in(folder / "main_menu.xml", "</Actors>", rocks + "</Actors>")


def world_entries_refused(folder: Path, _caches) -> None:
    # Every kind of entry that makes no actor, and scene settings that are not taken, in one world.
    world = folder / "main_menu.xml"
    replace_in(world, "<Actors>", "<Actors>stray words<Actor name=\"no_file\"/>")
    replace_in(world, "<SelectName>camera1</SelectName>", "<SelectName>camera9</SelectName>")
    replace_in(world, "<Scene>", "<Scene><Fgo/>")
    replace_in(folder / "data/actors/rock.xml", "<MeshComponent>", "a stray line\n  <MeshComponent>")


# --- models ------------------------------------------------------------------------------------------

def model_deep_hierarchy(folder: Path, _caches) -> None:
    # OBJ has no node hierarchy; the DirectX text format nests frames. One triangle at the bottom.
    depth = 5_000
    frames = "".join(f"Frame F{i} {{\n" for i in range(depth))
    mesh = "Mesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n"
    (folder / "data/models/deep.x").write_text("xof 0303txt 0032\n" + frames + mesh + "}\n" * depth)
    replace_in(folder / "data/actors/house.xml", "data/models/house.obj", "data/models/deep.x")


# --- textures ----------------------------------------------------------------------------------------

def textures_truncated(folder: Path, _caches) -> None:
    for texture in sorted((folder / "data/textures").iterdir()):
        halve(texture)


def texture_lies_dds(folder: Path, _caches) -> None:
    # The header's height and width (after the magic, the header size and the flags) at the largest
    # size a texture may have; the pixels that follow are far fewer.
    path = folder / "data/textures/planet_diffuse.dds"
    data = bytearray(path.read_bytes())
    struct.pack_into("<II", data, 12, 16384, 16384)
    path.write_bytes(bytes(data))


def texture_lies_tga(folder: Path, _caches) -> None:
    # Width and height at bytes 12 and 14, both at their largest.
    path = folder / "data/textures/bark.tga"
    data = bytearray(path.read_bytes())
    struct.pack_into("<HH", data, 12, 65535, 65535)
    path.write_bytes(bytes(data))


def texture_lies_hdr(folder: Path, _caches) -> None:
    path = folder / "data/textures/window_glow.hdr"
    data = path.read_bytes()
    start = data.index(b"\n-Y ") + 1
    end = data.index(b"\n", start)
    path.write_bytes(data[:start] + b"-Y 16384 +X 16384" + data[end:])


# --- model caches ------------------------------------------------------------------------------------

def cached_house(folder: Path, caches: Optional[Path]) -> Path:
    if caches is None or not (caches / "house.assbin").is_file():
        raise SystemExit("the cache cases need the caches of a finished run (house.assbin)")
    target = folder / "data/models/house.assbin"
    shutil.copyfile(caches / "house.assbin", target)
    return target


def assbin_truncated(folder: Path, caches) -> None:
    halve(cached_house(folder, caches))


def assbin_other_version(folder: Path, caches) -> None:
    # The file opens with a 44-byte text header, then the format's major and minor version.
    path = cached_house(folder, caches)
    data = bytearray(path.read_bytes())
    major, minor = struct.unpack_from("<II", data, 44)
    struct.pack_into("<II", data, 44, major + 7, minor + 3)
    path.write_bytes(bytes(data))


def assbin_nested_deep(folder: Path, _caches) -> None:
    # A cache written by hand: the right header, a scene whose root has a chain of 20,000 nodes below it.
    # Each node is its identifier, its size, a one-letter name, a matrix and three counts (children, meshes,
    # metadata); sizes are summed from the innermost node out.
    depth = 20000
    body = 4 + 1 + 64 + 12
    sizes = [0] * depth
    for level in reversed(range(depth)):
        sizes[level] = body + (8 + sizes[level + 1] if level + 1 < depth else 0)
    identity = struct.pack("<16f", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
    nodes = bytearray()
    for level in range(depth):
        nodes += struct.pack("<III", 0x123C, sizes[level], 1) + b"n" + identity
        nodes += struct.pack("<III", 1 if level + 1 < depth else 0, 0, 0)
    scene = struct.pack("<7I", 0, 0, 0, 0, 0, 0, 0) + bytes(nodes)
    header = bytearray(b"ASSIMP.binary-dump.".ljust(44, b" ") + struct.pack("<IIIIHH", 1, 0, 0, 0, 0, 0))
    header = header.ljust(512, b"\0")
    (folder / "data/models/house.assbin").write_bytes(
        bytes(header) + struct.pack("<II", 0x1239, len(scene)) + scene)


# --- the table -----------------------------------------------------------------------------------------

def write(path: str, content: bytes) -> Callable[[Path, Optional[Path]], None]:
    return lambda folder, _caches: (folder / path).write_bytes(content)


def remove(*paths: str) -> Callable[[Path, Optional[Path]], None]:
    def spoil(folder: Path, _caches) -> None:
        for path in paths:
            for match in folder.glob(path):
                match.unlink()

    return spoil


def from_file(name: str, path: str) -> Callable[[Path, Optional[Path]], None]:
    return lambda folder, _caches: copy_case_file(name, folder / path)


def with_edit(path: str, old: str, new: str) -> Callable[[Path, Optional[Path]], None]:
    return lambda folder, _caches: replace_in(folder / path, old, new)


def untouched(_folder: Path, _caches) -> None:
    pass


CASES = [
    # The unspoilt run folder: the reference the others differ from, and the cache cases' source.
    Case("baseline", "runs", untouched),
    # The slowest case, first, so that it does not run alone at the end. Its rocks stand as a wall before the
    # camera: alone, a frame of it takes the device about ten seconds, so the frame under way at the timed
    # close may end a minute later among the other cases; that is slow, not hung.
    Case("world_5000_actors", "runs", world_5000_actors, hang_limit=180),
    # The world file: without it there is nothing to show.
    Case("world_empty", "fails", write("main_menu.xml", b""), says="main_menu.xml"),
    Case("world_not_xml", "fails", write("main_menu.xml", garbage(3000, 1)), says="main_menu.xml"),
    Case("world_truncated", "fails", world_truncated, says="main_menu.xml"),
    Case("world_deep_nesting", "runs", world_deep_nesting),
    Case("world_deep_actor_nesting", "runs", world_deep_actor_nesting),
    # Actors: one that cannot be made is left out, the rest of the world loads.
    # Each actor that is not made is named, with its file and the reason.
    Case("actor_file_missing", "runs",
         with_edit("main_menu.xml", "data/actors/house.xml", "data/actors/no_such_actor.xml"),
         says="data/actors/no_such_actor.xml is refused: there is no such file; the actor is not created"),
    Case("actor_file_garbage", "runs", write("data/actors/house.xml", garbage(500, 2)),
         says="data/actors/house.xml is refused: No document element found at offset 500"),
    Case("actor_unknown_component", "runs",
         from_file("actor_unknown_component.xml", "data/actors/house.xml"),
         says="data/actors/house.xml is refused: no component class is named NoSuchComponent"),
    Case("world_entries_refused", "runs", world_entries_refused,
         says=['main_menu.xml: the text "stray words" among the actors is not an actor; it is ignored',
               "main_menu.xml: the Actor element names no actor file (no resource attribute)",
               'data/actors/rock.xml is refused: the text "a stray line" where a component element belongs',
               "Scene settings: the element Fgo is not a setting; it is ignored",
               'Scene settings: Camera names "camera9", which is no actor of the world']),
    # Models: content, so the actor goes without its mesh.
    Case("model_missing", "runs", remove("data/models/house.obj"), says="house.obj"),
    Case("model_empty", "runs", write("data/models/house.obj", b""), says="house.obj"),
    Case("model_truncated", "runs", lambda folder, _c: halve(folder / "data/models/planet.obj")),
    Case("model_garbage", "runs", write("data/models/house.obj", garbage(20000, 3)), says="house.obj"),
    Case("model_faces_past_vertices", "runs", from_file("model_bad_faces.obj", "data/models/house.obj")),
    Case("model_nan_and_huge", "runs", from_file("model_nan_huge.obj", "data/models/house.obj")),
    Case("model_deep_hierarchy", "runs", model_deep_hierarchy),
    Case("material_library_missing", "runs", remove("data/models/house.mtl"),
         says="house.mtl\" of the model \"data/models/house.obj\" cannot be opened", never=NO_MESH),
    # assimp refuses the whole model over this library: the house goes without its mesh.
    Case("material_library_broken", "runs", from_file("material_broken.mtl", "data/models/house.mtl"),
         says="house.obj"),
    # A texture map ahead of the library's first material crashes assimp; the import refuses the model.
    Case("material_library_map_first", "runs",
         write("data/models/house.mtl", b"map_d alpha.tga\nnewmtl HouseWall\nKd 1 1 1\n"), says="house.obj"),
    # Textures: the material goes without the texture, the model still shows.
    Case("textures_missing", "runs", remove("data/textures/*"),
         says='planet_diffuse.dds" named by the model "data/models/planet.obj" is not a file', never=NO_MESH),
    Case("textures_truncated", "runs", textures_truncated, says="planet_diffuse.dds", never=NO_MESH),
    Case("texture_dds_lies_about_size", "runs", texture_lies_dds, says="planet_diffuse.dds", never=NO_MESH),
    Case("texture_tga_lies_about_size", "runs", texture_lies_tga, says="bark.tga", never=NO_MESH),
    Case("texture_hdr_lies_about_size", "runs", texture_lies_hdr, says="window_glow.hdr", never=NO_MESH),
    # Model caches: a cache that fails its check is refused in one line and the model read from its source;
    # a directory is no cache.
    Case("assbin_truncated", "runs", assbin_truncated, says=REFUSED_CACHE, never=NO_MESH),
    Case("assbin_other_version", "runs", assbin_other_version, says=REFUSED_CACHE, never=NO_MESH),
    Case("assbin_nested_deep", "runs", assbin_nested_deep, says=REFUSED_CACHE, never=NO_MESH),
    Case("assbin_empty", "runs", write("data/models/house.assbin", b""), says=REFUSED_CACHE, never=NO_MESH),
    Case("assbin_directory", "runs", lambda folder, _c: (folder / "data/models/house.assbin").mkdir(),
         never=NO_MESH),
    # Shader files the program binds: it cannot draw without them.
    Case("cso_empty", "fails", write("Lighting_PS.cso", b""), says="Lighting_PS.cso"),
    Case("cso_truncated", "fails", lambda folder, _c: truncate(folder / "Basic_VS.cso", 100),
         says="Basic_VS.cso"),
    Case("cso_not_spirv", "fails", write("Lighting_PS.cso", garbage(4000, 4)), says="Lighting_PS.cso"),
    Case("cso_wrong_stage", "fails",
         lambda folder, _c: shutil.copyfile(folder / "Basic_VS.cso", folder / "Lighting_PS.cso"),
         says="Lighting_PS.cso"),
    Case("cso_missing", "fails", remove("BaseInstanced_VS.cso"), says="BaseInstanced_VS.cso"),
    Case("cso_compute_not_spirv", "fails", write("GenerateMips_CS.cso", garbage(4000, 5)),
         says="GenerateMips_CS.cso"),
    # A shader file the demo never loads.
    Case("cso_unused_not_spirv", "runs", write("Unlit_PS.cso", garbage(4000, 6))),
    # The settings file is optional: defaults apply, with a line saying why.
    Case("settings_garbage", "runs", write("application_options.xml", garbage(300, 7)),
         says="application_options.xml: No document element found at offset 300; the defaults are used"),
    # Without its music the demo runs silent, saying why.
    Case("music_missing", "runs", remove("data/sound/*"),
         says="Music: data/sound/Drovane.mp3 cannot be played (there is no such file); the demo runs silent"),
    Case("music_garbage", "runs", write("data/sound/Drovane.mp3", garbage(5000, 8)),
         says="Music: data/sound/Drovane.mp3 cannot be played (it holds no music that can be played)"),
    # No Vulkan driver: no device to render with.
    Case("no_vulkan_driver", "fails", untouched, says="Vulkan driver", env={"VK_ICD_FILENAMES": ""}),
    Case("vulkan_driver_list_broken", "fails", untouched, says="Vulkan driver",
         env={"VK_ICD_FILENAMES": "/nonexistent/vulkan_icd.json"}),
]


def main() -> int:
    if len(sys.argv) == 2 and sys.argv[1] == "list":
        for case in CASES:
            env = " ".join(f"{key}={value}" for key, value in case.env.items())
            limit = str(case.hang_limit) if case.hang_limit else "-"
            says = "|".join(case.says) if isinstance(case.says, list) else case.says
            print("\t".join([case.name, case.outcome, says or "-", case.never or "-", env or "-", limit]))
        return 0
    if len(sys.argv) in (4, 5) and sys.argv[1] == "apply":
        cases = {case.name: case for case in CASES}
        if sys.argv[2] not in cases:
            print(f"no case named {sys.argv[2]}", file=sys.stderr)
            return 2
        caches = Path(sys.argv[4]) if len(sys.argv) == 5 else None
        cases[sys.argv[2]].spoil(Path(sys.argv[3]), caches)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
