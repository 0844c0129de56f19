"""The Python package pramutik, its module built by the project's CMake.

setuptools calls CMake instead of compiling: the package's compiled module
pramutik._pramutik is the target pramutik_python of python/CMakeLists.txt,
built with the library exactly as the C++ programs are (long double,
-ffp-contract=off), for the interpreter that runs this script, and installed
stripped of its debugging sections beside the package's model data/jgm3.dat. The version is the CMake project's. See pyproject.toml.

Environment:
    PRAMUTIK_CMAKE_BUILD_DIR  a build folder to reuse: one configured for this
                              interpreter is built (target pramutik_python) as
                              it is; an empty or new one is configured first.
                              Default: a folder under setuptools' build folder.
    CMAKE_BUILD_PARALLEL_LEVEL  compile jobs (default: the CPUs this process
                              may run on)
"""
import glob
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*pramutik\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text)
    if match is None:
        raise RuntimeError(f"{ROOT / 'CMakeLists.txt'}: no project(pramutik VERSION X.Y.Z)")
    return match.group(1)


def cached_value(build_dir, name):
    """A variable of CMakeCache.txt in build_dir, or None."""
    cache = pathlib.Path(build_dir) / "CMakeCache.txt"
    if not cache.is_file():
        return None
    for line in cache.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return None


class CMakeBuild(build_ext):
    """Builds the extension pramutik with CMake and copies the module."""

    def build_extension(self, ext):
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("cmake is not found (Debian: apt-get install cmake)")
        build_dir = os.environ.get("PRAMUTIK_CMAKE_BUILD_DIR") or os.path.join(self.build_temp, "cmake")
        build_dir = os.path.abspath(build_dir)
        configured = cached_value(build_dir, "Python_EXECUTABLE")
        if configured is None:
            subprocess.run([cmake, "-S", str(ROOT), "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                            f"-DPython_EXECUTABLE={sys.executable}", "-DPRAMUTIK_TESTS=OFF",
                            "-DPRAMUTIK_BENCHMARKS=OFF"], check=True)
        elif os.path.realpath(configured) != os.path.realpath(sys.executable):
            raise RuntimeError(f"{build_dir} builds the module for {configured}, not for {sys.executable}")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(len(os.sched_getaffinity(0)))
        subprocess.run([cmake, "--build", build_dir, "--target", "pramutik_python", "--parallel", jobs],
                       check=True)
        built = glob.glob(os.path.join(build_dir, "python", "pramutik", "_pramutik*.so"))
        if len(built) != 1:
            raise RuntimeError(f"{build_dir}/python/pramutik holds {len(built)} modules _pramutik*.so, not one "
                               "(was the module configured? it needs numpy, pybind11 and Python's headers)")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)
        # Without the debugging sections: the same code, a tenth of the size.
        strip = shutil.which("strip")
        if strip is not None:
            subprocess.run([strip, "--strip-unneeded", target], check=True)
        # The model that Model() reads by default, inside the package.
        data = os.path.join(os.path.dirname(target), "data")
        os.makedirs(data, exist_ok=True)
        shutil.copyfile(ROOT / "data" / "jgm3.dat", os.path.join(data, "jgm3.dat"))


# setuptools' own files (its build folder and the egg-info) go beside the
# CMake build that is reused, else into build-python/, out of the source files.
SETUP_BUILD = os.path.join(os.environ["PRAMUTIK_CMAKE_BUILD_DIR"], "setuptools") \
    if os.environ.get("PRAMUTIK_CMAKE_BUILD_DIR") else str(ROOT / "build-python")
os.makedirs(SETUP_BUILD, exist_ok=True)

setup(
    version=project_version(),
    # The package pramutik: python/pramutik/__init__.py, the compiled module
    # pramutik._pramutik and the model data/jgm3.dat (both from build_ext).
    packages=["pramutik"],
    package_dir={"pramutik": "python/pramutik"},
    py_modules=[],
    ext_modules=[Extension("pramutik._pramutik", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": SETUP_BUILD}, "egg_info": {"egg_base": SETUP_BUILD}},
    zip_safe=False,
)
