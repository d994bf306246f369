// GLVertices.h — the vertex arrays of a shape: positions, normals and texture
// coordinates, one entry per vertex. Owns copies of what it is given; normals are
// always allocated (zeroed when none are given). Needs nothing.
#pragma once

#include <cstring>

class GLVertices {
  public:
    GLVertices(int count, const float* sourcePositions, const float* sourceNormals,
               const float* sourceTexCoords)
        : count(count > 0 ? count : 0), positions(new float[3 * static_cast<size_t>(this->count)]()),
          normals(new float[3 * static_cast<size_t>(this->count)]()),
          texCoords(new float[2 * static_cast<size_t>(this->count)]()) {
        const size_t n = static_cast<size_t>(this->count);
        if (n && sourcePositions) std::memcpy(positions, sourcePositions, sizeof(float) * 3 * n);
        if (n && sourceNormals) std::memcpy(normals, sourceNormals, sizeof(float) * 3 * n);
        if (n && sourceTexCoords) std::memcpy(texCoords, sourceTexCoords, sizeof(float) * 2 * n);
    }
    ~GLVertices() {
        delete[] positions;
        delete[] normals;
        delete[] texCoords;
    }
    GLVertices(const GLVertices&) = delete;
    GLVertices& operator=(const GLVertices&) = delete;

    int count;
    float* positions; // x, y, z per vertex
    float* normals;   // x, y, z per vertex
    float* texCoords; // s, t per vertex
};
