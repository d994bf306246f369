// GLFrameProfile.cpp — stage times to a finish, the driver's pipeline statistics,
// medians and the printed table. Needs OpenGL and the platform's entry point lookup.
#include "render/GLFrameProfile.h"

#include "platform/Window.h"
#include "render/GLRenderer.h"

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

namespace {

constexpr GLenum kClippingInputPrimitives = 0x82F6; // ARB_pipeline_statistics_query
constexpr GLenum kFragmentShaderInvocations = 0x82F4;
constexpr GLenum kQueryResult = 0x8866;
constexpr GLenum kStatistics[2] = {kClippingInputPrimitives, kFragmentShaderInvocations};

using GenQueries = void (*)(GLsizei, GLuint*);
using BeginQuery = void (*)(GLenum, GLuint);
using EndQuery = void (*)(GLenum);
using GetQueryObject = void (*)(GLuint, GLenum, uint64_t*);

struct QueryEntries {
    GenQueries gen = nullptr;
    GenQueries remove = nullptr;
    BeginQuery begin = nullptr;
    EndQuery end = nullptr;
    GetQueryObject result = nullptr;
};

QueryEntries LoadQueryEntries() {
    QueryEntries q;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!GLRenderer::HasExtension(extensions, "GL_ARB_pipeline_statistics_query")) return q;
    q.gen = reinterpret_cast<GenQueries>(GetGLProcAddress("glGenQueries"));
    q.remove = reinterpret_cast<GenQueries>(GetGLProcAddress("glDeleteQueries"));
    q.begin = reinterpret_cast<BeginQuery>(GetGLProcAddress("glBeginQuery"));
    q.end = reinterpret_cast<EndQuery>(GetGLProcAddress("glEndQuery"));
    q.result = reinterpret_cast<GetQueryObject>(GetGLProcAddress("glGetQueryObjectui64v"));
    if (!q.gen || !q.remove || !q.begin || !q.end || !q.result) q = QueryEntries();
    return q;
}

QueryEntries& Entries() {
    static QueryEntries entries;
    return entries;
}

// The finish after each stage in a function of its own, so that an instruction-counting
// profiler (valgrind's callgrind, with LP_NUM_THREADS=0 so that Mesa rasterises on the
// calling thread) shows each stage's rasterising apart.
template <int N> [[gnu::noinline]] void FinishStage() {
    glFinish();
}

template <int... N> void FinishStage(int stage, std::integer_sequence<int, N...>) {
    static void (*const finish[])() = {&FinishStage<N>...};
    finish[stage]();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

GLFrameProfile* GLFrameProfile::attached = nullptr;

const char* GLFrameProfile::StageName(int stage) {
    static const char* const names[StageCount] = {
        "scene update",   "set-up and culling",  "backgrounds",   "mirrored pass", "water",
        "opaque objects", "transparent objects", "halos and sun", "overlays",      "swap"};
    return stage >= 0 && stage < StageCount ? names[stage] : "";
}

const char* GLFrameProfile::CountName(int count) {
    static const char* const names[CountKinds] = {"objects drawn", "triangles sent", "fragments shaded",
                                                  "texture binds", "state changes",  "pixels read back"};
    return count >= 0 && count < CountKinds ? names[count] : "";
}

GLFrameProfile::GLFrameProfile() {
    QueryEntries& q = Entries();
    q = LoadQueryEntries();
    if (q.gen) q.gen(2, queries);
}

GLFrameProfile::~GLFrameProfile() {
    Detach();
    if (queries[0]) Entries().remove(2, queries);
}

void GLFrameProfile::Now(double into[3]) {
    into[Wall] = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const clockid_t clocks[2] = {CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID};
    for (int i = 0; i < 2; ++i) {
        timespec t{};
        clock_gettime(clocks[i], &t);
        into[Process + i] = double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
}

void GLFrameProfile::StartQueries() {
    if (!HasStatistics()) return;
    for (int i = 0; i < 2; ++i)
        Entries().begin(kStatistics[i], queries[i]);
}

void GLFrameProfile::ReadQueries(double into[CountKinds]) {
    if (!HasStatistics()) return;
    const Count kinds[2] = {Triangles, Fragments};
    for (int i = 0; i < 2; ++i) {
        Entries().end(kStatistics[i]);
        uint64_t value = 0;
        Entries().result(queries[i], kQueryResult, &value);
        into[kinds[i]] += double(value);
    }
}

void GLFrameProfile::BeginFrame() {
    glFinish(); // nothing of the last frame counts in this one
    current = Frame();
    inFrame = true;
    std::copy(counts, counts + CountKinds, countsAtMark);
    StartQueries();
    Now(lastMark);
}

void GLFrameProfile::EndStage(Stage finished) {
    if (!inFrame || finished < 0 || finished >= StageCount) return;
    FinishStage(finished, std::make_integer_sequence<int, StageCount>());
    double measured[CountKinds] = {};
    ReadQueries(measured);
    double now[3];
    Now(now);
    for (int clock = 0; clock < 3; ++clock)
        current.seconds[clock][finished] += now[clock] - lastMark[clock];
    for (int c = 0; c < CountKinds; ++c) {
        current.counts[finished][c] += measured[c] + counts[c] - countsAtMark[c];
        countsAtMark[c] = counts[c];
    }
    StartQueries();
    Now(lastMark);
}

void GLFrameProfile::Skip() {
    if (!inFrame) return;
    glFinish();
    double ignored[CountKinds] = {};
    ReadQueries(ignored);
    std::copy(counts, counts + CountKinds, countsAtMark);
    StartQueries();
    Now(lastMark);
}

void GLFrameProfile::EndFrame() {
    if (!inFrame) return;
    double ignored[CountKinds] = {};
    ReadQueries(ignored);
    inFrame = false;
    frames.push_back(current);
}

double GLFrameProfile::StageMilliseconds(Stage stage, Clock clock) const {
    std::vector<double> values;
    for (const Frame& frame : frames)
        values.push_back(1000.0 * frame.seconds[clock][stage]);
    return Median(values);
}

double GLFrameProfile::FrameMilliseconds(Clock clock) const {
    std::vector<double> values;
    for (const Frame& frame : frames) {
        double sum = 0.0;
        for (double s : frame.seconds[clock])
            sum += s;
        values.push_back(1000.0 * sum);
    }
    return Median(values);
}

double GLFrameProfile::CountInStage(Stage stage, Count count) const {
    std::vector<double> values;
    for (const Frame& frame : frames)
        values.push_back(frame.counts[stage][count]);
    return Median(values);
}

double GLFrameProfile::CountInFrame(Count count) const {
    std::vector<double> values;
    for (const Frame& frame : frames) {
        double sum = 0.0;
        for (int s = 0; s < StageCount; ++s)
            sum += frame.counts[s][count];
        values.push_back(sum);
    }
    return Median(values);
}

double GLFrameProfile::Share(Stage stage) const {
    double part = 0.0, whole = 0.0;
    for (const Frame& frame : frames)
        for (int s = 0; s < StageCount; ++s) {
            whole += frame.seconds[Wall][s];
            if (s == stage) part += frame.seconds[Wall][s];
        }
    return whole > 0.0 ? part / whole : 0.0;
}

void GLFrameProfile::Print(std::FILE* out) const {
    std::fprintf(out, "frame profile, medians of %d frames with a finish after every stage\n", Frames());
    std::fprintf(out, "  %-20s %8s %7s %8s %8s %10s %11s %7s %7s\n", "stage", "ms", "share", "cpu ms",
                 "main ms", "triangles", "fragments", "binds", "states");
    for (int s = 0; s < StageCount; ++s) {
        const auto stage = Stage(s);
        std::fprintf(out, "  %-20s %8.3f %6.1f%% %8.3f %8.3f %10.0f %11.0f %7.0f %7.0f\n", StageName(s),
                     StageMilliseconds(stage), 100.0 * Share(stage), StageMilliseconds(stage, Process),
                     StageMilliseconds(stage, Thread), CountInStage(stage, Triangles),
                     CountInStage(stage, Fragments), CountInStage(stage, TextureBinds),
                     CountInStage(stage, StateChanges));
    }
    std::fprintf(out, "  %-20s %8.3f %7s %8.3f %8.3f  (%.1f frames per second)\n", "whole frame",
                 FrameMilliseconds(), "", FrameMilliseconds(Process), FrameMilliseconds(Thread),
                 FrameMilliseconds() > 0.0 ? 1000.0 / FrameMilliseconds() : 0.0);
    std::fprintf(out, "  (cpu ms: processor time of every thread, the rasteriser's included; main ms: the\n"
                      "  drawing thread's own, which the rasteriser's threads cannot share)\n");
    std::fprintf(out, "per frame:");
    for (int c = 0; c < CountKinds; ++c)
        std::fprintf(out, "%s %s %.0f", c ? "," : "", CountName(c), CountInFrame(Count(c)));
    std::fprintf(out, "\n");
    if (!HasStatistics()) std::fprintf(out, "(the driver counts neither triangles nor fragments)\n");
}
