"""The gravity model through the bindings: the same constants, harmonics and two
centres as the library, and the errors of a model file."""
import errno
import os
import pathlib
import tempfile

import numpy as np
import pytest

import pramutik
from conftest import SOURCE_DIR, assert_same_bits


def test_model_matches_the_library_bit_for_bit(model, library_values):
    for name, value in library_values.model.items():
        assert_same_bits(getattr(model, name), value, f"model {name}")
    assert_same_bits(model.J, [library_values.J[n] for n in range(71)], "J[0..70]")
    assert_same_bits(model.two_centre_J, [library_values.twoCentreJ[k] for k in range(17)],
                     "two-centre J[0..16]")


def test_default_model_is_the_packages_jgm3(model):
    # Model() reads the JGM-3 file the package carries, the same bits as data/jgm3.dat.
    packaged = pramutik.Model()
    assert pathlib.Path(packaged.path).parent == pathlib.Path(pramutik.__file__).parent / "data"
    for name in ("mu", "re", "c", "sigma"):
        assert_same_bits(getattr(packaged, name), getattr(model, name), name)
    assert_same_bits(packaged.J, model.J, "J")


def test_two_centres_reproduce_j2_and_j3(model):
    # The two centres are fitted to J2 and J3: their own J2 and J3 return them.
    assert abs(model.two_centre_J[2] / model.J[2] - 1) < 1e-17
    assert abs(model.two_centre_J[3] / model.J[3] - 1) < 1e-17
    assert type(model.c) is np.longdouble and 209 < model.c < 210


HEADER = "model\nfor the tests\n6378136.3\n3.986004415e14\n\n\n\n\n    n    m  1e6*Cnm  1e6*Snm\n"


@pytest.mark.parametrize("text, line, message", [
    (None, 12, 'malformed real "-1.8698764D-04"'),
    (HEADER + "2 0 -484.165374886470 0.0\n-3 0 0.957170590888 0.0\n", 11, "negative degree or order -3 0"),
    ("model\ntext\nsix thousand km\n3.986004415e14\n", 3, 'malformed real "six"'),
], ids=["D exponent (tests/data)", "negative degree", "letters for the radius"])
def test_malformed_model_raises_malformed_file_error_at_its_line(text, line, message):
    with tempfile.TemporaryDirectory() as folder:
        path = SOURCE_DIR / "tests" / "data" / "model_bad_number.dat"
        if text is not None:
            path = pathlib.Path(folder) / "bad.dat"
            path.write_text(text)
        with pytest.raises(pramutik.MalformedFileError) as error:
            pramutik.Model(path)
    assert isinstance(error.value, OSError)
    assert error.value.filename == str(path) and error.value.lineno == line
    assert error.value.code == "MalformedFile"
    assert str(error.value).startswith(f"{path}:{line}: ") and message in str(error.value)


def test_missing_model_file_raises_file_not_found_error():
    with tempfile.TemporaryDirectory() as folder:
        missing = pathlib.Path(folder) / "none.dat"
        with pytest.raises(FileNotFoundError) as error:
            pramutik.Model(missing)
    assert error.value.filename == str(missing) and error.value.errno == errno.ENOENT
    assert error.value.strerror == os.strerror(errno.ENOENT) and error.value.code == "FileNotOpened"
