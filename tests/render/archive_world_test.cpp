// archive_world_test.cpp — the world the scenes build, from the archive's own pictures,
// drawn headless through the real frame pipeline: the sky, the sun with its lens
// flares, the reflective sea, an island with its forest, fire and smoke. Each view is
// saved as archive_*.png in the working folder for review and checked for what a
// viewer sees: the island's mirror image in the water, its levels of detail, trees
// standing where the forest is, fire and smoke streaming, flares only while nothing
// covers the sun. Needs OpenGL (GLTestContext), GLU, the archive in BW_RUN_DIR and
// the recording sound device.
#include "data/DRZipFile.h"
#include "render/GLAnimatedTexture.h"
#include "render/GLCamera.h"
#include "render/GLEmitter.h"
#include "render/GLHeightField.h"
#include "render/GLMirroredSkybox.h"
#include "render/GLRenderer.h"
#include "render/GLSunLight.h"
#include "render/GLTrees.h"
#include "render/GLWorld.h"

#include "FeedbackCapture.h"
#include "WorldTestSupport.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundDevice.h"

#include <GL/glu.h>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400, kHeight = 300;

struct Rgb {
    int r, g, b;
};

// A grey box of ±size, opaque: something to stand in front of the sun.
class Box : public GLObject {
  public:
    explicit Box(float size) : size(size) {
        radius = size * 1.8f;
        active = true;
    }
    void Draw(GLCamera&) override {
        static const float faces[6][4][3] = {
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        };
        glPushMatrix();
        ApplyFrame();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.35f, 0.35f, 0.4f);
        glBegin(GL_QUADS);
        for (const auto& face : faces)
            for (const auto& v : face)
                glVertex3f(v[0] * size, v[1] * size, v[2] * size);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glPopMatrix();
    }
    float size;
};

// The world as the fly-through fills it, built once for all the views.
class ArchiveWorldTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* runDir = std::getenv("BW_RUN_DIR");
        const std::string path = std::string(runDir ? runDir : ".") + "/Brakewater!.dat";
        try {
            archive = new DRZipFile(path.c_str());
        } catch (const Exception&) {
            return;
        }
        gl = new GLTestContext(kWidth, kHeight);
        sound = new RecordingSoundDevice;
        GLRenderer::SetDefaultState();
        glViewport(0, 0, kWidth, kHeight);
        camera = new GLCamera;
        camera->SetPerspective(60, float(kWidth) / kHeight, 0.5f, 3000);
        world = new GLWorld;
        std::srand(2002);
        Build();
        delete archive;
        archive = nullptr;
    }
    static void TearDownTestSuite() {
        delete world;
        delete camera;
        delete sound;
        delete gl;
        delete archive;
        world = nullptr;
        camera = nullptr;
        sound = nullptr;
        gl = nullptr;
        archive = nullptr;
    }
    void SetUp() override {
        if (!world) GTEST_SKIP() << "no archive in BW_RUN_DIR";
        ASSERT_TRUE(gl->Valid()) << gl->Error();
        totalTime = 10.0f;
        for (int i = 0; i < world->opaqueObjects.count; ++i)
            world->opaqueObjects.items[i]->active = true;
        for (int i = 0; i < world->transparentObjects.count; ++i)
            world->transparentObjects.items[i]->active =
                !dynamic_cast<GLEmitter*>(world->transparentObjects.items[i]);
        blocker->active = false;
        world->water->reflective = true;
    }

    static GLTexture* Texture(const char* name, bool repeat = false) {
        std::unique_ptr<DRImage> picture(archive->LoadImage(name));
        if (!picture) throw Exception(name);
        return new GLTexture(picture.get(), repeat);
    }
    static GLMaterial* Material(GLTexture* texture) {
        auto* material = new GLMaterial;
        material->ambient = material->diffuse = GLColor(1, 1, 1, 1);
        material->texture = Held<GLTexture>(texture);
        return material;
    }

    static void Build() {
        GLTexture* faces[5];
        const char* names[5] = {"SkyboxTop.jpg", "SkyboxLeft.jpg", "SkyboxFront.jpg", "SkyboxRight.jpg",
                                "SkyboxBack.jpg"};
        for (int i = 0; i < 5; ++i)
            faces[i] = Texture(names[i]);
        auto* sky = new GLMirroredSkybox(faces, GL_ONE, GL_ONE);
        sky->frame.TurnY(3.14159f);
        world->SetBackground(sky);

        sun = new GLSunLight(Texture("light.jpg"), 0.25f, M3Vector(0, 0.413793f, -0.910345f),
                             Texture("lensflares.png"), 7, 0.2f);
        sun->active = true;
        sun->colour = GLColor(1, 1, 0.5f, 1);
        world->SetSun(sun);

        DRImage* water[16];
        for (int i = 0; i < 16; ++i) {
            const std::string name = (i < 10 ? "water0" : "water1") + std::to_string(i % 10) + ".jpg";
            water[i] = archive->LoadImage(name.c_str());
            ASSERT_NE(water[i], nullptr) << name;
        }
        auto* sea = new GLMaterial;
        sea->ambient = GLColor(0.7f, 0.7f, 0.7f, 1);
        sea->diffuse = GLColor(0, 0.5f, 0.9f, 1);
        sea->texture = Held<GLTexture>(new GLAnimatedTexture(16, water, 1.5f, true));
        for (DRImage* picture : water)
            delete picture;
        auto* plane = new GLFlatTerrain(sea, 3000, 200);
        plane->reflective = plane->visible = true;
        world->SetWater(plane);

        GLTexture* detail = Texture("detail.jpg", true);
        auto* ground = new GLMaterial;
        ground->diffuse = GLColor(1, 1, 1, 1);
        ground->texture = Held<GLTexture>(Texture("terrain1.jpg"));
        ground->secondTexture = Held<GLTexture>(detail);
        island = new GLHeightField(archive->LoadImage("terrain1.png"), ground, 256, 256, 32, 4, 8);
        island->SetPosition(M3Vector(500, -4, 0));
        world->AddObject(island);
        forest = new GLTrees(128, 2, Material(Texture("trees1.png")), 2, 0.1f);
        planted = forest->Plant(*island, 128, 26);
        forest->transparent = true;
        forest->SetPosition(M3Vector(500, 2.5f, 0));
        world->AddObject(forest);

        std::unique_ptr<DRImage> flame(archive->LoadImage("fire.png")), puff(archive->LoadImage("smoke.png"));
        flame->GreyToAlpha();
        puff->ExpandGrey();
        fire = new GLEmitter(10, 1, 15, true);
        fire->SetTexture(new GLTexture(flame.get(), false));
        fire->alphaBlended = flame->hasAlpha;
        fire->baseVelocity = M3Vector(-3, 2, 0);
        fire->spread = 0.5f;
        fire->birthColour = GLColor(1, 1, 0, 1);
        fire->colourChange = GLColor(0, -1, 0, -1);
        fire->birthSize = 2;
        fire->sizeGrowth = -1.5f;
        smoke = new GLEmitter(20, 4, 30, true);
        smoke->SetTexture(new GLTexture(puff.get(), false));
        smoke->alphaBlended = puff->hasAlpha;
        smoke->baseVelocity = M3Vector(-4, 1, 0);
        smoke->spread = 0.5f;
        smoke->birthColour = GLColor(0, 0, 0, 1);
        smoke->colourChange = GLColor(0, 0, 0, -0.25f);
        smoke->birthSize = 0.25f;
        smoke->sizeGrowth = 0.4375f;
        smoke->jerk = M3Vector(0, -1, 0);
        world->AddObject(fire);
        world->AddObject(smoke);

        blocker = new Box(3);
        world->AddObject(blocker);

        world->SetFog(1000, GLColor(0.4f, 0.4f, 1, 1));
        world->ambient = GLColor(0.5f, 0.5f, 0.5f, 1);
    }

    // The camera at `eye` looking at `target`, with the world's up.
    static void Look(M3Vector eye, M3Vector target) {
        M3Vector forward = target - eye;
        forward.Normalize();
        M3Vector left = M3Vector::Cross(M3Vector(0, 1, 0), forward);
        left.Normalize();
        camera->SetXAxis(left);
        camera->SetYAxis(M3Vector::Cross(forward, left));
        camera->SetZAxis(forward);
        camera->SetPosition(eye);
    }

    // Two frames (the first culls with the previous view's planes), as the renderer
    // draws them; the picture is saved and returned.
    static std::vector<unsigned char> Render(const std::string& name, int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            glClear(GL_DEPTH_BUFFER_BIT);
            world->Draw(camera);
        }
        if (!name.empty()) SaveScreenshot("archive_" + name + ".png", kWidth, kHeight);
        return ReadColour(kWidth, kHeight);
    }

    // Window position of a world point in the view just drawn.
    static M3Vector Project(M3Vector p) {
        double model[16], projection[16], x, y, z;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(p.x, p.y, p.z, model, projection, viewport, &x, &y, &z);
        return M3Vector(float(x), float(y), float(z));
    }
    static bool OnScreen(const M3Vector& w) {
        return w.x >= 1 && w.x < kWidth - 1 && w.y >= 1 && w.y < kHeight - 1 && w.z > 0 && w.z < 1;
    }
    static Rgb Pixel(const std::vector<unsigned char>& pixels, int x, int y) {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
        return {p[0], p[1], p[2]};
    }
    static int Difference(const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }

    static inline DRZipFile* archive = nullptr;
    static inline GLTestContext* gl = nullptr;
    static inline RecordingSoundDevice* sound = nullptr;
    static inline GLCamera* camera = nullptr;
    static inline GLWorld* world = nullptr;
    static inline GLSunLight* sun = nullptr;
    static inline GLHeightField* island = nullptr;
    static inline GLTrees* forest = nullptr;
    static inline GLEmitter* fire = nullptr;
    static inline GLEmitter* smoke = nullptr;
    static inline GLObject* blocker = nullptr;
    static inline int planted = 0;
};

TEST_F(ArchiveWorldTest, SeaMirrorsTheIslandBelowTheHorizon) {
    // From the sea south of the island, low, looking north-east at it.
    const M3Vector eye(330, 14, -170);
    Look(eye, M3Vector(500, 0, 0));
    const std::vector<unsigned char> with = Render("island_mirrored");
    forest->active = island->active = false;
    const std::vector<unsigned char> without = Render("");
    forest->active = island->active = true;
    Render("");

    // Points of the island's ground whose mirror image is seen over open water: the
    // water there shows the island instead of the sky.
    int seen = 0, mirrored = 0;
    for (int z = -120; z <= 120; z += 6)
        for (int x = -120; x <= 120; x += 6) {
            const float h = island->Height(float(x), float(z));
            if (h < 6) continue;
            const M3Vector image(500.0f + x, -h, float(z));
            const float k = eye.y / (eye.y + h); // where the line of sight meets the water
            const M3Vector water = eye + (image - eye) * k;
            if (island->HeightAt(water.x, water.z) > -0.5f) continue;
            const M3Vector w = Project(image);
            if (!OnScreen(w)) continue;
            ++seen;
            if (Difference(Pixel(with, int(w.x), int(w.y)), Pixel(without, int(w.x), int(w.y))) > 30)
                ++mirrored;
        }
    EXPECT_GT(seen, 20);
    EXPECT_GT(mirrored, seen * 8 / 10) << mirrored << " of " << seen;
    // Open sea near the camera mirrors the sky the same either way.
    M3Vector ahead = M3Vector(500, 0, 0) - eye;
    ahead.y = 0;
    ahead.Normalize();
    const M3Vector open = Project(M3Vector(eye.x, 0, eye.z) + ahead * 40);
    ASSERT_TRUE(OnScreen(open));
    EXPECT_LT(Difference(Pixel(with, int(open.x), int(open.y)), Pixel(without, int(open.x), int(open.y))), 6);
    // Sky above, water below: blue over the horizon, and the sea bluer than it is red.
    const Rgb sky = Pixel(with, kWidth / 2, kHeight - 5), sea = Pixel(with, int(open.x), int(open.y));
    EXPECT_GT(sky.b, sky.r + 40);
    EXPECT_GT(sea.b, sea.r + 40);
}

TEST_F(ArchiveWorldTest, IslandShowsFinerDetailNearThanFar) {
    int polygons[2] = {0, 0};
    const M3Vector eyes[2] = {M3Vector(500, 150, -300), M3Vector(500, 200, -1130)};
    const char* names[2] = {"island_near", "island_far"};
    for (int i = 0; i < 2; ++i) {
        Look(eyes[i], M3Vector(500, 0, 0));
        EXPECT_EQ(island->DetailLevel(eyes[i]), i == 0 ? 0 : 3);
        const std::vector<unsigned char> with = Render(names[i]);
        // The ground alone, once more, in outline without fog, and counted.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_FOG);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        island->Draw(*camera);
        glEnable(GL_FOG);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        SaveScreenshot(std::string("archive_") + names[i] + "_grid.png", kWidth, kHeight);
        polygons[i] = int(CapturePolygons([&] { island->Draw(*camera); }).size());
        if (i == 0) {
            // Near, the ground shows in its own colours where the sea would be.
            forest->active = island->active = false;
            const std::vector<unsigned char> without = Render("");
            forest->active = island->active = true;
            const M3Vector middle = Project(M3Vector(500, island->HeightAt(500, 0), 0));
            ASSERT_TRUE(OnScreen(middle));
            EXPECT_GT(Difference(Pixel(with, int(middle.x), int(middle.y)),
                                 Pixel(without, int(middle.x), int(middle.y))),
                      60);
        }
    }
    EXPECT_GT(polygons[0], 10 * polygons[1]);
    EXPECT_GT(polygons[1], 100);
}

TEST_F(ArchiveWorldTest, TreesStandOnTheIslandFacingTheCameraFromBothSides) {
    EXPECT_EQ(planted, 128);
    const M3Vector centre(500, 20, 0);
    const M3Vector eyes[2] = {M3Vector(370, 45, -60), M3Vector(630, 45, 60)};
    const char* names[2] = {"trees_west", "trees_east"};
    for (int side = 0; side < 2; ++side) {
        Look(eyes[side], centre);
        const std::vector<unsigned char> with = Render(names[side]);
        forest->active = false;
        const std::vector<unsigned char> without = Render("");
        forest->active = true;
        // Where a tree's crown stands (two thirds up the sprite), the picture changed.
        int seen = 0, shown = 0;
        for (int i = 0; i < forest->billboards.count; ++i) {
            const GLBillboardInfo& tree = *forest->billboards.items[i];
            const M3Vector w = Project(forest->ToParent(M3Vector(tree.x, tree.y + 1, tree.z)));
            if (!OnScreen(w)) continue;
            ++seen;
            if (Difference(Pixel(with, int(w.x), int(w.y)), Pixel(without, int(w.x), int(w.y))) > 20) ++shown;
        }
        EXPECT_GT(seen, 60) << names[side];
        EXPECT_GT(shown, seen * 6 / 10) << names[side] << ": " << shown << " of " << seen;
    }
    // A close look at the edge of the forest, for the review.
    const GLBillboardInfo* nearest = nullptr;
    float best = 1e9f;
    for (int i = 0; i < forest->billboards.count; ++i) {
        const GLBillboardInfo* tree = forest->billboards.items[i];
        const M3Vector d = forest->ToParent(*tree) - eyes[0];
        if (M3Vector::Dot(d, d) < best) best = M3Vector::Dot(d, d), nearest = tree;
    }
    ASSERT_NE(nearest, nullptr);
    const M3Vector tree = forest->ToParent(*nearest);
    M3Vector away = eyes[0] - tree;
    away.y = 0;
    away.Normalize();
    Look(tree + away * 25 + M3Vector(0, 4, 0), tree + M3Vector(0, 1, 0));
    Render("trees_close");
}

TEST_F(ArchiveWorldTest, FireAndSmokeStreamBehindTheirMovingEmitter) {
    // As in the fly-through: fire and smoke travel along +x at 50 units a second.
    M3Vector at(-304, 15, 300);
    fire->active = smoke->active = true;
    fire->SetPosition(at);
    smoke->SetPosition(at);
    const float step = 0.02f;
    std::vector<unsigned char> pixels;
    for (int frame = 0; frame <= 150; ++frame) {
        totalTime += step;
        at.x += 50 * step;
        fire->SetPosition(at);
        smoke->SetPosition(at);
        Look(at + M3Vector(-6, 4, -22), at + M3Vector(-7, 1, 0));
        const bool keep = frame == 25 || frame == 75 || frame == 150;
        pixels = Render(keep ? "fire_smoke_" + std::to_string(frame) : "", 1);
    }
    fire->active = smoke->active = false;
    const std::vector<unsigned char> without = Render("", 1);
    // Fire at the emitter: bright, red above blue.
    const M3Vector flame = Project(at + M3Vector(-0.5f, 0.5f, 0));
    ASSERT_TRUE(OnScreen(flame));
    const Rgb hot = Pixel(pixels, int(flame.x), int(flame.y));
    EXPECT_GT(hot.r, 200);
    EXPECT_GT(hot.r, hot.b + 80);
    // Smoke trails behind it as it ages (1 to 3 seconds old), darker than what is
    // behind it: somewhere near each place a puff should be, the picture is darker.
    int darker = 0;
    for (float t = 1; t <= 3; t += 0.5f) {
        const M3Vector w = Project(at + M3Vector(-4 * t, t - t * t * t / 6, 0));
        if (!OnScreen(w)) continue;
        int darkest = 0;
        for (int y = int(w.y) - 4; y <= int(w.y) + 4; ++y)
            for (int x = int(w.x) - 4; x <= int(w.x) + 4; ++x) {
                if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
                const Rgb p = Pixel(pixels, x, y), behind = Pixel(without, x, y);
                darkest = std::min(darkest, (p.r + p.g + p.b) - (behind.r + behind.g + behind.b));
            }
        if (darkest < -60) ++darker;
    }
    EXPECT_GE(darker, 4);
}

TEST_F(ArchiveWorldTest, SunFlaresWhenOpenAndNotBehindAnObject) {
    // From over the sea, looking a little beside the sun.
    const M3Vector eye(0, 20, 300);
    M3Vector towards = sun->direction;
    M3Reference turn;
    turn.TurnY(-0.35f);
    towards = turn.ToParent(towards);
    towards.y -= 0.15f;
    Look(eye, eye + towards);
    const std::vector<unsigned char> open = Render("sun_flares");
    // Put a box between the camera and the sun.
    blocker->SetPosition(eye + sun->direction * 60);
    blocker->active = true;
    const std::vector<unsigned char> covered = Render("sun_covered");
    blocker->active = false;

    // Along the flare axis, beyond the halo, the flares brighten the open picture only.
    const M3Vector image = Project(eye + sun->direction * 1000);
    ASSERT_TRUE(OnScreen(image));
    const M3Vector centre(kWidth / 2.0f, kHeight / 2.0f, 0);
    int brighter = 0, samples = 0;
    for (float t = 0.5f; t <= 2.0f; t += 0.05f) {
        const M3Vector p = image + (centre - image) * t;
        if (p.x < 0 || p.x >= kWidth || p.y < 0 || p.y >= kHeight) continue;
        const float dx = p.x - image.x, dy = p.y - image.y;
        if (dx * dx + dy * dy < 60 * 60) continue; // the halo and the box
        ++samples;
        const Rgb a = Pixel(open, int(p.x), int(p.y)), b = Pixel(covered, int(p.x), int(p.y));
        if (a.r + a.g + a.b > b.r + b.g + b.b + 15) ++brighter;
    }
    EXPECT_GT(samples, 10);
    EXPECT_GT(brighter, samples / 3) << brighter << " of " << samples;
    // The box itself hides the halo's middle.
    const Rgb halo = Pixel(open, int(image.x), int(image.y)),
              box = Pixel(covered, int(image.x), int(image.y));
    EXPECT_GT(halo.r + halo.g + halo.b, 600);
    EXPECT_LT(box.r + box.g + box.b, 400);
}

} // namespace
