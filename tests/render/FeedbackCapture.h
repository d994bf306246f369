// FeedbackCapture.h — what a draw sends to OpenGL, read back through feedback mode
// instead of being rasterised: every polygon with its vertices in window coordinates,
// their colours and texture coordinates (after the texture matrix). Polygons arrive
// in drawing order, after clipping. Needs a current OpenGL context and GoogleTest.
#pragma once

#include <GL/gl.h>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

struct FeedbackVertex {
    float x, y, z;    // window coordinates, z the depth 0 … 1
    float r, g, b, a; // colour after lighting
    float s, t;       // texture coordinates
};
using FeedbackPolygon = std::vector<FeedbackVertex>;

inline std::vector<FeedbackPolygon> CapturePolygons(const std::function<void()>& draw,
                                                    size_t room = 1 << 22) {
    std::vector<GLfloat> buffer(room);
    glFeedbackBuffer(static_cast<GLsizei>(room), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    std::vector<FeedbackPolygon> polygons;
    constexpr int kFloats = 11; // x y z, r g b a, s t r q
    auto vertexAt = [&](GLint i) {
        const GLfloat* v = &buffer[static_cast<size_t>(i)];
        return FeedbackVertex{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    };
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
        switch (token) {
        case GL_POLYGON_TOKEN: {
            const GLint n = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
            FeedbackPolygon polygon;
            for (GLint k = 0; k < n; ++k, i += kFloats)
                polygon.push_back(vertexAt(i));
            polygons.push_back(polygon);
            break;
        }
        case GL_PASS_THROUGH_TOKEN:
            i += 1;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            i += 2 * kFloats;
            break;
        default: // points, bitmaps and pixel rectangles: one vertex
            i += kFloats;
            break;
        }
    }
    return polygons;
}
