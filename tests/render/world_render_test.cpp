// world_render_test.cpp — a few simple groups drawn through the real world and
// camera on a headless context: what is out of view is not drawn, what is in view
// shows in the picture, and the reflective water mirrors it. Saves the frame as
// world_render.png in the working folder. Needs OpenGL (GLTestContext), GLU and the
// recording sound device.
#include "render/GLCamera.h"
#include "render/GLObjects.h"
#include "render/GLWorld.h"

#include "WorldTestSupport.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <GL/glu.h>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

constexpr int kWidth = 160, kHeight = 120;
std::map<std::string, int> draws;

// A unit cube (−1 … 1) in one colour, each face shaded differently, front faces
// counter-clockwise.
class Box : public GLObject {
  public:
    Box(const char* name, M3Vector at, GLColor colour) : name(name), colour(colour) {
        SetPosition(at);
        radius = std::sqrt(3.0f);
        active = true;
    }
    void Draw(GLCamera&) override {
        ++draws[name];
        static const float faces[6][4][3] = {
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        };
        static const float shade[6] = {0.8f, 0.8f, 1.0f, 0.5f, 0.7f, 0.9f};
        glPushMatrix();
        ApplyFrame();
        glBegin(GL_QUADS);
        for (int f = 0; f < 6; ++f) {
            glColor3f(colour.r * shade[f], colour.g * shade[f], colour.b * shade[f]);
            for (const auto& v : faces[f])
                glVertex3fv(v);
        }
        glEnd();
        glPopMatrix();
    }
    std::string name;
    GLColor colour;
};

GLObjects* Group(M3Vector at, std::initializer_list<Box*> members) {
    auto* group = new GLObjects;
    for (Box* box : members)
        group->Add(box);
    group->SetPosition(at);
    group->radius = 8; // covers the members' offsets as well
    group->active = true;
    return group;
}

class Sky : public GLBackground {
  public:
    Sky() : GLBackground(0.5f, 0.7f, 1.0f, 1, GL_ONE, GL_ZERO) {}
    void Draw(bool overlay) override {
        if (overlay) return;
        glClearColor(colour.r, colour.g, colour.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Half-transparent dark water laid over the mirrored image.
class Sea : public GLFlatTerrain {
  public:
    Sea() {
        visible = true;
        reflective = true;
    }
    void Draw(GLCamera&) override {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.0f, 0.1f, 0.3f, 0.5f);
        glBegin(GL_QUADS);
        glVertex3f(-500, 0, -500);
        glVertex3f(-500, 0, 500);
        glVertex3f(500, 0, 500);
        glVertex3f(500, 0, -500);
        glEnd();
        glDisable(GL_BLEND);
    }
};

struct Pixel {
    int r, g, b;
};

Pixel At(const std::vector<unsigned char>& pixels, M3Vector p) {
    double model[16], projection[16], x, y, z;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(p.x, p.y, p.z, model, projection, viewport, &x, &y, &z);
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    EXPECT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << px << ", " << py;
    if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) return {-1, -1, -1};
    const unsigned char* rgb = &pixels[(static_cast<size_t>(py) * kWidth + px) * 3];
    return {rgb[0], rgb[1], rgb[2]};
}

TEST(WorldRender, DrawsWhatIsInViewAndItsReflection) {
    GLTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.Valid()) << gl.Error();
    RecordingSoundDevice sound;
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_LIGHTING);

    GLCamera camera;
    camera.SetPerspective(60.0f, float(kWidth) / kHeight, 0.5f, 500.0f);
    camera.SetPosition({0, 6, -25});
    camera.RotateX(std::atan2(6.0f, 35.0f)); // looking a little down, towards (0, 0, 10)

    GLWorld world;
    world.SetBackground(new Sky);
    world.SetWater(new Sea);
    // A red tower on the screen's right (the camera's −X side), a green row on its left.
    world.AddObject(
        Group({-6, 0, 10}, {new Box("red", {0, 1, 0}, {1, 0, 0}), new Box("red", {0, 3, 0}, {1, 0, 0}),
                            new Box("red", {0, 5, 0}, {1, 0, 0})}));
    Box* hidden = new Box("hidden yellow", {0, 3, 0}, {1, 1, 0});
    hidden->active = false;
    world.AddObject(Group({6, 0, 10}, {new Box("green", {-2, 1, 0}, {0, 1, 0}),
                                       new Box("green", {2, 1, 0}, {0, 1, 0}), hidden}));
    // Out of view: behind the camera, far to the side.
    world.AddObject(Group({0, 0, -60}, {new Box("behind", {0, 1, 0}, {0, 0, 1})}));
    world.AddObject(Group({300, 0, 10}, {new Box("aside", {0, 1, 0}, {1, 0, 1})}));

    // The first frame culls with planes that accept everything; the second with the
    // first frame's view, as in the running program.
    for (int frame = 0; frame < 2; ++frame) {
        draws.clear();
        glClear(GL_DEPTH_BUFFER_BIT);
        world.Draw(&camera);
    }
    SaveScreenshot("world_render.png", kWidth, kHeight);

    EXPECT_EQ(draws["red"], 6); // three boxes, mirrored and direct
    EXPECT_EQ(draws["green"], 4);
    EXPECT_EQ(draws.count("hidden yellow"), 0u);
    EXPECT_EQ(draws.count("behind"), 0u);
    EXPECT_EQ(draws.count("aside"), 0u);

    const std::vector<unsigned char> pixels = ReadColour(kWidth, kHeight);
    const Pixel red = At(pixels, {-6, 3, 9});
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g + red.b, 40);
    const Pixel green = At(pixels, {4, 1, 9});
    EXPECT_GT(green.g, 150);
    EXPECT_LT(green.r + green.b, 40);
    // The tower's mirror image below the water: red showing through the dark sea.
    const Pixel mirrored = At(pixels, {-6, -3, 9});
    EXPECT_GT(mirrored.r, 100);
    EXPECT_LT(mirrored.g, 40);
    // Open water mirrors the sky, darkened.
    const Pixel sea = At(pixels, {0, 0, 0});
    EXPECT_GT(sea.b, sea.r + 40);
    EXPECT_LT(sea.b, 200);
    // Above the horizon: the sky as the background cleared it.
    const unsigned char* top = &pixels[(static_cast<size_t>(kHeight - 2) * kWidth + kWidth / 2) * 3];
    EXPECT_NEAR(top[0], 128, 2);
    EXPECT_NEAR(top[2], 255, 2);
}

} // namespace
