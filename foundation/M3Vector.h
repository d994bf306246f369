// M3Vector.h — a point or direction in single precision.
#pragma once

#include <cmath>

class M3Vector {
public:
    float x, y, z;

    M3Vector() : x(0.0f), y(0.0f), z(0.0f) {}
    M3Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    M3Vector operator+(const M3Vector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    M3Vector operator-(const M3Vector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    M3Vector operator-() const { return {-x, -y, -z}; }
    M3Vector operator*(float k) const { return {x * k, y * k, z * k}; }
    M3Vector& operator+=(const M3Vector& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    M3Vector& operator-=(const M3Vector& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    M3Vector& operator*=(float k) {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }

    static float Dot(const M3Vector& a, const M3Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static M3Vector Cross(const M3Vector& a, const M3Vector& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    float Length() const { return std::sqrt(Dot(*this, *this)); }
    // A zero vector gives non-finite components; floating-point traps are masked.
    void Normalize() {
        const float k = 1.0f / Length();
        x *= k;
        y *= k;
        z *= k;
    }
};

inline M3Vector operator*(float k, const M3Vector& v) { return v * k; }
