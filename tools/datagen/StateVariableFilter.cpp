// StateVariableFilter: trapezoidal-integrator state-variable filter; see StateVariableFilter.h.
#include "tools/datagen/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

namespace datagen {

void StateVariableFilter::Tune(float frequency, float q, float rate) {
    float f = std::clamp(frequency, 1.0f, 0.45f * rate);
    g = std::tan(3.14159265f * f / rate);
    k = 1.0f / std::max(q, 0.1f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

StateVariableFilter::Outputs StateVariableFilter::Process(float x) {
    float v3 = x - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return {v2, v1, x - k * v1 - v2};
}

} // namespace datagen
