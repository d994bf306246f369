// Sounds: the five looping sound effects, synthesised; see Sounds.h. Every sound is built
// over exactly one loop: tones and modulations make whole numbers of cycles in it, events
// that run past its end wrap round to its start, and filters run over the loop twice so
// their state at the start already holds the end. Needs Random and StateVariableFilter.
#include "tools/datagen/Sounds.h"

#include "tools/datagen/Random.h"
#include "tools/datagen/StateVariableFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace datagen {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A smooth random function of the phase in [0, 1), periodic with period 1: a sum of sines
// of whole numbers of cycles `lowest` to `highest`, with random phases and falling
// amplitudes, scaled to stay within [-1, 1].
class Wander {
  public:
    Wander(Random& random, int lowest, int highest) {
        float sum = 0;
        for (int k = lowest; k <= highest; ++k) {
            float amplitude = random.Range(0.5f, 1.0f) / std::sqrt(float(k));
            terms.push_back({float(k), amplitude, random.Unit()});
            sum += amplitude;
        }
        for (Term& t : terms)
            t.amplitude /= sum;
    }
    float operator()(double phase) const {
        double v = 0;
        for (const Term& t : terms)
            v += t.amplitude * std::sin(kTwoPi * (t.cycles * phase + t.offset));
        return float(v);
    }

  private:
    struct Term {
        float cycles, amplitude, offset;
    };
    std::vector<Term> terms;
};

// A periodic bump around `centre` (a phase): 1 there, falling towards exp(-2 k) opposite.
float Bump(double phase, double centre, float k) {
    return std::exp(k * float(std::cos(kTwoPi * (phase - centre)) - 1.0));
}

std::vector<float> Noise(Random& random, size_t n) {
    std::vector<float> v(n);
    for (float& x : v)
        x = random.Normal();
    return v;
}

// Runs step(i) for every index of the loop twice and keeps the second pass.
template <class Step> std::vector<float> Circular(size_t n, Step step) {
    std::vector<float> out(n);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i)
            out[i] = step(i);
    return out;
}

// A filter of fixed tuning run round the loop.
std::vector<float> Filtered(const std::vector<float>& in, float frequency, float q, float rate, char kind) {
    StateVariableFilter f(frequency, q, rate);
    return Circular(in.size(), [&](size_t i) {
        StateVariableFilter::Outputs o = f.Process(in[i]);
        return kind == 'l' ? o.low : kind == 'h' ? o.high : o.band / q;
    });
}

void AddWrapped(std::vector<float>& to, long at, const std::vector<float>& what, float gain) {
    const long n = long(to.size());
    long i = at % n;
    if (i < 0) i += n;
    for (float x : what) {
        to[size_t(i)] += gain * x;
        if (++i == n) i = 0;
    }
}

float Rms(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v)
        sum += double(x) * x;
    return v.empty() ? 0.0f : float(std::sqrt(sum / double(v.size())));
}

void ScaleRms(std::vector<float>& v, float rms) {
    float now = Rms(v);
    if (now > 0)
        for (float& x : v)
            x *= rms / now;
}

// Removes the loop's mean and scales its peak to `peak`.
void Finish(std::vector<float>& v, float peak) {
    double mean = 0;
    for (float x : v)
        mean += x;
    mean /= double(v.size());
    float most = 0;
    for (float& x : v) {
        x -= float(mean);
        most = std::max(most, std::abs(x));
    }
    if (most > 0)
        for (float& x : v)
            x *= peak / most;
}

// A Schroeder room: four damped feedback combs in parallel and two all-passes, run round
// the loop so the tail of its last moments rings on into its first.
std::vector<float> Room(const std::vector<float>& dry, float rate, float seconds, float wet) {
    const int combDelays[4] = {1557, 1617, 1491, 1422};
    const int allpassDelays[2] = {556, 225};
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        float feedback = 0, damped = 0;
    };
    std::array<Comb, 4> combs;
    for (int c = 0; c < 4; ++c) {
        combs[c].line.assign(size_t(combDelays[c] * rate / 44100.0f), 0.0f);
        // Each trip round the comb loses its share of 60 dB over `seconds`.
        combs[c].feedback = std::pow(10.0f, -3.0f * float(combs[c].line.size()) / (seconds * rate));
    }
    std::array<std::vector<float>, 2> allpass;
    std::array<size_t, 2> allpassAt{};
    for (int a = 0; a < 2; ++a)
        allpass[a].assign(size_t(allpassDelays[a] * rate / 44100.0f), 0.0f);
    std::vector<float> out = Circular(dry.size(), [&](size_t i) {
        float x = dry[i], sum = 0;
        for (Comb& c : combs) {
            float y = c.line[c.at];
            c.damped = 0.7f * y + 0.3f * c.damped; // walls swallow the highs first
            c.line[c.at] = x + c.feedback * c.damped;
            c.at = (c.at + 1) % c.line.size();
            sum += y;
        }
        for (int a = 0; a < 2; ++a) {
            float delayed = allpass[a][allpassAt[a]];
            float in = sum + 0.5f * delayed;
            allpass[a][allpassAt[a]] = in;
            allpassAt[a] = (allpassAt[a] + 1) % allpass[a].size();
            sum = delayed - 0.5f * in;
        }
        return sum;
    });
    ScaleRms(out, Rms(dry) * wet);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] += dry[i];
    return out;
}

} // namespace

Sound MakeAlarmSound(uint64_t seed) {
    Random random(seed, "alarm.wav");
    Sound sound;
    const int rate = sound.rate = 44100;
    const int strikes = 4, period = rate / 2;
    std::vector<float> dry(size_t(strikes) * period, 0.0f);
    // Two horns a few hertz apart beat against each other: the harsh, wavering edge.
    const double pitch[2] = {450.0, 455.2};
    const float level[2] = {1.0f, 0.6f};
    const int length = int(0.34 * rate), attack = int(0.004 * rate), release = int(0.03 * rate);
    for (int s = 0; s < strikes; ++s) {
        float strength = 1.0f + 0.03f * random.Normal();
        double phase[2] = {random.Unit(), random.Unit()};
        for (int i = 0; i < length; ++i) {
            double t = double(i) / rate;
            // The armature spins up: each strike starts flat and rises to pitch.
            double glide = 1.0 - 0.08 * std::exp(-t / 0.025);
            float envelope = 1.0f - 0.2f * float(t / 0.34);
            if (i < attack) envelope *= 0.5f - 0.5f * float(std::cos(kTwoPi * 0.5 * i / attack));
            if (i > length - release)
                envelope *= 0.5f - 0.5f * float(std::cos(kTwoPi * 0.5 * (length - i) / release));
            double value = 0;
            for (int h = 0; h < 2; ++h) {
                double f = pitch[h] * glide;
                phase[h] += f / rate;
                // Odd harmonics at 1/n (a square wave) softened above 5 kHz and stopped
                // well below the Nyquist limit; a trace of the even ones.
                for (int n = 1; n * f < 16000.0; ++n) {
                    double a =
                        (n % 2 ? 1.0 / n : (n <= 4 ? 0.04 / n : 0.0)) / std::sqrt(1.0 + n * f * n * f / 25e6);
                    if (a > 0) value += level[h] * a * std::sin(kTwoPi * n * phase[h]);
                }
            }
            dry[size_t(s) * period + size_t(i)] += strength * envelope * float(value);
        }
    }
    sound.samples = Room(dry, float(rate), 0.45f, 0.22f);
    Finish(sound.samples, 0.55f);
    // Begin in the fading ring of the last strike, a moment before the first.
    std::rotate(sound.samples.begin(), sound.samples.end() - long(0.08 * rate), sound.samples.end());
    return sound;
}

Sound MakeMotorSound(uint64_t seed) {
    Random random(seed, "motor.wav");
    Sound sound;
    const int rate = sound.rate = 44100;
    // 2000 rpm: two crank turns (one engine cycle, every cylinder firing once) take
    // 60 ms = 2646 samples, so the fourteen cylinders fire every 189 samples (233 Hz) and
    // the three blades pass every 441 samples (100 Hz).
    const int cycle = 2646, cylinders = 14, firing = cycle / cylinders, cycles = 33;
    const size_t n = size_t(cycle) * cycles;
    const float bladeRate = 100.0f;

    std::array<float, cylinders> cylinderGain;
    for (float& g : cylinderGain)
        g = std::clamp(1.0f + 0.15f * random.Normal(), 0.6f, 1.4f);

    // Exhaust pulses: a sharp push and a slower suck-back, so each pulse carries no DC;
    // each firing a little early or late and a little stronger or weaker.
    std::vector<float> pulses(n, 0.0f), exhaust(n, 0.0f);
    std::vector<float> pulse(120), puff(600);
    for (size_t i = 0; i < pulse.size(); ++i) {
        float push = i < 40 ? std::sin(float(kTwoPi) * 0.5f * i / 40) : 0.0f;
        float suck = std::sin(float(kTwoPi) * 0.5f * i / 120) * (40.0f / 120.0f);
        pulse[i] = push - suck;
    }
    for (size_t i = 0; i < puff.size(); ++i)
        puff[i] = std::exp(-float(i) / (0.003f * rate)) * std::min(1.0f, i / 8.0f);
    for (int k = 0; k < cylinders * cycles; ++k) {
        long at = long(k) * firing + std::lround(4.0f * random.Normal());
        float gain = cylinderGain[size_t(k % cylinders)] * (1.0f + 0.12f * random.Normal());
        AddWrapped(pulses, at, pulse, gain);
        AddWrapped(exhaust, at, puff, gain);
    }

    // The engine body: pulses through the exhaust stacks and cowling.
    std::vector<float> body = Filtered(pulses, 1800.0f, 0.7f, float(rate), 'l');
    std::vector<float> warmth = Filtered(pulses, 160.0f, 1.5f, float(rate), 'b');
    ScaleRms(body, 1.0f);
    ScaleRms(warmth, 0.6f);
    // Exhaust rasp: noise in bursts at every firing.
    std::vector<float> noise = Noise(random, n);
    for (size_t i = 0; i < n; ++i)
        noise[i] *= exhaust[i];
    std::vector<float> rasp = Filtered(noise, 1400.0f, 0.6f, float(rate), 'b');
    ScaleRms(rasp, 0.4f);

    // The propeller: a thrum at the blade rate with its harmonics, one blade a little
    // stronger than the others (a lilt at the shaft rate, 33 Hz).
    std::array<float, 8> bladePhase;
    for (float& p : bladePhase)
        p = random.Unit();
    std::vector<float> prop(n);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double v = 0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin(kTwoPi * (h * bladeRate * t + bladePhase[size_t(h - 1)])) / std::pow(h, 1.3);
        prop[i] = float(v * (1.0 + 0.12 * std::sin(kTwoPi * bladeRate / 3.0 * t)));
    }
    ScaleRms(prop, 0.75f);

    sound.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        // The blades sweep past the exhaust: the engine noise swells at the blade rate.
        float beat = 1.0f + 0.25f * float(std::cos(kTwoPi * bladeRate * t));
        sound.samples[i] = beat * (body[i] + warmth[i] + rasp[i]) + prop[i];
    }
    sound.samples = Filtered(sound.samples, 6000.0f, 0.7f, float(rate), 'l');
    Finish(sound.samples, 0.6f);
    return sound;
}

Sound MakeFireSound(uint64_t seed) {
    Random random(seed, "fire.wav");
    Sound sound;
    const int rate = sound.rate = 44100;
    const size_t n = size_t(3 * rate);
    const float r = float(rate);
    Wander flicker(random, 2, 9), flare(random, 3, 12), burstiness(random, 1, 6);

    // The roar: deep noise and a breathier band above it, both flickering.
    std::vector<float> roar = Filtered(Noise(random, n), 180.0f, 0.8f, r, 'l');
    std::vector<float> whoosh = Filtered(Noise(random, n), 600.0f, 0.7f, r, 'b');
    std::vector<float> hiss = Filtered(Noise(random, n), 2500.0f, 0.7f, r, 'h');
    ScaleRms(roar, 1.0f);
    ScaleRms(whoosh, 0.35f);
    ScaleRms(hiss, 0.06f);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        double phase = double(i) / double(n);
        float a = 0.75f + 0.25f * flicker(phase), b = 0.55f + 0.45f * flare(phase);
        out[i] = a * roar[i] + b * whoosh[i] + a * hiss[i];
    }

    // Crackles: short bursts of ringing noise, mostly small, in little clusters that come
    // thicker at times; now and then a louder, lower pop of bursting wood.
    std::vector<float> crackles(n, 0.0f);
    auto burst = [&](float centre, float q, float decay, float gain, long at) {
        const size_t length = size_t(decay * r * 7);
        std::vector<float> b(length);
        StateVariableFilter f(centre, q, r);
        for (size_t i = 0; i < length; ++i) {
            float shape = std::exp(-float(i) / (decay * r)) * std::min(1.0f, float(i) / 6.0f);
            b[i] = f.Band(shape * random.Normal());
        }
        AddWrapped(crackles, at, b, gain);
    };
    for (int k = 0; k < 150; ++k) {
        double phase = random.Unit();
        float chance = 0.5f + 0.5f * burstiness(phase);
        if (random.Unit() > chance * chance * 1.4f) continue;
        long at = long(phase * double(n));
        int clicks = 1 + random.Below(3);
        float gain = 0.1f + 0.9f * std::pow(random.Unit(), 3.0f);
        for (int c = 0; c < clicks; ++c) {
            burst(1500.0f * std::pow(2.0f, random.Range(0.0f, 2.2f)), 1.2f, random.Range(0.0004f, 0.0025f),
                  gain, at);
            at += long(random.Range(0.002f, 0.015f) * r);
            gain *= random.Range(0.4f, 0.9f);
        }
    }
    for (int k = 0; k < 6; ++k) {
        long at = long(random.Unit() * double(n));
        burst(random.Range(500.0f, 1200.0f), 3.0f, 0.006f, 2.5f, at);
        burst(random.Range(3000.0f, 6000.0f), 1.0f, 0.001f, 1.5f, at);
    }
    float peak = 0;
    for (float x : crackles)
        peak = std::max(peak, std::abs(x));
    for (size_t i = 0; i < n; ++i)
        out[i] += crackles[i] * (6.0f / peak);

    sound.samples = std::move(out);
    Finish(sound.samples, 0.7f);
    return sound;
}

Sound MakeWaterSound(uint64_t seed) {
    Random random(seed, "water.wav");
    Sound sound;
    const int rate = sound.rate = 22050;
    const size_t n = size_t(6 * rate);
    const float r = float(rate);
    // One wave a loop: the swell rises, breaks at about 1.8 s, washes up and drains away.
    auto rise = [](double p) { return Bump(p, 0.22, 3.0f); };
    auto crash = [](double p) { return Bump(p, 0.30, 9.0f); };
    auto wash = [](double p) { return Bump(p, 0.47, 3.5f); };

    // The body of the wave: noise whose low-pass corner opens as it breaks.
    std::vector<float> noise = Noise(random, n);
    StateVariableFilter body;
    std::vector<float> water = Circular(n, [&](size_t i) {
        double p = double(i) / double(n);
        body.Tune(380.0f + 1800.0f * crash(p) + 800.0f * wash(p), 0.6f, r);
        return body.Low(noise[i]);
    });
    ScaleRms(water, 1.0f);
    // Deep sea rumble under it all.
    std::vector<float> rumble = Filtered(Noise(random, n), 90.0f, 0.7f, r, 'l');
    ScaleRms(rumble, 0.5f);
    // Foam fizzing as the water drains: high noise in bubbling grains.
    std::vector<float> grains = Filtered(Noise(random, n), 25.0f, 0.7f, r, 'l');
    ScaleRms(grains, 1.0f);
    std::vector<float> foam =
        Filtered(Filtered(Noise(random, n), 2500.0f, 0.7f, r, 'h'), 7000.0f, 0.7f, r, 'l');
    ScaleRms(foam, 0.22f);

    sound.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double p = double(i) / double(n);
        float level = 0.45f + 0.3f * rise(p) + 0.7f * crash(p) + 0.5f * wash(p);
        float bubbling = std::max(0.0f, 0.6f + 0.5f * grains[i]);
        sound.samples[i] = level * water[i] + (0.8f + 0.3f * rise(p)) * rumble[i] +
                           (0.25f + 0.9f * wash(p)) * bubbling * foam[i];
    }
    Finish(sound.samples, 0.6f);
    return sound;
}

Sound MakeWindSound(uint64_t seed) {
    Random random(seed, "wind.wav");
    Sound sound;
    const int rate = sound.rate = 22050;
    const size_t n = size_t(6 * rate);
    const float r = float(rate);
    Wander gusts(random, 1, 4), drift(random, 2, 7), turbulence(random, 10, 30);
    std::vector<float> gust(n), centre(n);
    for (size_t i = 0; i < n; ++i) {
        double p = double(i) / double(n);
        gust[i] = 0.55f + 0.45f * gusts(p);
        // Stronger gusts blow higher; the centre also drifts on its own.
        centre[i] = 260.0f * std::pow(3.2f, std::clamp(gust[i] + 0.2f * drift(p), 0.0f, 1.2f));
    }

    std::vector<float> noise = Noise(random, n), whistleNoise = Noise(random, n);
    StateVariableFilter band, whistle;
    std::vector<float> rush = Circular(n, [&](size_t i) {
        band.Tune(centre[i], 1.4f, r);
        return band.Band(noise[i]);
    });
    std::vector<float> moan = Circular(n, [&](size_t i) {
        whistle.Tune(2.7f * centre[i], 7.0f, r);
        return whistle.Band(whistleNoise[i]);
    });
    std::vector<float> buffet = Filtered(Noise(random, n), 70.0f, 0.7f, r, 'l');
    std::vector<float> hiss = Filtered(Noise(random, n), 2200.0f, 0.7f, r, 'h');
    ScaleRms(rush, 1.0f);
    ScaleRms(moan, 0.35f);
    ScaleRms(buffet, 0.45f);
    ScaleRms(hiss, 0.1f);

    sound.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double p = double(i) / double(n);
        float g = std::max(gust[i], 0.08f);
        float gustiness = 0.5f + 0.5f * turbulence(p);
        sound.samples[i] =
            std::pow(g, 1.5f) * rush[i] + g * g * g * moan[i] + g * gustiness * buffet[i] + g * hiss[i];
    }
    Finish(sound.samples, 0.6f);
    return sound;
}

Sound StartQuietly(Sound sound) {
    std::vector<float>& v = sound.samples;
    const size_t n = v.size(), window = size_t(sound.rate / 200);
    double energy = 0;
    for (size_t i = 0; i < window; ++i)
        energy += double(v[i]) * v[i];
    double least = energy;
    size_t quietest = 0;
    for (size_t i = 1; i < n; ++i) {
        energy += double(v[(i + window - 1) % n]) * v[(i + window - 1) % n] - double(v[i - 1]) * v[i - 1];
        if (energy < least) least = energy, quietest = i;
    }
    size_t start = quietest;
    for (size_t i = quietest; i < quietest + window; ++i)
        if (std::abs(v[i % n]) < std::abs(v[start % n])) start = i;
    std::rotate(v.begin(), v.begin() + long(start % n), v.end());
    return sound;
}

std::vector<uint8_t> EncodeWav(const Sound& sound) {
    const uint32_t frames = uint32_t(sound.samples.size());
    const uint32_t dataBytes = frames * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    };
    text("RIFF");
    put(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2); // integer PCM
    put(1, 2); // mono
    put(uint32_t(sound.rate), 4);
    put(uint32_t(sound.rate) * 2, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(dataBytes, 4);
    for (float x : sound.samples) {
        long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
        put(uint32_t(int16_t(v)) & 0xffff, 2);
    }
    return out;
}

} // namespace datagen
