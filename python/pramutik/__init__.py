"""The intermediate orbit of an Earth satellite in extended precision.

The package holds the compiled module (pramutik._pramutik, whose names it
exports) and the JGM-3 gravity model that Model() reads by default
(data/jgm3.dat inside the package). help(pramutik._pramutik) gives the whole
description."""
from pramutik._pramutik import *  # noqa: F401,F403
from pramutik._pramutik import __doc__, __version__  # noqa: F401
