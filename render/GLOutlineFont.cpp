// GLOutlineFont.cpp — outlines in font units scaled to the em, curves cut into short
// lines, faces tessellated once into triangles that are then emitted counter-clockwise
// (front towards +z, back towards −z), walls as pairs of triangles facing outwards.
#include "render/GLOutlineFont.h"

#include "render/FontFace.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

namespace {
struct Point {
    double x, y;
};
using Contour = std::vector<Point>;

// Steps for each curve: enough for smooth letters at the sizes the text is shown.
constexpr int kCurveSteps = 8;

struct OutlineWalk {
    std::vector<Contour> contours;
    double scale = 1.0;
    Point last{0, 0};

    Point At(const FT_Vector* v) const { return {double(v->x) * scale, double(v->y) * scale}; }
    void Add(Point p) {
        Contour& c = contours.back();
        if (c.empty() || c.back().x != p.x || c.back().y != p.y) c.push_back(p);
        last = p;
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* walk = static_cast<OutlineWalk*>(user);
    walk->contours.emplace_back();
    walk->Add(walk->At(to));
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    auto* walk = static_cast<OutlineWalk*>(user);
    if (walk->contours.empty()) walk->contours.emplace_back();
    walk->Add(walk->At(to));
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* walk = static_cast<OutlineWalk*>(user);
    if (walk->contours.empty()) walk->contours.emplace_back();
    const Point p0 = walk->last, p1 = walk->At(control), p2 = walk->At(to);
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = double(i) / kCurveSteps, s = 1.0 - t;
        walk->Add(
            {s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
    }
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* walk = static_cast<OutlineWalk*>(user);
    if (walk->contours.empty()) walk->contours.emplace_back();
    const Point p0 = walk->last, p1 = walk->At(c1), p2 = walk->At(c2), p3 = walk->At(to);
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = double(i) / kCurveSteps, s = 1.0 - t;
        const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        walk->Add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    return 0;
}

// What the tessellator hands back: independent triangles (the edge-flag callback keeps
// it from making fans and strips), and points it creates where contours cross.
struct Tessellation {
    std::vector<Point> triangles;
    std::vector<Point*> created;
    ~Tessellation() {
        for (Point* p : created)
            delete p;
    }
};

void GLAPIENTRY TessBegin(GLenum) {}
void GLAPIENTRY TessEdgeFlag(GLboolean) {}
void GLAPIENTRY TessVertex(void* vertex, void* user) {
    static_cast<Tessellation*>(user)->triangles.push_back(*static_cast<Point*>(vertex));
}
void GLAPIENTRY TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
    auto* p = new Point{coords[0], coords[1]};
    static_cast<Tessellation*>(user)->created.push_back(p);
    *out = p;
}
void GLAPIENTRY TessEnd() {}

std::vector<Point> Tessellate(std::vector<Contour>& contours) {
    Tessellation result;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return {};
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(TessBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(TessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(TessCombine));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(TessEnd));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &result);
    for (Contour& contour : contours) {
        if (contour.size() < 3) continue;
        gluTessBeginContour(tess);
        for (Point& p : contour) {
            GLdouble xyz[3] = {p.x, p.y, 0.0};
            gluTessVertex(tess, xyz, &p);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    result.triangles.resize(result.triangles.size() / 3 * 3);
    return std::move(result.triangles);
}

// The front triangles, each turned counter-clockwise seen from +z.
void AddFaces(const std::vector<Point>& triangles, std::vector<float>& faces) {
    faces.reserve(triangles.size() * 2);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point& a = triangles[i];
        Point b = triangles[i + 1], c = triangles[i + 2];
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area < 0) std::swap(b, c);
        faces.insert(faces.end(), {float(a.x), float(a.y), float(b.x), float(b.y), float(c.x), float(c.y)});
    }
}

// The walls between front and back. With the filled area on the right of each contour
// (TrueType's direction) the outward normal of an edge d is (−dy, dx), else (dy, −dx).
void AddWalls(const std::vector<Contour>& contours, bool fillRight, std::vector<float>& walls) {
    for (const Contour& contour : contours) {
        const size_t n = contour.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            Point p0 = contour[i], p1 = contour[(i + 1) % n];
            if (!fillRight) std::swap(p0, p1);
            const double dx = p1.x - p0.x, dy = p1.y - p0.y;
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length == 0.0) continue;
            walls.insert(walls.end(), {float(-dy / length), float(dx / length), float(p0.x), float(p0.y),
                                       float(p1.x), float(p1.y)});
        }
    }
}

// The glyph's outline read into its faces and walls, and its measures; an empty shape
// and zero measures when the face has no outline for the code.
void ReadGlyph(FT_Face face, unsigned code, bool walls, std::vector<float>& faces,
               std::vector<float>& wallData, GLGlyphMetrics& metrics) {
    if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    FT_Outline& outline = face->glyph->outline;
    const double scale = 1.0 / double(face->units_per_EM ? face->units_per_EM : 2048);
    OutlineWalk walk;
    walk.scale = scale;
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    FT_Outline_Decompose(&outline, &funcs, &walk);
    for (Contour& c : walk.contours) // a closing point equal to the first is implied
        if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();

    AddFaces(Tessellate(walk.contours), faces);
    if (walls)
        AddWalls(walk.contours, FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE, wallData);

    FT_BBox box{};
    FT_Outline_Get_CBox(&outline, &box);
    metrics.blackBoxX = float(double(box.xMax - box.xMin) * scale);
    metrics.blackBoxY = float(double(box.yMax - box.yMin) * scale);
    metrics.glyphOriginX = float(double(box.xMin) * scale);
    metrics.glyphOriginY = float(double(box.yMax) * scale);
    metrics.cellIncX = float(double(face->glyph->advance.x) * scale);
    metrics.cellIncY = float(double(face->glyph->advance.y) * scale);
}

} // namespace

// Inside one glBegin (GL_TRIANGLES) … glEnd, with every normal given between them: an
// attribute set outside a primitive, or a change of primitive mode, splits a compiled
// list into one draw each, and a list of one draw costs the driver far less to call.
// A wall is the two triangles of its quad; its four corners share one normal, so the
// split is invisible.
void GLOutlineFont::EmitGlyph(const Shape& shape, float dx, float dy) const {
    const std::vector<float>& f = shape.faces;
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (size_t i = 0; i + 1 < f.size(); i += 2)
        glVertex3f(f[i] + dx, f[i + 1] + dy, 0.0f);
    // The back face: the same triangles, turned the other way.
    glNormal3f(0.0f, 0.0f, -1.0f);
    for (size_t i = 0; i + 5 < f.size(); i += 6) {
        glVertex3f(f[i] + dx, f[i + 1] + dy, -extrusion);
        glVertex3f(f[i + 4] + dx, f[i + 5] + dy, -extrusion);
        glVertex3f(f[i + 2] + dx, f[i + 3] + dy, -extrusion);
    }
    if (extrusion == 0.0f) return;
    const std::vector<float>& w = shape.walls;
    for (size_t i = 0; i + 5 < w.size(); i += 6) {
        const float x0 = w[i + 2] + dx, y0 = w[i + 3] + dy, x1 = w[i + 4] + dx, y1 = w[i + 5] + dy;
        glNormal3f(w[i], w[i + 1], 0.0f);
        glVertex3f(x0, y0, 0.0f);
        glVertex3f(x1, y1, 0.0f);
        glVertex3f(x1, y1, -extrusion);
        glVertex3f(x0, y0, 0.0f);
        glVertex3f(x1, y1, -extrusion);
        glVertex3f(x0, y0, -extrusion);
    }
}

GLOutlineFont::GLOutlineFont(PlatformWindow*, const char* faceName, int height, int width, float extrusion,
                             int weight, bool italic)
    : GLFont(height, width, 0), extrusion(extrusion) {
    if (!listBase) return;
    const FontFace font(faceName, weight, italic);
    if (!font) return;
    shapes.resize(256);
    for (unsigned code = 0; code < 256; ++code) {
        Shape& shape = shapes[code];
        GLGlyphMetrics& metrics = glyphMetrics[code];
        ReadGlyph(font.face, code, extrusion != 0.0f, shape.faces, shape.walls, metrics);
        glNewList(GLuint(listBase) + code, GL_COMPILE);
        if (metrics.cellIncX != 0.0f || metrics.cellIncY != 0.0f || !shape.faces.empty()) {
            glBegin(GL_TRIANGLES);
            EmitGlyph(shape, 0.0f, 0.0f);
            glEnd();
            glTranslatef(metrics.cellIncX, metrics.cellIncY, 0.0f);
        }
        glEndList();
    }
}

void GLOutlineFont::SetPosition(float x, float y, float z) {
    glTranslatef(x, y, z);
}

unsigned GLOutlineFont::CompileLine(const char* text) const {
    const GLuint list = glGenLists(1);
    if (!list) return 0;
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    float x = 0.0f, y = 0.0f;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; ++c) {
        if (*c < shapes.size()) EmitGlyph(shapes[*c], x, y);
        x += glyphMetrics[*c].cellIncX;
        y += glyphMetrics[*c].cellIncY;
    }
    glEnd();
    glEndList();
    return list;
}
