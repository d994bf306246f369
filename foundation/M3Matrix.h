// M3Matrix.h — a 4×4 matrix in OpenGL's column-major order: row r, column c at m[4·c + r].
#pragma once

#include <cmath>

class M3Matrix {
public:
    float m[16];

    M3Matrix() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    M3Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8, float m9,
             float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    static M3Matrix RotationX(float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    }
    static M3Matrix RotationY(float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    }
    static M3Matrix RotationZ(float angle) {
        const float c = std::cos(angle), s = std::sin(angle);
        return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    }

    M3Matrix operator*(const M3Matrix& b) const {
        M3Matrix r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += m[4 * k + row] * b.m[4 * c + k];
                r.m[4 * c + row] = sum;
            }
        return r;
    }
};
