// object_test.cpp — the bounding-sphere frustum test of single objects and groups:
// plane rejection, touching spheres, the mirrored retry, whole-number distances,
// culled and nested groups. Needs a headless OpenGL context for group drawing.
#include "render/GLCamera.h"
#include "render/GLMesh.h"
#include "render/GLObjects.h"

#include "WorldTestSupport.h"
#include "support/GLTestContext.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A view box x ∈ [−10, 10], y ∈ [−30, 10], z ≤ 100, with a near plane tilted so
// that height changes the distance (s = −0.6·y + 0.8·z): the mirror image of a point
// above the water is farther away than the point itself.
void SetBoxPlanes(GLCamera& camera) {
    const float planes[6][4] = {{-1, 0, 0, 10}, {1, 0, 0, 10},   {0, 1, 0, 30},
                                {0, -1, 0, 10}, {0, 0, -1, 100}, {0, -0.6f, 0.8f, 0}};
    for (int n = 0; n < 6; ++n)
        for (int j = 0; j < 4; ++j)
            camera.planes[n][j] = planes[n][j];
}

std::vector<std::string> drawLog;

// Records its draws; may also record the world point where it is drawn.
class Probe : public GLObject {
  public:
    explicit Probe(const char* name, float r = 1.0f) : name(name) { radius = r; }
    void Draw(GLCamera&) override {
        drawLog.push_back(name);
        // Where this object's origin lands under the modelview the group set up.
        float mv[16];
        glPushMatrix();
        ApplyFrame();
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        glPopMatrix();
        drawnAt = M3Vector(mv[12], mv[13], mv[14]);
    }
    const char* name;
    M3Vector drawnAt;
};

struct ClipCase {
    const char* what;
    M3Vector position;
    float radius;
    bool mirrored;
    bool culled;
    float distance;
};

TEST(ObjectClip, CullsAndMeasuresAgainstEachPlane) {
    const ClipCase cases[] = {
        {"in view", {0, 0, 50}, 1, false, false, 40},
        {"behind the camera", {0, 0, -20}, 5, false, true, 16},
        {"radius 0 exactly on the right plane", {10, 0, 50}, 0, false, true, 40},
        {"touching the right plane from outside", {15, 0, 50}, 5, false, true, 40},
        {"overlapping the right plane", {14.5f, 0, 50}, 5, false, false, 40},
        {"beyond the far plane", {0, 0, 120}, 5, false, true, 96},
        {"fraction truncated", {0, 0, 4.5f}, 1, false, false, 3},
        {"negative fraction truncated, then made positive", {0, 5, -1}, 10, false, false, 3},
        {"above the view, not mirrored", {0, 20, 50}, 1, false, true, 28},
        {"above the view, mirror image in view", {0, 20, 50}, 1, true, false, 52},
        {"in view while mirrored: no retry", {0, 0, 50}, 1, true, false, 40},
        {"mirror image also outside: distance of the image", {30, 20, 50}, 1, true, true, 52},
    };
    GLCamera camera;
    SetBoxPlanes(camera);
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        Probe object("o", c.radius);
        object.SetPosition(c.position);
        camera.mirrored = c.mirrored;
        object.Clip(camera, nullptr);
        EXPECT_EQ(object.culled, c.culled);
        EXPECT_EQ(object.distance, c.distance);
        EXPECT_EQ(object.GetSortKey(), c.distance);
    }
}

TEST(ObjectClip, DistanceIsAlwaysAWholeNonNegativeNumber) {
    GLCamera camera;
    SetBoxPlanes(camera);
    Probe object("o", 2.0f);
    for (float z = -30.0f; z < 130.0f; z += 0.37f) {
        for (float y : {-40.0f, -0.3f, 0.0f, 7.7f, 25.0f}) {
            for (bool mirrored : {false, true}) {
                camera.mirrored = mirrored;
                object.SetPosition({1.0f, y, z});
                object.Clip(camera, nullptr);
                ASSERT_GE(object.distance, 0.0f) << y << " " << z;
                ASSERT_FALSE(std::signbit(object.distance)) << y << " " << z;
                ASSERT_EQ(object.distance, std::trunc(object.distance)) << y << " " << z;
            }
        }
    }
}

TEST(ObjectClip, ParentFrameMovesThePointTested) {
    GLCamera camera;
    SetBoxPlanes(camera);
    Probe object("o", 1.0f);
    object.SetPosition({0, 0, 50});
    M3Reference parent;
    parent.SetPosition({40, 0, 0}); // pushes the object out to the right
    object.Clip(camera, &parent);
    EXPECT_TRUE(object.culled);
    parent.SetPosition({0, 0, 0});
    parent.RotateY(3.14159265f / 2); // object's +z becomes the parent's +x: out to the right
    object.Clip(camera, &parent);
    EXPECT_TRUE(object.culled);
    parent.RotateY(-3.14159265f / 2);
    object.Clip(camera, &parent);
    EXPECT_FALSE(object.culled);
}

class GroupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Valid());
        SetBoxPlanes(camera);
        drawLog.clear();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    GLTestContext gl;
    GLCamera camera;
};

TEST_F(GroupTest, CulledGroupLeavesItsMembersAlone) {
    GLObjects group;
    auto* member = new Probe("m");
    member->culled = true;
    member->distance = 7;
    group.Add(member);
    group.SetPosition({100, 0, 50}); // far outside the right plane
    group.Clip(camera, nullptr);
    EXPECT_TRUE(group.culled);
    EXPECT_TRUE(member->culled);
    EXPECT_EQ(member->distance, 7);
}

TEST_F(GroupTest, InactiveMemberIsClippedButNotDrawn) {
    GLObjects group;
    auto* shown = new Probe("shown");
    auto* hidden = new Probe("hidden");
    auto* outside = new Probe("outside");
    shown->active = true;
    outside->active = true;
    shown->SetPosition({0, 0, 10});
    hidden->SetPosition({0, 0, 20});
    outside->SetPosition({50, 0, 0});
    group.Add(shown);
    group.Add(hidden);
    group.Add(outside);
    group.SetPosition({0, 0, 20});
    group.radius = 100; // the group itself stays in view
    group.Clip(camera, nullptr);
    ASSERT_FALSE(group.culled);
    EXPECT_EQ(hidden->distance, 32); // 0.8 × (20 + 20): clipped at its place in the group
    EXPECT_FALSE(hidden->culled);
    EXPECT_TRUE(outside->culled);
    group.Draw(camera);
    EXPECT_EQ(drawLog, std::vector<std::string>{"shown"});
}

TEST_F(GroupTest, NestedMemberIsTestedWhereItIsDrawn) {
    GLObjects outer;
    auto* inner = new GLObjects;
    auto* member = new Probe("member");
    member->active = true;
    inner->active = true;
    member->SetPosition({3, 1, 4});
    inner->SetPosition({2, 0, 5});
    inner->RotateY(0.5f);
    inner->Add(member);
    outer.Add(inner);
    outer.SetPosition({-1, 2, 30});
    outer.RotateY(-0.3f);
    outer.RotateX(0.2f);
    outer.radius = inner->radius = 50;

    // Expected world point: outer × inner × member position.
    const M3Vector expected = outer.ToParent(inner->ToParent(member->GetPosition()));
    outer.Clip(camera, nullptr);
    ASSERT_FALSE(member->culled);
    EXPECT_EQ(member->distance, std::trunc(-0.6f * expected.y + 0.8f * expected.z));

    outer.Draw(camera);
    ASSERT_EQ(drawLog, std::vector<std::string>{"member"});
    EXPECT_NEAR(member->drawnAt.x, expected.x, 1e-4);
    EXPECT_NEAR(member->drawnAt.y, expected.y, 1e-4);
    EXPECT_NEAR(member->drawnAt.z, expected.z, 1e-4);

    // Moved so that only the composed position leaves the view: the member alone at
    // (3, 1, 4) would be inside.
    outer.SetPosition({-17, 2, 30});
    outer.radius = inner->radius = 100;
    outer.Clip(camera, nullptr);
    EXPECT_TRUE(member->culled);
}

// A one-triangle shape whose farthest corner lies at `reach` from the origin.
GLShape* Triangle(float reach) {
    const float positions[] = {0, 0, 0, reach, 0, 0, 0, reach / 2, 0};
    const float texCoords[] = {0, 0, 1, 0, 0, 1};
    const uint16_t indices[] = {0, 1, 2};
    return new GLShape(3, positions, nullptr, texCoords, 1, indices);
}

TEST_F(GroupTest, InstanceSharesEachMeshShapeAndMaterialInOrder) {
    GLObjects model;
    GLShape* shapes[3] = {Triangle(2), Triangle(7), Triangle(4)};
    for (GLShape* shape : shapes)
        model.Add(new GLMesh(shape, nullptr));
    model.Add(new Probe("not a mesh", 50)); // has nothing to share: left out
    model.SetPosition({1, 2, 3});

    GLObjects* copy = GLObjects::Instance(&model);
    EXPECT_FALSE(copy->active);
    EXPECT_EQ(copy->GetPosition().z, 0.0f);
    EXPECT_EQ(copy->radius, 7.0f);
    ASSERT_EQ(copy->count, 3);
    GLObject* original = model.First();
    int i = 0;
    for (GLObject* member = copy->First(); member; member = copy->Next(), ++i) {
        auto* mesh = dynamic_cast<GLMesh*>(member);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->active);
        EXPECT_EQ(mesh->shape, shapes[i]);
        EXPECT_EQ(mesh->shape->refCount, 2);
        EXPECT_EQ(mesh->material, static_cast<GLMesh*>(original)->material);
        original = model.Next();
    }
    delete copy; // releases one hold on each shape and material; the model keeps its own
    EXPECT_EQ(shapes[1]->refCount, 1);
}

// What the world may draw before the sea: a sphere wholly above the plane y = 0, where
// the parent's frame puts it; a group only when every member, where the group puts
// it, clears the water (its own sphere need not hold the members' offsets).
TEST(ObjectAboveWater, SphereClearsTheWaterWhereTheParentPutsIt) {
    using Above = GLObject::AboveWater;
    const struct {
        const char* what;
        float y, radius, parentY;
        Above expected;
    } cases[] = {{"clear of the water", 5, 1, 0, Above::Everything},
                 {"touching it", 1, 1, 0, Above::Nothing},
                 {"below it", -5, 1, 0, Above::Nothing},
                 {"lifted by the parent", 0, 1, 10, Above::Everything},
                 {"lowered by the parent", 5, 1, -10, Above::Nothing}};
    for (const auto& c : cases) {
        Probe probe("p", c.radius);
        probe.SetPosition({0, c.y, 0});
        M3Reference parent;
        parent.SetPosition({3, c.parentY, 4});
        EXPECT_EQ(probe.StandsAboveWater(c.parentY != 0 ? &parent : nullptr), c.expected) << c.what;
    }

    GLObjects group;
    group.SetPosition({0, 10, 0});
    group.radius = 2;
    auto* high = new Probe("high", 1);
    auto* low = new Probe("low", 1);
    high->SetPosition({0, 1, 0});
    low->SetPosition({0, -8, 0}); // at y = 2 in the world, clear of the water
    group.Add(high);
    group.Add(low);
    EXPECT_EQ(group.StandsAboveWater(nullptr), Above::Everything);
    low->SetPosition({0, -9.5f, 0}); // dips into it, though the group's sphere does not
    EXPECT_EQ(group.StandsAboveWater(nullptr), Above::Nothing);
}

TEST(GroupAdd, RadiusIsTheLargestMemberRadiusIgnoringOffsets) {
    GLObjects group;
    auto* a = new Probe("a", 2.0f);
    a->SetPosition({100, 0, 0});
    group.Add(a);
    group.Add(new Probe("b", 5.0f));
    group.Add(new Probe("c", 3.0f));
    group.Add(nullptr);
    EXPECT_EQ(group.radius, 5.0f);
    EXPECT_EQ(group.count, 3);
    EXPECT_STREQ(static_cast<Probe*>(group.First())->name, "a");
}

} // namespace
