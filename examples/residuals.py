#!/usr/bin/env python3
"""Residuals of the intermediate orbit against the main job's integrated trajectory.

Reads the results file of the main job (run/pramutik.rgp, written by
`bash scripts/main-job.sh`), builds the intermediate orbit from the first state
and fits its start to the positions by least squares, and plots the position
residual |dr| of both starts (log scale) and the radial, along-track and
cross-track parts of the fitted one against time into a PNG.

    PYTHONPATH=build/python /usr/bin/python3 examples/residuals.py \\
        [--model data/jgm3.dat] [--fit-days D] [--output run/residuals_python.png] [run/pramutik.rgp]
"""
import argparse
import pathlib

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import pramutik  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[1]

# The colours of compare's --plot (PlotColours in pramutik/report/report.hpp):
# the same curve has the same colour in both pictures.
COLOURS = {"first state": "#1f77b4", "fitted": "#ff7f0e",
           "radial R": "#1f77b4", "along-track T": "#ff7f0e", "cross-track N": "#2ca02c"}


def preamble_line(path, key):
    """The text after `key` on the results file's preamble line that starts with it, or ''."""
    with open(path, encoding="latin-1") as f:
        for line in f:
            if "step by step numeric" in line:
                break
            if line.strip().startswith(key):
                return line.strip()[len(key):].strip()
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("trajectory", nargs="?", default=ROOT / "run" / "pramutik.rgp", type=pathlib.Path)
    parser.add_argument("--model", default=ROOT / "data" / "jgm3.dat", type=pathlib.Path)
    parser.add_argument("--fit-days", type=float, default=None, help="fit span in days (default: all)")
    parser.add_argument("--output", default=ROOT / "run" / "residuals_python.png", type=pathlib.Path)
    args = parser.parse_args()

    model = pramutik.Model(args.model)
    t, r, v = pramutik.read_trajectory(args.trajectory)
    days = (t - t[0]) / 86400

    first = pramutik.Orbit.from_state(model, r[0], v[0])
    osc = pramutik.residuals_rtn(first, first.angles(r[0], v[0]), t, r, v)
    fit = pramutik.fit(model, t, r, fit_days=args.fit_days, v=v)
    fitted = pramutik.residuals_rtn(fit.orbit, fit.angles, t, r, v)
    print(f"fit: {fit.iterations} iterations, rms {float(fit.rms):.6g} km over {fit.records} records; "
          f"max |dr| {float(osc.dr.max()):.6g} km from the first state, {float(fitted.dr.max()):.6g} km fitted")

    span = f"over the first {args.fit_days:g} days" if args.fit_days else "over the whole trajectory"
    # The field without its rotation details, the orbit without its angles' words.
    field = (preamble_line(args.trajectory, "force model:") or "the integrated field").split(", rotating")[0]
    orbit = preamble_line(args.trajectory, "initial state:") or args.trajectory.name
    orbit = orbit.replace("catalogue ", "").replace("Keplerian elements ", "").replace("argument of pericentre", "peri")
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(11, 8), sharex=True, constrained_layout=True)
    fig.suptitle(f"Intermediate orbit minus the trajectory integrated in the {field}\n{orbit}", fontsize=10)
    x = days.astype(np.float64)
    top.semilogy(x, osc.dr.astype(np.float64), lw=0.8, color=COLOURS["first state"],
                 label="orbit from the first state")
    top.semilogy(x, fitted.dr.astype(np.float64), lw=0.8, color=COLOURS["fitted"],
                 label=f"start fitted {span}, equal weights (rms {float(fit.rms):.3f} km)")
    # The first state's residual starts at the rounding level; the axis shows the km scale.
    top.set_ylim(1e-3, 2 * float(max(osc.dr.max(), fitted.dr.max())))
    top.set_ylabel("|dr| (km)")
    top.grid(True, which="both", alpha=0.3)
    top.legend(loc="lower right")
    for name, part in (("radial R", fitted.R), ("along-track T", fitted.T), ("cross-track N", fitted.N)):
        bottom.plot(x, part.astype(np.float64), lw=0.8, color=COLOURS[name], label=name)
    # Room above the curves for the legend.
    extent = 1.35 * float(max(np.abs(fitted.R).max(), np.abs(fitted.T).max(), np.abs(fitted.N).max()))
    bottom.set_ylim(-extent, extent)
    bottom.set_ylabel("fitted start: R, T, N (km)")
    bottom.set_xlabel("time from the first record (days)")
    bottom.grid(True, alpha=0.3)
    bottom.legend(loc="upper center", ncol=3)
    # Where a fit over the first days ends: beyond it the fitted orbit predicts.
    if args.fit_days and args.fit_days < x[-1]:
        for axis in (top, bottom):
            axis.axvline(args.fit_days, color="#444444", lw=1.2, ls="--")
        top.annotate(f"end of the fit span ({args.fit_days:g} d)", (args.fit_days, 0.93), xycoords=("data", "axes fraction"),
                     xytext=(4, 0), textcoords="offset points", fontsize=9)
    args.output.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(args.output, dpi=100)
    print(f"plot: {args.output}")


if __name__ == "__main__":
    main()
