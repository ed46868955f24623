#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses into fuzz/corpus/<harness>/.

Each harness starts from a few small inputs of the shape it reads, so that even
a short run reaches past its first checks. Run by hand from the repository's
root; the output is committed. Seeds already there are kept."""
import io
import os
import struct
import wave

from PIL import Image

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
FRAME = 272


def frame(cmd, seat=0, values=(0, 0, 0, 0), payload=b""):
    f = bytearray(FRAME)
    f[2:4] = struct.pack(">H", cmd)
    f[6] = seat
    for i, v in enumerate(values):
        f[8 + 2 * i:10 + 2 * i] = struct.pack(">H", v & 0xFFFF)
    f[16:16 + len(payload)] = payload
    return bytes(f)


def gbk(text):
    return text.encode("gbk")


def id_field(name):
    return name.encode("ascii").ljust(16, b"\0")


def jpeg(width, height):
    img = Image.new("RGB", (width, height))
    for x in range(width):
        for y in range(height):
            img.putpixel((x, y), ((x * 16) % 256, (y * 16) % 256, 128))
    out = io.BytesIO()
    img.save(out, "JPEG", quality=80)
    return out.getvalue()


def wav(rate, channels, frames):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"\0\1" * channels * frames)
    return out.getvalue()


def user_info(nickname, seat):
    payload = bytearray(FRAME - 16)
    payload[0:len(gbk(nickname))] = gbk(nickname)
    payload[32:34] = b"m3"
    payload[48] = 1
    return frame(20, seat, payload=bytes(payload))


seat_names = frame(3, 1, payload=b"".join(id_field(n) for n in ("east", "south", "west", "north")))
hand = [frame(41, 1, (0, 3, 4, 0x25)), frame(1, 1, (0x4011, 0x4012, 0x4013, 0x4021)),
        frame(5, 2, (0, 0, 0, 0x4035)), frame(2, 2, (0x4035, 0, 0, 0)), frame(6, 1, (7, 0, 0, 10))]
history = ("[juNum:1]\nname( 0 )=东家\nPicIndex( 0 )=3\ncount( 0 )=2\ncount( 0 )( 0 )=胡牌\n"
           "count( 0 )( 1 )=+12\ncount( 0 ) ForeColor=255\n[juNum:2]\nname( 1 )=南家\n")

SEEDS = {
    "dispatch_frames": {
        "seating": b"\0" + seat_names + user_info("玩家", 1),
        "hand": b"\0" + b"".join(hand),
        "watching": b"\4" + seat_names + b"".join(hand),
        # Another user leaves: the harness has no video library, whose slots the
        # handler looks through.
        "user_left": b"\0" + seat_names + frame(21, payload=id_field("north")),
    },
    "receive_frames": {
        "frames": b"\1\0\0" + seat_names + frame(19, 2, payload=gbk("你好 hello")),
        "split": b"\2\x10\1" + b"".join(hand),
    },
    "gbk_decode": {"mixed": gbk("中文 text 麻将"), "lead_at_end": gbk("牌") + b"\x81"},
    "ini_file": {
        "sections": gbk("[Phrase1]\n1=你好\n2=快点吧\n\n; a note\n[Phrase2]\nkey = value \n"),
        "quoted": b"[a]\nk=\"quoted value\"\r\n[b]\r\nx=1\r\n",
    },
    "lobby_command_line": {
        "playing": "demo$token$127.0.0.1$7600$演示桌$0$".encode(),
        "proxy": "demo$token$127.0.0.1$7600$桌$1$127.0.0.1$1080$user$pass$title$caption$".encode(),
        "watching": "demo$token$127.0.0.1$7600$桌$0".encode(),
    },
    "proxy_reply": {
        "no_auth": b"\0\x03" + b"\5\0" + b"\5\0\0\1\x7f\0\0\1\x1d\xb0" + frame(3),
        "user_pass": b"\1\x01" + b"\5\2" + b"\1\0" + b"\5\0\0\1\x7f\0\0\1\x1d\xb0",
        "refused": b"\1\x3f" + b"\5\2" + b"\1\1",
    },
    "round_history": {
        "two_hands": gbk(history) + b"\1",
        "empty_hand": b"[juNum:0]\n\0",
        # A carriage return inside a stored line (hand 1): a save makes it a blank.
        "line_break_in_a_value": b"[juNum:1]\ncount( 0 )=1\ncount( 0 )( 0 )=a\rb\n\2",
    },
    "snapshot_series": {},
    "transport_datagram": {
        "frame": bytes([22]) + id_field("alice") + struct.pack("<HBBH", 7, 2, 1, 4) + b"data",
        "relay": bytes([100]) + id_field("SERVER") + b"\0\0" + bytes([15]) + b"bob",
        "address": bytes([10]) + id_field("alice") + b"bob@127.0.0.1:5000",
        "rate": bytes([25, 30]),
    },
    "transport_fragments": {
        "three_parts": b"".join(struct.pack("<HBBB", 1, 3, p, 3) + b"abc" for p in (1, 2, 3)),
        "out_of_order": struct.pack("<HBBB", 2, 2, 2, 1) + b"Y" + struct.pack("<HBBB", 2, 2, 1, 1) + b"X",
    },
    "user_info": {"profile": user_info("玩家甲", 2), "empty": frame(20, 4)},
    "video_jpeg_frame": {"small": jpeg(16, 8), "wide": jpeg(40, 4)},
    "wav_header": {"mono": wav(22050, 1, 8), "stereo": wav(44100, 2, 4)},
}

for harness, seeds in SEEDS.items():
    folder = os.path.join(ROOT, "fuzz", "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(data)
