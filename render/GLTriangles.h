// GLTriangles.h — the triangle list of a shape: three 16-bit vertex indices per
// triangle, corners counter-clockwise seen from the front. Owns a copy of the
// indices it is given. Needs nothing.
#pragma once

#include <cstdint>
#include <cstring>

class GLTriangles {
  public:
    GLTriangles(int count, const uint16_t* source)
        : count(count > 0 ? count : 0), indices(new uint16_t[3 * static_cast<size_t>(this->count)]) {
        if (this->count && source) std::memcpy(indices, source, sizeof(uint16_t) * 3 * this->count);
    }
    ~GLTriangles() { delete[] indices; }
    GLTriangles(const GLTriangles&) = delete;
    GLTriangles& operator=(const GLTriangles&) = delete;

    int count;
    uint16_t* indices;
};
