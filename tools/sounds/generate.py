#!/usr/bin/env python3
"""Makes every sound of the client and the quick-phrase file whose phrases the voices speak.
Run by hand from the repository root:

    /usr/bin/python3 tools/sounds/generate.py

Needs espeak-ng (its Mandarin voice) and sox. Writes, under resources/:

  sounds/common/music/    the effects: background loop, discard, draw, shuffle, dice, tick
                          (synthesised here, 16 kHz 16-bit mono)
  sounds/common/pelloramj/ the spoken voices (11025 Hz 8-bit mono), named
                          "v" + group + number + sex + kind + suffix for every voice the
                          client's seating gives (group "27", numbers 10/20/30/40, female
                          sex 0 kind 2, male sex 1 kind 3): the calls, the tile names and
                          the quick phrases
  sounds/program/1.wav    the click of the chat history's label
  chat.ini                the two quick-phrase lists (GBK), the texts the voices speak

The build copies sounds/program/ and chat.ini beside the program and sounds/common/ into
the folder "../common" of the program's folder, where the client looks for them.
Everything is deterministic: the same script gives the same files.
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import wave

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOUNDS = os.path.join(ROOT, "resources", "sounds")
MUSIC_DIR = os.path.join(SOUNDS, "common", "music")
VOICE_DIR = os.path.join(SOUNDS, "common", "pelloramj")
PROGRAM_DIR = os.path.join(SOUNDS, "program")
CHAT_INI = os.path.join(ROOT, "resources", "chat.ini")

EFFECT_RATE = 16000
VOICE_RATE = 11025

# ---------------------------------------------------------------------------
# What the voices say

# The voices the seating gives: group "27", numbers "10".."40", and per sex the
# speaker kind (2 female, 3 male). Each (number, sex) gets an espeak-ng variant,
# pitch and speed of its own, so the four players of a table sound apart.
VOICE_GROUP = "27"
VOICES = [
    # (number, sex, kind, variant, pitch, speed)
    ("10", 0, 2, "f2", 62, 165),
    ("20", 0, 2, "f3", 72, 175),
    ("30", 0, 2, "f4", 55, 155),
    ("40", 0, 2, "f5", 80, 170),
    ("10", 1, 3, "m1", 40, 160),
    ("20", 1, 3, "m3", 30, 170),
    ("30", 1, 3, "m4", 48, 150),
    ("40", 1, 3, "m7", 22, 165),
]

CALLS = {
    "01": "吃",
    "02": "对",
    "03": "杠",
    "04": "红中杠",
    "05": "癞子杠",
    "09": "胡了",
}

# Tile names by the voice suit digit (honours 1, bamboo 2, dots 4, characters 8) and rank.
NUMERALS = "一二三四五六七八九"
HONOURS = ["东风", "南风", "西风", "北风", "红中", "发财", "白板"]
SUIT_WORDS = {2: "条", 4: "筒", 8: "万"}


def tile_names():
    names = {}
    for rank, word in enumerate(HONOURS, start=1):
        names[f"1{rank}"] = word
    for digit, suit in SUIT_WORDS.items():
        for rank in range(1, 10):
            names[f"{digit}{rank}"] = NUMERALS[rank - 1] + suit
    return names


PHRASES_1 = [
    "大家好，很高兴见到各位！",
    "快点吧，我等得花儿都谢了。",
    "不好意思，刚才有点事。",
    "你的牌打得太好了！",
    "今天手气真不错。",
    "别走啊，再来一局！",
    "和你合作真愉快。",
    "下次再玩，再见了！",
]
PHRASES_2 = [
    "请快点出牌。",
    "这把我要胡了！",
    "又轮到我坐庄了。",
    "好牌都让你摸走了。",
    "别着急，慢慢来。",
    "这张牌你要不要？",
    "运气来了挡不住。",
    "辛苦了，休息一下。",
]


def voice_lines():
    """Suffix (without ".wav") -> text, for one speaker."""
    lines = dict(CALLS)
    lines.update(tile_names())
    for n, text in enumerate(PHRASES_1, start=1):
        lines[f"0010{n}"] = text
    for n, text in enumerate(PHRASES_2, start=1):
        lines[f"0020{n}"] = text
        lines[f"a{n}"] = text  # the local player's own voice of a list-2 phrase
    return lines


def speak(text, variant, pitch, speed, path):
    """Speaks text in Mandarin into a trimmed, normalised 11025 Hz 8-bit mono WAV."""
    espeak = subprocess.run(
        ["espeak-ng", "-v", f"cmn-latn-pinyin+{variant}", "-p", str(pitch), "-s", str(speed),
         "--stdout", text],
        check=True, capture_output=True)
    subprocess.run(
        ["sox", "-R", "-t", "wav", "-", "-r", str(VOICE_RATE), "-c", "1", "-b", "8",
         "-e", "unsigned-integer", path,
         "silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%", "reverse",
         "pad", "0.03", "0.05", "norm", "-1"],
        input=espeak.stdout, check=True, capture_output=True)


def make_voices():
    lines = voice_lines()
    for number, sex, kind, variant, pitch, speed in VOICES:
        prefix = f"v{VOICE_GROUP}{number}{sex}{kind}"
        for suffix, text in lines.items():
            speak(text, variant, pitch, speed, os.path.join(VOICE_DIR, f"{prefix}{suffix}.wav"))
    return len(VOICES) * len(lines)


def write_chat_ini():
    out = ["[Phrase1]", f"num={len(PHRASES_1)}"]
    out += [f"{n}={text}" for n, text in enumerate(PHRASES_1, start=1)]
    out += ["", "[Phrase2]", f"num={len(PHRASES_2)}"]
    out += [f"{n}={text}" for n, text in enumerate(PHRASES_2, start=1)]
    with open(CHAT_INI, "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("gbk"))


# ---------------------------------------------------------------------------
# Effects, synthesised

def write_wav(path, samples, rate=EFFECT_RATE):
    """Writes float samples (about -1..1) as 16-bit mono PCM, peak-normalised to -1 dBFS."""
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = 0.89 / peak
    data = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767)))
                    for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def silence(seconds, rate=EFFECT_RATE):
    return [0.0] * int(seconds * rate)


def mix_into(buf, sound, at, gain=1.0):
    """Adds sound into buf from sample index at, growing buf as needed."""
    end = at + len(sound)
    if end > len(buf):
        buf.extend([0.0] * (end - len(buf)))
    for i, s in enumerate(sound):
        buf[at + i] += s * gain


def clack(rng, pitch=2300.0, length=0.09, brightness=1.0, rate=EFFECT_RATE):
    """One tile striking another or the table: a noise transient over two damped modes."""
    n = int(length * rate)
    out = []
    lp = 0.0
    for i in range(n):
        t = i / rate
        noise = rng.uniform(-1, 1)
        lp += 0.35 * (noise - lp)
        transient = (noise - lp) * math.exp(-t * 900) * brightness
        body = (math.sin(2 * math.pi * pitch * t) * 0.8
                + math.sin(2 * math.pi * pitch * 1.47 * t) * 0.35) * math.exp(-t * 55)
        thud = math.sin(2 * math.pi * 180 * t) * math.exp(-t * 70) * 0.5
        out.append(transient * 0.9 + body * 0.6 + thud)
    return out


def swish(rng, length, rate=EFFECT_RATE):
    """Cloth-like sliding noise, swelling and fading."""
    n = int(length * rate)
    out = []
    lp = hp = 0.0
    for i in range(n):
        x = rng.uniform(-1, 1)
        lp += 0.25 * (x - lp)
        hp = lp - hp * 0.2
        env = math.sin(math.pi * i / n) ** 2
        out.append(hp * env * 0.35)
    return out


def discard_sound(rng):
    buf = silence(0.02)
    mix_into(buf, clack(rng, 2100, 0.16, 1.2), len(buf))
    return buf + silence(0.05)


def draw_sound(rng):
    buf = swish(rng, 0.14)
    mix_into(buf, clack(rng, 2600, 0.08, 0.6), int(0.11 * EFFECT_RATE), 0.6)
    return buf + silence(0.04)


def shuffle_sound(rng):
    """Tiles rattled and pushed into walls: a dense, thinning crowd of clacks."""
    buf = silence(1.6)
    t = 0.0
    while t < 1.45:
        pitch = rng.uniform(1700, 3200)
        mix_into(buf, clack(rng, pitch, 0.06, rng.uniform(0.4, 1.0)), int(t * EFFECT_RATE),
                 rng.uniform(0.25, 0.7))
        t += rng.uniform(0.012, 0.05) * (1 + t)
    mix_into(buf, swish(rng, 1.5), 0, 0.7)
    return buf


def dice_sound(rng):
    """Two dice bouncing to rest: hits closing in and softening."""
    buf = silence(0.9)
    for die, start in ((0, 0.0), (1, 0.035)):
        t, gap, gain = start, 0.16, 1.0
        while gain > 0.08 and t < 0.8:
            mix_into(buf, clack(rng, 3400 + 500 * die, 0.05, 0.8), int(t * EFFECT_RATE), gain)
            t += gap
            gap *= 0.62
            gain *= 0.7
    return buf


def tick_sound(rng):
    """The countdown's tick: a short wood-block knock."""
    n = int(0.09 * EFFECT_RATE)
    out = []
    for i in range(n):
        t = i / EFFECT_RATE
        out.append((math.sin(2 * math.pi * 1250 * t) + 0.4 * math.sin(2 * math.pi * 2710 * t))
                   * math.exp(-t * 60) * min(1.0, t * 2000))
    return out + silence(0.03)


def click_sound(rng):
    """A soft interface click."""
    n = int(0.03 * EFFECT_RATE)
    return [math.sin(2 * math.pi * 1800 * i / EFFECT_RATE) * math.exp(-i / EFFECT_RATE * 220)
            for i in range(n)] + silence(0.01)


def pluck(freq, length, rng, rate=EFFECT_RATE):
    """A plucked string (Karplus-Strong), like a guzheng note."""
    period = max(2, int(round(rate / freq)))
    line = [rng.uniform(-1, 1) for _ in range(period)]
    out = []
    for i in range(int(length * rate)):
        j = i % period
        s = line[j]
        line[j] = 0.497 * (s + line[(j + 1) % period])
        out.append(s)
    return out


def background_loop(rng):
    """Eight bars of a pentatonic tune on plucked strings; the end leads back to the start."""
    beat = 0.3
    # Scale degrees of G major pentatonic; 0 is a rest.
    scale = {1: 392.0, 2: 440.0, 3: 493.9, 5: 587.3, 6: 659.3,
             8: 784.0, 9: 880.0, 10: 987.8, -6: 329.6, -5: 293.7}
    melody = [5, 6, 8, 6, 5, 3, 2, 3,
              5, 5, 6, 5, 3, 2, 1, 0,
              2, 3, 5, 6, 8, 9, 8, 6,
              5, 6, 5, 3, 2, 1, 2, 0]
    bass = [1, 0, -5, 0, -6, 0, -5, 0]
    length = len(melody) * beat
    n = int(length * EFFECT_RATE)
    buf = [0.0] * n
    tail = []  # notes ringing past the end wrap round to the start
    for k, deg in enumerate(melody):
        if deg == 0:
            continue
        note = pluck(scale[deg], beat * 3, rng)
        at = int(k * beat * EFFECT_RATE)
        tail.append((at, note, 0.55))
    for k, deg in enumerate(bass * 4):
        at = int(k * 2 * beat * EFFECT_RATE)
        if deg:
            tail.append((at, pluck(scale[deg] / 2, beat * 4, rng), 0.35))
    for at, note, gain in tail:
        for i, s in enumerate(note):
            buf[(at + i) % n] += s * gain
    return buf


EFFECTS = [
    (MUSIC_DIR, "majiang.wav", background_loop),
    (MUSIC_DIR, "dapai.wav", discard_sound),
    (MUSIC_DIR, "qupai.wav", draw_sound),
    (MUSIC_DIR, "xipai.wav", shuffle_sound),
    (MUSIC_DIR, "zhise.wav", dice_sound),
    (MUSIC_DIR, "tishi.wav", tick_sound),
    (PROGRAM_DIR, "1.wav", click_sound),
]


def make_effects():
    for seed, (folder, name, make) in enumerate(EFFECTS):
        write_wav(os.path.join(folder, name), make(random.Random(1000 + seed)))


def main():
    for tool in ("espeak-ng", "sox"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install espeak-ng sox")
    for folder in (MUSIC_DIR, VOICE_DIR, PROGRAM_DIR):
        if os.path.isdir(folder):
            shutil.rmtree(folder)
        os.makedirs(folder)
    make_effects()
    voices = make_voices()
    write_chat_ini()
    total = sum(os.path.getsize(os.path.join(d, f))
                for d, _, files in os.walk(SOUNDS) for f in files)
    print(f"{len(EFFECTS)} effects, {voices} voices, {total / 1024 / 1024:.1f} MiB under {SOUNDS}")


if __name__ == "__main__":
    main()
