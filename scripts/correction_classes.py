#!/usr/bin/env python3
"""Max |dr| over 7 days of the plain orbit and of the corrected ones on a class
of orbits: each orbit integrated with `integrate` in the full 70 x 70 field and
in the zonal field J2..J70, then run through `compare --side-by-side` (full
field) and `compare --zonal-correction` (zonal field). Prints one markdown table.

usage: correction_classes.py BUILD_DIR WORK_DIR [--jobs N]
"""
import concurrent.futures
import os
import re
import subprocess
import sys

RE = 6378.1363
# name, a (km), e, i, node, argument of pericentre, mean anomaly (deg), step (s)
ORBITS = [
    ("LEO 700 km e 1e-6 98.2", RE + 700, 1e-6, 98.2, 20, 70, 10, 60),
    ("LEO 700 km e 1e-5 98.2", RE + 700, 1e-5, 98.2, 30, 40, 50, 60),
    ("LEO 500 km e 1e-4 82", RE + 500, 1e-4, 82.0, 100, 200, 300, 60),
    ("LEO 1400 km e 1e-4 63.4", RE + 1400, 1e-4, 63.4, 250, 10, 170, 60),
    ("LEO 550 km e 1e-3 45", RE + 550, 1e-3, 45.0, 60, 120, 240, 60),
    ("LEO 400 km e 1e-3 2", RE + 400, 1e-3, 2.0, 10, 80, 200, 60),
    ("LEO 400 km e 1e-3 5", RE + 400, 1e-3, 5.0, 140, 300, 20, 60),
    ("ISS 420 km e 5e-4 51.6", RE + 420, 5e-4, 51.6, 200, 90, 130, 60),
    ("SSO 560 km e 1e-3 97.8", RE + 560, 1e-3, 97.8, 320, 250, 60, 60),
    ("LEO 1000 km e 1e-3 82", RE + 1000, 1e-3, 82.0, 45, 135, 225, 60),
    ("LEO 1500 km e 1e-3 175", RE + 1500, 1e-3, 175.0, 80, 160, 320, 60),
    ("eccentric 11000 km e 0.3 63.4", 11000, 0.3, 63.4, 15, 270, 90, 60),
    ("MEO 26560 km e 0.005 55", 26560, 0.005, 55.0, 120, 30, 200, 300),
    ("GEO 42164 km e 1e-4 0.1", 42164.2, 1e-4, 0.1, 70, 110, 250, 300),
]


def run(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def number(x):
    try:
        return float(x)
    except ValueError:
        return float("nan")  # a fit that did not converge prints no figure


def all_rows(text):
    return [[number(x) for x in line.split()[1:]] for line in text.splitlines() if line.startswith("  all")]


def measure(build, work, orbit):
    name, a, e, i, node, peri, mean, step = orbit
    tag = re.sub(r"[^A-Za-z0-9]+", "_", name)
    model = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "jgm3.dat")
    out = {"name": name}
    for field in ("full", "zonal"):
        rgp = os.path.join(work, f"{tag}_{field}.rgp")
        if not os.path.exists(rgp):
            rc, text = run([f"{build}/tools/integrate/pramutik-integrate", "--model", model, "--field", field,
                            "--kepler", str(a), str(e), str(i), str(node), str(peri), str(mean),
                            "--days", "7", "--step", str(step), "--output", rgp])
            if rc:
                out[field] = "integrate failed: " + text.strip()[-200:]
                continue
        option = "--side-by-side" if field == "full" else "--zonal-correction"
        rc, text = run([f"{build}/tools/compare/pramutik-compare", "--model", model, option, "--threads", "2", rgp])
        rows = all_rows(text)
        out[field + "_fit_ok"] = "did not converge" not in text and rc == 0
        if field == "full" and len(rows) >= 2:
            out[field] = rows[1]  # plain first, fit; zonal first, fit; both first, fit
        elif field == "zonal" and rows:
            r = rows[0]  # first |dr| R T N plain, fitted |dr| R T N plain
            out[field] = [r[4], r[9] if len(r) > 9 else float("nan"), r[0], r[5] if len(r) > 5 else float("nan")]
        else:
            out[field] = "compare: " + text.strip()[-300:]
    return out


def main():
    build, work = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == "--jobs" else 3
    os.makedirs(work, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda o: measure(build, work, o), ORBITS))
    print("| orbit | 70x70 plain first / fit | zonal corr. first / fit | both first / fit | "
          "zonal field plain first / fit | zonal corr. first / fit |")
    print("|---|---|---|---|---|---|")
    for r in results:
        cells = [r["name"]]
        f = r.get("full")
        if isinstance(f, list):
            mark = "" if r.get("full_fit_ok") else " (fit failed)"
            cells += [f"{f[0]:.4g} / {f[1]:.4g}", f"{f[2]:.4g} / {f[3]:.4g}", f"{f[4]:.4g} / {f[5]:.4g}{mark}"]
        else:
            cells += [str(f), "", ""]
        z = r.get("zonal")
        if isinstance(z, list):
            mark = "" if r.get("zonal_fit_ok") else " (fit failed)"
            cells += [f"{z[0]:.4g} / {z[1]:.4g}", f"{z[2]:.4g} / {z[3]:.4g}{mark}"]
        else:
            cells += [str(z), ""]
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
