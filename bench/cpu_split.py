#!/usr/bin/env python3
"""Where the CPU of our threads goes, layer by layer, in the demo world's frame loop.

Runs bench_engine's frame loop (headless, a copy of the run folder) with `perf record` attached to every
thread of the process but the driver's rasterizer threads (DWARF call chains, the monotonic clock), keeps the
samples taken inside the frame loop and charges each sample to the first frame of its call chain, from the leaf up, that belongs to a layer:

  engine and scene   render/ scene/ view/ logic/ actors/ engine/ events/ math/ app/ image/
  GUI                gui/ and ImGui
  framework          d3d12/
  Direct3D 12 layer  platform/d3d12vk/ platform/dxgi/
  platform           platform/win32/ platform/mci/ platform/cpu/
  Vulkan driver      the ICD (lavapipe) and the loader
  benchmark          bench/ (the probes and the loop)

C and C++ runtime frames (malloc, dynamic_cast, the standard library's templates) and the kernel are charged
to the layer that called them. Prints, for the recording (main) thread, the share of its samples and the
milliseconds per frame they stand for (the share times the run's own main-thread CPU per frame); then every
profiled thread's CPU per frame (samples / frequency / frames) and its split.

  bench/cpu_split.py [--frames N] [--frequency HZ] [--build DIR]

Each sample copies the thread's stack for the call chain, and that copy is charged to the thread: at 4000 Hz
it added about a third to the main thread's CPU per frame here; at 1000 Hz (the default) what it adds is
within the run-to-run spread. The lower rate needs more frames for as many samples: 1000 give some 700.

Needs perf (linux-perf) and a kernel that lets this user profile its own processes
(kernel.perf_event_paranoid at most 2).
"""
import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LAYERS = [
    ("engine and scene", ("render", "scene", "view", "logic", "actors", "engine", "events", "math", "app", "image")),
    ("GUI (gui/, ImGui)", ("gui",)),
    ("framework (d3d12/)", ("d3d12",)),
    ("Direct3D 12 layer (platform/d3d12vk, dxgi)", ("platform/d3d12vk", "platform/dxgi")),
    ("platform (win32, media, cpu)", ("platform/win32", "platform/mci", "platform/cpu")),
    ("benchmark probes and loop", ("bench",)),
]
DRIVER = "Vulkan driver and loader (lavapipe)"
UNCHARGED = "other (SDL, media, chains without a layer frame)"
DRIVER_LIBRARIES = re.compile(r"libvulkan|libLLVM|libgallium|lvp|llvmpipe|VkLayer")


def plain_name(name):
    """A demangled name without its return type and parameter list, as perf prints symbols."""
    name = name.replace("(anonymous namespace)", "{anon}").replace("operator()", "operator{}")
    depth = 0
    for index, char in enumerate(name):
        if char == "<":
            depth += 1
        elif char == ">":
            depth -= 1
        elif char == "(" and depth == 0:
            name = name[:index]
            break
    depth = 0
    start = 0
    for index, char in enumerate(name):
        if char == "<":
            depth += 1
        elif char == ">":
            depth -= 1
        elif char == " " and depth == 0:
            start = index + 1
    return name[start:].strip()


def layer_of_file(path, root):
    if not path.startswith(root + "/"):
        return None
    relative = path[len(root) + 1:]
    best = None
    for layer, folders in LAYERS:
        for folder in folders:
            if relative.startswith(folder + "/") and (best is None or len(folder) > len(best[1])):
                best = (layer, folder)
    return best[0] if best else None


def symbol_layers(executable, root):
    """Our functions' plain names -> layer, from the executable's debug information."""
    output = subprocess.run(["nm", "-C", "-l", "--defined-only", executable], capture_output=True, text=True,
                            check=True).stdout
    layers = {}
    for line in output.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3:
            continue
        name, _, location = parts[2].partition("\t")
        layer = layer_of_file(location.rsplit(":", 1)[0], root) if location else None
        if layer is None and name.startswith(("ImGui", "Im")):
            layer = LAYERS[1][0]
        if layer:
            layers.setdefault(plain_name(name), layer)
    return layers


def charge(chain, layers):
    for symbol, library in chain:
        if DRIVER_LIBRARIES.search(library):
            return DRIVER
        if library.endswith("bench_engine") or library == "(inlined)":
            layer = layers.get(plain_name(symbol))
            if layer:
                return layer
    return UNCHARGED


def read_samples(script_output):
    """(thread id, call chain from the leaf) per sample of `perf script -F tid,time,ip,sym,dso`."""
    samples = []
    thread = None
    chain = []
    for line in script_output.splitlines():
        if not line.strip():
            if thread is not None:
                samples.append((thread, chain))
            thread, chain = None, []
        elif not line.startswith("\t"):
            thread, chain = int(line.split()[0]), []
        else:
            match = re.match(r"\s*[0-9a-f]+ (.*) \((.*)\)$", line)
            if match:
                chain.append((match.group(1), match.group(2)))
    if thread is not None:
        samples.append((thread, chain))
    return samples


def thread_names(pid):
    names = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm:
                names[int(task)] = comm.read().strip()
        except OSError:
            pass
    return names


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frames", type=int, default=1000)
    parser.add_argument("--frequency", type=int, default=1000)
    parser.add_argument("--build", default=os.path.join(root, "build"))
    arguments = parser.parse_args()
    # The runs happen in a copy of the run folder: a build folder given relative to here must hold there too.
    arguments.build = os.path.abspath(arguments.build)
    bench = os.path.join(arguments.build, "bench", "bench_engine")
    run_folder = os.path.join(arguments.build, "bin")
    if not os.access(bench, os.X_OK) or not os.path.isfile(os.path.join(run_folder, "main_menu.xml")):
        sys.exit(f"{bench} or {run_folder} is missing; build first (cmake --build {arguments.build})")
    if shutil.which("perf") is None:
        sys.exit("perf is not installed (Debian package linux-perf)")

    work = tempfile.mkdtemp(prefix="skyvale_cpu_split_")
    try:
        folder = os.path.join(work, "run")
        shutil.copytree(run_folder, folder)
        data = os.path.join(work, "perf.data")
        environment = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        # A start-up that writes the model caches first, so the measured run is a warm one.
        subprocess.run([bench, "--run-here", "--frames", "0"], cwd=folder, env=environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run = subprocess.Popen([bench, "--run-here", "--frames", str(arguments.frames)], cwd=folder,
                               env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # Every thread the process has once its queues run, but the driver's rasterizer threads, whose call
        # chains would swamp the recording; those draw, and their time is the frame's GPU time here.
        names = {}
        deadline = time.monotonic() + 60
        while run.poll() is None and time.monotonic() < deadline:
            names = thread_names(run.pid)
            if any(name.startswith("ProccessInFl") for name in names.values()):
                break
            time.sleep(0.05)
        profiled = {tid: name for tid, name in names.items() if not name.startswith("llvmpipe")}
        profiler = subprocess.Popen(["perf", "record", "-q", "-t", ",".join(map(str, profiled)), "--call-graph",
                                     "dwarf,8192", "-F", str(arguments.frequency), "-k", "CLOCK_MONOTONIC",
                                     "-o", data], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        output, _ = run.communicate()
        time.sleep(0.5)
        profiler.send_signal(signal.SIGINT)
        _, profiler_errors = profiler.communicate()
        figures = dict(re.findall(r"^bench-figure (\S+) (.*)$", output, re.MULTILINE))
        if run.returncode != 0 or "loop.start_s" not in figures:
            sys.exit("bench_engine's run failed")
        if not os.path.isfile(data):
            sys.exit("perf recorded nothing: " + profiler_errors.strip())
        span = f"{float(figures['loop.start_s']):.6f},{float(figures['loop.end_s']):.6f}"
        script = subprocess.run(["perf", "script", "-i", data, "-F", "tid,time,ip,sym,dso", "--time", span],
                                capture_output=True, text=True).stdout
        samples = read_samples(script)
        main_samples = [chain for tid, chain in samples if tid == run.pid]
        if not main_samples:
            sys.exit("no samples of the main thread inside the frame loop")
        layers = symbol_layers(bench, root)
        cpu_per_frame = float(figures["cpu_ms.main_thread.mean"])
        frames = int(float(figures["frames"]))
        order = [layer for layer, _ in LAYERS] + [DRIVER, UNCHARGED]
        with open("/proc/loadavg") as load:
            load_average = load.read().split()[0]
        print(f"cpu_split: {frames} headless frames of the demo world, samples at {arguments.frequency} Hz; "
              f"machine load {load_average}")
        print(f"\nthe recording (main) thread: {len(main_samples)} samples, {cpu_per_frame:.3f} ms CPU per frame "
              f"(thread clock)")
        counts = collections.Counter(charge(chain, layers) for chain in main_samples)
        print(f"  {'layer':<46} {'samples':>8} {'share':>7} {'ms/frame':>9}")
        for layer in order:
            share = counts[layer] / len(main_samples)
            print(f"  {layer:<46} {counts[layer]:>8} {share:>6.1%} {share * cpu_per_frame:>9.3f}")
        ours = sum(counts[layer] for layer, _ in LAYERS[:5]) / len(main_samples)
        print(f"  engine + GUI + framework + layer + platform: {ours * cpu_per_frame:.3f} ms per frame")

        per_sample = 1000.0 / arguments.frequency / frames
        print(f"\nevery profiled thread, ms of CPU per frame (samples / frequency / frames); rasterizers not "
              f"profiled")
        short = ["engine", "GUI", "framewk", "layer", "platform", "bench", "driver", "other"]
        print(f"  {'thread':<24} {'total':>8} " + " ".join(f"{name:>8}" for name in short))
        by_thread = collections.defaultdict(collections.Counter)
        for tid, chain in samples:
            by_thread[tid][charge(chain, layers)] += 1
        totals = collections.Counter()
        for tid in sorted(by_thread, key=lambda t: -sum(by_thread[t].values())):
            label = f"{tid} {profiled.get(tid, '?')}" + (" (main)" if tid == run.pid else "")
            row = by_thread[tid]
            totals.update(row)
            print(f"  {label:<24} {sum(row.values()) * per_sample:>8.3f} " +
                  " ".join(f"{row[layer] * per_sample:>8.3f}" for layer in order))
        print(f"  {'all profiled threads':<24} {sum(totals.values()) * per_sample:>8.3f} " +
              " ".join(f"{totals[layer] * per_sample:>8.3f}" for layer in order))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
