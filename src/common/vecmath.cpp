// The degree-based sine and cosine. The angle is scaled in double precision and the
// trigonometry is done in long double, so callers lose precision only where they store.
#include "common/vecmath.h"

#include <cmath>

long double sinDeg(float degrees) {
    long double radians = degrees * DEG_TO_RAD;
    return std::sin(radians);
}

long double cosDeg(float degrees) {
    long double radians = degrees * DEG_TO_RAD;
    return std::cos(radians);
}
