// M3Reference.h — a rigid frame: three unit axes (X, Y up, Z forward) and a position,
// stored as a column-major matrix ready for glMultMatrixf. Needs M3Matrix and M3Vector.
#pragma once

#include "foundation/M3Matrix.h"
#include "foundation/M3Vector.h"

class M3Reference : public M3Matrix {
  public:
    M3Reference() = default;

    M3Vector GetXAxis() const { return {m[0], m[1], m[2]}; }
    M3Vector GetYAxis() const { return {m[4], m[5], m[6]}; }
    M3Vector GetZAxis() const { return {m[8], m[9], m[10]}; }
    M3Vector GetPosition() const { return {m[12], m[13], m[14]}; }
    void SetXAxis(const M3Vector& v) { SetColumn(0, v); }
    void SetYAxis(const M3Vector& v) { SetColumn(1, v); }
    void SetZAxis(const M3Vector& v) { SetColumn(2, v); }
    void SetPosition(const M3Vector& v) { SetColumn(3, v); }

    // Rotations about the frame's own axes: F = F × R on the 3×3 block.
    void RotateX(float angle) { RotateLocal(RotationX(angle)); }
    void RotateY(float angle) { RotateLocal(RotationY(angle)); }
    void RotateZ(float angle) { RotateLocal(RotationZ(angle)); }

    // A heading change about the parent's Y axis: F = R × F on the 3×3 block.
    void TurnY(float angle) {
        const M3Matrix r = RotationY(angle);
        float n[9];
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                n[3 * c + row] =
                    r.m[row] * m[4 * c] + r.m[4 + row] * m[4 * c + 1] + r.m[8 + row] * m[4 * c + 2];
        StoreAxes(n);
    }

    void Move(const M3Vector& v) {
        m[12] += v.x;
        m[13] += v.y;
        m[14] += v.z;
    }

    M3Vector ToParent(const M3Vector& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    M3Vector DirectionToLocal(const M3Vector& v) const {
        return {M3Vector::Dot(v, GetXAxis()), M3Vector::Dot(v, GetYAxis()), M3Vector::Dot(v, GetZAxis())};
    }
    M3Vector ToLocal(const M3Vector& p) const { return DirectionToLocal(p - GetPosition()); }

    // This frame F becomes parent × F: the child expressed in the grandparent's coordinates.
    void Compose(const M3Matrix& parent) {
        const float* p = parent.m;
        float pos[3], axes[9];
        for (int r = 0; r < 3; ++r)
            pos[r] = p[r] * m[12] + p[4 + r] * m[13] + p[8 + r] * m[14] + p[12 + r];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                axes[3 * c + r] = p[r] * m[4 * c] + p[4 + r] * m[4 * c + 1] + p[8 + r] * m[4 * c + 2];
        StoreAxes(axes);
        m[12] = pos[0];
        m[13] = pos[1];
        m[14] = pos[2];
    }

  private:
    void SetColumn(int c, const M3Vector& v) {
        m[4 * c] = v.x;
        m[4 * c + 1] = v.y;
        m[4 * c + 2] = v.z;
    }
    void RotateLocal(const M3Matrix& r) {
        float n[9];
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                n[3 * c + row] =
                    m[row] * r.m[4 * c] + m[4 + row] * r.m[4 * c + 1] + m[8 + row] * r.m[4 * c + 2];
        StoreAxes(n);
    }
    // Writes a 3×3 block (column by column) and restores the fixed row of a rigid frame.
    void StoreAxes(const float* n) {
        for (int c = 0; c < 3; ++c) {
            m[4 * c] = n[3 * c];
            m[4 * c + 1] = n[3 * c + 1];
            m[4 * c + 2] = n[3 * c + 2];
            m[4 * c + 3] = 0.0f;
        }
        m[15] = 1.0f;
    }
};
