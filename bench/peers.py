#!/usr/bin/env python3
"""The peers' times for the jobs that the benchmarks hold against them, to be run beside the
benchmark programs (the same minutes, the same processors) so that their ratios come from one run:

  sum, ratio  NumPy reads two binary traces (.fxw) of one grid, adds or divides them and writes
              the result as the program writes it (the header, then X and Y of every point, in
              single precision): `trace_processing`'s BM_SumOfTwoTraces and BM_RatioOfTwoTraces.
  fit         SciPy's curve_fit (Levenberg-Marquardt, derivatives by differences) of the
              three-exponential set of 10000 points of `fitting` (the same numbers, rebuilt as
              tests/fixtures/make_fit_best_sums.py does), from the same start, to the same residual
              sum: `fitting`'s BM_FitDataSet/6 and BM_FitFormulaDataSet.

NumPy and SciPy serve only here: a job whose library is missing is reported and skipped. Pin it
as the benchmark is pinned (taskset -c N python3 bench/peers.py). Times: min, median and max of
the repetitions, in milliseconds."""
import argparse
import os
import statistics
import sys
import tempfile
import time

try:
    import numpy as np
except ImportError:
    np = None
try:
    from scipy.optimize import curve_fit
except ImportError:
    curve_fit = None

HEADER = 1035          # the fixed header; a constant step's first X follows it
STEP_AT = 1023         # single-precision step, 0 for an X per point
COUNT_AT = 1027        # double-precision point count
HERE = os.path.dirname(os.path.abspath(__file__))


def header(step, count):
    h = bytearray(HEADER)
    h[STEP_AT:STEP_AT + 4] = np.float32(step).tobytes()
    h[COUNT_AT:COUNT_AT + 8] = np.float64(count).tobytes()
    return bytes(h)


def write_trace(path, n, phase, per_point):
    i = np.arange(1, n + 1, dtype=np.float64)
    if per_point:
        x = (np.arange(n, dtype=np.uint32) + np.float32(1).view(np.uint32)).view(np.float32)
        y = (0.8 * (1 - np.exp(-1e-5 * i)) + 0.01 * np.sin(i * 0.7 + phase)).astype(np.float32)
        body = np.empty(2 * n, dtype=np.float32)
        body[0::2], body[1::2] = x, y
        data = header(0, n) + body.tobytes()
    else:
        t = 1e-5 * (i - 1)
        y = (0.8 * (1 - np.exp(-t * 3)) + 0.01 * np.sin(i * 0.7 + phase)).astype(np.float32)
        data = header(1e-5, n) + np.float32(0).tobytes() + y.tobytes()
    with open(path, "wb") as f:
        f.write(data)


def read_trace(path):
    """X and Y of a trace file, single precision, and its step (0: an X per point)."""
    with open(path, "rb") as f:
        head = f.read(HEADER)
        step = np.frombuffer(head, np.float32, 1, STEP_AT)[0]
        n = int(np.frombuffer(head, np.float64, 1, COUNT_AT)[0])
        if step != 0:
            first = np.fromfile(f, np.float32, 1)[0]
            y = np.fromfile(f, np.float32, n)
            x = (np.float64(first) + np.float64(step) * np.arange(n)).astype(np.float32)
        else:
            xy = np.fromfile(f, np.float32, 2 * n)
            x, y = xy[0::2], xy[1::2]
    return x, y, step


def combine(path1, path2, out, ratio):
    x1, y1, s1 = read_trace(path1)
    x2, y2, s2 = read_trace(path2)
    if len(x1) != len(x2) or (s1 != s2 or not np.array_equal(x1, x2)):
        raise SystemExit("the traces are not on one grid")
    a, b = y1.astype(np.float64), y2.astype(np.float64)
    y = (a / b if ratio else a + b).astype(np.float32)
    body = np.empty(2 * len(x1), dtype=np.float32)
    body[0::2], body[1::2] = x1, y
    with open(out, "wb") as f:
        f.write(header(0, len(x1)))
        f.write(body.tobytes())


def timed(job, repeats, loops):
    """min, median and max over `repeats` of the mean of `loops` calls, in ms."""
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        for _ in range(loops):
            job()
        times.append((time.perf_counter() - t0) / loops * 1e3)
    return min(times), statistics.median(times), max(times)


def traces(sizes, repeats):
    if np is None:
        print("sum, ratio: NumPy is not installed; skipped")
        return
    with tempfile.TemporaryDirectory(prefix="fxpeers-") as d:
        for per_point in (0, 1):
            for n in sizes:
                p1, p2 = os.path.join(d, "a.fxw"), os.path.join(d, "b.fxw")
                write_trace(p1, n, 0, per_point)
                write_trace(p2, n, 1, per_point)
                out = os.path.join(d, "out.fxw")
                loops = max(1, int(2e6 // n))
                for name, ratio in (("sum", False), ("ratio", True)):
                    def job():
                        combine(p1, p2, out, ratio)
                        os.remove(out)
                    lo, med, hi = timed(job, repeats, loops)
                    print(f"numpy {name}/points:{n}/x_per_point:{per_point}  "
                          f"{lo:.3f} {med:.3f} {hi:.3f} ms")


def three_exp(x, b, a, c1, k1, c2, k2, c3, k3):
    return b + a * x + c1 * np.exp(-k1 * x) + c2 * np.exp(-k2 * x) + c3 * np.exp(-k3 * x)


def fit(repeats):
    if curve_fit is None:
        print("fit: SciPy is not installed; skipped")
        return
    truth = [0.02, 0, 0.5, 8, 0.3, 2, 0.2, 0.4]
    # The set the fitting bench and the best-known sums are made of, by the same generator.
    sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
    from make_fit_best_sums import exponential_set
    xs, ys = exponential_set(10000, truth, 0.003)
    x, y = np.array(xs), np.array(ys)
    # The benchmark's start: offset and slope as true, amplitudes halved, rates halved and
    # doubled in turn.
    start = [truth[0], truth[1]]
    for k in range(2, len(truth), 2):
        start += [truth[k] * 0.5, truth[k + 1] * (0.5 if (k // 2) % 2 else 2.0)]
    best = None
    with open(os.path.join(HERE, "..", "tests", "fixtures", "fit_best_sums.txt")) as f:
        for line in f:
            name, value = line.split()
            if name == "three_exp_10000":
                best = float(value)
    result = {}

    def job():
        p, _, info, _, _ = curve_fit(three_exp, x, y, p0=start, full_output=True)
        result["p"], result["nfev"] = p, info["nfev"]
    lo, med, hi = timed(job, repeats, 1)
    s = float(np.sum((y - three_exp(x, *result["p"])) ** 2))
    print(f"scipy curve_fit/three_exp_10000  {lo:.3f} {med:.3f} {hi:.3f} ms  "
          f"evaluations {result['nfev']}  sum {s:.17g}  sum_over_best_minus_1 {s / best - 1:.3g}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("jobs", nargs="*", default=["sum", "fit"], help="sum (the sum and the ratio), fit")
    ap.add_argument("--sizes", default="10000,100000,1000000", help="points of the traces")
    ap.add_argument("--repeats", type=int, default=5)
    a = ap.parse_args()
    if "sum" in a.jobs:
        traces([int(s) for s in a.sizes.split(",")], a.repeats)
    if "fit" in a.jobs:
        fit(a.repeats)
    return 0


if __name__ == "__main__":
    sys.exit(main())
