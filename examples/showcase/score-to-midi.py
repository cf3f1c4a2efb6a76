#!/usr/bin/env python3
"""Turns score.txt (the showcase's score) into a standard MIDI file.

    python3 score-to-midi.py score.txt out.mid

Only the standard library: the MIDI file is written by hand (format 1,
one track per instrument, 480 ticks a quarter note).
"""
import re
import struct
import sys

TICKS_PER_QUARTER = 480
DRUMS = {"k": 36, "s": 38, "p": 39, "h": 42, "o": 46, "c": 49, "r": 51, "t": 45}
NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
VELOCITY = {"": 92, "!": 118, "_": 62}


class ScoreError(Exception):
    pass


def note_number(name, line):
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", name)
    if not m:
        raise ScoreError(f"line {line}: '{name}' is not a note")
    n = NOTE_NAMES[m.group(1)] + {"": 0, "#": 1, "b": -1}[m.group(2)]
    return 12 * (int(m.group(3)) + 1) + n


def parse(text):
    score = {"tempo": 120, "steps": 8, "instruments": {}, "patterns": {}, "sections": []}
    pattern = None
    section = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        head = words[0]
        if head == "tempo":
            score["tempo"] = float(words[1])
        elif head == "steps":
            score["steps"] = int(words[1])
        elif head == "instrument":
            name, program, channel, volume, pan = words[1], *map(int, words[2:6])
            score["instruments"][name] = dict(program=program, channel=channel, volume=volume, pan=pan, order=len(score["instruments"]))
        elif head == "pattern":
            pattern = words[1]
            section = None
            score["patterns"][pattern] = []
        elif head == "section":
            if len(words) != 4 or words[2] != "bars":
                raise ScoreError(f"line {number}: expected 'section NAME bars N'")
            section = dict(name=words[1], bars=int(words[3]), parts={})
            pattern = None
            score["sections"].append(section)
        elif section is not None:
            if head not in score["instruments"]:
                raise ScoreError(f"line {number}: unknown instrument '{head}'")
            uses = []
            for word in words[1:]:
                name, _, times = word.partition("*")
                uses += [name] * (int(times) if times else 1)
            section["parts"][head] = (uses, number)
        elif pattern is not None:
            score["patterns"][pattern] += [(w, number) for w in words if w != "|"]
        else:
            raise ScoreError(f"line {number}: '{head}' outside a pattern or section")
    for name, steps in score["patterns"].items():
        if len(steps) % score["steps"]:
            raise ScoreError(f"pattern {name}: {len(steps)} steps is not a whole number of bars")
    return score


def events_of(score):
    """(start step, length in steps, channel, note, velocity) for every note."""
    notes = []
    steps_per_bar = score["steps"]
    start = 0
    for section in score["sections"]:
        length = section["bars"] * steps_per_bar
        for instrument, (uses, line) in section["parts"].items():
            channel = score["instruments"][instrument]["channel"]
            sequence = []
            for name in uses:
                if name not in score["patterns"]:
                    raise ScoreError(f"line {line}: unknown pattern '{name}'")
                sequence += score["patterns"][name]
            sequence = (sequence * (length // len(sequence) + 1))[:length]
            sounding = []  # indices into notes of the notes a "-" lengthens
            for i, (token, tline) in enumerate(sequence):
                if token == "-":
                    for k in sounding:
                        notes[k][1] += 1
                    continue
                sounding = []
                if token == ".":
                    continue
                accent = token[-1] if token[-1] in "!_" else ""
                body = token[:-1] if accent else token
                for part in body.split(","):
                    if channel == 9:
                        if part not in DRUMS:
                            raise ScoreError(f"line {tline}: unknown drum '{part}'")
                        pitch = DRUMS[part]
                    else:
                        pitch = note_number(part, tline)
                    sounding.append(len(notes))
                    notes.append([start + i, 1, channel, pitch, VELOCITY[accent]])
        start += length
    return notes, start


def variable(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def track_chunk(events):
    events.sort(key=lambda e: (e[0], e[1]))
    data = bytearray()
    now = 0
    for tick, _, message in events:
        data += variable(tick - now) + message
        now = tick
    data += variable(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def write_midi(score, path):
    notes, total_steps = events_of(score)
    ticks_per_step = TICKS_PER_QUARTER * 4 // score["steps"]
    tempo = round(60_000_000 / score["tempo"])
    conductor = [(0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
                 (total_steps * ticks_per_step, 0, b"\xff\x01\x00")]
    tracks = [track_chunk(conductor)]
    for name, inst in sorted(score["instruments"].items(), key=lambda kv: kv[1]["order"]):
        ch = inst["channel"]
        events = [(0, 0, b"\xff\x03" + variable(len(name)) + name.encode()),
                  (0, 0, bytes([0xC0 | ch, inst["program"]])),
                  (0, 0, bytes([0xB0 | ch, 7, inst["volume"]])),
                  (0, 0, bytes([0xB0 | ch, 10, inst["pan"]])),
                  (0, 0, bytes([0xB0 | ch, 91, 70]))]
        for step, length, channel, pitch, velocity in notes:
            if channel != ch:
                continue
            on = step * ticks_per_step
            # Drums ring by themselves; other notes end just before the next step.
            off = on + (ticks_per_step // 2 if ch == 9 else length * ticks_per_step - 10)
            events.append((on, 1, bytes([0x90 | ch, pitch, velocity])))
            events.append((off, 0, bytes([0x80 | ch, pitch, 0])))
        tracks.append(track_chunk(events))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS_PER_QUARTER)
    with open(path, "wb") as f:
        f.write(header + b"".join(tracks))
    return total_steps / score["steps"] * 4 * 60 / score["tempo"]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: score-to-midi.py SCORE.txt OUT.mid")
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            seconds = write_midi(parse(f.read()), sys.argv[2])
    except ScoreError as e:
        sys.exit(f"score-to-midi: {sys.argv[1]}: {e}")
    print(f"{seconds:.1f}")


if __name__ == "__main__":
    main()
