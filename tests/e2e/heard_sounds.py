#!/usr/bin/env python3
"""Finds, in order, each expected sound in a recording of the sound server's output and says
how long it was heard: from its first loud sample to its last one before a silence longer than
any inside the expected sound, looking no further than a little past its expected end (what
follows closely is the next sound). Exit status 1 when one was heard shorter or longer than
expected by more than the tolerance.

usage: heard_sounds.py RECORDING.wav TOLERANCE_MS EXPECTED.wav...
"""
import struct
import sys
import wave

LOUD = 400  # 16-bit sample magnitude: about -38 dBFS


def read_mono(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit")
        channels, rate = w.getnchannels(), w.getframerate()
        data = w.readframes(w.getnframes())
    samples = struct.unpack(f"<{len(data) // 2}h", data)
    if channels > 1:
        samples = [max(abs(s) for s in samples[i:i + channels])
                   for i in range(0, len(samples), channels)]
    else:
        samples = [abs(s) for s in samples]
    return samples, rate


def loud_times(samples, rate):
    return [i / rate for i, s in enumerate(samples) if s >= LOUD]


def span_and_gap(times):
    if not times:
        return 0.0, 0.0
    gap = max((b - a for a, b in zip(times, times[1:])), default=0.0)
    return times[-1] - times[0], gap


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    recording, rate = read_mono(sys.argv[1])
    tolerance = float(sys.argv[2]) / 1000
    heard = loud_times(recording, rate)
    cursor = 0
    failed = False
    for path in sys.argv[3:]:
        expected_samples, expected_rate = read_mono(path)
        length, inner_gap = span_and_gap(loud_times(expected_samples, expected_rate))
        allowed_gap = inner_gap + 0.015
        if cursor >= len(heard):
            print(f"{path}: expected {length * 1000:.0f} ms, not heard")
            failed = True
            continue
        start = end = cursor
        latest = heard[start] + length + 0.06
        while (end + 1 < len(heard) and heard[end + 1] - heard[end] <= allowed_gap
               and heard[end + 1] <= latest):
            end += 1
        got = heard[end] - heard[start]
        ok = abs(got - length) <= tolerance
        failed |= not ok
        print(f"{path}: expected {length * 1000:.1f} ms, heard {got * 1000:.1f} ms "
              f"at {heard[start]:.3f} s{'' if ok else '  <-- differs'}")
        cursor = end + 1
    sys.exit(1 if failed else 0)


main()
