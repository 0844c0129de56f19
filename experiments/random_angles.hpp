#pragma once
// The three random Keplerian angles of one variant of the first two experiments.
#include "driver/random.hpp"
#include "experiments/kepler.hpp"

// Node, argument of pericentre and mean anomaly in whole degrees 0..359, drawn
// in this order from the program's generator.
inline KeplerAngles DrawKeplerAngles() {
    KeplerAngles angles;
    angles[0] = RandomBelow(360);
    angles[1] = RandomBelow(360);
    angles[2] = RandomBelow(360);
    return angles;
}
