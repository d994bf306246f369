// GLFrameProfile.h — where a frame's time goes, stage by stage. While a profile is
// attached, the world, the renderer and whoever runs the frame mark the end of each
// stage; the profile then waits for the driver (glFinish), so that the rasteriser's
// work counts in the stage that asked for it, and keeps the stage's time (on the
// clock; the processor time of all the process's threads, which a busy machine
// disturbs less; and that of the drawing thread alone, the part of the frame no
// rasteriser thread can share), the triangles sent and the fragments shaded
// (pipeline statistics, where the driver offers them) and whatever was counted with
// Add. The finishes slow the frame down: attach a profile only to see the shares.
// Without one, a mark costs one test.
// Needs a current OpenGL context while attached.
#pragma once

#include <cstdio>
#include <vector>

class GLFrameProfile {
  public:
    enum Stage {
        Update,      // the scene's update, scripts, sound
        SetUp,       // depth clear, culling, sorting, positioned sounds
        Backgrounds, // star field, sky box
        Mirrored,    // the world drawn mirrored below the water
        Water,       // the sea
        Opaque,      // opaque objects, nearest first
        Transparent, // transparent objects, farthest first
        Halos,       // light halos, the sun and its flares
        Overlays,    // help, frame rate, console
        Swap,        // presenting the frame
        StageCount
    };
    enum Count { Objects, Triangles, Fragments, TextureBinds, StateChanges, PixelsRead, CountKinds };

    static const char* StageName(int stage);
    static const char* CountName(int count);

    // The profile the marks report to, or null.
    static GLFrameProfile* attached;
    static void Mark(Stage finished) {
        if (attached) attached->EndStage(finished);
    }
    static void Add(Count count, double amount = 1.0) {
        if (attached) attached->counts[count] += amount;
    }

    GLFrameProfile();
    ~GLFrameProfile();
    GLFrameProfile(const GLFrameProfile&) = delete;
    GLFrameProfile& operator=(const GLFrameProfile&) = delete;

    void Attach() { attached = this; }
    void Detach() {
        if (attached == this) attached = nullptr;
    }

    // A frame: BeginFrame, marks, EndFrame. Skip leaves the time and the counts since
    // the last mark out of every stage (a screenshot written between stages).
    void BeginFrame();
    void EndStage(Stage finished);
    void Skip();
    void EndFrame();

    int Frames() const { return int(frames.size()); }
    enum Clock { Wall, Process, Thread }; // the clock, all threads' processor time, the caller's
    // Medians over the frames.
    double StageMilliseconds(Stage stage, Clock clock = Wall) const;
    double FrameMilliseconds(Clock clock = Wall) const;
    double CountInStage(Stage stage, Count count) const;
    double CountInFrame(Count count) const;
    // The stage's part of the time of all frames.
    double Share(Stage stage) const;
    // Whether the driver counts triangles and fragments.
    bool HasStatistics() const { return queries[0] != 0; }

    void Print(std::FILE* out) const;

  private:
    struct Frame {
        double seconds[3][StageCount] = {}; // by Clock
        double counts[StageCount][CountKinds] = {};
    };

    static void Now(double into[3]);
    void StartQueries();
    void ReadQueries(double into[CountKinds]);

    double counts[CountKinds] = {};
    double countsAtMark[CountKinds] = {};
    double lastMark[3] = {};
    bool inFrame = false;
    Frame current;
    std::vector<Frame> frames;
    unsigned queries[2] = {0, 0}; // triangles into clipping, fragment shader runs
};
