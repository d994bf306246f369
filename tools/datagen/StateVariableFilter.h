// StateVariableFilter: a two-pole filter (trapezoidal state-variable form) giving low-,
// band- and high-pass outputs at once. It stays stable and free of zipper noise when its
// centre moves every sample, which the wind and sea sounds need. Needs nothing.
#pragma once

namespace datagen {

class StateVariableFilter {
  public:
    struct Outputs {
        float low, band, high;
    };

    StateVariableFilter() = default;
    StateVariableFilter(float frequency, float q, float rate) { Tune(frequency, q, rate); }

    // Centre (or corner) frequency in Hz, kept below the Nyquist limit; q 0.5 is critically
    // damped, 0.707 flat, higher values ring.
    void Tune(float frequency, float q, float rate);
    Outputs Process(float x);
    float Low(float x) { return Process(x).low; }
    // Band-pass with unit gain at the centre.
    float Band(float x) { return Process(x).band * k; }
    float High(float x) { return Process(x).high; }

  private:
    float g = 0, k = 1.41421356f, a1 = 0, a2 = 0, a3 = 0;
    float ic1 = 0, ic2 = 0;
};

} // namespace datagen
