// shape_normals_bench.cpp — the load-time cost of smooth normals and of a whole shape
// for a model of about 20 000 vertices (a sphere split at texture seams, as 3DS
// models come), against the walk over all vertex pairs on a tenth of the size.
// The full shape build needs an OpenGL context (SDL's offscreen driver when headless).
#include "render/GLShape.h"
#include "render/Held.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A UV sphere whose quads each have four vertices of their own: every position is
// shared by up to four vertices, as at texture seams.
struct Model {
    std::vector<float> positions, texCoords;
    std::vector<uint16_t> indices;
};

Model Sphere(int vertexTarget) {
    Model m;
    const int side = static_cast<int>(std::sqrt(vertexTarget / 4.0));
    auto at = [&](int i, int j, float* p) {
        const double lon = 2 * M_PI * i / side, lat = M_PI * j / side - M_PI / 2;
        p[0] = static_cast<float>(std::cos(lat) * std::cos(lon));
        p[1] = static_cast<float>(std::sin(lat));
        p[2] = static_cast<float>(std::cos(lat) * std::sin(lon));
    };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const uint16_t base = static_cast<uint16_t>(m.positions.size() / 3);
            const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& c : corners) {
                float p[3];
                at(c[0] % side, c[1], p);
                m.positions.insert(m.positions.end(), p, p + 3);
                m.texCoords.insert(m.texCoords.end(), {float(c[0]) / side, float(c[1]) / side});
            }
            m.indices.insert(m.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                               uint16_t(base + 2), uint16_t(base + 3)});
        }
    return m;
}

void Walk(const Model& m, float* normals) {
    const int n = static_cast<int>(m.positions.size() / 3),
              triangles = static_cast<int>(m.indices.size() / 3);
    const float* p = m.positions.data();
    for (int k = 0; k < n; ++k) {
        float sum[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            if (p[3 * i] != p[3 * k] || p[3 * i + 1] != p[3 * k + 1] || p[3 * i + 2] != p[3 * k + 2])
                continue;
            for (int t = 0; t < triangles; ++t) {
                const uint16_t* c = &m.indices[3 * t];
                if (c[0] != i && c[1] != i && c[2] != i) continue;
                const float *a = p + 3 * c[0], *b = p + 3 * c[1], *d = p + 3 * c[2];
                const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const float v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
                sum[0] += u[1] * v[2] - u[2] * v[1];
                sum[1] += u[2] * v[0] - u[0] * v[2];
                sum[2] += u[0] * v[1] - u[1] * v[0];
            }
        }
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        for (int a = 0; a < 3; ++a)
            normals[3 * k + a] = sum[a] / length;
    }
}

void BM_SmoothNormals(benchmark::State& state) {
    const Model m = Sphere(static_cast<int>(state.range(0)));
    std::vector<float> normals(m.positions.size());
    for (auto _ : state) {
        GLShape::SmoothNormals(static_cast<int>(m.positions.size() / 3), m.positions.data(),
                               static_cast<int>(m.indices.size() / 3), m.indices.data(), normals.data());
        benchmark::DoNotOptimize(normals.data());
    }
    state.counters["vertices"] = static_cast<double>(m.positions.size() / 3);
}
BENCHMARK(BM_SmoothNormals)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_PairwiseWalk(benchmark::State& state) {
    const Model m = Sphere(static_cast<int>(state.range(0)));
    std::vector<float> normals(m.positions.size());
    for (auto _ : state) {
        Walk(m, normals.data());
        benchmark::DoNotOptimize(normals.data());
    }
    state.counters["vertices"] = static_cast<double>(m.positions.size() / 3);
}
BENCHMARK(BM_PairwiseWalk)->Arg(2000)->Unit(benchmark::kMillisecond);

// Normals, display list and radius, as the model reader builds each object.
void BM_ShapeBuild(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static SDL_Window* window = nullptr;
    if (!window && SDL_Init(SDL_INIT_VIDEO) == 0) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        window = SDL_CreateWindow("bench", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) SDL_GL_MakeCurrent(window, SDL_GL_CreateContext(window));
    }
    if (!window) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const Model m = Sphere(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Held<GLShape> shape(new GLShape(static_cast<int>(m.positions.size() / 3), m.positions.data(), nullptr,
                                        m.texCoords.data(), static_cast<int>(m.indices.size() / 3),
                                        m.indices.data()));
        benchmark::DoNotOptimize(shape->boundingRadius);
    }
}
BENCHMARK(BM_ShapeBuild)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
