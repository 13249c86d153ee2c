#!/usr/bin/python3
"""The peer of the PRINT benchmark: the statistics of the three PRINT reports on a series of
raw little-endian 4-byte reals, with numpy and scipy: mean, standard deviation and drift by a
least-squares line; the averaged periodogram of half-overlapping segments and its moments; the
turning points, a stack rainflow count in 100 range classes and Miner's sum on an S-N curve.

Usage: print_peer.py RAW DT SD ND M. Without numpy or scipy it says so and exits with 3."""
import sys

try:
    import numpy as np
    import scipy.signal  # noqa: F401  (the benchmark's dependency: present or skipped)
except ImportError:
    print("PEER SKIPPED: numpy or scipy is not installed")
    sys.exit(3)


def statistics(y, dt):
    t = np.arange(y.size) * dt
    slope, intercept = np.polyfit(t, y, 1)
    corrected = y - (slope * t + intercept)
    return {"duration": t[-1], "mean": y.mean(), "drift": slope * t[-1],
            "sdc": corrected.std(), "sdr": y.std(ddof=1), "min": y.min(), "max": y.max()}


def spectrum(y, dt):
    n = y.size
    lines = 1
    while lines < n // 2:
        lines *= 2
    m = 2 * lines
    count = -(-n // lines)
    s = np.zeros(lines + 1)
    weight_sum = 0.0
    for k in range(count):
        seg = y[k * lines:k * lines + m]
        weight_sum += seg.size / m  # a short segment weighs its share of m points
        seg = seg - seg.mean()
        if seg.size < m:
            seg = np.concatenate([seg, np.zeros(m - seg.size)])
        s += np.abs(np.fft.rfft(seg)) ** 2
    s *= 2.0 * dt / (weight_sum * m)
    df = 1.0 / (m * dt)
    w = 2.0 * np.pi * df * np.arange(lines + 1)
    weight = np.ones(lines + 1)
    weight[0] = 0.0
    weight[-1] = 0.5
    moments = [float((weight * s * w ** j).sum() * df) for j in range(5)]
    return 2.0 * np.pi * np.sqrt(moments[0] / moments[2]), moments


def rainflow(y, sd, nd, slope):
    # Turning points of the series with equal neighbours merged (a crest held by two equal
    # samples is one crest), then the classic four-point stack count of full and half cycles.
    y = y[np.concatenate([[True], np.diff(y) != 0])]
    d = np.diff(y)
    keep = np.concatenate([[True], d[1:] * d[:-1] < 0, [True]])
    points = y[keep]
    amplitude = np.abs(y).max()
    scale = 0.98 * 5000.0 / amplitude
    classes = np.zeros(100)
    stack = []
    for p in points:
        stack.append(p)
        while len(stack) >= 3:
            x = abs(stack[-1] - stack[-2])
            r = abs(stack[-2] - stack[-3])
            if x < r:
                break
            k = min(int(r * scale / 100.0), 99)
            if len(stack) == 3:
                classes[k] += 0.5
                stack.pop(0)
            else:
                classes[k] += 1.0
                del stack[-3:-1]
    for a, b in zip(stack[:-1], stack[1:]):
        classes[min(int(abs(b - a) * scale / 100.0), 99)] += 0.5
    ranges = (100.0 * np.arange(1, 101) - 50.0) / scale
    damage = (classes * (ranges / sd) ** slope / nd).sum()
    return classes.sum(), damage


def main():
    raw, dt, sd, nd, slope = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
    y = np.fromfile(raw, dtype="<f4").astype(np.float64)
    s = statistics(y, dt)
    tz, moments = spectrum(y, dt)
    cycles, damage = rainflow(y, sd, nd, slope)
    for key, value in s.items():
        print("%-10s %14.6e" % (key, value))
    print("%-10s %14.6e" % ("tz", tz))
    for j, v in enumerate(moments):
        print("m%-9d %14.6e" % (j, v))
    print("%-10s %14.6e" % ("cycles", cycles))
    print("%-10s %14.6e" % ("damage", damage))


if __name__ == "__main__":
    main()
