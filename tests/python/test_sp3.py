"""Published precise orbits through the bindings: read_trajectory of several
SP3 files with a satellite and Earth-orientation data gives the library's
trajectory (the same records as compare reads), and its refusals."""
import pathlib

import numpy as np
import pytest

import pramutik
from conftest import SOURCE_DIR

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
