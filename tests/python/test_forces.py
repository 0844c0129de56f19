"""The force corrections through the bindings: Orbit.from_state with the
tools' corrections, a real epoch and the forces' parameters against a twin
integrated with the same forces, the same states as the propagate program
from the twin's first state, Cr A/m estimated back by fit, and the refusals of
what the forces need."""
import os
import pathlib
import subprocess
import tempfile

import numpy as np
import pytest

import pramutik
from conftest import JGM3, SOURCE_DIR

INTEGRATE = os.environ.get("PRAMUTIK_INTEGRATE")
PROPAGATE = os.environ.get("PRAMUTIK_PROPAGATE")
EOP = SOURCE_DIR / "data" / "real-orbits" / "eop" / "eop.txt"  # 2019-04-05 to 2019-04-19 among others

# A GPS-like orbit (a = 26560 km, e 0.01, i 55 deg) in the zonal field J2..J8
# with the Moon, the Sun and radiation pressure of Cr A/m 0.02 m^2/kg, 2 days
# every 15 min from 2024-03-01 00:00 UTC: its states in the GCRS, read back in
# the true equator and equinox of the epoch.
EPOCH = "2024-03-01T00:00:00"
CR_AM = 0.02
DAYS = 2


@pytest.fixture(scope="module")
def twin():
    folder = tempfile.mkdtemp()
    out = pathlib.Path(folder) / "twin.rgp"
    subprocess.run([INTEGRATE, "--model", str(JGM3), "--field", "zonal", "--degree", "8", "--kepler", "26560",
                    "0.01", "55", "30", "40", "50", "--days", str(DAYS), "--step", "900", "--epoch", EPOCH,
                    "--forces", "moon,sun,srp", "--srp-area-mass", str(CR_AM), "--output", str(out)],
                   check=True, capture_output=True)
    return out, pramutik.read_trajectory(out)


def largest(orbit, t, r, v):
    return float(np.max(pramutik.residuals_rtn(orbit, orbit.start_angles, t, r, v, precision="extended").dr))


def test_force_corrected_orbit_against_its_twin(model, twin):
    # The zonal orbit misses the Moon, the Sun and the radiation pressure by
    # kilometres (measured 8.2 km over 2 days); with their first-order
    # correction from the same state the twin is met to the first order's
    # floor (measured 1.2 m). The epoch given in TT is the same moment.
    _, tr = twin
    t, r, v = tr
    assert tr.epoch_utc[0] == EPOCH + ".000000Z"
    plain = pramutik.Orbit.from_state(model, r[0], v[0], corrections="zonal", degree=8)
    forced = pramutik.Orbit.from_state(model, r[0], v[0], corrections="zonal+moon+sun+srp", degree=8, epoch=EPOCH,
                                       srp_area_mass=CR_AM, span=(0, t[-1]))
    in_tt = pramutik.Orbit.from_state(model, r[0], v[0], corrections="zonal+moon+sun+srp", degree=8,
                                      epoch="2024-03-01T00:01:09.184", time_scale="TT", srp_area_mass=CR_AM,
                                      span=(0, t[-1]))
    assert forced.forces == "moon+sun+srp" and plain.forces == ""
    without, with_forces = largest(plain, t, r, v), largest(forced, t, r, v)
    assert without > 2
    assert with_forces < 0.005
    assert without / with_forces > 300
    assert abs(largest(in_tt, t, r, v) - with_forces) < 1e-9
    # A time outside the span the correction was made over is refused.
    with pytest.raises(ValueError):
        forced.propagate(forced.start_angles, np.array([t[-1] + 3600]))


def test_from_state_is_propagate_from_the_same_state(model, twin):
    # propagate --from the twin takes its first state and epoch; from_state
    # with that state and the twin's first epoch gives the same states (the
    # epoch reaches TT by two roundings: within 1e-9 km).
    path, tr = twin
    t, r, v = tr
    with tempfile.TemporaryDirectory() as folder:
        csv = pathlib.Path(folder) / "states.csv"
        subprocess.run([PROPAGATE, "--model", str(JGM3), "--from", str(path), "--corrections",
                        "zonal+moon+sun+srp", "--degree", "8", "--srp-area-mass", str(CR_AM), "--days", str(DAYS),
                        "--step", "3600", "--csv", str(csv)], check=True, capture_output=True)
        lines = csv.read_text().splitlines()
    columns = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    times = np.array([np.longdouble(row[columns.index("t_s")]) for row in rows])
    states = np.array([[np.longdouble(row[columns.index(c)]) for c in ("x_km", "y_km", "z_km")] for row in rows])
    orbit = pramutik.Orbit.from_state(model, r[0], v[0], corrections="zonal+moon+sun+srp", degree=8,
                                      epoch=tr.epoch_utc[0], srp_area_mass=CR_AM, span=(0, DAYS * 86400))
    rp, _ = orbit.propagate(orbit.start_angles, times)
    assert np.max(np.abs((rp - states).astype(float))) < 1e-9


def test_from_state_with_epoch_is_propagate_with_start(model):
    # A state and its moment, given as text to both: the same states to the
    # 17 digits propagate prints (one call of the theory, SetStartEpoch).
    r0, v0 = ["-7920.65", "12903.82", "21615.54"], ["-3.36763", "-1.96427", "-0.0247"]
    with tempfile.TemporaryDirectory() as folder:
        csv = pathlib.Path(folder) / "states.csv"
        out = subprocess.run([PROPAGATE, "--model", str(JGM3), "--state", *r0, *v0, "--start", EPOCH,
                              "--corrections", "zonal+moon+sun+srp", "--degree", "8", "--srp-area-mass", str(CR_AM),
                              "--days", "1", "--step", "3600", "--csv", str(csv)],
                             check=True, capture_output=True, text=True).stdout
        lines = csv.read_text().splitlines()[1:]
    assert "forces to first order: moon+sun+srp" in out
    states = np.array([[np.longdouble(x) for x in line.split(",")[2:8]] for line in lines])
    times = np.array([np.longdouble(line.split(",")[0]) for line in lines])
    orbit = pramutik.Orbit.from_state(model, [np.longdouble(x) for x in r0], [np.longdouble(x) for x in v0],
                                      corrections="zonal+moon+sun+srp", degree=8, epoch=EPOCH, srp_area_mass=CR_AM,
                                      span=(0, 86400))
    r, v = orbit.propagate(orbit.start_angles, times)
    assert np.all(np.abs(r - states[:, 0:3]) <= 1e-16 * np.abs(r) * 5)
    assert np.all(np.abs(v - states[:, 3:6]) <= 1e-16 * np.abs(v) * 5)


def test_radiation_pressure_estimated_back(model, twin):
    # Cr A/m fitted from 0.013 comes back to the twin's 0.02 within 0.5 %
    # (measured 0.1 %, formal sigma 6e-6 m^2/kg, correlation 0.57 with z).
    _, tr = twin
    t, r, v = tr
    fit = pramutik.fit(model, t, r, v=v, corrections="zonal+moon+sun+srp", degree=8, trajectory=tr,
                       estimate="srp", srp_area_mass=0.013)
    p = fit.parameters["Cr A/m"]
    assert p["estimated"] and p["why"] == ""
    assert float(p["value"]) == pytest.approx(CR_AM, rel=5e-3)
    assert 0 < float(p["sigma"]) < 1e-3 * CR_AM
    assert 0 <= float(p["correlation"]) <= 1 and 0 <= p["correlated_with"] < 6
    assert fit.orbit.forces == "moon+sun+srp"
    assert float(fit.rms) < 0.002


def test_what_the_forces_need(model, twin):
    _, tr = twin
    t, r, v = tr
    state = (model, r[0], v[0])
    span = (0, 86400)
    cases = [
        (dict(corrections="zonal+moon+sun", span=span), "the force corrections moon\\+sun need the real epoch"),
        (dict(corrections="all", epoch=EPOCH), "are made over a span"),
        (dict(corrections="zonal+moon", epoch=EPOCH, span=span, srp_area_mass=0.02),
         'srp_area_mass belongs to the radiation pressure \\(corrections="...\\+srp"\\)'),
        (dict(corrections="zonal+sun", epoch=EPOCH, span=span, bulge_exponent=3), "bulge_exponent belongs to the drag"),
        (dict(corrections="zonal+drag", epoch=EPOCH, span=span, bulge_exponent=7), "bulge exponent"),
        (dict(corrections="zonal+srp", epoch=EPOCH, span=span, srp_area_mass=-1), "Cr A/m and Cd A/m must lie"),
        (dict(corrections="zonal+sun", epoch="2024-02-30T00:00:00", span=span), "the epoch 2024-02-30"),
        (dict(corrections="zonal+sun", epoch=EPOCH, time_scale="GMT", span=span), "time scale"),
        (dict(corrections="zonal+sun", epoch=EPOCH, span=(10, 86400)), "span must be"),
        (dict(corrections="zonal", epoch=EPOCH), "epoch is the real moment"),
        (dict(corrections="zonal", span=span), "span is the span of the force corrections"),
        (dict(corrections="zonal", eop="eop.txt"), "eop is the Earth orientation"),
        (dict(corrections="zonal+mars"), "'mars' is no correction"),
    ]
    for keywords, message in cases:
        with pytest.raises(ValueError, match=message):
            pramutik.Orbit.from_state(*state, **keywords)
    with pytest.raises(ValueError, match='estimate="srp" needs the radiation pressure among the corrections'):
        pramutik.fit(model, t, r, v=v, corrections="zonal+moon", trajectory=tr, estimate="srp")
    with pytest.raises(ValueError, match="need the real epoch of the orbit: give trajectory="):
        pramutik.fit(model, t, r, v=v, corrections="zonal+moon")


def test_epoch_gives_the_tesseral_corrections_earth(model):
    # With an epoch and no greenwich the tesseral correction takes the
    # epoch's apparent sidereal time (UT1 = UTC), as propagate --start does.
    r0, v0 = ["-2206.0", "3799.4", "5464.3"], ["-6.53", "-3.774", "0.0"]
    orbit = pramutik.Orbit.from_state(model, [np.longdouble(x) for x in r0], [np.longdouble(x) for x in v0],
                                      corrections="tesseral", degree=8, epoch=EPOCH)
    assert orbit.corrections == "zonal+tesseral"
    with tempfile.TemporaryDirectory() as folder:
        csv = pathlib.Path(folder) / "states.csv"
        subprocess.run([PROPAGATE, "--model", str(JGM3), "--state", *r0, *v0, "--corrections", "tesseral",
                        "--degree", "8", "--start", EPOCH, "--days", "0.5", "--step", "1800", "--csv", str(csv)],
                       check=True, capture_output=True)
        lines = csv.read_text().splitlines()[1:]
    states = np.array([[np.longdouble(x) for x in line.split(",")[2:5]] for line in lines])
    times = np.array([np.longdouble(line.split(",")[0]) for line in lines])
    rp, _ = orbit.propagate(orbit.start_angles, times)
    assert np.max(np.abs((rp - states).astype(float))) < 1e-9


def test_earth_orientation_table(model):
    # The table's UT1 (UT1 - UTC = -0.13 s on 2019-04-06) turns the tesseral
    # correction's Earth by 9.5e-6 rad: its displacement moves by millimetres
    # (measured 6.8e-6 km at degree 4). A moment outside the table is
    # refused, naming the table's spans.
    r0, v0 = [-7920.65, 12903.82, 21615.54], [-3.36763, -1.96427, -0.0247]
    t = np.array([0.0, 43200.0, 86400.0])
    table = pramutik.Orbit.from_state(model, r0, v0, corrections="tesseral", degree=4, epoch="2019-04-06T00:00:00",
                                      eop=EOP)
    utc = pramutik.Orbit.from_state(model, r0, v0, corrections="tesseral", degree=4, epoch="2019-04-06T00:00:00")
    moved = np.max(np.abs((table.propagate(table.start_angles, t)[0] - utc.propagate(utc.start_angles, t)[0])
                          .astype(float)))
    assert 1e-7 < moved < 1e-3
    with pytest.raises(ValueError, match="outside the Earth-orientation data"):
        pramutik.Orbit.from_state(model, r0, v0, corrections="zonal+drag", epoch="2024-04-06T00:00:00", eop=EOP,
                                  span=(0, 86400))
