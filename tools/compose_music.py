#!/usr/bin/env python3
"""Composes "Drovane", the demo's background music, and encodes it as data/sound/Drovane.mp3.

A slow, spacious piece in D minor (84 beats per minute, 13 bars, about 38 seconds, so it outlasts the
demo's 34 seconds): a soft pad, a bell arpeggio, a round bass and a calm lead, with an echo. Synthesised
with the standard library into a 44.1 kHz 16-bit stereo WAV, then encoded by lame (Debian package
"lame") at 96 kbit/s constant bit rate. Deterministic for a given seed (the seed varies the small
timing and loudness humanisation only).

    python3 tools/compose_music.py [--seed N] [--out data/sound/Drovane.mp3] [--keep-wav]
"""

import argparse
import array
import math
import os
import random
import shutil
import subprocess
import sys
import wave

RATE = 44100
BPM = 84.0
BEAT = 60.0 / BPM
BAR = 4 * BEAT

# One chord per bar: (bass note, chord tones), MIDI numbers.
PROGRESSION = [
    (38, (62, 65, 69)),  # Dm
    (34, (62, 65, 70)),  # Bb
    (41, (60, 65, 69)),  # F
    (36, (60, 64, 67)),  # C
    (38, (62, 65, 69)),  # Dm
    (34, (62, 65, 70)),  # Bb
    (43, (62, 67, 70)),  # Gm
    (33, (61, 64, 69)),  # A
    (38, (62, 65, 69)),  # Dm
    (34, (62, 65, 70)),  # Bb
    (41, (60, 65, 69)),  # F
    (33, (61, 64, 69)),  # A
    (38, (62, 65, 69)),  # Dm, held to the end
]

# Lead melody from bar 5: (bar, beat, length in beats, MIDI note).
MELODY = [
    (4, 0, 1.5, 74), (4, 1.5, 0.5, 72), (4, 2, 2, 69),
    (5, 0, 1, 70), (5, 1, 1, 69), (5, 2, 2, 65),
    (6, 0, 1.5, 67), (6, 1.5, 0.5, 69), (6, 2, 2, 70),
    (7, 0, 3, 69), (7, 3, 1, 73),
    (8, 0, 1.5, 74), (8, 1.5, 0.5, 76), (8, 2, 2, 77),
    (9, 0, 1, 77), (9, 1, 1, 76), (9, 2, 2, 74),
    (10, 0, 2, 72), (10, 2, 1, 69), (10, 3, 1, 72),
    (11, 0, 2, 73), (11, 2, 2, 76),
    (12, 0, 4, 74),
]


def freq(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


class Mix:
    def __init__(self, seconds):
        self.left = array.array("d", bytes(8 * int(seconds * RATE)))
        self.right = array.array("d", bytes(8 * int(seconds * RATE)))

    def add(self, start, samples, pan):
        """Adds mono samples from time start (s); pan -1 (left) to 1 (right), equal power."""
        angle = (pan + 1.0) * math.pi / 4.0
        gl, gr = math.cos(angle), math.sin(angle)
        offset = int(start * RATE)
        n = min(len(samples), len(self.left) - offset)
        left, right = self.left, self.right
        for i in range(n):
            s = samples[i]
            left[offset + i] += s * gl
            right[offset + i] += s * gr


def envelope(n, attack, release):
    a, r = max(1, int(attack * RATE)), max(1, int(release * RATE))
    return [min(1.0, i / a, (n - i) / r) for i in range(n)]


def pad_note(note, seconds, level, detune):
    """Two detuned soft sawtooth-like partial stacks, slow swell."""
    n = int(seconds * RATE)
    env = envelope(n, seconds * 0.4, seconds * 0.45)
    f = freq(note)
    out = [0.0] * n
    for cents in (-detune, detune):
        w = 2.0 * math.pi * f * 2.0 ** (cents / 1200.0) / RATE
        for k, gain in ((1, 1.0), (2, 0.35), (3, 0.15), (4, 0.06)):
            wk = w * k
            for i in range(n):
                out[i] += math.sin(wk * i) * gain
    scale = level / 3.2
    return [out[i] * env[i] * scale for i in range(n)]


def bell_note(note, level):
    """Two-operator FM bell: modulator at 3.5 times the carrier, its index fading with the note."""
    seconds = 1.8
    n = int(seconds * RATE)
    w = 2.0 * math.pi * freq(note) / RATE
    out = []
    for i in range(n):
        t = i / RATE
        decay = math.exp(-t * 3.2)
        index = 2.2 * math.exp(-t * 6.0)
        out.append(math.sin(w * i + index * math.sin(3.5 * w * i)) * decay * level * min(1.0, i / 60.0))
    return out


def bass_note(note, seconds, level):
    n = int(seconds * RATE)
    env = envelope(n, 0.03, seconds * 0.5)
    w = 2.0 * math.pi * freq(note) / RATE
    return [(math.sin(w * i) + 0.25 * math.sin(2.0 * w * i)) * env[i] * level for i in range(n)]


def lead_note(note, seconds, level):
    """Rounded triangle with a delayed vibrato."""
    n = int(seconds * RATE)
    env = envelope(n, 0.06, min(0.35, seconds * 0.5))
    f = freq(note)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        vib = 1.0 + 0.004 * math.sin(2.0 * math.pi * 5.2 * t) * min(1.0, t / 0.6)
        phase += 2.0 * math.pi * f * vib / RATE
        tri = (2.0 / math.pi) * math.asin(math.sin(phase))
        out.append((0.7 * tri + 0.3 * math.sin(phase)) * env[i] * level)
    return out


def echo(mix, delay_seconds, feedback, wet):
    """Ping-pong echo: each channel's delayed signal feeds the other channel."""
    d = int(delay_seconds * RATE)
    left, right = mix.left, mix.right
    bl, br = array.array("d", bytes(8 * d)), array.array("d", bytes(8 * d))
    for i in range(len(left)):
        j = i % d
        el, er = bl[j], br[j]
        bl[j] = right[i] + er * feedback
        br[j] = left[i] + el * feedback
        left[i] += el * wet
        right[i] += er * wet


def compose(seed):
    rng = random.Random(seed)
    length = len(PROGRESSION) * BAR + 1.5
    mix = Mix(length)
    human = lambda: rng.uniform(-0.012, 0.012)
    for bar, (bass, chord) in enumerate(PROGRESSION):
        start = bar * BAR
        last = bar == len(PROGRESSION) - 1
        held = BAR * (1.4 if last else 1.15)
        fade_in = min(1.0, 0.35 + 0.65 * bar / 2.0)
        for k, note in enumerate(chord):
            mix.add(start, pad_note(note, held, 0.085 * fade_in, 7.0), (-0.5, 0.0, 0.5)[k])
        if bar >= 2:
            mix.add(start, bass_note(bass, BAR * (1.2 if last else 0.95), 0.2), 0.0)
        if 2 <= bar and not last:
            pattern = [chord[0], chord[1], chord[2], chord[1] + 12, chord[2], chord[1], chord[0] + 12, chord[2]]
            for k, note in enumerate(pattern):
                level = (0.085 if k % 2 == 0 else 0.06) * rng.uniform(0.85, 1.0)
                mix.add(start + k * BEAT / 2.0 + human(), bell_note(note + 12, level), rng.uniform(-0.6, 0.6))
        if last:
            mix.add(start, bell_note(chord[0] + 12, 0.09), -0.3)
            mix.add(start + BEAT / 2.0, bell_note(chord[2] + 12, 0.07), 0.3)
    for bar, beat, beats, note in MELODY:
        mix.add(bar * BAR + beat * BEAT + human(), lead_note(note, beats * BEAT * 0.95, 0.11), 0.15)
    echo(mix, BEAT * 0.75, 0.38, 0.32)
    # Master: fade the last second and a half, then normalise to -1 dBFS with a soft limit.
    n = len(mix.left)
    fade = int(1.5 * RATE)
    for i in range(n - fade, n):
        g = (n - i) / fade
        mix.left[i] *= g
        mix.right[i] *= g
    peak = max(max(abs(v) for v in mix.left), max(abs(v) for v in mix.right))
    gain = 0.89 / peak
    return [math.tanh(v * gain * 1.1) / math.tanh(1.1) * 0.98 for v in mix.left], \
           [math.tanh(v * gain * 1.1) / math.tanh(1.1) * 0.98 for v in mix.right]


def write_wav(path, left, right):
    frames = array.array("h")
    for l, r in zip(left, right):
        frames.append(int(max(-1.0, min(1.0, l)) * 32767.0))
        frames.append(int(max(-1.0, min(1.0, r)) * 32767.0))
    if sys.byteorder == "big":
        frames.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames.tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=7)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "data", "sound", "Drovane.mp3"))
    parser.add_argument("--keep-wav", action="store_true")
    args = parser.parse_args()
    lame = shutil.which("lame")
    if lame is None:
        sys.exit("lame is needed to encode the MP3: apt-get install lame")
    left, right = compose(args.seed)
    out = os.path.abspath(args.out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    wav = out[:-4] + ".wav"
    write_wav(wav, left, right)
    # At 96 kbit/s lame would resample to 32 kHz on its own; keep the composition's 44.1 kHz.
    subprocess.run([lame, "--quiet", "--cbr", "-b", "96", "--resample", "44.1", "-q", "2", "-m", "j",
                    "--id3v2-only", "--tt", "Drovane", "--ta", "Skyvale", "--tl", "Skyvale demo", wav, out],
                   check=True)
    if not args.keep_wav:
        os.remove(wav)
    print("wrote %s (%.1f s)" % (out, len(left) / RATE))


if __name__ == "__main__":
    main()
