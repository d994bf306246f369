// world_test.cpp — the world's frame pipeline with recording drawables on a real
// headless context: draw order in each pass, the mirrored pass only for visible
// reflective water, light units and the main light, fog, and what the world owns.
// Needs OpenGL (GLTestContext) and the recording sound device.
#include "render/GLCamera.h"
#include "render/GLObjects.h"
#include "render/GLWorld.h"

#include "WorldTestSupport.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> events;
int destroyed = 0;

// What a drawable sees of the pass it is drawn in: m = camera mirrored, f = front
// faces culled, s = the modelview flips y.
std::string PassTag(const GLCamera& camera) {
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    std::string tag;
    if (camera.mirrored) tag += "m";
    if (face == GL_FRONT) tag += "f";
    if (mv[5] < 0) tag += "s";
    return tag.empty() ? "" : "(" + tag + ")";
}

class Drawable : public GLObject {
  public:
    Drawable(const char* name, M3Vector at, bool isTransparent = false, bool isActive = true) : name(name) {
        SetPosition(at);
        radius = 1.0f;
        transparent = isTransparent;
        active = isActive;
    }
    ~Drawable() override { ++destroyed; }
    void Draw(GLCamera& camera) override { events.push_back(name + PassTag(camera)); }
    bool DrawsSolid() override { return solid; }
    std::string name;
    bool solid = true;
};

class Layer : public GLBackground {
  public:
    explicit Layer(const char* name) : GLBackground(1, 1, 1, 1, GL_ONE, GL_ONE), name(name) {}
    ~Layer() override { ++destroyed; }
    void Draw(bool overlay) override { events.push_back(name + (overlay ? "/over" : "/first")); }
    bool FillsOnlyEmptyPixels() const override { return fillsEmpty; }
    std::string name;
    bool fillsEmpty = false;
};

// No fields of its own, so that it is deleted correctly through the base as well.
class Water : public GLFlatTerrain {
  public:
    Water(bool isVisible, bool isReflective) {
        visible = isVisible;
        reflective = isReflective;
    }
    ~Water() override { ++destroyed; }
    void Draw(GLCamera& camera) override { events.push_back("water" + PassTag(camera)); }
};

class Lamp : public GLLight {
  public:
    Lamp(const char* name, M3Vector at, bool isActive = true) : GLLight(nullptr, 1.0f), name(name) {
        SetPosition(at);
        active = isActive;
    }
    ~Lamp() override { ++destroyed; }
    void Draw(GLCamera&) override { events.push_back("halo " + name); }
    std::string name;
};

class WorldTest : public ::testing::Test {
  protected:
    // One context for the suite: making one costs about a second.
    static void SetUpTestSuite() { gl = new GLTestContext(64, 64); }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(gl->Valid()) << gl->Error();
        events.clear();
        destroyed = 0;
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_FOG);
        // Eye at the origin looking down +z; near plane at 1, so an object at z has
        // the key z − 1.
        camera.SetPerspective(60.0f, 1.0f, 1.0f, 3000.0f);
        camera.ApplyView();
    }
    static GLTestContext* gl;
    RecordingSoundDevice sound;
    GLCamera camera;
    GLWorld world;
};

GLTestContext* WorldTest::gl = nullptr;

TEST_F(WorldTest, DrawsEachPassInItsOrder) {
    world.AddBackground(new Layer("sky"));
    world.AddBackground(new Layer("stars"));
    world.AddObject(new Drawable("B", {0, 0, 31}));
    world.AddObject(new Drawable("A", {0, 0, 11}));
    world.AddObject(new Drawable("C", {0, 0, 21}, true));
    world.AddObject(new Drawable("D", {0, 0, 41}, true));
    world.AddObject(new Drawable("out of view", {-500, 0, 20}));
    world.AddObject(new Drawable("inactive", {0, 0, 5}, false, false));
    world.AddLight(new Lamp("L", {0, 0, 60}));
    auto* sun = new Lamp("sun", {});
    sun->direction = M3Vector(0, 0.4f, 0.9165f);
    world.SetSun(sun);
    world.SetWater(new Water(true, true));

    world.Draw(&camera);
    const std::vector<std::string> expected = {
        "sky/first", "stars/over",                     // backgrounds in index order
        "A(mfs)",    "B(mfs)",     "D(mfs)", "C(mfs)", // the reflection
        "water",     "A",          "B",      "D",      "C", "halo L", "halo sun"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(camera.mirrored);
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(face, GL_BACK);
}

// Backgrounds that fill only empty pixels wait for the solid objects above the water
// and for the reflection's opaque objects; anything else keeps them first.
TEST_F(WorldTest, BackgroundsComeAfterSolidObjectsOnlyWhenEverythingAllows) {
    const std::vector<std::string> later = {"A", "A(mfs)", "sky/first", "stars/over", "C(mfs)", "water", "C"};
    const std::vector<std::string> first = {"sky/first", "stars/over", "A", "A(mfs)", "C(mfs)", "water", "C"};
    struct Case {
        const char* what;
        bool skyFills, starsFill, solid, inGroup;
        const std::vector<std::string>& events;
    } cases[] = {
        {"all allow", true, true, true, false, later},
        {"a solid group", true, true, true, true, later},
        {"one layer may clear", true, false, true, false, first},
        {"an object blends", true, true, false, false, first},
        {"a group member blends", true, true, false, true, first},
    };
    camera.SetPosition({0, 10, 0});
    camera.ApplyView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GLWorld scene;
        auto* sky = new Layer("sky");
        auto* stars = new Layer("stars");
        sky->fillsEmpty = c.skyFills;
        stars->fillsEmpty = c.starsFill;
        scene.AddBackground(sky);
        scene.AddBackground(stars);
        auto* a = new Drawable("A", {0, 10, 11});
        a->solid = c.solid;
        if (c.inGroup) {
            // The group keeps its members' frames relative to its own.
            auto* group = new GLObjects;
            a->SetPosition({0, 0, 0});
            a->radius = 0.0f;
            group->Add(a);
            group->SetPosition({0, 10, 11});
            group->active = true;
            group->radius = 1.0f;
            scene.AddObject(group);
        } else {
            scene.AddObject(a);
        }
        scene.AddObject(new Drawable("C", {0, 10, 21}, true));
        scene.SetWater(new Water(true, true));
        events.clear();
        scene.Draw(&camera);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(WorldTest, MirroredPassOnlyForVisibleReflectiveWater) {
    struct Case {
        bool visible, reflective;
        std::vector<std::string> events;
    } cases[] = {
        {true, true, {"A(mfs)", "water", "A"}},
        {true, false, {"water", "A"}},
        {false, true, {"A"}},
        {false, false, {"A"}},
    };
    world.AddObject(new Drawable("A", {0, 0, 11}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.visible) + " " + std::to_string(c.reflective));
        events.clear();
        world.SetWater(new Water(c.visible, c.reflective));
        world.Draw(&camera);
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(camera.mirrored);
    }
}

TEST_F(WorldTest, WithoutBackgroundsTheColourBufferIsLeftAsItWas) {
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    world.Draw(&camera);
    const std::vector<unsigned char> pixels = ReadColour(64, 64);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_EQ(pixels[i], 255);
        ASSERT_EQ(pixels[i + 1], 0);
    }
}

// The eye-space position a light unit holds, and where a world point lands in eye space.
M3Vector UnitPosition(int unit) {
    float p[4];
    glGetLightfv(GL_LIGHT0 + unit, GL_POSITION, p);
    return {p[0], p[1], p[2]};
}

M3Vector ToEye(const float view[16], const M3Vector& p) {
    return {view[0] * p.x + view[4] * p.y + view[8] * p.z + view[12],
            view[1] * p.x + view[5] * p.y + view[9] * p.z + view[13],
            view[2] * p.x + view[6] * p.y + view[10] * p.z + view[14]};
}

TEST_F(WorldTest, SunTakesUnitZeroAndTheSevenNearestLightsTheRest) {
    for (bool reflective : {false, true}) {
        SCOPED_TRACE(reflective ? "with a mirrored pass" : "without a mirrored pass");
        world.ClearObjects();
        events.clear();
        // Nine lights in view at z = 5 … 45, one behind the camera (nearest, culled),
        // one nearer still but inactive. y = 1, so a mirrored placement would show.
        std::vector<Lamp*> inView;
        for (int k = 9; k >= 1; --k) {
            auto* lamp = new Lamp(("L" + std::to_string(k)).c_str(), {0, 1, 5.0f * k});
            inView.insert(inView.begin(), lamp);
            world.AddLight(lamp);
        }
        auto* behind = new Lamp("behind", {0, 1, -2});
        world.AddLight(behind);
        world.AddLight(new Lamp("off", {0, 1, 2}, false));
        auto* sun = new Lamp("sun", {});
        sun->direction = M3Vector(0, 0.28f, 0.96f);
        sun->directional = true;
        world.SetSun(sun);
        world.SetWater(new Water(true, reflective));

        world.Draw(&camera);

        float view[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, view);
        const M3Vector sunAt = sun->GetPosition();
        EXPECT_NEAR(sunAt.y, 280.0f, 1e-3);
        EXPECT_NEAR(sunAt.z, 960.0f, 1e-3);
        std::vector<Lamp*> units = {sun, behind};
        units.insert(units.end(), inView.begin(), inView.begin() + 6);
        for (int unit = 0; unit < 8; ++unit) {
            SCOPED_TRACE(units[unit]->name);
            EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + unit));
            const M3Vector expected = ToEye(view, units[unit]->GetPosition());
            const M3Vector actual = UnitPosition(unit);
            EXPECT_NEAR(actual.x, expected.x, 1e-2);
            EXPECT_NEAR(actual.y, expected.y, 1e-2);
            EXPECT_NEAR(actual.z, expected.z, 1e-2);
        }
        // The culled light lights the scene but shows no halo; the two farthest get
        // no unit but still show theirs.
        EXPECT_TRUE(behind->culled);
        const std::vector<std::string> halos = {"water",   "halo L9", "halo L8", "halo L7",
                                                "halo L6", "halo L5", "halo L4", "halo L3",
                                                "halo L2", "halo L1", "halo sun"};
        EXPECT_EQ(events, halos);
        EXPECT_FALSE(camera.lightDirectional);
        EXPECT_EQ(camera.lightVector.z, -2.0f); // the nearest active light, by position
    }
}

TEST_F(WorldTest, MainLightIsTheSunWhenNoOtherLightIsActiveElseTheNearestsDirection) {
    auto* sun = new Lamp("sun", {});
    sun->direction = M3Vector(0, 0.6f, 0.8f);
    sun->directional = true;
    world.SetSun(sun);
    world.AddLight(new Lamp("off", {0, 0, 5}, false));
    world.Draw(&camera);
    EXPECT_TRUE(camera.lightDirectional);
    EXPECT_EQ(camera.lightVector.y, 0.6f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));

    auto* spot = new Lamp("spot", {0, 0, 5});
    spot->directional = true;
    spot->direction = M3Vector(1, 0, 0);
    world.AddLight(spot);
    world.Draw(&camera);
    EXPECT_TRUE(camera.lightDirectional);
    EXPECT_EQ(camera.lightVector.x, 1.0f);

    // An inactive sun lights nothing: units from a previous frame are switched off.
    sun->active = false;
    spot->active = false;
    world.Draw(&camera);
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + unit));
}

TEST_F(WorldTest, FogFallsToOnePercentAtTheGivenDistance) {
    world.SetFog(100.0f, GLColor(0.25f, 0.5f, 0.75f, 1));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLint mode = 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP2);
    float density = 0, colour[4] = {};
    glGetFloatv(GL_FOG_DENSITY, &density);
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_NEAR(density, 0.0214597f, 1e-6);
    EXPECT_NEAR(std::exp(-(density * 100) * (density * 100)), 0.01, 1e-5);
    EXPECT_EQ(colour[1], 0.5f);
}

// Beyond the fog's depth a fragment's colour lies within half a step of eight-bit
// colour from the fog's own; there, what the fog hides wholly is not drawn at all.
TEST_F(WorldTest, WhatTheFogHidesWhollyIsNotDrawn) {
    const struct {
        GLint mode;
        float density, end;
        double factorAtDepth; // fog factor f at the depth found
    } modes[] = {{GL_EXP, 0.01f, 0, 1.0 / 510}, {GL_EXP2, 0.01f, 0, 1.0 / 510}, {GL_LINEAR, 0, 250, 0}};
    glEnable(GL_FOG);
    for (const auto& m : modes) {
        glFogi(GL_FOG_MODE, m.mode);
        glFogf(GL_FOG_DENSITY, m.density);
        glFogf(GL_FOG_START, 0);
        glFogf(GL_FOG_END, m.end);
        camera.ReadFogDepth();
        const double z = camera.fogDepth;
        const double f = m.mode == GL_EXP    ? std::exp(-m.density * z)
                         : m.mode == GL_EXP2 ? std::exp(-(m.density * z) * (m.density * z))
                                             : (m.end - z) / m.end;
        EXPECT_NEAR(f, m.factorAtDepth, 1e-6) << m.mode;
    }
    glDisable(GL_FOG);
    camera.ReadFogDepth();
    EXPECT_EQ(camera.fogDepth, 0.0f) << "no fog hides anything";

    world.SetFog(100.0f, GLColor(0.5f, 0.5f, 0.5f, 1)); // hides everything beyond 116.35
    world.AddObject(new Drawable("near", {0, 0, 50}));
    world.AddObject(new Drawable("reaches into the fog's end", {0, 0, 116}));
    world.AddObject(new Drawable("beyond", {0, 0, 118}));
    world.AddObject(new Drawable("beyond, transparent", {0, 0, 118}, true));
    world.Draw(&camera);
    const std::vector<std::string> expected = {"near", "reaches into the fog's end"};
    EXPECT_EQ(events, expected);
    glDisable(GL_FOG);
    world.Draw(&camera);
    EXPECT_EQ(events.size(), 2u + 4u) << "without fog everything in view is drawn";
}

TEST_F(WorldTest, AmbientGoesToTheLightModel) {
    world.ambient = GLColor(0.2f, 0.4f, 0.6f, 1);
    world.Draw(&camera);
    float ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[1], 0.4f);
}

TEST_F(WorldTest, ListsOwnWhatTheyAreGiven) {
    auto* opaque = new Drawable("opaque", {});
    auto* clear = new Drawable("clear", {}, true);
    world.AddObject(opaque);
    world.AddObject(clear);
    clear->transparent = false; // read once, when added
    ASSERT_EQ(world.opaqueObjects.count, 1);
    ASSERT_EQ(world.transparentObjects.count, 1);
    EXPECT_TRUE(world.RemoveObject(clear));
    EXPECT_EQ(destroyed, 1);
    Drawable stranger("stranger", {});
    EXPECT_FALSE(world.RemoveObject(&stranger));

    auto* a = new Layer("a");
    auto* b = new Layer("b");
    auto* c = new Layer("c");
    world.AddBackground(a);
    world.AddBackground(b);
    world.AddBackground(c);
    EXPECT_TRUE(world.RemoveBackground(b));
    EXPECT_FALSE(world.RemoveBackground(b));
    ASSERT_EQ(world.backgrounds.count, 2);
    EXPECT_EQ(world.backgrounds.items[1], c);
    world.SetBackground(new Layer("only"));
    EXPECT_EQ(world.backgrounds.count, 1);
    EXPECT_EQ(destroyed, 4);

    world.SetWater(new Water(true, true));
    world.SetWater(new Water(true, false));
    world.SetSun(new Lamp("sun", {}));
    world.SetSun(nullptr);
    EXPECT_EQ(destroyed, 6);
    EXPECT_FALSE(world.water->reflective);

    world.AddLight(new Lamp("lamp", {}));
    world.ClearObjects();
    EXPECT_EQ(destroyed, 8);
    EXPECT_EQ(world.opaqueObjects.count + world.lights.count, 0);
    world.Clear();
    EXPECT_EQ(destroyed, 10);
    EXPECT_EQ(world.water, nullptr);
}

} // namespace
