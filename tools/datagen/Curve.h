// Curve: a smooth function of one variable through key values (monotone cubic
// interpolation, so it never overshoots between keys), for the outlines and section sizes
// of the models. Constant beyond the first and last keys. Needs nothing.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

namespace datagen {

class Curve {
  public:
    Curve() = default;
    // Keys (t, value) in ascending t.
    Curve(std::initializer_list<std::pair<float, float>> keys);

    float operator()(float t) const;

  private:
    std::vector<float> t, v, slope;
};

} // namespace datagen
