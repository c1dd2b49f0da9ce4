#!/usr/bin/env python3
"""How far a speaking character's mouth is from its voice, from what lip-sync-probe noted.

usage: lip_sync.py DIR RATE SPEECH.wav PLAN.txt

The voice: the recording's samples (DIR/audio.raw, 16-bit mono at RATE) timed by the lower
envelope of the reads' arrival times (a piece arrives no earlier than its last sample was
played). The sentence is found in it by its loudness (RMS of every millisecond) as SPEECH.wav,
the same sentence synthesized alone, has it; the character's other sounds are left out.
PLAN.txt is `velmora-acs speak`'s output for it: when each mouth should show, counted from the
first sample of SPEECH.wav; placed where the sentence was heard, it says when each mouth
should be seen.

The mouth: the X server's time stamps of the window's pictures (monotonic milliseconds, lined
up with the reads' clock by the notices' arrival times). Each picture is taken for the mouth of
the plan's change nearest to it, each mouth for the picture taken most often for it; a mouth
opens as far as its picture differs, in pixels, from the closed mouth's.

Prints one line of figures (ms; positive: the mouth comes after the voice):
  shown, shown_min, shown_max  each change of the plan against the nearest change on screen to
              the same mouth: median, least and most; matched: how many of the plan's
              changes were found on screen
  lag         the lag that makes the mouth's opening on screen and the voice's loudness (RMS of
              every 5 ms) agree best: Pearson correlation over the sentence, -250 to +250 ms
  plan_lag    the same for the plan's mouths: what the mouth shapes and the loudness give when
              the timing is perfect (lag less plan_lag is the screen's own lag)
Exit status 1 when there is no voice or no mouth.
"""
import bisect
import math
import os
import statistics
import struct
import sys
import wave

BIN_MS = 5
LOUD = 400  # 16-bit sample magnitude: about -38 dBFS
MAX_LAG_MS = 250
MARGIN_MS = 300  # the sentence is looked at from this before its first loud sample to after
NEAR_MS = 150  # a change on screen this close to one of the plan may be showing it


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def lines(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def read_ppm(path):
    with open(path, "rb") as f:
        fields = f.read().split(maxsplit=4)  # P6, width, height, 255, pixels
    return fields[1] + b"x" + fields[2], fields[4]


def differing(a, b):
    if a[0] != b[0]:
        return len(a[1]) // 3
    pa, pb = a[1], b[1]
    return sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])


def loudness(samples, rate, bin_ms):
    """RMS of every bin_ms."""
    per_bin = max(1, rate * bin_ms // 1000)
    return [math.sqrt(sum(s * s for s in samples[i:i + per_bin]) / per_bin)
            for i in range(0, len(samples) - per_bin + 1, per_bin)]


def offset_of(heard, expected):
    """Where `expected` lies in `heard` (both per ms): the least difference, 5 ms steps first."""
    def error(offset, step):
        return sum(abs(heard[offset + k] - expected[k]) for k in range(0, len(expected), step))
    coarse = min(range(0, len(heard) - len(expected) + 1, BIN_MS), key=lambda o: error(o, BIN_MS))
    fine = range(max(0, coarse - BIN_MS), min(len(heard) - len(expected), coarse + BIN_MS) + 1)
    return min(fine, key=lambda o: error(o, 1))


def correlation(xs, ys):
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    sxx = sum((x - mx) ** 2 for x in xs)
    syy = sum((y - my) ** 2 for y in ys)
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else 0.0


def best_lag(centres, heard, times, opened):
    """The lag at which the step function (times, opened) follows `heard` best."""
    def at(t):
        i = bisect.bisect_right(times, t) - 1
        return opened[max(i, 0)]
    scores = {lag: correlation(heard, [at(t + lag) for t in centres])
              for lag in range(-MAX_LAG_MS, MAX_LAG_MS + 1)}
    lag = max(scores, key=scores.get)
    return lag, scores[lag]


def changes(times, values):
    """The steps where the value changes."""
    kept = []
    for t, v in zip(times, values):
        if not kept or kept[-1][1] != v:
            kept.append((t, v))
    return kept


class Voice:
    """The recording, and where the sentence lies in it (ms on the monotonic clock)."""

    def __init__(self, folder, rate, speech_path):
        with open(os.path.join(folder, "audio.raw"), "rb") as f:
            raw = f.read()
        samples = struct.unpack(f"<{len(raw) // 2}h", raw[:len(raw) // 2 * 2])
        reads = [tuple(map(int, fields)) for fields in lines(os.path.join(folder, "reads.txt"))]
        if not samples or not reads:
            fail(f"{folder}: nothing was recorded")
        self.recorded_at = min(at / 1e6 - (size // 2) * 1000 / rate for at, size in reads)
        with wave.open(speech_path, "rb") as w:
            if w.getsampwidth() != 2 or w.getnchannels() != 1:
                fail(f"{speech_path}: not 16-bit mono")
            data = w.readframes(w.getnframes())
            expected = loudness(struct.unpack(f"<{len(data) // 2}h", data), w.getframerate(), 1)
        self.per_ms = loudness(samples, rate, 1)
        if len(self.per_ms) < len(expected):
            fail(f"{folder}: the recording is shorter than the sentence")
        loud = [k for k, e in enumerate(expected) if e >= LOUD / 2]
        if not loud:
            fail(f"{speech_path}: silent")
        self.sentence_at = self.recorded_at + offset_of(self.per_ms, expected)
        self.first = self.sentence_at + loud[0]
        self.last = self.sentence_at + loud[-1]

    def around(self, centre):
        """The RMS of the BIN_MS around `centre`."""
        begin = int(centre - BIN_MS / 2 - self.recorded_at)
        part = [self.per_ms[k] for k in range(begin, begin + BIN_MS) if 0 <= k < len(self.per_ms)]
        return math.sqrt(sum(v * v for v in part) / BIN_MS)


def pictures_shown(folder):
    """(time, picture number) of each change of the window's picture."""
    drawings = [tuple(map(int, fields)) for fields in lines(os.path.join(folder, "pictures.txt"))]
    if not drawings:
        fail(f"{folder}: no picture was drawn")
    offset = min(arrival / 1e6 - server for server, arrival, _ in drawings)
    shift = 0.5 if 0 <= offset < 2 else offset  # the same clock: the middle of the millisecond
    return changes([server + shift for server, _, _ in drawings], [n for _, _, n in drawings])


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    folder, rate, speech_path, plan_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    voice = Voice(folder, rate, speech_path)
    shown = pictures_shown(folder)
    times = [t for t, _ in shown]
    plan = changes(*zip(*[(voice.sentence_at + int(f[0]), f[2]) for f in lines(plan_path)
                          if len(f) == 3 and f[1] == "mouth"]))
    plan_times = [t for t, _ in plan]

    # Which picture shows which mouth.
    kinds_of = {}
    for at, number in shown:
        if voice.first - NEAR_MS <= at <= voice.last + NEAR_MS:
            i = min(range(len(plan)), key=lambda j: abs(plan_times[j] - at))
            if abs(plan_times[i] - at) <= NEAR_MS:
                kinds_of.setdefault(number, []).append(plan[i][1])
    candidates = {}
    for number, kinds in kinds_of.items():
        candidates.setdefault(statistics.mode(kinds), []).append((len(kinds), number))
    picture_of = {kind: max(found)[1] for kind, found in candidates.items()}
    if "closed" not in picture_of:
        fail(f"{folder}: no closed mouth was seen on screen")

    def picture(kind):
        return read_ppm(os.path.join(folder, f"picture-{picture_of[kind]}.ppm"))
    closed = picture("closed")
    openness = {kind: differing(picture(kind), closed) for kind in picture_of}
    shown_kinds = [statistics.mode(kinds_of[n]) if n in kinds_of else "closed" for _, n in shown]

    late = []
    for at, kind in plan:
        near = [t for t, k in zip(times, shown_kinds) if k == kind and abs(t - at) <= NEAR_MS]
        if near:
            late.append(min(near, key=lambda t: abs(t - at)) - at)
    if not late:
        fail(f"{folder}: no mouth of the plan was seen on screen")

    centres = [voice.first - MARGIN_MS + (k + 0.5) * BIN_MS
               for k in range(int((voice.last - voice.first + 2 * MARGIN_MS) // BIN_MS))]
    heard = [voice.around(c) for c in centres]
    lag, r = best_lag(centres, heard, times, [openness.get(k, 0) for k in shown_kinds])
    plan_lag, plan_r = best_lag(centres, heard, plan_times,
                                [openness.get(kind, 0) for _, kind in plan])
    print(f"shown={statistics.median(late):.1f} shown_min={min(late):.1f} "
          f"shown_max={max(late):.1f} matched={len(late)}/{len(plan)} lag={lag} "
          f"plan_lag={plan_lag} correlation={r:.2f} plan_correlation={plan_r:.2f}")


main()
