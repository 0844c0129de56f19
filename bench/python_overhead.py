#!/usr/bin/env python3
"""Cost of the Python module's calls against the C++ call they make.

For the six catalogue orbits of bench/conversion_bench.cpp (JGM-3 c and sigma,
node 123, pericentre 45, mean anomaly 67 degrees) it times, at the points one
day apart over 0..500 days that the C++ benchmark cycles through:
  - orbit.state(l, g, h), one call from a Python loop (the loop included);
  - orbit.propagate(angles, t) over 10,020 times, per point;
and runs the Google Benchmark BM_ElementsToState of conversion_bench for the
C++ call itself. Each Python figure is the best of several repetitions.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py build/bench/conversion_bench
"""
import json
import pathlib
import subprocess
import sys
import time

import numpy as np

import pramutik

CATALOGUE = {1: (1.1, 0.001, 51.2), 2: (1.5, 0.005, 98.1), 3: (1.6, 0.02, 47.7),
             4: (1.8, 0.1, 73.4), 5: (2.0, 0.2, 109.0), 6: (4.0, 0.7, 64.3)}
L = np.longdouble
DEG = np.pi / L(180)  # numpy.pi is a double; only the state's origin, not its precision, matters here


def kepler_state(mu, a, e, i, node, peri, M):
    """Two-body position (km) and velocity (km/s) from classical elements (angles in rad)."""
    E = M
    for _ in range(100):
        E = E - (E - e * np.sin(E) - M) / (1 - e * np.cos(E))
    b = np.sqrt(1 - e * e)
    r = a * (1 - e * np.cos(E))
    p = np.array([a * (np.cos(E) - e), a * b * np.sin(E)])
    f = np.sqrt(mu * a) / r
    q = np.array([-f * np.sin(E), f * b * np.cos(E)])
    cO, sO, ci, si, cw, sw = np.cos(node), np.sin(node), np.cos(i), np.sin(i), np.cos(peri), np.sin(peri)
    m = np.array([[cO * cw - sO * sw * ci, -cO * sw - sO * cw * ci],
                  [sO * cw + cO * sw * ci, -sO * sw + cO * cw * ci],
                  [sw * si, cw * si]])
    return m @ p, m @ q


def best_ns(run, repeat=7):
    times = []
    for _ in range(repeat):
        start = time.perf_counter_ns()
        run()
        times.append(time.perf_counter_ns() - start)
    return min(times)


def cpp_ns_per_call(program):
    out = subprocess.run([program, "--benchmark_filter=BM_ElementsToState", "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            variant = int(b["run_name"].split("variant:")[1])
            figures[variant] = b["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
    return figures


def main():
    source = pathlib.Path(__file__).resolve().parents[1]
    cpp = cpp_ns_per_call(sys.argv[1]) if len(sys.argv) > 1 else {}
    model = pramutik.Model(source / "data" / "jgm3.dat")
    days = np.arange(501, dtype=np.longdouble) * 86400
    t = np.tile(days, 20)
    print("ns per call or point   C++ ElementsToState   state() from Python   propagate() per point")
    for variant, (a_re, e, incl) in CATALOGUE.items():
        r, v = kepler_state(model.mu, L(a_re) * model.re, L(e), L(incl) * DEG, 123 * DEG, 45 * DEG, 67 * DEG)
        orbit = pramutik.Orbit.from_state(model, r, v)
        l0, g0, h0 = orbit.angles(r, v)
        args = [(orbit.nL * dt + l0, orbit.nG * dt + g0, orbit.nH * dt + h0) for dt in days]
        state = orbit.state

        def loop():
            for l, g, h in args:
                state(l, g, h)

        per_call = best_ns(loop) / len(args)
        per_point = best_ns(lambda: orbit.propagate((l0, g0, h0), t), repeat=5) / t.size
        c = cpp.get(variant)
        c_text = f"{c:10.0f}" if c else "         -"
        extra = (f"   ({per_call - c:+.0f}, {per_point - c:+.0f})" if c else "")
        print(f"variant {variant}              {c_text}            {per_call:10.0f}            {per_point:10.0f}{extra}")


if __name__ == "__main__":
    main()
