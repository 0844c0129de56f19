"""Shared fixtures of the Python module's tests.

CTest sets PYTHONPATH to the built module, PRAMUTIK_SOURCE_DIR to the source
tree and PRAMUTIK_LIBRARY_VALUES to the program that prints the C++ library's
own results (tests/python/library_values.cpp)."""
import os
import pathlib
import subprocess

import numpy as np
import pytest

import pramutik

SOURCE_DIR = pathlib.Path(os.environ.get("PRAMUTIK_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
JGM3 = SOURCE_DIR / "data" / "jgm3.dat"


def show(x):
    """A longdouble with 21 significant digits, enough to tell any two apart."""
    return np.format_float_scientific(np.longdouble(x), precision=20, unique=False)


def assert_same_bits(got, wanted, what):
    """Every element of got equals wanted as an 80-bit value (and both are longdouble)."""
    got = np.asarray(got)
    wanted = np.asarray(wanted, dtype=np.longdouble)
    assert got.dtype == np.longdouble, f"{what}: dtype {got.dtype}, not longdouble"
    assert got.shape == wanted.shape, f"{what}: shape {got.shape}, not {wanted.shape}"
    differ = np.flatnonzero(got.ravel() != wanted.ravel())
    if differ.size:
        i = differ[0]
        pytest.fail(f"{what}: {differ.size} of {got.size} values differ; first at {i}: "
                    f"got {show(got.ravel()[i])}, wanted {show(wanted.ravel()[i])}")


class LibraryValues:
    """The records printed by library_values, parsed to longdouble."""

    def __init__(self, text):
        self.model = {}
        self.J = {}
        self.twoCentreJ = {}
        self.orbits = {}
        orbit = None
        for line in text.splitlines():
            label, *words = line.split()
            if label == "orbit":
                orbit = self.orbits.setdefault(int(words[0]), {"fields": {}, "at": []})
                continue
            if label in ("J", "twoCentreJ", "field"):
                key, value = words[0], np.longdouble(words[1])
                table = orbit["fields"] if label == "field" else getattr(self, label)
                table[key if label == "field" else int(key)] = value
                continue
            values = np.array([np.longdouble(w) for w in words])
            if label == "model":
                self.model = dict(zip(("mu", "re", "c", "sigma"), values))
            elif label == "at":
                orbit["at"].append(values)
            else:
                orbit[label] = values
        for orbit in self.orbits.values():
            orbit["at"] = np.array(orbit["at"])


@pytest.fixture(scope="session")
def library_values():
    program = os.environ.get("PRAMUTIK_LIBRARY_VALUES")
    if not program:
        pytest.fail("PRAMUTIK_LIBRARY_VALUES is not set: run the tests through CTest")
    out = subprocess.run([program, str(JGM3)], check=True, capture_output=True, text=True).stdout
    values = LibraryValues(out)
    assert len(values.orbits) == 6
    return values


@pytest.fixture(scope="session")
def model():
    return pramutik.Model(JGM3)
