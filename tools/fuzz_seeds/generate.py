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


# The props plug-in's answers (fuzz/plugin_answers.cpp): records of a member's
# index, a length and its bytes; each call of the member reads its status first.
PLUGIN_MEMBERS = ["Initdll", "GetBaoInfo", "CheckSendBuff", "GetSendBuff", "GetScoreInfo", "Rec_MSG",
                  "SetUserinfo", "ClearUser", "Ainit", "InitShowEnd", "InitShowNext", "ShowGif", "InitExit",
                  "UpdataMyProp", "FixBuffPos", "SetKeyDown", "setbankstate", "rec_state"]


def answers(member, data):
    # The player's answers follow the members'.
    index = len(PLUGIN_MEMBERS) if member == "player" else PLUGIN_MEMBERS.index(member)
    out = b""
    for at in range(0, len(data), 255):
        chunk = data[at:at + 255]
        out += bytes([index, len(chunk)]) + chunk
    return out


def box_clicks(*clicks):
    # Per hand: None, no click; else (passes after the boxes showed, which box).
    return answers("player", b"".join(b"\0\0" if c is None else bytes([c[0] + 1, c[1]]) for c in clicks))


def plugin_text(text):
    raw = text.encode()
    assert len(raw) < 64
    return bytes([len(raw)]) + raw


def plugin_numbers(values, claimed=None):
    # The claimed count (small, or 0x80 and a 64-bit count), then eight values: 0 and a
    # byte, or 1 and a 32-bit one.
    count = bytes([len(values)]) if claimed is None else b"\x80" + struct.pack("<Q", claimed)
    vals = b"".join(bytes([0, v]) if 0 <= v < 256 else b"\1" + struct.pack("<i", v)
                    for v in (list(values) + [0] * 8)[:8])
    return count + vals + (b"\0" if not values and claimed is None else b"")


def plugin_item(kind, text, frame=None, layout=(), params=(), frame_size=None, layout_claim=None):
    out = b"\0" + bytes([kind & 0xFF]) + plugin_text(text)
    if frame is None:
        out += b"\0"
    elif frame_size is None:
        out += b"\2" + frame[:16]
    else:
        out += b"\3" + frame[:16] + b"\x80" + struct.pack("<Q", frame_size)
    return out + plugin_numbers(layout, layout_claim) + plugin_numbers(params)


def plugin_score(seats, ready=0):
    # Per seat: the amount (mode 1: a 16-bit whole one; mode 3: an edge by index), its sheet
    # lines, name text and item texts.
    out = b"\0" + bytes([ready])
    for amount, lines, name, items in seats:
        out += (b"\1" + struct.pack("<h", amount)) if isinstance(amount, int) else (b"\3" + bytes([amount[0]]))
        out += plugin_text(lines) + plugin_text(name) + plugin_text(items)
    return out


def plugin_boxes(place=None, size=(64, 52), opened=(72, 64), timing=(50, 10)):
    places = [(312 + 84 * (i % 5), 360 + 60 * (i // 5)) for i in range(15)] if place is None else [place] * 15
    pts = places + [(512, 420) if place is None else place]
    pts += [(15, 590), (95, 22), (438, 22), (781, 22)] if place is None else [place] * 4
    pts += [(512, 300) if place is None else place]
    out = b"\0" + b"".join(struct.pack("<ii", x, y) for x, y in pts)
    out += struct.pack("<hh", *timing) + struct.pack("<ii", *size) + struct.pack("<ii", *opened)
    return out + b"\0"


no_edges = [(0, "", "", "")] * 3


seat_names = frame(3, 1, payload=b"".join(id_field(n) for n in ("east", "south", "west", "north")))
hand = [frame(41, 1, (0, 3, 4, 0x25)), frame(1, 1, (0x4011, 0x4012, 0x4013, 0x4021)),
        frame(5, 2, (0, 0, 0, 0x4035)), frame(2, 2, (0x4035, 0, 0, 0)), frame(6, 1, (7, 0, 0, 10))]
history = ("[juNum:1]\nname( 0 )=东家\nPicIndex( 0 )=3\ncount( 0 )=2\ncount( 0 )( 0 )=胡牌\n"
           "count( 0 )( 1 )=+12\ncount( 0 ) ForeColor=255\n[juNum:2]\nname( 1 )=南家\n")

def login(account, credential, cmd=18, reconnect_id=0):
    f = bytearray(frame(cmd))
    f[14] = 1
    f[16:16 + len(account)] = account.encode("ascii")
    f[32:32 + len(credential)] = credential.encode("ascii")
    f[268:272] = struct.pack("<I", reconnect_id)
    return bytes(f)


# The table host's intake (fuzz/host_intake.cpp): three set-up bytes (chunk size,
# steps between chunks and the seated flag, steps before the first chunk), then
# what one connection sends. The harness's table has the code K7M2X9QHTR.
HOST_CODE = "K7M2X9QHTR"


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
    "plugin_answers": {
        # A won hand settled without a plug-in answer of note.
        "plain_hand": b"\0\0\0",
        # The treasure-box round of the own seat: 30 coins, a name and an item.
        "box_round": b"\1\0\0" + answers("GetBaoInfo", plugin_boxes())
        + answers("GetScoreInfo", plugin_score([(30, "道具|+30", "我", "鲜花")] + [(-10, "", "下家", "")] + no_edges[:2])),
        # Items of each kind in the first pass.
        "items": b"\0\0\0" + answers("CheckSendBuff", b"\0\x06")
        + answers("GetSendBuff", plugin_item(0, "获得道具") + plugin_item(1, "横幅", layout=(200, 40, 300, 180), params=(100, 30, 12, 255, 2))
                  + plugin_item(2, "", frame=bytes([0, 0, 0, 45]) + bytes(12)) + plugin_item(3, "2")
                  + plugin_item(4, "27") + plugin_item(5, "1")),
        # Counts, sizes and amounts beyond anything real.
        "wild_numbers": b"\1\0\0" + answers("CheckSendBuff", b"\0\x80\xff\xff\xff\x7f")
        + answers("GetSendBuff", plugin_item(2, "", frame=bytes(16), frame_size=1 << 41, layout_claim=1 << 41) * 3)
        + answers("GetScoreInfo", plugin_score([((0,), "x", "我", "y"), ((3,), "", "b", ""), ((7,), "", "", "c"), ((1,), "", "", "")])),
        # Box places and sizes at the 32-bit limits, an effect of one step.
        "wild_boxes": b"\1\0\0" + answers("GetBaoInfo", plugin_boxes((0x7FFFFFFF, -0x80000000), (0x7FFFFFFF, 0x7FFFFFFF), (-0x80000000, 5), (0, 0)))
        + answers("GetScoreInfo", plugin_score([(5, "", "我", "")] + no_edges)),
        # Members that fail: the pump's, the settlement's, one missing (CheckSendBuff).
        "failures": b"\0\0\x03" + answers("GetScoreInfo", b"\xf8") + answers("ShowGif", b"\xfd"),
        "failing_pump": b"\1\0\0" + answers("CheckSendBuff", b"\0\x02\0\x01") + answers("GetSendBuff", b"\xf9"),
        # The pump fails a second into the box choice (the boxes show after its 63rd
        # call), and the player clicks a box a second later.
        "drop_then_click": b"\1\0\0" + answers("GetBaoInfo", plugin_boxes())
        + answers("GetScoreInfo", plugin_score([(30, "道具|+30", "我", "鲜花")] + no_edges))
        + answers("CheckSendBuff", b"\0\0" * 82 + b"\xf8") + box_clicks((40, 2)),
        # The player clicks at once and the opening effect's start fails; a second hand follows.
        "drop_at_opening": b"\3\0\0" + answers("GetBaoInfo", plugin_boxes())
        + answers("GetScoreInfo", plugin_score([(30, "道具|+30", "我", "鲜花")] + no_edges) * 2)
        + answers("ShowGif", b"\xf8") + box_clicks((0, 0), (0, 0)),
        # Four hands with the box round: won, drawn, won without the score frame, drawn.
        "four_hands": b"\7\x4a\0" + answers("GetScoreInfo", plugin_score([(20, "a", "我", "")] + no_edges) * 4),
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
    "host_intake": {
        "login_gate": bytes([33, 2, 0]) + login("mallory", HOST_CODE) + frame(24, 1) + frame(16, 1, (0, 0, 0, 1)),
        "wrong_code": bytes([0, 0, 0]) + login("mallory", "WRONGCODE2") + b"\xa5" * 100,
        "watching": bytes([33, 1, 0]) + login("onlooker", HOST_CODE + ":1001") + frame(19, 0, (0, 0, 0, 0), gbk("看")),
        "reconnect": bytes([33, 1, 0]) + login("fuzz", HOST_CODE, cmd=28, reconnect_id=0x12345678),
        "seated_turns": bytes([33, 0x83, 60])
        + frame(1, 0, (1, 0, 0, 0))
        + frame(7, 1, (1, 0, 0, 0))
        + frame(2, 1, (0, 0, 0, 0x4011))
        + frame(7, 1, (8, 0x2011, 0x2011, 0x2011))
        + frame(8, 1, (0, 5, 0, 5))
        + frame(19, 1, (0, 2, 0, 0), gbk("悄悄话"))
        + frame(19, 1, (0, 0, 0, 0), gbk("大家好"))
        + frame(24, 1)
        + frame(16, 1, (0, 0, 0, 1))
        + frame(16, 1),
        "hand_end": bytes([33, 0x8F, 255]) + frame(16, 1, (0, 0, 0, 1)) + frame(16, 1) + frame(45, 1),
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
