"""The gravity model through the bindings: the same constants, harmonics and two
centres as the library, and the errors of a model file."""
import pathlib
import tempfile

import numpy as np
import pytest

import pramutik
from conftest import assert_same_bits


def test_model_matches_the_library_bit_for_bit(model, library_values):
    for name, value in library_values.model.items():
        assert_same_bits(getattr(model, name), value, f"model {name}")
    assert_same_bits(model.J, [library_values.J[n] for n in range(71)], "J[0..70]")
    assert_same_bits(model.two_centre_J, [library_values.twoCentreJ[k] for k in range(17)],
                     "two-centre J[0..16]")


def test_two_centres_reproduce_j2_and_j3(model):
    # The two centres are fitted to J2 and J3: their own J2 and J3 return them.
    assert abs(model.two_centre_J[2] / model.J[2] - 1) < 1e-17
    assert abs(model.two_centre_J[3] / model.J[3] - 1) < 1e-17
    assert type(model.c) is np.longdouble and 209 < model.c < 210


def test_missing_model_file_raises_os_error():
    with tempfile.TemporaryDirectory() as folder:
        missing = pathlib.Path(folder) / "none.dat"
        with pytest.raises(FileNotFoundError) as error:
            pramutik.Model(missing)
        assert error.value.filename == str(missing)
