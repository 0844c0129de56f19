#!/usr/bin/env python3
"""The peer on the real orbits: SGP4 (with its deep-space part SDP4 for periods
of 225 minutes and more) fitted by least squares to the published precise
orbits of data/real-orbits, as the theory is fitted there, beside the theory's
own figures from pramutik-compare. Prints the Markdown tables of
docs/real-orbits.md ("the peer: SGP4 fitted to the same orbits").

Frame. The published SP3 positions (Earth-fixed) are turned into the GCRS with
the IAU 2006/2000A transformation of ERFA (eraC2t06a), UT1 - TAI and the
pole's x, y from data/real-orbits/eop/eop.txt by Lagrange interpolation over
the four nearest daily nodes (as the project's reader does). SGP4 gives its
positions in TEME of date; they are turned into the GCRS at each record by
    r_GCRS = NPB(t)^T R3(GMST82(UT1) - GAST06A(UT1, TT)) r_TEME,
TEME -> true equator and equinox of date by the angle from the uniform
equinox of GMST 1982 to the true one, then the bias-precession-nutation matrix
NPB (eraPnm06a) from the true equator and equinox of date to the GCRS. The
residuals are taken in the GCRS, record by record.

Fit. SGP4's mean elements at the first record (its epoch, taken in UTC, the
SGP4 time scale) and B*, by Levenberg-Marquardt (scipy least_squares, 'lm') on
the position residuals of the fitted records, equal weights, Jacobian by
central differences; the elements in non-singular form (n, e cos(varpi),
e sin(varpi), tan(i/2) cos(node), tan(i/2) sin(node), mean longitude) so that
near-circular and near-equatorial orbits are in the domain. Start: the
osculating elements of the first record (velocity from the 9-point Lagrange
derivative of the positions), refined by a fit over the first two
revolutions without B*; then the fit over the first day (the records with
t - t0 <= 86400 s, as compare counts them) and, from its result, the fit
over the whole span. sgp4init with the WGS72 constants (those of the element
sets SGP4 was made for; the fitted n absorbs the choice of mu), opsmode 'i'.
B*: fitted in the near-Earth branch (SGP4's drag; Lageos-2, Sentinel-3A),
held 0 in the deep-space one (--bstar auto): at GNSS and GEO heights SGP4's
atmosphere makes B* an empirical along-track quadratic, which the fits drive to
70 to 4e5 per Earth radius, predicting 3 to 720 km off after a one-day fit;
the figures of the other choice are printed beside (--bstar fit or hold for
one choice on every orbit).
With --no-lunisolar also the deep-space orbits without SGP4's lunisolar
secular and periodic terms (its resonance terms kept).

usage: sgp4_peer.py [--compare PRAMUTIK-COMPARE] [--jobs N] [--bstar auto|fit|hold]
                    [--no-lunisolar] [--output FILE] [SATELLITE ...]

Needs numpy, scipy, pyerfa and sgp4 (Debian: python3-numpy python3-scipy
python3-erfa python3-sgp4). Writes nothing but standard output, or FILE
whole (written beside and renamed) with --output.
"""
import argparse
import concurrent.futures
import importlib
import math
import os
import re
import subprocess
import sys
import tempfile
import time


def need(module, package):
    try:
        return importlib.import_module(module)
    except ImportError:
        sys.exit(f"sgp4_peer.py: the Python module '{module}' is missing "
                 f"(Debian package {package}: apt-get install {package})")


np = need("numpy", "python3-numpy")
erfa = need("erfa", "python3-erfa")
optimize = need("scipy.optimize", "python3-scipy")
sgp4api = need("sgp4.api", "python3-sgp4")
# The Python form of SGP4 whatever the installation (its attributes, which
# --no-lunisolar sets, are writable there; the C++ one of a pip install is the
# same algorithm).
sgp4model = need("sgp4.model", "python3-sgp4")

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SP3 = os.path.join(ROOT, "data", "real-orbits", "sp3")
EOP = os.path.join(ROOT, "data", "real-orbits", "eop", "eop.txt")
MODEL = os.path.join(ROOT, "data", "jgm3.dat")
WUM = [f"WUM0MGXFIN_2019{d:03d}0000_01D_15M_ORB.SP3" for d in range(97, 105)]

# The orbits of scripts/real_orbits_theory.sh and the theory's options of its
# last row per orbit (every force, the radiation and for the low orbit the
# drag parameter estimated): name, SP3 id, files, compare options.
CASES = [
    ("Lageos-2", "L52", ["ilrsa.orb.lageos2.180804.v70.sp3"],
     "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.000789 --estimate srp"),
    ("Sentinel-3A", "L74", ["ssas3a20.b18358.e19003.DG_.sp3"],
     "--corrections zonal+tesseral+moon+sun+srp+drag --srp-area-mass 0.013 --drag-area-mass 0.022 "
     "--density-scale 0.3 --bulge-exponent 6 --estimate srp,drag"),
    ("GPS G01", "G01", WUM, "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.013 --estimate srp"),
    ("GLONASS R01", "R01", WUM, "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.013 --estimate srp"),
    ("Galileo E01", "E01", WUM, "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.013 --estimate srp"),
    ("BeiDou C01 (GEO)", "C01", WUM, "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.013 --estimate srp"),
    ("BeiDou C06 (IGSO)", "C06", WUM, "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.013 --estimate srp"),
    ("BeiDou C11 (MEO)", "C11", WUM, "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.013 --estimate srp"),
    ("QZSS J01", "J01", WUM, "--corrections zonal+tesseral+moon+sun+srp --srp-area-mass 0.013 --estimate srp"),
]

DAY = 86400.0
MU72 = 398600.8  # km^3/s^2, WGS72 (SGP4's constants)


class InputError(Exception):
    pass


# ---------------------------------------------------------------- input

def read_sp3(path, satellite):
    """The records of one satellite in an SP3-c/d file: (time system, list of
    ((y, m, d, h, mi, s), r_itrs km)). Positions of 0 or >= 999999 are missing
    values and left out."""
    records, system, epoch = [], None, None
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise InputError(f"{path}: cannot be read ({e.strerror})")
    if not lines or not lines[0].startswith("#") or lines[0][1:2] not in ("a", "b", "c", "d"):
        raise InputError(f"{path}:1: not an SP3 file (the first line does not start with #a..#d)")
    for k, line in enumerate(lines, 1):
        if line.startswith("%c") and system is None:
            system = line[9:12].strip()
        elif line.startswith("*"):
            fields = line[1:].split()
            try:
                y, mo, d, h, mi = (int(x) for x in fields[:5])
                s = float(fields[5])
            except (ValueError, IndexError):
                raise InputError(f"{path}:{k}: an epoch line that cannot be read")
            if not (1900 < y < 2200 and 1 <= mo <= 12 and 1 <= d <= 31 and 0 <= h < 24 and 0 <= mi < 60
                    and 0 <= s < 61):
                raise InputError(f"{path}:{k}: an epoch out of range")
            epoch = (y, mo, d, h, mi, s)
        elif line.startswith("P") and line[1:4] == satellite:
            if epoch is None:
                raise InputError(f"{path}:{k}: a position before the first epoch line")
            try:
                r = [float(line[4 + 14 * j:18 + 14 * j]) for j in range(3)]
            except ValueError:
                raise InputError(f"{path}:{k}: a position that cannot be read")
            if not all(math.isfinite(x) for x in r):
                raise InputError(f"{path}:{k}: a position that is not finite")
            if all(x == 0.0 for x in r) or any(abs(x) >= 999999.0 for x in r):
                continue
            records.append((epoch, r))
    if system not in ("GPS", "TAI", "UTC"):
        raise InputError(f"{path}: time system '{system}' (GPS, TAI or UTC are read)")
    return system, records


def read_eop(path):
    """MJD, xp, yp (arcsec), UT1 - UTC (s) per line; '#' starts a comment."""
    rows = []
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            for k, line in enumerate(f, 1):
                line = line.split("#")[0].strip()
                if not line:
                    continue
                try:
                    mjd, xp, yp, dut = (float(x) for x in line.split()[:4])
                except ValueError:
                    raise InputError(f"{path}:{k}: a line that is not MJD xp yp UT1-UTC")
                rows.append((mjd, xp, yp, dut))
    except OSError as e:
        raise InputError(f"{path}: cannot be read ({e.strerror})")
    if len(rows) < 4:
        raise InputError(f"{path}: fewer than four nodes")
    t = np.array(rows)
    # UT1 - TAI: no step at a leap second.
    tai_utc = np.array([erfa.dat(*erfa.jd2cal(2400000.5, m)[:3], 0.0) for m in t[:, 0]])
    return t[:, 0], t[:, 1], t[:, 2], t[:, 3] - tai_utc


def lagrange4(nodes, values, x):
    """Lagrange interpolation over the four nearest nodes (two each side; at
    the end of a run of nodes at most 1.5 of the smallest step apart, the
    four nearest inside it). Refuses a moment outside the runs."""
    step = np.min(np.diff(nodes))
    gap = np.nonzero(np.diff(nodes) > 1.5 * step)[0]
    starts, ends = np.r_[0, gap + 1], np.r_[gap, len(nodes) - 1]
    out = np.empty_like(x)
    for k, xi in enumerate(x):
        run = [q for q in range(len(starts)) if nodes[starts[q]] <= xi <= nodes[ends[q]]]
        if not run or ends[run[0]] - starts[run[0]] < 3:
            raise InputError(f"{EOP}: MJD {xi:.5f} outside the table's runs of four nodes or more")
        lo_run, hi_run = starts[run[0]], ends[run[0]]
        j = int(np.searchsorted(nodes, xi, side="right")) - 1
        lo = min(max(j - 1, lo_run), hi_run - 3)
        xs, ys = nodes[lo:lo + 4], values[lo:lo + 4]
        s = 0.0
        for a in range(4):
            w = 1.0
            for b in range(4):
                if b != a:
                    w *= (xi - xs[b]) / (xs[a] - xs[b])
            s += w * ys[a]
        out[k] = s
    return out


class Orbit:
    """A published orbit in the GCRS: t (s from the first record), r (km),
    the TT, UT1 and UTC of each record (two-part JD) and the matrices
    TEME of date -> GCRS."""

    def __init__(self, files, satellite):
        system, records = None, []
        for f in files:
            s, rec = read_sp3(f, satellite)
            if system is not None and s != system:
                raise InputError(f"{f}: time system {s}, the files before it {system}")
            system = s
            records += rec
        if len(records) < 20:
            raise InputError(f"{', '.join(files)}: {len(records)} records of {satellite} (at least 20 needed)")
        scale = "UTC" if system == "UTC" else ""
        jd = np.array([erfa.dtf2d(scale, *e) for e, _ in records])
        if system == "UTC":
            tai = np.array(erfa.utctai(jd[:, 0], jd[:, 1])).T
        elif system == "GPS":
            tai = np.stack([jd[:, 0], jd[:, 1] + 19.0 / DAY], axis=1)
        else:
            tai = jd
        t = ((tai[:, 0] - tai[0, 0]) + (tai[:, 1] - tai[0, 1])) * DAY
        order = np.argsort(t, kind="stable")
        keep = [order[0]] + [b for a, b in zip(order[:-1], order[1:]) if t[b] - t[a] > 1e-3]  # joined days
        tai = tai[keep]
        r_itrs = np.array([records[k][1] for k in keep])
        self.t = t[keep] - t[keep[0]]
        self.tt = np.stack([tai[:, 0], tai[:, 1] + 32.184 / DAY], axis=1)
        self.utc = np.array(erfa.taiutc(tai[:, 0], tai[:, 1])).T
        mjd_nodes, xp, yp, ut1_tai = read_eop(EOP)
        mjd_tt = (self.tt[:, 0] - 2400000.5) + self.tt[:, 1]
        dta = lagrange4(mjd_nodes, ut1_tai, mjd_tt)
        xpr = lagrange4(mjd_nodes, xp, mjd_tt) * erfa.DAS2R
        ypr = lagrange4(mjd_nodes, yp, mjd_tt) * erfa.DAS2R
        self.ut1 = np.array(erfa.taiut1(tai[:, 0], tai[:, 1], dta)).T
        tt1, tt2, u1, u2 = self.tt[:, 0], self.tt[:, 1], self.ut1[:, 0], self.ut1[:, 1]
        c2t = erfa.c2t06a(tt1, tt2, u1, u2, xpr, ypr)          # r_ITRS = C2T r_GCRS
        self.r = np.einsum("nji,nj->ni", c2t, r_itrs)
        npb = erfa.pnm06a(tt1, tt2)                              # r_TOD = NPB r_GCRS
        eq = erfa.gmst82(u1, u2) - erfa.gst06a(u1, u2, tt1, tt2)  # TEME -> TOD: R3(GMST82 - GAST)
        rz = erfa.rz(eq, np.broadcast_to(np.eye(3), (len(eq), 3, 3)).copy())
        self.gcrs_from_teme = np.einsum("nji,njk->nik", npb, rz)
        self.minutes = self.t / 60.0


# ---------------------------------------------------------------- SGP4

def classical(x):
    """(n, k, h, p, q, lambda, B*) -> n, e, i, node, argp, M, B*."""
    n, k, h, p, q, lam, bstar = x
    e = math.hypot(k, h)
    varpi = math.atan2(h, k)
    node = math.atan2(q, p)
    inc = 2.0 * math.atan(math.hypot(p, q))
    twopi = 2.0 * math.pi
    return n, e, inc, node % twopi, (varpi - node) % twopi, (lam - varpi) % twopi, bstar


def lagrange_derivative(t, r, at, points=9):
    """d r / dt at `at` of the Lagrange polynomial through the `points` nearest records."""
    idx = np.argsort(np.abs(t - at))[:points]
    ts, rs = t[idx], r[idx]
    d = np.zeros(3)
    for a in range(points):
        # derivative of the a-th basis polynomial at `at`
        s = 0.0
        for b in range(points):
            if b == a:
                continue
            prod = 1.0 / (ts[a] - ts[b])
            for c in range(points):
                if c != a and c != b:
                    prod *= (at - ts[c]) / (ts[a] - ts[c])
            s += prod
        d += s * rs[a]
    return d


def osculating_start(orbit):
    m = orbit.gcrs_from_teme[0]
    r = m.T @ orbit.r[0]
    v = m.T @ lagrange_derivative(orbit.t, orbit.r, 0.0)
    hv = np.cross(r, v)
    rn, v2 = np.linalg.norm(r), v @ v
    a = 1.0 / (2.0 / rn - v2 / MU72)
    ev = np.cross(v, hv) / MU72 - r / rn
    e = np.linalg.norm(ev)
    inc = math.acos(hv[2] / np.linalg.norm(hv))
    node = math.atan2(hv[0], -hv[1])
    # angles in the orbit plane from the node line
    nvec = np.array([math.cos(node), math.sin(node), 0.0])
    w = hv / np.linalg.norm(hv)
    argp = math.atan2(np.cross(nvec, ev) @ w, nvec @ ev)
    nu = math.atan2(np.cross(ev, r) @ w, ev @ r)
    ecc_anom = 2.0 * math.atan(math.sqrt((1 - e) / (1 + e)) * math.tan(nu / 2))
    mean = ecc_anom - e * math.sin(ecc_anom)
    varpi = node + argp
    n = math.sqrt(MU72 / a ** 3) * 60.0  # rad/min
    tq = math.tan(inc / 2)
    return np.array([n, e * math.cos(varpi), e * math.sin(varpi), tq * math.cos(node), tq * math.sin(node),
                     varpi + mean, 0.0])


class Sgp4Model:
    def __init__(self, orbit, lunisolar=True):
        self.orbit = orbit
        self.lunisolar = lunisolar
        self.epoch = (orbit.utc[0, 0] - 2433281.5) + orbit.utc[0, 1]  # days from 1949-12-31 00:00 UTC
        self.branch = None

    def satrec(self, x):
        n, e, inc, node, argp, mean, bstar = classical(x)
        s = sgp4model.Satrec()
        s.sgp4init(sgp4api.WGS72, "i", 1, self.epoch, bstar, 0.0, 0.0, e, argp, inc, mean, n, node)
        if s.method == "d" and not self.lunisolar:
            # SGP4's lunisolar part off: its periodic coefficients and secular
            # rates (the resonance of the Earth's field kept, its phase rate
            # without the lunisolar rates).
            for a in ("e3", "ee2", "se2", "se3", "sgh2", "sgh3", "sgh4", "sh2", "sh3", "si2", "si3", "sl2",
                      "sl3", "sl4", "xgh2", "xgh3", "xgh4", "xh2", "xh3", "xi2", "xi3", "xl2", "xl3", "xl4",
                      "peo", "pgho", "pho", "pinco", "plo"):
                setattr(s, a, 0.0)
            if s.irez == 1:
                s.xfact -= s.dmdt + s.domdt + s.dnodt
            elif s.irez == 2:
                s.xfact -= s.dmdt + 2.0 * s.dnodt
            s.dedt = s.didt = s.dmdt = s.dnodt = s.domdt = 0.0
        self.branch = ("SDP4" + {0: "", 1: ", 1-day resonance", 2: ", 12-h resonance"}[s.irez]) \
            if s.method == "d" else "SGP4"
        return s

    def positions(self, x, idx):
        """GCRS positions (km) at the records idx; NaN where SGP4 fails."""
        s = self.satrec(x)
        out = np.full((len(idx), 3), np.nan)
        if s.error:
            return out
        prop = s.sgp4_tsince
        m = self.orbit.minutes
        for j, k in enumerate(idx):
            err, r, _ = prop(m[k])
            if err:
                return out
            out[j] = r
        return np.einsum("nij,nj->ni", self.orbit.gcrs_from_teme[idx], out)

    def residuals(self, x, idx):
        d = (self.positions(x, idx) - self.orbit.r[idx]).ravel()
        d[~np.isfinite(d)] = 1e5  # km: SGP4 refused these elements
        return d


def fit(model, x0, idx, free):
    """Least squares over the records idx; `free` the indices of x fitted."""
    deep = x0[0] < 2.0 * math.pi / 225.0
    steps = np.array([1e-10, 1e-8, 1e-8, 1e-8, 1e-8, 1e-8, 1e-3 if deep else 1e-6])
    free = list(free)

    def full(y):
        x = x0.copy()
        x[free] = y
        return x

    def fun(y):
        return model.residuals(full(y), idx)

    def jac(y):
        cols = []
        for j, f in enumerate(free):
            yp, ym = y.copy(), y.copy()
            yp[j] += steps[f]
            ym[j] -= steps[f]
            cols.append((fun(yp) - fun(ym)) / (2 * steps[f]))
        return np.array(cols).T

    sol = optimize.least_squares(fun, x0[free], jac=jac, method="lm", x_scale="jac", xtol=1e-13, ftol=1e-13,
                                 gtol=1e-13, max_nfev=400)
    return full(sol.x), sol


def measure(case, bstar, lunisolar_off):
    """SGP4 fitted to one orbit: the figures of the fit over day 1 and over the
    span with B* as `bstar` says ("auto": fitted in the near-Earth branch,
    held 0 in the deep-space one; "fit"; "hold"), with the other choice
    beside them ("alt_"), and without the lunisolar terms ("nols_", B* as in
    the main run, deep-space orbits only)."""
    name, sat, files, _ = case
    t0 = time.time()
    orbit = Orbit([os.path.join(SP3, f) for f in files], sat)
    out = {"name": name, "sat": sat, "records": len(orbit.t), "span": orbit.t[-1] / DAY}
    day1 = np.nonzero(orbit.t <= DAY + 1e-6)[0]
    rest = np.nonzero(orbit.t > DAY + 1e-6)[0]
    every = np.arange(len(orbit.t))
    model = Sgp4Model(orbit)
    x = osculating_start(orbit)
    period = 2.0 * math.pi / x[0] * 60.0
    x, _ = fit(model, x, np.nonzero(orbit.t <= 2.0 * period)[0], range(6))
    model.satrec(x)
    out["branch"] = model.branch
    deep = model.branch.startswith("SDP4")
    fitted = {"auto": not deep, "fit": True, "hold": False}[bstar]
    out["bstar_fitted"] = fitted
    runs = [("", True, fitted), ("alt_", True, not fitted)]
    if lunisolar_off and deep:
        runs.append(("nols_", False, fitted))
    out["ok"] = True
    for variant, lunisolar, free_bstar in runs:
        model = Sgp4Model(orbit, lunisolar)
        free = range(7) if free_bstar else range(6)
        x1, sol1 = fit(model, x, day1, free)
        dr = np.linalg.norm(model.positions(x1, every) - orbit.r, axis=1)
        out[variant + "d1_rms"] = math.sqrt(np.mean(dr[day1] ** 2))
        out[variant + "d1_max"] = dr[day1].max()
        out[variant + "rest_max"] = dr[rest].max() if len(rest) else float("nan")
        out[variant + "d1_bstar"] = x1[6]
        xs, sols = fit(model, x1, every, free)
        dr = np.linalg.norm(model.positions(xs, every) - orbit.r, axis=1)
        out[variant + "span_rms"] = math.sqrt(np.mean(dr ** 2))
        out[variant + "span_max"] = dr.max()
        out[variant + "span_bstar"] = xs[6]
        out["ok"] = out["ok"] and sol1.success and sols.success
        if variant == "":
            n, e, inc, *_ = classical(xs)
            out["elements"] = (n, e, math.degrees(inc))
    out["seconds"] = time.time() - t0
    return out


# ---------------------------------------------------------------- the theory

def theory(compare, case):
    """The theory's figures from pramutik-compare, fitted over day 1 and over
    the span: rms, max within day 1, max after it; rms and max over the span."""
    name, sat, files, options = case
    base = [compare, "--model", MODEL, "--satellite", sat, "--eop", EOP] + options.split()
    paths = [os.path.join(SP3, f) for f in files]
    out = {}
    for label, extra in (("d1", ["--fit-days", "1"]), ("span", [])):
        p = subprocess.run(base + extra + paths, capture_output=True, text=True)
        text = p.stdout + p.stderr
        rms = None
        inside = after = 0.0
        for line in text.splitlines():
            m = re.match(r"fit: converged .*?: rms ([0-9.eE+-]+) km", line)
            if m:
                rms = float(m.group(1))
            f = line.split()
            if len(f) >= 11 and f[0].isdigit():
                day, dr = int(f[0]), float(f[6])
                if label == "span" or day <= 1:
                    inside = max(inside, dr)
                else:
                    after = max(after, dr)
        if p.returncode != 0 or rms is None:
            raise InputError(f"{compare} on {sat}: no converged fit (exit {p.returncode}): "
                             f"{text.strip().splitlines()[-1] if text.strip() else ''}")
        out[label + "_rms"], out[label + "_max"] = rms, inside
        if label == "d1":
            out["rest_max"] = after
    return out


# ---------------------------------------------------------------- report

def g(x):
    return "-" if x is None or (isinstance(x, float) and math.isnan(x)) else f"{x:.3g}"


def ratio(x):
    return f"{x:.0f}" if x >= 100 else f"{x:.3g}"


def tables(results, theories):
    lines = []
    head = "| orbit | SGP4 fitted over day 1: rms / day 1 max / the rest max | SGP4 fitted over the span: rms / max |"
    rule = "|---|---|---|"
    if theories:
        head += (" theory fitted over day 1: rms / day 1 max / the rest max | theory fitted over the span: rms / max"
                 " | SGP4 / theory: day 1 rms, span rms |")
        rule += "---|---|---|"
    lines += [head, rule]
    for r in results:
        row = (f"| {r['name']} | {g(r['d1_rms'])} / {g(r['d1_max'])} / {g(r['rest_max'])} "
               f"| {g(r['span_rms'])} / {g(r['span_max'])} |")
        th = theories.get(r["sat"]) if theories else None
        if th:
            row += (f" {g(th['d1_rms'])} / {g(th['d1_max'])} / {g(th['rest_max'])} "
                    f"| {g(th['span_rms'])} / {g(th['span_max'])} "
                    f"| {ratio(r['d1_rms'] / th['d1_rms'])}, {ratio(r['span_rms'] / th['span_rms'])} |")
        lines.append(row)
    lunisolar_off = any("nols_d1_rms" in r for r in results)
    lines += ["", "| orbit | records, span | SGP4 branch | fitted over the span: n (rev/day), e, i (deg) "
              "| B* (1/Earth radii): day 1, span | B* the other way: day 1 rms / the rest max, span rms / max"
              + (" | without the lunisolar terms: day 1 rms / the rest max, span rms / max" if lunisolar_off else "")
              + " | time (s) |",
              "|---|---|---|---|---|---|" + ("---|" if lunisolar_off else "") + "---|"]
    for r in results:
        n, e, inc = r["elements"]
        b = f"fitted: {r['d1_bstar']:.3g}, {r['span_bstar']:.3g}" if r["bstar_fitted"] else "held 0"
        alt = (f"fitted ({r['alt_d1_bstar']:.3g}, {r['alt_span_bstar']:.3g}): " if not r["bstar_fitted"]
               else "held 0: ")
        row = (f"| {r['name']} | {r['records']}, {r['span']:.2f} d | {r['branch']} "
               f"| {n * 1440 / (2 * math.pi):.6f}, {e:.5f}, {inc:.3f} | {b} "
               f"| {alt}{g(r['alt_d1_rms'])} / {g(r['alt_rest_max'])}, {g(r['alt_span_rms'])} / "
               f"{g(r['alt_span_max'])}")
        if lunisolar_off:
            row += (f" | {g(r['nols_d1_rms'])} / {g(r['nols_rest_max'])}, {g(r['nols_span_rms'])} / "
                    f"{g(r['nols_span_max'])}" if "nols_d1_rms" in r else " | -")
        flag = "" if r["ok"] else " (a fit stopped at its evaluation limit)"
        lines.append(row + f" | {r['seconds']:.1f}{flag} |")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("satellites", nargs="*", help="SP3 ids (default: every orbit)")
    ap.add_argument("--compare", help="pramutik-compare: the theory's figures beside SGP4's")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--bstar", choices=("auto", "fit", "hold"), default="auto",
                    help="B*: fitted in the near-Earth branch and held 0 in the deep-space one (auto), "
                         "fitted everywhere, or held 0 everywhere")
    ap.add_argument("--no-lunisolar", action="store_true",
                    help="also the deep-space orbits without SGP4's lunisolar terms")
    ap.add_argument("--output", help="write the tables to this file (whole or not at all)")
    a = ap.parse_args()
    known = [c[1] for c in CASES]
    for s in a.satellites:
        if s not in known:
            sys.exit(f"sgp4_peer.py: unknown satellite {s} (known: {' '.join(known)})")
    if a.compare and not os.access(a.compare, os.X_OK):
        sys.exit(f"sgp4_peer.py: {a.compare} is not an executable program")
    if a.jobs < 1:
        sys.exit("sgp4_peer.py: --jobs must be at least 1")
    if a.output and not os.path.isdir(os.path.dirname(os.path.abspath(a.output))):
        sys.exit(f"sgp4_peer.py: {a.output}: its folder does not exist")
    cases = [c for c in CASES if not a.satellites or c[1] in a.satellites]
    try:
        with concurrent.futures.ProcessPoolExecutor(max_workers=a.jobs) as pool:
            futures = [pool.submit(measure, c, a.bstar, a.no_lunisolar) for c in cases]
            thfut = {c[1]: pool.submit(theory, a.compare, c) for c in cases} if a.compare else {}
            results = [f.result() for f in futures]
            theories = {k: f.result() for k, f in thfut.items()}
    except InputError as e:
        sys.exit(f"sgp4_peer.py: {e}")
    text = tables(results, theories)
    if a.output:
        folder = os.path.dirname(os.path.abspath(a.output))
        tmp = None
        try:
            fd, tmp = tempfile.mkstemp(dir=folder, prefix=".sgp4_peer.")
            with os.fdopen(fd, "w") as f:
                f.write(text)
            os.replace(tmp, a.output)
        except OSError as e:
            if tmp and os.path.exists(tmp):
                os.unlink(tmp)
            sys.exit(f"sgp4_peer.py: {a.output}: cannot be written ({e.strerror}); nothing written")
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
