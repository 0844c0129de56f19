"""Trajectories, the fit and the RTN residuals through the bindings, on the main
job's trajectory (test orbit 1, 70 x 70 field, 7 days at 60 s), which compare's
tests integrate once for all (the CTest fixture compare_full_field): the same
records, the same fit and the same residuals as the `compare` program."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

import numpy as np
import pytest

import pramutik
from conftest import JGM3, assert_same_bits

FULL_FIELD = pathlib.Path(os.environ.get("PRAMUTIK_FULL_FIELD", "missing"))
COMPARE = os.environ.get("PRAMUTIK_COMPARE")
INTEGRATE = os.environ.get("PRAMUTIK_INTEGRATE")
PROPAGATE = os.environ.get("PRAMUTIK_PROPAGATE")


@pytest.fixture(scope="module")
def trajectory():
    if not FULL_FIELD.is_file():
        pytest.fail(f"{FULL_FIELD} is missing: run the tests through CTest (fixture compare_full_field)")
    return pramutik.read_trajectory(FULL_FIELD)


def run_compare(*options):
    """compare's console figures and CSV on the shared trajectory."""
    with tempfile.TemporaryDirectory() as folder:
        csv = pathlib.Path(folder) / "residuals.csv"
        out = subprocess.run([COMPARE, "--model", str(JGM3), "--csv", str(csv), *options, str(FULL_FIELD)],
                             check=True, capture_output=True, text=True).stdout
        lines = csv.read_text().splitlines()
    header = next(i for i, line in enumerate(lines) if line.startswith("t_s,"))
    table = np.array([[np.longdouble(x) for x in line.split(",")] for line in lines[header + 1:]])
    converged = re.search(r"fit: converged after (\d+) iterations .*: rms (\S+) km", out)
    start = re.search(r"fit: start r = (\S+) (\S+) (\S+) km", out)
    return {"iterations": int(converged.group(1)), "rms": float(converged.group(2)),
            "r0": np.array([np.longdouble(x) for x in start.groups()]), "csv": table}


@pytest.fixture(scope="module")
def compare_run():
    return run_compare("--corrections", "none")


def test_records_are_the_files_numbers_to_the_last_bit(trajectory):
    t, r, v = trajectory
    assert len(trajectory) == t.size == 10081 and r.shape == v.shape == (10081, 3)
    assert trajectory.format == "results" and "test orbit 1" in trajectory.object_name
    lines = FULL_FIELD.read_text().splitlines()
    first = next(i for i, line in enumerate(lines) if "step by step numeric" in line) + 1
    numbers = [[np.longdouble(w) for w in line.split()] for line in lines[first:first + 3 * 10081]]
    assert_same_bits(t, [n[0] for n in numbers[0::3]], "times")
    assert_same_bits(r, numbers[1::3], "positions")
    assert_same_bits(v, numbers[2::3], "velocities")


def test_fit_and_residuals_are_compares(model, trajectory, compare_run):
    t, r, v = trajectory
    fit = pramutik.fit(model, t, r, v=v)
    assert fit.iterations == compare_run["iterations"] and fit.records == t.size
    assert fit.status in ("Converged", "ConvergedAtRounding")
    assert float(fit.rms) == pytest.approx(compare_run["rms"], rel=1e-10)  # printed to 11 digits
    # compare prints the start with 20 digits: within one unit of the 20th.
    assert np.all(np.abs(fit.r0 - compare_run["r0"]) <= 1e-19 * np.abs(fit.r0) * 5)

    csv = compare_run["csv"]
    fitted = pramutik.residuals_rtn(fit.orbit, fit.angles, t, r, v)
    first = pramutik.Orbit.from_state(model, r[0], v[0])
    osc = pramutik.residuals_rtn(first, first.angles(r[0], v[0]), t, r, v)
    # The CSV holds 17 significant digits: the rounding of values up to 12 km.
    for k, name in enumerate(("dr", "R", "T", "N")):
        assert np.abs(getattr(osc, name) - csv[:, 1 + k]).max() < 1e-15, f"first state, {name}"
        assert np.abs(getattr(fitted, name) - csv[:, 5 + k]).max() < 1e-16, f"fitted, {name}"
    # The figures of the main job's file: 11.86 km from the first state, at most
    # 1.2 km with the start fitted over the 7 days.
    assert 11.8 < osc.dr.max() < 11.9 and fitted.dr.max() < 1.2
    # |dr|^2 = R^2 + T^2 + N^2: the three directions are orthonormal.
    assert np.abs(fitted.R**2 + fitted.T**2 + fitted.N**2 - fitted.dr**2).max() < 1e-15


def test_fit_over_the_first_day_and_without_velocities(model, trajectory):
    t, r, v = trajectory
    day1 = pramutik.fit(model, t, r, window_days=1, v=v)
    assert day1.records == 1441  # 0 to 86400 s at 60 s
    assert pramutik.residuals_rtn(day1.orbit, day1.angles, t, r, v).dr.max() < 2.1
    # From the positions alone (the velocity of a polynomial through the first
    # 9) the fit finds the same minimum, to its convergence test.
    plain = pramutik.fit(model, t, r, v=v)
    alone = pramutik.fit(model, t, r)
    assert abs(alone.rms / plain.rms - 1) < 1e-12
    assert np.abs(alone.r0 - plain.r0).max() < 1e-6 and np.abs(alone.v0 - plain.v0).max() < 1e-9


def test_command_line_keywords_are_the_same_fit(model, trajectory):
    # fit_days and degree, the names of --fit-days and --degree, are window_days
    # and zonal_degree: the same fit to the last bit; both names at once are refused.
    t, r, v = trajectory
    first = pramutik.fit(model, t, r, window_days=0.5, v=v, corrections="zonal", zonal_degree=8)
    again = pramutik.fit(model, t, r, fit_days=0.5, v=v, corrections="zonal", degree=8)
    assert first.records == again.records == 721
    assert_same_bits(again.r0, first.r0, "r0")
    assert_same_bits(again.v0, first.v0, "v0")
    with pytest.raises(ValueError, match="fit_days and window_days"):
        pramutik.fit(model, t, r, window_days=1, fit_days=1)
    with pytest.raises(ValueError, match="degree and zonal_degree"):
        pramutik.fit(model, t, r, corrections="zonal", zonal_degree=8, degree=9)
    with pytest.raises(ValueError, match="fit_days must be a positive number"):
        pramutik.fit(model, t, r, fit_days=0)


def test_zonal_correction_fits_the_corrected_orbit_as_compare_does(model, trajectory):
    t, r, v = trajectory
    plain = pramutik.fit(model, t, r, window_days=2, v=v)
    zonal = pramutik.fit(model, t, r, 2, True, v=v)
    wanted = run_compare("--zonal-correction", "--fit-days", "2")
    assert zonal.zonal_correction and zonal.iterations == wanted["iterations"]
    fitted = pramutik.residuals_rtn(zonal.orbit, zonal.angles, t, r, v)
    assert np.abs(fitted.dr - wanted["csv"][:, 5]).max() < 1e-16
    assert np.abs(fitted.T - wanted["csv"][:, 7]).max() < 1e-16
    # The corrected orbit is the one from_state builds with the correction.
    again = pramutik.Orbit.from_state(model, zonal.r0, zonal.v0, zonal_degree=70)
    assert_same_bits([again.nL, again.nG, again.nH], [zonal.orbit.nL, zonal.orbit.nG, zonal.orbit.nH], "rates")
    assert_same_bits(np.array(again.start_angles), np.array(zonal.angles), "start angles")
    # The field's zonal part beyond the two centres is what the correction takes
    # out: it fits the 70 x 70 field better than the plain orbit.
    assert zonal.rms < plain.rms


def test_both_corrections_fit_and_propagate_as_compare_and_propagate_do(model, trajectory):
    # integrate's Earth: Greenwich angle 0 at t = 0, the first record.
    t, r, v = trajectory
    wanted = run_compare("--tesseral-correction", "--precision", "extended", "--fit-days", "1")
    fit = pramutik.fit(model, t, r, 1, v=v, corrections="zonal+tesseral", greenwich=0)
    assert fit.corrections == "zonal+tesseral" and fit.zonal_correction
    assert fit.iterations == wanted["iterations"]
    assert float(fit.rms) == pytest.approx(wanted["rms"], rel=1e-10)  # printed to 11 digits
    assert np.all(np.abs(fit.r0 - wanted["r0"]) <= 1e-19 * np.abs(fit.r0) * 5)
    # compare's CSV to its 17 digits, from the first state and fitted.
    first = pramutik.Orbit.from_state(model, r[0], v[0], corrections="zonal+tesseral", greenwich=0)
    osc = pramutik.residuals_rtn(first, first.start_angles, t, r, v, precision="extended")
    fitted = pramutik.residuals_rtn(fit.orbit, fit.angles, t, r, v, precision="extended")
    for k, name in enumerate(("dr", "R", "T", "N")):
        assert np.abs(getattr(osc, name) - wanted["csv"][:, 1 + k]).max() < 1e-16, f"first state, {name}"
        assert np.abs(getattr(fitted, name) - wanted["csv"][:, 5 + k]).max() < 1e-16, f"fitted, {name}"
    # Both corrections fit the 70 x 70 field far better than the zonal one alone.
    zonal = pramutik.fit(model, t, r, 1, v=v, corrections="zonal")
    assert fit.rms < zonal.rms / 10
    # The propagate program from the same fitted start, over two days (one
    # predicted): its CSV's 17 digits.
    with tempfile.TemporaryDirectory() as folder:
        csv = pathlib.Path(folder) / "states.csv"
        subprocess.run([PROPAGATE, "--model", str(JGM3), "--from", str(FULL_FIELD), "--fit-days", "1",
                        "--days", "2", "--step", "600", "--csv", str(csv)], check=True, capture_output=True)
        lines = csv.read_text().splitlines()
    assert lines[0] == "t_s,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s"
    states = np.array([[np.longdouble(x) for x in line.split(",")] for line in lines[1:]])
    rp, vp = fit.orbit.propagate(fit.angles, states[:, 0] - fit.t0)
    assert np.all(np.abs(rp - states[:, 1:4]) <= 1e-16 * np.abs(rp) * 5)
    assert np.all(np.abs(vp - states[:, 4:7]) <= 1e-16 * np.abs(vp) * 5)


@pytest.mark.parametrize("corrections", ["none", "zonal", "zonal+tesseral"])
def test_from_state_propagates_as_the_propagate_program(model, corrections):
    # A state of test orbit 1's kind at t = 0, the Greenwich angle 15 deg then.
    # Both take the same decimal text to the nearest longdouble.
    r0, v0 = ["-2206.0", "3799.4", "5464.3"], ["-6.53", "-3.774", "0.0"]
    extra = {"greenwich": 15} if corrections == "zonal+tesseral" else {}
    orbit = pramutik.Orbit.from_state(model, [np.longdouble(x) for x in r0], [np.longdouble(x) for x in v0],
                                      corrections=corrections, **extra)
    assert orbit.corrections == corrections
    with tempfile.TemporaryDirectory() as folder:
        csv = pathlib.Path(folder) / "states.csv"
        subprocess.run([PROPAGATE, "--model", str(JGM3), "--state", *r0, *v0, "--corrections", corrections,
                        "--days", "1.5", "--step", "900", "--csv", str(csv),
                        *(["--greenwich", "15"] if extra else [])], check=True, capture_output=True)
        states = np.array([[np.longdouble(x) for x in line.split(",")] for line in csv.read_text().splitlines()[1:]])
    r, v = orbit.propagate(orbit.start_angles, states[:, 0])
    # propagate prints 17 significant digits.
    assert np.all(np.abs(r - states[:, 1:4]) <= 1e-16 * np.abs(r) * 5)
    assert np.all(np.abs(v - states[:, 4:7]) <= 1e-16 * np.abs(v) * 5)


def test_bad_corrections_raise_value_error(model, trajectory):
    t, r, v = trajectory
    for call in (lambda **k: pramutik.fit(model, t, r, 1, v=v, **k),
                 lambda **k: pramutik.Orbit.from_state(model, r[0], v[0], **k)):
        with pytest.raises(ValueError, match='corrections needs none, zonal, .*, not "tesserals": \'tesserals\' is no'):
            call(corrections="tesserals")
        with pytest.raises(ValueError, match="needs greenwich"):
            call(corrections="zonal+tesseral")
        with pytest.raises(ValueError, match="greenwich is the Earth's orientation"):
            call(corrections="zonal", greenwich=10)
        for angle in (float("nan"), float("inf"), -float("inf")):
            with pytest.raises(ValueError, match="greenwich needs a finite angle in degrees"):
                call(corrections="zonal+tesseral", greenwich=angle)
        with pytest.raises(TypeError):
            call(corrections=3)
    with pytest.raises(ValueError, match="zonal_correction asks for the zonal correction"):
        pramutik.fit(model, t, r, 1, True, v=v, corrections="none")
    with pytest.raises(ValueError, match="zonal_degree and degree differ"):
        pramutik.Orbit.from_state(model, r[0], v[0], zonal_degree=8, degree=9)
    with pytest.raises(ValueError):
        pramutik.Orbit.from_state(model, r[0], v[0], corrections="zonal", degree=71)


def test_bad_fits_raise_value_error(model, trajectory):
    t, r, v = trajectory
    with pytest.raises(ValueError, match="at least 7 records"):
        pramutik.fit(model, t[:6], r[:6], v=v[:6])
    backwards = t.copy()
    backwards[5] = backwards[4]
    with pytest.raises(ValueError, match=r"the times do not increase: t\[5\] = 240.0 s follows t\[4\] = 240.0 s"):
        pramutik.fit(model, backwards, r)
    with pytest.raises(ValueError, match="r must be of shape \\(10081, 3\\)"):
        pramutik.fit(model, t, r[:, :2])
    with pytest.raises(ValueError, match="window_days must be a positive number"):
        pramutik.fit(model, t, r, window_days=-1)


@pytest.mark.parametrize("text, line, message", [
    ("head\nstep by step numeric\n0\n1 2 3\n0.1 0.2 0.3\n60\n1 2 x\n", 7, "is no number"),
    ("head\nstep by step numeric\n0\n1 2 3\n0.1 0.2 0.3\n0\n1 2 3\n0.1 0.2 0.3\n", 6, "increase"),
    ("no marker here\n0\n1 2 3\n", 0, "step by step numeric"),
], ids=["letter for a number", "repeated time", "no marker line"])
def test_malformed_trajectory_raises_malformed_file_error(text, line, message):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "bad.rgp"
        path.write_text(text)
        with pytest.raises(pramutik.MalformedFileError, match=message) as error:
            pramutik.read_trajectory(path)
    assert error.value.filename == str(path) and error.value.lineno == (line or None)


def test_missing_trajectory_raises_file_not_found_error():
    with tempfile.TemporaryDirectory() as folder:
        with pytest.raises(FileNotFoundError):
            pramutik.read_trajectory(pathlib.Path(folder) / "none.rgp")


def test_folder_raises_is_a_directory_error():
    with tempfile.TemporaryDirectory() as folder:
        with pytest.raises(IsADirectoryError, match="is a folder"):
            pramutik.read_trajectory(folder)


def test_incomplete_results_file_gives_its_records_up_to_the_stop_with_a_warning(trajectory, model):
    lines = FULL_FIELD.read_text().splitlines()
    first = next(i for i, line in enumerate(lines) if "step by step numeric" in line) + 1
    note = ("the integration stopped at t = 1234.5 s: the orbit reaches the reference radius; "
            "this file is incomplete, its last state is at t = 1200 s")
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "stopped.rgp"
        path.write_text("\n".join(lines[:first + 3 * 21] + [note]) + "\n")
        with pytest.warns(UserWarning, match=r"stopped.rgp:\d+: the trajectory is incomplete .*21 records"):
            cut = pramutik.read_trajectory(path)
    t, r, v = cut
    assert len(cut) == 21 and t[-1] == 1200
    assert_same_bits(r, trajectory.r[:21], "positions")
    assert pramutik.fit(model, t, r, v=v).records == 21


def test_oem_of_integrate_gives_the_results_files_records():
    # A short trajectory in a low field: the two files of one integration.
    with tempfile.TemporaryDirectory() as folder:
        rgp, oem = pathlib.Path(folder) / "t.rgp", pathlib.Path(folder) / "t.oem"
        subprocess.run([INTEGRATE, "--model", str(JGM3), "--degree", "4", "--days", "1", "--step", "600",
                        "--output", str(rgp), "--oem", str(oem)], check=True, capture_output=True)
        a, b = pramutik.read_trajectory(rgp), pramutik.read_trajectory(oem)
    assert b.format == "oem" and b.time_system == "TT" and len(b) == len(a) == 145
    for name in ("t", "r", "v"):
        assert_same_bits(getattr(b, name), getattr(a, name), name)
    # The TT epochs as UTC: 64.184 s earlier in 2000 (TAI - UTC 32 s, TT - TAI 32.184 s).
    assert a.epoch_utc is None and a.incomplete == ""
    assert b.first_epoch == "2000-01-01T12:00:00.000000"
    assert len(b.epoch_utc) == 145
    assert b.epoch_utc[0] == "2000-01-01T11:58:55.816000Z" and b.epoch_utc[-1] == "2000-01-02T11:58:55.816000Z"


def test_example_writes_its_plot():
    example = pathlib.Path(__file__).parents[2] / "examples" / "residuals.py"
    with tempfile.TemporaryDirectory() as folder:
        png = pathlib.Path(folder) / "residuals.png"
        out = subprocess.run([sys.executable, str(example), "--model", str(JGM3), "--output", str(png),
                              str(FULL_FIELD)], check=True, capture_output=True, text=True).stdout
        header = png.read_bytes()[:24]
    assert "fit: 3 iterations" in out and f"plot: {png}" in out
    # A PNG (signature, then the IHDR chunk) of 1100 x 800 pixels.
    assert header[:8] == b"\x89PNG\r\n\x1a\n" and header[12:16] == b"IHDR"
    assert int.from_bytes(header[16:20], "big") == 1100 and int.from_bytes(header[20:24], "big") == 800


BAD_ARRAYS = [("a text", "abc"), ("an object", object()), ("a ragged list", [[1.0, 2.0, 3.0], [1.0, 2.0]]),
              ("None", None), ("a dict", {"x": 1})]


@pytest.mark.parametrize("what,bad", BAD_ARRAYS, ids=[name for name, _ in BAD_ARRAYS])
def test_every_array_argument_that_is_no_array_of_reals_raises(model, trajectory, what, bad):
    """Each array argument of the module's functions, given something that is
    no array of reals, raises TypeError or ValueError (never a crash)."""
    t, r, v = trajectory
    t, r, v = t[:20], r[:20], v[:20]
    orbit = pramutik.Orbit.from_state(model, r[0], v[0])
    angles = orbit.angles(r[0], v[0])
    calls = {
        "fit t": lambda: pramutik.fit(model, bad, r),
        "fit r": lambda: pramutik.fit(model, t, bad),
        "fit v": lambda: pramutik.fit(model, t, r, v=bad),
        "residuals_rtn t": lambda: pramutik.residuals_rtn(orbit, angles, bad, r, v),
        "residuals_rtn r": lambda: pramutik.residuals_rtn(orbit, angles, t, bad, v),
        "residuals_rtn v": lambda: pramutik.residuals_rtn(orbit, angles, t, r, bad),
        "residuals_rtn angles": lambda: pramutik.residuals_rtn(orbit, bad, t, r, v),
        "from_state r": lambda: pramutik.Orbit.from_state(model, bad, v[0]),
        "from_state v": lambda: pramutik.Orbit.from_state(model, r[0], bad),
        "angles r": lambda: orbit.angles(bad, v[0]),
        "propagate t": lambda: orbit.propagate(angles, bad),
        "propagate angles": lambda: orbit.propagate(bad, t),
    }
    if bad is None:
        del calls["fit v"]  # v=None: no velocities given, the fit starts from the positions
    for name, call in calls.items():
        with pytest.raises((TypeError, ValueError)):
            call()
            print(name)  # reached only when nothing was raised


def test_fit_names_the_velocity_argument_that_is_no_array(model, trajectory):
    t, r, _ = trajectory
    with pytest.raises(ValueError, match=r"v is no array of reals \(str\)"):
        pramutik.fit(model, t, r, v="abc")
    with pytest.raises(TypeError, match="v must be an array of reals, not object"):
        pramutik.fit(model, t, r, v=object())
    with pytest.raises(ValueError, match=r"v is no array of reals \(list\).*inhomogeneous"):
        pramutik.fit(model, t[:2], r[:2], v=[[1.0, 2.0, 3.0], [1.0, 2.0]])
