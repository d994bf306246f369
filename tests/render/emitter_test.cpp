// emitter_test.cpp — the particle emitter on a headless context: staggered births,
// ages over frames and rebirth with the remainder, where a newborn starts on the
// emitter's path, a second draw in the same frame, colours fading with age, the
// mirrored quads, and the OpenGL state left as found. Needs OpenGL (GLTestContext),
// the frame clock and the recording sound device.
#include "data/DRImage.h"
#include "render/GLCamera.h"
#include "render/GLEmitter.h"
#include "render/GLRenderer.h"

#include "FeedbackCapture.h"
#include "WorldTestSupport.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kWidth = 128, kHeight = 96;

GLTexture* WhiteTexture() {
    DRImage image(false, false, true);
    image.width = image.height = 4;
    image.pixels = static_cast<unsigned char*>(std::malloc(4 * 4 * 3));
    for (int i = 0; i < 4 * 4 * 3; ++i)
        image.pixels[i] = 255;
    return new GLTexture(&image, false);
}

class EmitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid()) << gl.Error();
        glViewport(0, 0, kWidth, kHeight);
        GLRenderer::SetDefaultState();
        camera.SetPerspective(60.0f, float(kWidth) / kHeight, 0.5f, 3000.0f);
        camera.SetPosition(M3Vector(0, 0, -20)); // looking along +z at the origin
        camera.ApplyView();
        savedTime = totalTime;
        totalTime = 100;
    }
    void TearDown() override { totalTime = savedTime; }

    // Advances the clock and draws once, as a frame of the world would.
    void Frame(GLEmitter& emitter, float dt) {
        totalTime += dt;
        emitter.Draw(camera);
    }

    GLTestContext gl{kWidth, kHeight};
    RecordingSoundDevice sound;
    GLCamera camera;
    float savedTime = 0;
};

TEST_F(EmitterTest, ParticlesAreBornOneAfterAnotherAndRebornWithTheRemainder) {
    GLEmitter emitter(10, 1.0f, 15.0f, true);
    emitter.SetTexture(WhiteTexture());
    EXPECT_TRUE(emitter.transparent);
    EXPECT_FALSE(emitter.active);
    EXPECT_EQ(emitter.radius, 15.0f);
    EXPECT_EQ(emitter.lastTime, 100.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(emitter.particles[i].age, -0.1f * i, 1e-6f) << i;

    Frame(emitter, 0.25f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(emitter.particles[i].age >= 0, i <= 2) << i;
    EXPECT_NEAR(emitter.particles[0].age, 0.25f, 1e-5f);
    EXPECT_NEAR(emitter.particles[2].age, 0.05f, 1e-5f);

    // A frame longer than the lifetime: every particle comes round again with what is
    // left of its age past whole lifetimes.
    std::vector<float> before;
    for (int i = 0; i < 10; ++i)
        before.push_back(emitter.particles[i].age);
    Frame(emitter, 2.5f);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(emitter.particles[i].age, std::fmod(before[i] + 2.5f, 1.0f), 1e-4f) << i;
}

TEST_F(EmitterTest, NewbornStartsOnTheEmittersPathAsOldAsThePartOfTheFramePastItsBirth) {
    GLEmitter emitter(10, 1.0f, 15.0f, false);
    emitter.SetTexture(WhiteTexture());
    Frame(emitter, 0.0f); // the first draw sees the emitter where it stands
    emitter.SetPosition(M3Vector(10, 0, 0));
    Frame(emitter, 0.25f);
    // Particle 1 was 0.15 s old at the end of the frame: born 0.15 / 0.25 of the way
    // back along the emitter's path; particle 2 was 0.05 s old.
    EXPECT_NEAR(emitter.particles[1].age, 0.15f, 1e-5f);
    EXPECT_NEAR(emitter.particles[1].birthPosition.x, 10 - 10 * 0.6f, 1e-3f);
    EXPECT_NEAR(emitter.particles[2].birthPosition.x, 10 - 10 * 0.2f, 1e-3f);
    EXPECT_EQ(emitter.particles[2].birthPosition.y, 0.0f);

    // Inheriting motion, the emitter's own speed joins the birth velocity, turned by
    // its axes together with the base velocity.
    GLEmitter moving(10, 1.0f, 15.0f, true);
    moving.baseVelocity = M3Vector(0, 2, 0);
    moving.TurnY(3.14159265f / 2); // local y stays up; local x points along world −z
    Frame(moving, 0.0f);
    moving.Move(M3Vector(0, 0, 5));
    Frame(moving, 0.5f);
    EXPECT_NEAR(moving.emitterVelocity->z, 10, 1e-3f);
    const M3Vector v = moving.particles[0].birthVelocity;
    const M3Vector expected = moving.GetYAxis() * 2 + moving.GetZAxis() * 10;
    EXPECT_NEAR(v.x, expected.x, 1e-3f);
    EXPECT_NEAR(v.y, expected.y, 1e-3f);
    EXPECT_NEAR(v.z, expected.z, 1e-3f);
}

TEST_F(EmitterTest, SpreadAddsARandomDirectionOfItsLength) {
    GLEmitter emitter(4, 1.0f, 15.0f, false);
    emitter.spread = 0.5f;
    emitter.baseVelocity = M3Vector(-3, 2, 0);
    std::srand(3);
    emitter.Spawn(0, 0.0f, 0.0f);
    std::srand(3);
    const int r1 = std::rand(), r2 = std::rand();
    const float theta = (r1 % 200 - 100) * 2 * 3.14159265f * 0.005f,
                phi = (r2 % 200 - 100) * 3.14159265f * 0.005f;
    const M3Vector v = emitter.particles[0].birthVelocity;
    EXPECT_NEAR(v.x, -3 + std::cos(theta) * std::cos(phi) * 0.5f, 1e-5f);
    EXPECT_NEAR(v.y, 2 + std::sin(theta) * std::cos(phi) * 0.5f, 1e-5f);
    EXPECT_NEAR(v.z, std::sin(phi) * 0.5f, 1e-5f);
    emitter.Spawn(7, 0.0f, 0.0f); // not a particle of this emitter: nothing happens
}

TEST_F(EmitterTest, FirstDrawAfterPlacingTheEmitterStreaksNothingFromTheOrigin) {
    GLEmitter emitter(10, 1.0f, 15.0f, true);
    emitter.SetTexture(WhiteTexture());
    emitter.SetPosition(M3Vector(-514, 25, 320)); // placed after it was built, as scenes do
    Frame(emitter, 0.5f);
    EXPECT_EQ(emitter.emitterVelocity->x, 0.0f);
    for (int i = 0; i <= 5; ++i) {
        const M3Vector p = emitter.Centre(emitter.particles[i], emitter.particles[i].age);
        EXPECT_NEAR(p.x, -514, 1e-3f) << i;
        EXPECT_NEAR(p.z, 320, 1e-3f) << i;
    }
}

TEST_F(EmitterTest, SecondDrawInTheSameFramePlacesNewbornsAtTheEmitter) {
    GLEmitter emitter(2, 1.0f, 15.0f, true);
    emitter.SetTexture(WhiteTexture());
    Frame(emitter, 0.0f);
    emitter.SetPosition(M3Vector(4, 0, 0));
    Frame(emitter, 0.5f); // particle 1 turns exactly 0: born at the emitter's new place
    EXPECT_EQ(emitter.particles[1].age, 0.0f);
    emitter.Draw(camera); // the same frame again: no time passes
    const GLParticle& p = emitter.particles[1];
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.birthPosition.x, 4.0f);
    EXPECT_TRUE(std::isfinite(p.birthVelocity.x));
    EXPECT_NEAR(emitter.emitterVelocity->x, 8.0f, 1e-4f); // still last frame's measure
    EXPECT_NEAR(emitter.particles[0].age, 0.5f, 1e-5f);
}

TEST_F(EmitterTest, ColourAndSizeFollowTheAge) {
    GLEmitter emitter(10, 1.0f, 15.0f, false);
    emitter.SetTexture(WhiteTexture());
    emitter.alphaBlended = true;
    emitter.birthColour = GLColor(1, 1, 0, 1);
    emitter.colourChange = GLColor(0, -1, 0, -1);
    emitter.birthSize = 2;
    emitter.sizeGrowth = -1.5f;
    Frame(emitter, 0.0f);
    totalTime += 0.95f;
    const std::vector<FeedbackPolygon> polygons = CapturePolygons([&] { emitter.Draw(camera); });
    // Ten particles alive, each two triangles; drawn in order, particle 0 the oldest.
    ASSERT_EQ(polygons.size(), 20u);
    const float scale = kHeight / 2.0f / std::tan(3.14159265f / 6) / 20;
    for (int i = 0; i < 10; ++i) {
        const float age = emitter.particles[i].age;
        EXPECT_NEAR(age, 0.95f - 0.1f * i, 1e-4f);
        float left = 1e9f, right = -1e9f;
        for (const FeedbackPolygon& triangle : {polygons[2 * i], polygons[2 * i + 1]})
            for (const FeedbackVertex& v : triangle) {
                EXPECT_NEAR(v.a, 1 - age, 1e-3f) << i;
                EXPECT_NEAR(v.g, 1 - age, 1e-3f) << i;
                EXPECT_NEAR(v.r, 1, 1e-3f) << i;
                left = std::min(left, v.x), right = std::max(right, v.x);
            }
        // A square on its corner: its half-diagonal is the size.
        EXPECT_NEAR(right - left, 2 * (2 - 1.5f * age) * scale, 0.05f) << i;
    }
}

TEST_F(EmitterTest, MirroredQuadsStillFaceTheCamera) {
    GLEmitter emitter(1, 1.0f, 15.0f, false);
    emitter.SetTexture(WhiteTexture());
    emitter.birthSize = 1;
    emitter.SetPosition(M3Vector(2, 0, 0)); // on the water line: its mirror image is itself
    camera.RotateX(0.3f);                   // looking down a little
    camera.SetPosition(M3Vector(0, 6, -20));
    camera.ApplyView();
    std::vector<FeedbackPolygon> seen[2];
    for (bool mirrored : {false, true}) {
        camera.mirrored = mirrored;
        glPushMatrix();
        if (mirrored) glScalef(1, -1, 1);
        seen[mirrored] = CapturePolygons([&] { emitter.Draw(camera); });
        glPopMatrix();
    }
    camera.mirrored = false;
    ASSERT_EQ(seen[0].size(), 2u);
    ASSERT_EQ(seen[1].size(), seen[0].size());
    for (size_t i = 0; i < seen[0].size(); ++i)
        for (size_t k = 0; k < seen[0][i].size(); ++k) {
            EXPECT_NEAR(seen[1][i][k].x, seen[0][i][k].x, 1e-3f);
            EXPECT_NEAR(seen[1][i][k].y, seen[0][i][k].y, 1e-3f);
        }
}

TEST_F(EmitterTest, DrawsLeaveTheStateAsFound) {
    GLEmitter emitter(10, 1.0f, 15.0f, true);
    emitter.SetTexture(WhiteTexture());
    GLEmitter bare(3, 1.0f, 15.0f, false); // no picture: untextured squares
    glEnable(GL_FOG);
    for (bool mirrored : {false, true}) {
        for (bool alpha : {false, true}) {
            emitter.alphaBlended = alpha;
            camera.mirrored = mirrored;
            glPushMatrix();
            if (mirrored) glScalef(1, -1, 1);
            glCullFace(mirrored ? GL_FRONT : GL_BACK);
            GLStateCheck state;
            Frame(emitter, 0.3f);
            bare.Draw(camera);
            state.Expect(std::string(alpha ? "alpha blended" : "additive") + (mirrored ? ", mirrored" : ""));
            glCullFace(GL_BACK);
            glPopMatrix();
        }
    }
    camera.mirrored = false;
    glDisable(GL_FOG);
    GLEmitter empty(0, 1.0f, 15.0f, false);
    GLEmitter timeless(4, 0.0f, 15.0f, false);
    GLStateCheck state;
    Frame(empty, 0.1f);
    Frame(timeless, 0.1f);
    state.Expect("after emitters without particles or lifetime");
}

} // namespace
