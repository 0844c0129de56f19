"""Published precise orbits through the bindings: read_trajectory of several
SP3 files with a satellite and Earth-orientation data gives the library's
trajectory (the same records as compare reads), and its refusals."""
import pathlib
import re
import subprocess

import numpy as np
import pytest

import pramutik
from conftest import JGM3, SOURCE_DIR

REAL = SOURCE_DIR / "data" / "real-orbits"
DAYS = [REAL / "sp3" / f"WUM0MGXFIN_2019{d}0000_01D_15M_ORB.SP3" for d in ("097", "098")]
EOP = REAL / "eop" / "eop.txt"


def test_two_daily_files_of_one_satellite():
    t = pramutik.read_trajectory(*DAYS, satellite="G01", eop=EOP)
    assert t.format == "sp3"
    assert t.time_system == "GPS"
    assert len(t) == 192
    times, r, v = t
    assert np.all(np.diff(times) == 900)
    radius = np.linalg.norm(r.astype(float), axis=1)
    assert np.all(np.abs(radius - 26560) < 600)
    # In an inertial frame the angular momentum holds still to 1e-3.
    h = np.linalg.norm(np.cross(r.astype(float), v.astype(float)), axis=1)
    assert (h.max() - h.min()) / h.max() < 1e-3
    assert any("eop.txt" in n for n in t.notes)
    assert t.epoch_utc[0] == "2019-04-06T23:59:42.000000Z"


def test_without_earth_orientation_a_note_says_so():
    with_eop = pramutik.read_trajectory(DAYS[0], satellite="G01", eop=EOP)
    without = pramutik.read_trajectory(DAYS[0], satellite="G01")
    assert any("UT1 = UTC" in n for n in without.notes)
    # UT1 - UTC = -0.13 s turns the Earth by 0.25 km at GPS height.
    d = np.linalg.norm((with_eop.r - without.r).astype(float), axis=1)
    assert 0.1 < d.max() < 0.5


def test_refusals():
    with pytest.raises(ValueError, match="G99 is not in the file"):
        pramutik.read_trajectory(DAYS[0], satellite="G99", eop=EOP)
    with pytest.raises(ValueError, match="name one"):
        pramutik.read_trajectory(DAYS[0], eop=EOP)
    with pytest.raises(ValueError, match="several trajectory files"):
        pramutik.read_trajectory(DAYS[0], EOP, satellite="G01")



def test_fit_with_the_forces_is_compares(model):
    """The force corrections through pramutik.fit: the tools' names, the
    trajectory's epoch, Cr A/m estimated and the drag refused; the fitted start
    and Cr A/m are those compare prints for the same records, the fitted
    orbit's residuals carry the force correction (those compare prints), the
    drag of an orbit without air is refused, and forces without the
    trajectory's epoch are refused."""
    from test_fit import COMPARE
    tr = pramutik.read_trajectory(*DAYS, satellite="G01", eop=EOP)
    t, r, v = tr
    fit = pramutik.fit(model, t, r, v=v, corrections="zonal+moon+sun+srp", trajectory=tr, eop=EOP,
                       estimate="srp", srp_area_mass=0.02)
    out = subprocess.run([COMPARE, "--model", str(JGM3), "--satellite", "G01", "--eop", str(EOP), "--corrections",
                          "zonal+moon+sun+srp", "--estimate", "srp", "--srp-area-mass", "0.02",
                          *map(str, DAYS)], check=True, capture_output=True, text=True).stdout
    start = re.search(r"fit: start r = (\S+) (\S+) (\S+) km", out)
    cr = float(re.search(r"fit: Cr A/m = (\S+)", out).group(1))
    assert np.max(np.abs(fit.r0 - np.array([np.longdouble(x) for x in start.groups()]))) < 1e-12
    p = fit.parameters
    assert p["Cr A/m"]["estimated"]
    assert float(p["Cr A/m"]["value"]) == pytest.approx(cr, rel=1e-6)  # printed to 7 digits
    # The fitted orbit's residuals, its force correction included, are the
    # ones compare prints (the largest |dr|, to its 5 digits), and within 1e-3
    # of the fit's rms, which holds the correction made at the first state
    # (measured 1.5e-4: 9 mm).
    fitted = pramutik.residuals_rtn(fit.orbit, fit.angles, t, r, v, precision="extended")
    largest = float(re.search(r"\n  all (.*)", out).group(1).split()[5])
    assert float(np.max(fitted.dr)) == pytest.approx(largest, rel=1e-4)
    assert float(np.sqrt(np.mean(fitted.dr.astype(float) ** 2))) == pytest.approx(float(fit.rms), rel=1e-3)
    drag = pramutik.fit(model, t, r, v=v, corrections="zonal+drag", trajectory=tr, estimate="drag")
    assert not drag.parameters["Cd A/m"]["estimated"]
    assert "do not resolve" in drag.parameters["Cd A/m"]["why"]
    with pytest.raises(ValueError, match="need the real epoch"):
        pramutik.fit(model, t, r, v=v, corrections="zonal+moon+sun")
    with pytest.raises(ValueError, match='estimate="srp" needs the radiation pressure'):
        pramutik.fit(model, t, r, v=v, corrections="zonal+moon", trajectory=tr, estimate="srp")
