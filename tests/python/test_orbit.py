"""The orbit through the bindings: the same bits as the C++ library, one call of
propagate equal to a loop of single calls, and inputs kept to their last bit."""
import numpy as np
import pytest

import pramutik
from conftest import assert_same_bits

VARIANTS = range(1, 7)


@pytest.mark.parametrize("variant", VARIANTS)
def test_round_trip_and_500_days_match_the_library_bit_for_bit(model, library_values, variant):
    wanted = library_values.orbits[variant]
    r0, v0 = wanted["state"][:3], wanted["state"][3:]
    orbit = pramutik.Orbit.from_state(model, r0, v0)

    for name, value in wanted["fields"].items():
        assert_same_bits(getattr(orbit, name), value, f"orbit {variant}: {name}")
    angles = orbit.angles(r0, v0)
    assert_same_bits(np.array(angles), wanted["angles"], f"orbit {variant}: angles of the start")

    r1, v1 = orbit.state(*angles)
    assert_same_bits(np.concatenate([r1, v1]), wanted["roundtrip"], f"orbit {variant}: round trip")

    t = wanted["at"][:, 0]
    assert t[-1] == 500 * 86400
    r, v = orbit.propagate(angles, t)
    assert_same_bits(r, wanted["at"][:, 1:4], f"orbit {variant}: positions over 500 days")
    assert_same_bits(v, wanted["at"][:, 4:7], f"orbit {variant}: velocities over 500 days")


@pytest.mark.parametrize("variant", VARIANTS)
def test_propagate_equals_a_loop_of_single_states(model, library_values, variant):
    state = library_values.orbits[variant]["state"]
    orbit = pramutik.Orbit.from_state(model, state[:3], state[3:])
    l0, g0, h0 = orbit.angles(state[:3], state[3:])
    # Times of both signs, not whole seconds, as longdouble and as float64.
    t = np.linspace(-3 * 86400, 40 * 86400, 37, dtype=np.longdouble) + np.longdouble("0.123456789012345678")
    r, v = orbit.propagate((l0, g0, h0), t)
    assert r.shape == v.shape == (t.size, 3)
    for i, ti in enumerate(t):
        ri, vi = orbit.state(orbit.nL * ti + l0, orbit.nG * ti + g0, orbit.nH * ti + h0)
        assert_same_bits(r[i], ri, f"position at t = {ti}")
        assert_same_bits(v[i], vi, f"velocity at t = {ti}")
    t64 = t.astype(np.float64)
    r64, _ = orbit.propagate(np.array([l0, g0, h0]), t64)
    r64_as_longdouble, _ = orbit.propagate((l0, g0, h0), t64.astype(np.longdouble))
    assert_same_bits(r64, r64_as_longdouble, "float64 times, converted exactly")


def test_longdouble_inputs_keep_their_last_bits(model, library_values):
    state = library_values.orbits[1]["state"]
    r0, v0 = state[:3], state[3:]
    # The catalogue state is not a double: rounded to float64 it is another state.
    assert np.any(r0 != r0.astype(np.float64))
    exact = pramutik.Orbit.from_state(model, r0, v0)
    rounded = pramutik.Orbit.from_state(model, r0.astype(np.float64), v0.astype(np.float64))
    assert exact.energy_integral != rounded.energy_integral
    assert_same_bits(exact.energy_integral, library_values.orbits[1]["fields"]["energy_integral"],
                     "energy integral of the extended state")

    # One unit in the last place of l reaches the library and moves the state.
    l, g, h = exact.angles(r0, v0)
    l_next = np.nextafter(l, np.longdouble(10))
    assert float(l_next) == float(l)
    assert np.any(exact.state(l_next, g, h)[0] != exact.state(l, g, h)[0])

    # A float64 argument is the same as its exact longdouble value.
    lf = float(l)
    assert_same_bits(np.concatenate(exact.state(lf, g, h)),
                     np.concatenate(exact.state(np.longdouble(lf), g, h)), "float64 angle")


def test_results_are_longdouble(model, library_values):
    state = library_values.orbits[2]["state"]
    orbit = pramutik.Orbit.from_state(model, list(state[:3]), tuple(state[3:]))
    assert all(type(x) is np.longdouble for x in orbit.angles(state[:3], state[3:]))
    assert all(type(getattr(orbit, name)) is np.longdouble for name in ("a", "e", "s", "alpha", "nL", "nG", "nH"))
    r, v = orbit.state(0, 0, 0)
    assert r.dtype == v.dtype == np.longdouble and r.shape == v.shape == (3,)


def test_bad_arguments_raise_value_error(model, library_values):
    state = library_values.orbits[1]["state"]
    orbit = pramutik.Orbit.from_state(model, state[:3], state[3:])
    with pytest.raises(ValueError, match="3 components x, y, z; this one has shape \\(2,\\)"):
        pramutik.Orbit.from_state(model, state[:2], state[3:])
    with pytest.raises(ValueError, match="one-dimensional array of times, not of shape \\(2, 2\\)"):
        orbit.propagate((0, 0, 0), np.zeros((2, 2)))
    with pytest.raises(TypeError):
        orbit.state("x", 0, 0)


R0 = [7000.0, 0.0, 1000.0]  # km, a low orbit's start


@pytest.mark.parametrize("r, v, code, message", [
    (R0, [0.0, 12.0, 3.0], "NotBound", "the state is not bound: energy integral 40.21"),
    (R0, [7.0, 0.0, 1.0], "Radial", "the state moves along the radius: third integral"),
    ([6000.0, 0.0, 100.0], [0.0, 7.5, 1.0], "Collision", "the state lies inside the reference body"),
    ([7000.0, 0.0, "c sigma"], [0.0, 7.6, 0.0], "Equatorial", "the orbit lies in the plane of the centres"),
], ids=["hyperbolic", "radial", "inside the Earth", "in the plane of the centres"])
def test_states_outside_the_domain_raise_domain_error(model, r, v, code, message):
    r = [model.c * model.sigma if x == "c sigma" else x for x in r]
    with pytest.raises(pramutik.DomainError) as error:
        pramutik.Orbit.from_state(model, r, v)
    assert isinstance(error.value, ValueError)
    assert error.value.code == code and str(error.value).startswith(message)


def test_values_that_are_not_finite_raise_value_error(model):
    with pytest.raises(ValueError, match="the state has a component that is not finite") as error:
        pramutik.Orbit.from_state(model, [7000.0, 0.0, np.nan], [0.0, 7.5, 1.0])
    assert error.value.code == "InvalidArgument" and not isinstance(error.value, pramutik.DomainError)
    orbit = pramutik.Orbit.from_state(model, R0, [0.0, 7.0, 3.0])
    with pytest.raises(ValueError, match="the state has a component that is not finite"):
        orbit.angles(R0, [0.0, np.inf, 3.0])
    with pytest.raises(ValueError, match="an angle is not finite"):
        orbit.state(0.0, np.inf, 0.0)
    with pytest.raises(ValueError, match="the time step is not finite"):
        orbit.propagate((0.0, 0.0, 0.0), [0.0, np.nan])


def test_propagate_refuses_times_beyond_the_tested_span(model):
    # A zonally corrected orbit ran away to 3.4e9 km at 1e20 s: the first-order
    # theory is refused beyond the 500 days either way that it is tested over,
    # before any state is computed; 500 days is still given.
    for zonal_degree in (None, 70):
        extra = {} if zonal_degree is None else {"zonal_degree": zonal_degree}
        orbit = pramutik.Orbit.from_state(model, R0, [0.0, 7.0, 3.0], **extra)
        angles = orbit.angles(R0, [0.0, 7.0, 3.0])
        r, _ = orbit.propagate(angles, [-500 * 86400.0, 0.0, 500 * 86400.0])
        assert np.all(np.isfinite(r))
        for t in (501 * 86400.0, -501 * 86400.0, 1e20):
            with pytest.raises(ValueError, match=r"t\[1\]: a time .* days from the start is beyond the 500 days"):
                orbit.propagate(angles, [0.0, t])


def test_zonal_correction_changes_the_rates_not_the_start(model, library_values):
    state = library_values.orbits[1]["state"]
    r0, v0 = state[:3], state[3:]
    plain = pramutik.Orbit.from_state(model, r0, v0)
    zonal = pramutik.Orbit.from_state(model, r0, v0, zonal_degree=70)
    # The left-out zonal harmonics move the node and the pericentre by a small
    # fraction of the J2 rates. The orbit is rebuilt from the mean energy: the
    # start position stays on it, the velocity takes the mean energy's (about
    # 1e-5 km/s off the osculating one for this low orbit).
    assert 0 < abs(zonal.nH / plain.nH - 1) < 1e-2 and 0 < abs(zonal.nG / plain.nG - 1) < 1e-1
    assert zonal.energy_integral != plain.energy_integral
    r, v = zonal.state(*zonal.angles(r0, v0))
    assert np.abs(r - r0).max() < 1e-10 and 0 < np.abs(v - v0).max() < 1e-4
    with pytest.raises(ValueError):
        pramutik.Orbit.from_state(model, r0, v0, zonal_degree=71)


@pytest.mark.parametrize("variant", VARIANTS)
def test_fast_path_stays_within_its_bound_of_the_extended_one(model, library_values, variant):
    # fast_state.hpp: |dr| <= 30 r_max 2^-53 + 4 |l| a 2^-64 over 7 days; the
    # apocentre below 2 a bounds r_max. propagate(precision="fast") is a loop of
    # state(precision="fast").
    state = library_values.orbits[variant]["state"]
    orbit = pramutik.Orbit.from_state(model, state[:3], state[3:])
    angles = orbit.angles(state[:3], state[3:])
    t = np.linspace(0, 7 * 86400, 29, dtype=np.longdouble) + np.longdouble("0.37")
    r, v = orbit.propagate(angles, t)
    rf, vf = orbit.propagate(angles, t, precision="fast")
    a = float(orbit.a)
    lmax = abs(float(angles[0])) + 7 * 86400 * float(orbit.nL)
    bound = 30 * 2 * a * 2.0**-53 + 4 * lmax * a * 2.0**-64
    dr = np.sqrt(((rf - r) ** 2).sum(axis=1)).max()
    assert 0 < dr <= bound
    l, g, h = (angles[k] + t[5] * rate for k, rate in enumerate((orbit.nL, orbit.nG, orbit.nH)))
    one, _ = orbit.state(l, g, h, precision="fast")
    assert_same_bits(one, rf[5], f"orbit {variant}: fast state at t[5]")
    with pytest.raises(ValueError, match="precision must be"):
        orbit.state(l, g, h, precision="double")
