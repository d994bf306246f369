// GLHeightField.cpp — compiling the land and shore lists of the four detail levels,
// drawing the one a camera's distance asks for, and the height query. Needs OpenGL
// and the extension table.
#include "render/GLHeightField.h"

#include "data/DRImage.h"
#include "data/Exception.h"
#include "render/GLCamera.h"
#include "render/GLExtensions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The next grid line a step on, or the last one.
int NextLine(int line, int step, int last) {
    return std::min(line + step, last);
}
} // namespace

GLHeightField::GLHeightField(DRImage* heightImage, GLMaterial* material, float sizeX, float sizeZ,
                             float height, float level, int detailRepeat)
    : material(material ? material : new GLMaterial), sizeX(sizeX), sizeZ(sizeZ), height(height),
      level(level), detailRepeat(detailRepeat), heightImage(heightImage) {
    radius = std::sqrt(sizeX * sizeX + sizeZ * sizeZ + height * height) / 2.0f;
    if (!heightImage || !heightImage->pixels || heightImage->width < 2 || heightImage->height < 2) return;
    // A picture that is not square is read as the square of its smaller side.
    side = std::min(heightImage->width, heightImage->height);
    if (side > kMaxSide) {
        // A few hundred kilobytes of PNG can hold a picture whose lists would take more
        // memory than the machine has.
        Exception::Raise("A height picture may be at most 1024 pixels a side.");
    }
    bytesPerPixel = heightImage->BytesPerPixel();
    stride = heightImage->width * bytesPerPixel;

    const int count = level > 0.0f ? 2 * kDetailLevels : kDetailLevels;
    listBase = glGenLists(count);
    if (!listBase) return;
    listCount = count;
    CompileBlocks();
}

void GLHeightField::CompileBlocks() {
    const int N = side;
    const float unit = 1.0f / float(N - 1); // a pixel's spacing, as a share of the size
    blocksPerSide = (N - 2) / kBlockPixels + 1;
    const float pixel = std::max(sizeX, sizeZ) * unit; // the longer side of a cell
    for (int r0 = 0; r0 < N - 1; r0 += kBlockPixels) {
        for (int c0 = 0; c0 < N - 1; c0 += kBlockPixels) {
            const int r1 = std::min(r0 + kBlockPixels, N - 1), c1 = std::min(c0 + kBlockPixels, N - 1);
            Block block;
            block.row = r0 / kBlockPixels;
            block.column = c0 / kBlockPixels;
            block.lists = glGenLists(listCount);
            if (!block.lists) continue;
            // Every level's grid lies on the block's pixels, so one sphere holds them all.
            float low = PixelHeight(r0, c0), high = low;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    low = std::min(low, PixelHeight(r, c));
                    high = std::max(high, PixelHeight(r, c));
                }
            const float x0 = c0 * unit * sizeX - sizeX / 2.0f, x1 = c1 * unit * sizeX - sizeX / 2.0f;
            const float z0 = r0 * unit * sizeZ - sizeZ / 2.0f, z1 = r1 * unit * sizeZ - sizeZ / 2.0f;
            block.centre = M3Vector((x0 + x1) / 2.0f, (low + high) / 2.0f, (z0 + z1) / 2.0f);
            block.radius =
                std::sqrt((x1 - x0) * (x1 - x0) + (high - low) * (high - low) + (z1 - z0) * (z1 - z0)) / 2.0f;
            for (int i = 0; i < kDetailLevels; ++i) {
                const int step = 1 << i;
                if (i) {
                    const GridError error = ErrorOfGrid(r0, r1, c0, c1, step);
                    block.error[i] = std::max(block.error[i - 1], error.height);
                    block.coast[i] = std::max(block.coast[i - 1], error.coast * pixel);
                }
                glNewList(block.lists + i, GL_COMPILE);
                CompileLand(r0, r1, c0, c1, step);
                glEndList();
                if (listCount > kDetailLevels) {
                    glNewList(block.lists + kDetailLevels + i, GL_COMPILE);
                    CompileShore(r0, r1, c0, c1, step);
                    glEndList();
                }
            }
            blocks.push_back(block);
        }
    }
    // Skirts reach down as far as a block or its neighbours may stray from the pixels
    // at any level they can be drawn at.
    auto stray = [](const Block& block) { return block.error[kDetailLevels - 1]; };
    for (Block& block : blocks) {
        float depth = stray(block);
        for (Edge edge : {Top, Bottom, Left, Right})
            if (const Block* next = Neighbour(block, edge)) depth = std::max(depth, stray(*next));
        if (depth <= 0.0f) continue; // every level draws the same ground: no gaps
        block.skirts = glGenLists(4 * kDetailLevels);
        if (!block.skirts) continue;
        const int r0 = block.row * kBlockPixels, c0 = block.column * kBlockPixels;
        const int r1 = std::min(r0 + kBlockPixels, N - 1), c1 = std::min(c0 + kBlockPixels, N - 1);
        for (int i = 0; i < kDetailLevels; ++i)
            for (Edge edge : {Top, Bottom, Left, Right}) {
                glNewList(block.skirts + 4 * i + edge, GL_COMPILE);
                CompileSkirt(edge, r0, r1, c0, c1, 1 << i, depth * 1.01f);
                glEndList();
            }
    }
    // The whole field's lists, for whoever wants all of it: they bring their own texture
    // coordinates, on the detail unit too where there is one.
    const bool units = glExtensions.multitexture && glExtensions.glActiveTextureARB;
    for (int i = 0; i < listCount; ++i) {
        glNewList(listBase + i, GL_COMPILE);
        glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
        if (units) {
            glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
            GenerateTextureCoordinates(float(detailRepeat));
            glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
        }
        GenerateTextureCoordinates(1.0f);
        for (const Block& block : blocks)
            glCallList(block.lists + i);
        glPopAttrib();
        glEndList();
    }
}

const GLHeightField::Block* GLHeightField::Neighbour(const Block& block, Edge edge) const {
    int row = block.row, column = block.column;
    if (edge == Top) --row;
    if (edge == Bottom) ++row;
    if (edge == Left) --column;
    if (edge == Right) ++column;
    if (row < 0 || column < 0 || row >= blocksPerSide || column >= blocksPerSide) return nullptr;
    const size_t index = size_t(row * blocksPerSide + column);
    // A block whose lists could not be made is missing from the list.
    if (index < blocks.size() && blocks[index].row == row && blocks[index].column == column)
        return &blocks[index];
    return nullptr;
}

// The driver may cut a cell along either diagonal: the larger difference counts.
GLHeightField::GridError GLHeightField::ErrorOfGrid(int r0, int r1, int c0, int c1, int step) const {
    const bool coast = listCount > kDetailLevels;
    GridError error;
    for (int r = r0; r < r1; r = NextLine(r, step, r1)) {
        const int rn = NextLine(r, step, r1);
        for (int c = c0; c < c1; c = NextLine(c, step, c1)) {
            const int cn = NextLine(c, step, c1);
            const float h00 = PixelHeight(r, c), h01 = PixelHeight(r, cn);
            const float h10 = PixelHeight(rn, c), h11 = PixelHeight(rn, cn);
            for (int i = r; i <= rn; ++i)
                for (int j = c; j <= cn; ++j) {
                    const float b = float(i - r) / float(rn - r), a = float(j - c) / float(cn - c);
                    const float one = a >= b ? h00 + a * (h01 - h00) + b * (h11 - h01)
                                             : h00 + b * (h10 - h00) + a * (h11 - h10);
                    const float other = a + b <= 1.0f
                                            ? h00 + a * (h01 - h00) + b * (h10 - h00)
                                            : h11 + (1.0f - a) * (h10 - h11) + (1.0f - b) * (h01 - h11);
                    const float h = PixelHeight(i, j);
                    error.height = std::max({error.height, std::fabs(one - h), std::fabs(other - h)});
                    const bool above = h > level;
                    if (coast && ((one > level) != above || (other > level) != above))
                        error.coast = std::max(error.coast, CoastDistance(i, j, step));
                }
        }
    }
    return error;
}

// A grid puts a point on the wrong side of the water only within one of its cells
// that the coast crosses: the coast then lies within that cell's reach of the point.
// In pixels, the distance to the nearest pixel across the water from it.
float GLHeightField::CoastDistance(int row, int column, int reach) const {
    const bool above = PixelHeight(row, column) > level;
    float nearest = std::numeric_limits<float>::infinity();
    for (int i = std::max(row - reach, 0); i <= std::min(row + reach, side - 1); ++i)
        for (int j = std::max(column - reach, 0); j <= std::min(column + reach, side - 1); ++j)
            if ((PixelHeight(i, j) > level) != above)
                nearest = std::min(nearest, std::hypot(float(i - row), float(j - column)));
    return nearest;
}

GLHeightField::~GLHeightField() {
    for (const Block& block : blocks) {
        glDeleteLists(block.lists, listCount);
        if (block.skirts) glDeleteLists(block.skirts, 4 * kDetailLevels);
    }
    if (listCount) glDeleteLists(listBase, listCount);
    delete heightImage;
}

float GLHeightField::PixelHeight(int row, int column) const {
    return heightImage->pixels[row * stride + column * bytesPerPixel] * height / 255.0f;
}

bool GLHeightField::IsShoreCell(float h00, float h01, float h10, float h11, float level) {
    if (h00 > level) return h01 < level || h10 < level || h11 < level;
    if (h00 < level) return h01 > level || h10 > level || h11 > level;
    return false;
}

// On the active texture unit, s runs from 0 to `repeat` along the field's x axis and
// t along its z axis, computed from the position: the coordinates the lists once
// stored, but for the last rounding. The lists hold positions alone, which takes a
// sixth less memory and leaves the driver fewer attributes to handle on every call.
void GLHeightField::GenerateTextureCoordinates(float repeat) const {
    const GLfloat sPlane[4] = {repeat / sizeX, 0.0f, 0.0f, repeat / 2.0f};
    const GLfloat tPlane[4] = {0.0f, 0.0f, repeat / sizeZ, repeat / 2.0f};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

// Pixel (row, column); the grid spans −size/2 … size/2 on both axes. The texture
// coordinates are generated from the position (GenerateTextureCoordinates).
void GLHeightField::Vertex(int row, int column) const {
    Vertex(row, column, PixelHeight(row, column));
}

// The same point at another height.
void GLHeightField::Vertex(int row, int column, float y) const {
    const float u = 1.0f / float(side - 1);
    glVertex3f(column * u * sizeX - sizeX / 2.0f, y, row * u * sizeZ - sizeZ / 2.0f);
}

// Column pairs whose two points both stand above the water, in quad strips that break
// wherever a pair does not. A lone pair makes no quad and is left out.
void GLHeightField::CompileLand(int r0, int r1, int c0, int c1, int step) const {
    for (int r = r0; r < r1; r = NextLine(r, step, r1)) {
        const int rn = NextLine(r, step, r1);
        auto counts = [&](int c) { return PixelHeight(r, c) > level && PixelHeight(rn, c) > level; };
        int c = c0;
        while (true) {
            if (counts(c)) {
                int end = c; // the last pair of this run
                while (end < c1 && counts(NextLine(end, step, c1)))
                    end = NextLine(end, step, c1);
                if (end > c) {
                    glBegin(GL_QUAD_STRIP);
                    for (int k = c;; k = NextLine(k, step, c1)) {
                        Vertex(r, k);
                        Vertex(rn, k);
                        if (k == end) break;
                    }
                    glEnd();
                }
                c = end;
            }
            if (c >= c1) break;
            c = NextLine(c, step, c1);
        }
    }
}

void GLHeightField::CompileShore(int r0, int r1, int c0, int c1, int step) const {
    glBegin(GL_QUADS);
    for (int r = r0; r < r1; r = NextLine(r, step, r1)) {
        const int rn = NextLine(r, step, r1);
        for (int c = c0; c < c1; c = NextLine(c, step, c1)) {
            const int cn = NextLine(c, step, c1);
            if (!IsShoreCell(PixelHeight(r, c), PixelHeight(r, cn), PixelHeight(rn, c), PixelHeight(rn, cn),
                             level))
                continue;
            Vertex(r, c);
            Vertex(rn, c);
            Vertex(rn, cn);
            Vertex(r, cn);
        }
    }
    glEnd();
}

// Quads between neighbouring edge points that both stand above the water, facing out
// of the block.
void GLHeightField::CompileSkirt(Edge edge, int r0, int r1, int c0, int c1, int step, float depth) const {
    const bool alongRow = edge == Top || edge == Bottom;
    const int fixed = edge == Top ? r0 : edge == Bottom ? r1 : edge == Left ? c0 : c1;
    const int from = alongRow ? c0 : r0, to = alongRow ? c1 : r1;
    // Walking along +x (a row) or +z (a column), the order top, bottom, bottom', top'
    // faces +z or −x; the other two edges take it the other way round.
    const bool forward = edge == Bottom || edge == Left;
    auto point = [&](int k, bool low) {
        const int row = alongRow ? fixed : k, column = alongRow ? k : fixed;
        const float h = PixelHeight(row, column);
        Vertex(row, column, low ? std::max(h - depth, level) : h);
    };
    auto above = [&](int k) { return PixelHeight(alongRow ? fixed : k, alongRow ? k : fixed) > level; };
    glBegin(GL_QUADS);
    for (int k = from; k < to; k = NextLine(k, step, to)) {
        const int kn = NextLine(k, step, to);
        if (!above(k) || !above(kn)) continue;
        if (forward) {
            point(k, false), point(k, true), point(kn, true), point(kn, false);
        } else {
            point(kn, false), point(kn, true), point(k, true), point(k, false);
        }
    }
    glEnd();
}

// The blocks whose spheres (or, in the mirrored pass, their mirror images) lie in the
// view and short of the fog's end, nearest first. Each block gets the coarsest level
// from the field's own on whose grid no pixel lies more than kPixelError pixels away
// on the screen and no coast more than kCoastPixelError, judged at the block's nearest
// possible depth (GLCamera::kMirroredLeeway times as far in the mirrored pass).
void GLHeightField::SortVisibleBlocks(const GLCamera& camera, int fieldLevel) {
    visible.clear();
    const M3Vector eye = camera.GetPosition();
    // Heights move up and down the screen, coasts any way.
    const GLCamera::PixelSpan span = GLCamera::CurrentPixelSpan();
    const float pixels = span.vertical;
    const float sideways = span.larger;
    const float leeway = camera.mirrored ? GLCamera::kMirroredLeeway : 1.0f;
    const bool perspective = !span.parallel;
    for (Block& block : blocks) {
        M3Vector p = ToParent(block.centre);
        if (camera.mirrored) p.y = -p.y;
        const M3Vector d = p - eye;
        block.key = M3Vector::Dot(d, d);
        const float depth = perspective ? std::max(std::sqrt(block.key) - block.radius, camera.near) : 1.0f;
        int level = fieldLevel;
        while (level + 1 < kDetailLevels && block.error[level + 1] * pixels <= leeway * kPixelError * depth &&
               block.coast[level + 1] * sideways <= leeway * kCoastPixelError * depth)
            ++level;
        block.level = level;
        bool outside = false;
        for (int n = 0; n < GLFrustum::PlaneCount && !outside; ++n) {
            const float* plane = camera.planes[n];
            outside = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] <= -block.radius;
        }
        if (outside || camera.HiddenByFog(p.x, p.y, p.z, block.radius)) continue;
        visible.push_back(&block);
    }
    std::sort(visible.begin(), visible.end(), [](const Block* a, const Block* b) { return a->key < b->key; });
}

void GLHeightField::CallVisibleBlocks(bool shore) {
    for (const Block* block : visible) {
        glCallList(block->lists + (shore ? kDetailLevels : 0) + block->level);
        if (shore || !block->skirts) continue;
        for (Edge edge : {Top, Bottom, Left, Right}) {
            const Block* next = Neighbour(*block, edge);
            if (next && next->level != block->level) glCallList(block->skirts + 4 * block->level + edge);
        }
    }
}

std::vector<int> GLHeightField::BlockLevels() const {
    std::vector<int> levels;
    for (const Block& block : blocks)
        levels.push_back(block.level);
    return levels;
}

int GLHeightField::DetailLevel(const M3Vector& eye) const {
    const M3Vector d = GetPosition() - eye;
    const float d2 = M3Vector::Dot(d, d), r2 = radius * radius;
    if (d2 < 4.0f * r2) return 0;
    if (d2 < 16.0f * r2) return 1;
    if (d2 < 36.0f * r2) return 2;
    return 3;
}

void GLHeightField::Draw(GLCamera& camera) {
    if (!listCount) return;
    glPushMatrix();
    ApplyFrame();
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    const int detail = DetailLevel(camera.GetPosition());

    material->Apply();
    // Unlit, the texture is modulated by the current colour: the material's own.
    glColor4fv(material->diffuse);
    const bool textured = material->texture != nullptr;
    const bool detailed =
        glExtensions.multitexture && glExtensions.glActiveTextureARB && material->secondTexture;
    if (detailed) glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    if (textured)
        material->texture->Bind();
    else
        glDisable(GL_TEXTURE_2D);
    // The generation's enables come back with the attributes, its modes by hand: meshes
    // count on unit 0's sphere map.
    GLint modes[2][2] = {};
    auto generate = [&](int unit, float repeat) {
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &modes[unit][0]);
        glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &modes[unit][1]);
        GenerateTextureCoordinates(repeat);
    };
    auto restore = [&](int unit) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, modes[unit][0]);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, modes[unit][1]);
    };
    generate(0, 1.0f);
    if (detailed) {
        // The detail picture brightens or darkens around its mid grey.
        glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        material->secondTexture->Bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD_SIGNED);
        generate(1, float(detailRepeat));
    }

    SortVisibleBlocks(camera, detail);
    // Land cells lie wholly above the water level, shore cells across it.
    const bool land = camera.waterPart != GLCamera::WaterPart::Rest;
    const bool shore = camera.waterPart != GLCamera::WaterPart::AboveWater;
    if (land) CallVisibleBlocks(false);
    if (shore && listCount > kDetailLevels) {
        // Mirrored, only what stands above the water may show.
        if (camera.mirrored) {
            const GLdouble plane[4] = {0.0, 1.0, 0.0, -level};
            glClipPlane(GL_CLIP_PLANE0, plane);
            glEnable(GL_CLIP_PLANE0);
        }
        CallVisibleBlocks(true);
        if (camera.mirrored) glDisable(GL_CLIP_PLANE0);
    }

    if (detailed) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        restore(1);
        glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    restore(0);
    glPopAttrib();
    glPopMatrix();
}

GLObject::AboveWater GLHeightField::StandsAboveWater(const M3Matrix* parent) {
    const AboveWater whole = GLObject::StandsAboveWater(parent);
    if (parent || whole == AboveWater::Everything || !listCount) return whole;
    // Upright, a local height h lies at world height m[5] × h + m[13].
    const bool upright = m[1] == 0.0f && m[9] == 0.0f && m[5] > 0.0f;
    return upright && m[5] * level + m[13] >= 0.0f ? AboveWater::Part : AboveWater::Nothing;
}

float GLHeightField::Height(float x, float z) const {
    const int N = side;
    if (N < 2) return 0.0f;
    const float fu = x / sizeX + 0.5f;
    if (!(fu >= 0.0f && fu <= 1.0f)) return 0.0f;
    const float U = fu * N;
    const int c = static_cast<int>(U + 0.5f);
    if (c >= N - 1) return 0.0f;
    const float fv = z / sizeZ + 0.5f;
    if (!(fv >= 0.0f && fv <= 1.0f)) return 0.0f;
    const float V = fv * N;
    const int r = static_cast<int>(V + 0.5f);
    if (r >= N - 1) return 0.0f;
    const float a = U - c, b = V - r;
    // Centred on the nearest pixel, moved by half the local slope towards the neighbours.
    const float g = PixelHeight(r, c) - level;
    const float gc = PixelHeight(r, c + 1) - level, gr = PixelHeight(r + 1, c) - level;
    return g + 0.5f * (a * (gc - g) + b * (gr - g));
}

float GLHeightField::HeightAt(float x, float z) const {
    const M3Vector p = GetPosition();
    const M3Vector local = DirectionToLocal(M3Vector(x - p.x, 0.0f, z - p.z));
    return Height(local.x, local.z);
}
