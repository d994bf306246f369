// 3D math: rotation matrices, local and parent rotations of frames, mappings, composition.
#include "foundation/GLColor.h"
#include "foundation/M3Reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectNear(const M3Vector& v, float x, float y, float z, float eps = 1e-5f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void ExpectRigidTail(const M3Reference& f) {
    EXPECT_EQ(f.m[3], 0.0f);
    EXPECT_EQ(f.m[7], 0.0f);
    EXPECT_EQ(f.m[11], 0.0f);
    EXPECT_EQ(f.m[15], 1.0f);
}

TEST(M3Vector, DotCrossLengthNormalize) {
    const M3Vector a(1, 2, 3), b(4, 5, 6);
    EXPECT_FLOAT_EQ(M3Vector::Dot(a, b), 32.0f);
    ExpectNear(M3Vector::Cross(a, b), -3, 6, -3);
    ExpectNear(M3Vector::Cross(M3Vector(1, 0, 0), M3Vector(0, 1, 0)), 0, 0, 1);
    M3Vector c(3, 0, 4);
    EXPECT_FLOAT_EQ(c.Length(), 5.0f);
    c.Normalize();
    ExpectNear(c, 0.6f, 0, 0.8f);
    M3Vector zero;
    zero.Normalize(); // masked traps: non-finite, not a crash
    EXPECT_FALSE(std::isfinite(zero.x));
}

TEST(M3Matrix, RotationsAreRightHanded) {
    struct Case {
        M3Matrix r;
        M3Vector in;
        M3Vector out;
    };
    const Case cases[] = {
        {M3Matrix::RotationX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {M3Matrix::RotationY(kPi / 2), {0, 0, 1}, {1, 0, 0}},
        {M3Matrix::RotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const float* m = c.r.m;
        const M3Vector v(m[0] * c.in.x + m[4] * c.in.y + m[8] * c.in.z, m[1] * c.in.x + m[5] * c.in.y + m[9] * c.in.z,
                         m[2] * c.in.x + m[6] * c.in.y + m[10] * c.in.z);
        ExpectNear(v, c.out.x, c.out.y, c.out.z);
    }
    const M3Matrix t(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    const M3Matrix p = t * M3Matrix::RotationZ(0.3f);
    EXPECT_FLOAT_EQ(p.m[12], 5.0f); // translation stays in the fourth column
    EXPECT_FLOAT_EQ(p.m[14], 7.0f);
}

TEST(M3Reference, RotateXBringsZAxisIntoY) {
    M3Reference f;
    f.RotateY(0.7f); // any starting orientation
    const M3Vector oldZ = f.GetZAxis();
    f.RotateX(kPi / 2);
    const M3Vector y = f.GetYAxis();
    ExpectNear(y, oldZ.x, oldZ.y, oldZ.z);
}

TEST(M3Reference, RotationsKeepPositionAndRigidRow) {
    M3Reference f;
    f.SetPosition({1, 2, 3});
    for (int i = 0; i < 100; ++i) {
        f.RotateX(0.1f);
        f.RotateY(-0.2f);
        f.RotateZ(0.3f);
        f.TurnY(0.05f);
    }
    ExpectNear(f.GetPosition(), 1, 2, 3, 0);
    ExpectRigidTail(f);
    EXPECT_NEAR(f.GetXAxis().Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(M3Vector::Dot(f.GetXAxis(), f.GetZAxis()), 0.0f, 1e-4f);
}

TEST(M3Reference, TurnYDiffersFromRotateYOnlyForTiltedFrames) {
    M3Reference a, b;
    a.RotateY(0.4f);
    b.TurnY(0.4f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-6f);

    M3Reference c, d;
    c.RotateX(0.5f);
    d.RotateX(0.5f);
    c.RotateY(0.4f);
    d.TurnY(0.4f);
    EXPECT_GT(std::fabs(c.m[1] - d.m[1]) + std::fabs(c.m[9] - d.m[9]), 1e-3f);
    EXPECT_NEAR(d.GetYAxis().y, std::cos(0.5f), 1e-5f); // a parent turn keeps the tilt against the horizon
}

TEST(M3Reference, ToLocalInvertsToParent) {
    M3Reference f;
    f.RotateZ(0.3f);
    f.RotateX(-1.1f);
    f.TurnY(2.0f);
    f.SetPosition({10, -4, 7});
    const M3Vector p(3, 8, -2);
    const M3Vector back = f.ToLocal(f.ToParent(p));
    ExpectNear(back, p.x, p.y, p.z, 1e-4f);
    M3Reference moved;
    moved.Move(moved.GetZAxis() * 5.0f);
    ExpectNear(moved.GetPosition(), 0, 0, 5);
}

TEST(M3Reference, ComposeExpressesChildInGrandparent) {
    M3Reference parent;
    parent.TurnY(kPi / 2);
    parent.SetPosition({10, 0, 0});
    M3Reference child;
    child.SetPosition({0, 0, 1});
    const M3Vector expected = parent.ToParent(child.ToParent({1, 2, 3}));
    child.Compose(parent);
    const M3Vector got = child.ToParent({1, 2, 3});
    ExpectNear(got, expected.x, expected.y, expected.z);
    ExpectRigidTail(child);
}

TEST(GLColor, IsFourPackedFloats) {
    const GLColor c(0.1f, 0.2f, 0.3f, 0.4f);
    const float* f = c;
    EXPECT_FLOAT_EQ(f[0], 0.1f);
    EXPECT_FLOAT_EQ(f[3], 0.4f);
}

} // namespace
