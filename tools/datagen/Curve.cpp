// Curve: Fritsch–Carlson monotone cubic through the keys; see Curve.h.
#include "tools/datagen/Curve.h"

#include <algorithm>
#include <cmath>

namespace datagen {

Curve::Curve(std::initializer_list<std::pair<float, float>> keys) {
    for (const auto& [kt, kv] : keys) {
        t.push_back(kt);
        v.push_back(kv);
    }
    const size_t n = t.size();
    slope.assign(n, 0.0f);
    if (n < 2) return;
    std::vector<float> d(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        d[i] = (v[i + 1] - v[i]) / (t[i + 1] - t[i]);
    slope[0] = d[0];
    slope[n - 1] = d[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
        slope[i] = d[i - 1] * d[i] <= 0 ? 0.0f : (d[i - 1] + d[i]) / 2;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (d[i] == 0) {
            slope[i] = slope[i + 1] = 0;
            continue;
        }
        const float a = slope[i] / d[i], b = slope[i + 1] / d[i];
        const float s = a * a + b * b;
        if (s > 9) {
            const float k = 3 / std::sqrt(s);
            slope[i] = k * a * d[i];
            slope[i + 1] = k * b * d[i];
        }
    }
}

float Curve::operator()(float x) const {
    if (t.empty()) return 0;
    if (x <= t.front()) return v.front();
    if (x >= t.back()) return v.back();
    const size_t i = size_t(std::upper_bound(t.begin(), t.end(), x) - t.begin()) - 1;
    const float h = t[i + 1] - t[i], s = (x - t[i]) / h;
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * v[i] + (s3 - 2 * s2 + s) * h * slope[i] + (-2 * s3 + 3 * s2) * v[i + 1] +
           (s3 - s2) * h * slope[i + 1];
}

} // namespace datagen
