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

namespace {
constexpr int kDetailLevels = 4;
}

GLHeightField::GLHeightField(DRImage* heightImage, GLMaterial* material, float sizeX, float sizeZ,
                             float height, float level, int detailRepeat)
    : material((material ? material : new GLMaterial)->AddRef()), sizeX(sizeX), sizeZ(sizeZ), height(height),
      level(level), detailRepeat(detailRepeat), heightImage(heightImage) {
    radius = std::sqrt(sizeX * sizeX + sizeZ * sizeZ + height * height) / 2.0f;
    if (!heightImage || !heightImage->pixels || heightImage->width < 2 || heightImage->height < 2) return;
    // A picture that is not square is read as the square of its smaller side.
    side = std::min(heightImage->width, heightImage->height);
    if (side > kMaxSide) {
        // A few hundred kilobytes of PNG can hold a picture whose lists would take more
        // memory than the machine has.
        this->material->Release();
        Exception::Raise("A height picture may be at most 1024 pixels a side.");
    }
    bytesPerPixel = heightImage->BytesPerPixel();
    stride = heightImage->width * bytesPerPixel;

    const int count = level > 0.0f ? 2 * kDetailLevels : kDetailLevels;
    listBase = glGenLists(count);
    if (!listBase) return;
    listCount = count;
    CompileBlocks(glExtensions.multitexture && glExtensions.glMultiTexCoord2fARB);
}

void GLHeightField::CompileBlocks(bool multitexture) {
    const int N = side;
    const float unit = 1.0f / float(N - 1); // level 0's spacing, as a share of the size
    for (int r0 = 0; r0 < N - 1; r0 += kBlockPixels) {
        for (int c0 = 0; c0 < N - 1; c0 += kBlockPixels) {
            const int r1 = std::min(r0 + kBlockPixels, N - 1), c1 = std::min(c0 + kBlockPixels, N - 1);
            Block block;
            block.lists = glGenLists(listCount);
            if (!block.lists) continue;
            // The sphere holds the block's pixels at every level: coarser grids use a
            // subset of them, spread over the same square.
            float low = PixelHeight(r0, c0), high = low;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    low = std::min(low, PixelHeight(r, c));
                    high = std::max(high, PixelHeight(r, c));
                }
            const float x0 = c0 * unit * sizeX - sizeX / 2.0f, x1 = c1 * unit * sizeX - sizeX / 2.0f;
            const float z0 = r0 * unit * sizeZ - sizeZ / 2.0f, z1 = r1 * unit * sizeZ - sizeZ / 2.0f;
            // A coarser grid stretches the same points a little further: allow a step.
            const float slack = 8.0f * unit * std::max(sizeX, sizeZ);
            block.centre = M3Vector((x0 + x1) / 2.0f, (low + high) / 2.0f, (z0 + z1) / 2.0f);
            block.radius =
                std::sqrt((x1 - x0) * (x1 - x0) + (high - low) * (high - low) + (z1 - z0) * (z1 - z0)) /
                    2.0f +
                slack;
            for (int i = 0; i < kDetailLevels; ++i) {
                // A picture too small for a level gets the coarsest grid it can hold.
                const int step = std::min(1 << i, N - 1);
                glNewList(block.lists + i, GL_COMPILE);
                CompileLand(r0, r1, c0, c1, step, multitexture);
                glEndList();
                if (listCount > kDetailLevels) {
                    glNewList(block.lists + kDetailLevels + i, GL_COMPILE);
                    CompileShore(r0, r1, c0, c1, step, multitexture);
                    glEndList();
                }
            }
            blocks.push_back(block);
        }
    }
    // The whole field's lists, for whoever wants all of it.
    for (int i = 0; i < listCount; ++i) {
        glNewList(listBase + i, GL_COMPILE);
        for (const Block& block : blocks)
            glCallList(block.lists + i);
        glEndList();
    }
}

GLHeightField::~GLHeightField() {
    for (const Block& block : blocks)
        glDeleteLists(block.lists, listCount);
    if (listCount) glDeleteLists(listBase, listCount);
    material->Release();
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

// Grid point (row, column) at one level: the grid spans −size/2 … size/2 on both axes
// whatever the step, so u is one over the last point's pixel index.
void GLHeightField::Vertex(int row, int column, float u, bool multitexture) const {
    const float s = column * u, t = row * u;
    if (multitexture) {
        glExtensions.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, s, t);
        glExtensions.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, s * detailRepeat, t * detailRepeat);
    } else {
        glTexCoord2f(s, t);
    }
    glVertex3f(column * sizeX * u - sizeX / 2.0f, PixelHeight(row, column), row * sizeZ * u - sizeZ / 2.0f);
}

// Column pairs whose two points both stand above the water, in quad strips that break
// wherever a pair does not. A lone pair makes no quad and is left out. Rows and columns
// run on the level's grid (multiples of step) within the block.
void GLHeightField::CompileLand(int r0, int r1, int c0, int c1, int step, bool multitexture) const {
    const int N = side;
    const float u = 1.0f / (N - step);
    const int lastPair = std::min(c1, N - step);
    auto counts = [&](int r, int c) { return PixelHeight(r, c) > level && PixelHeight(r + step, c) > level; };
    for (int r = r0; r < r1 && r < N - step; r += step) {
        for (int c = c0; c <= lastPair; c += step) {
            if (!counts(r, c)) continue;
            int end = c; // the last pair of this run
            while (end + step <= lastPair && counts(r, end + step))
                end += step;
            if (end > c) {
                glBegin(GL_QUAD_STRIP);
                for (int k = c; k <= end; k += step) {
                    Vertex(r, k, u, multitexture);
                    Vertex(r + step, k, u, multitexture);
                }
                glEnd();
            }
            c = end;
        }
    }
}

void GLHeightField::CompileShore(int r0, int r1, int c0, int c1, int step, bool multitexture) const {
    const int N = side;
    const float u = 1.0f / (N - step);
    glBegin(GL_QUADS);
    for (int r = r0; r < r1 && r < N - step; r += step) {
        for (int c = c0; c < c1 && c < N - step; c += step) {
            if (!IsShoreCell(PixelHeight(r, c), PixelHeight(r, c + step), PixelHeight(r + step, c),
                             PixelHeight(r + step, c + step), level))
                continue;
            Vertex(r, c, u, multitexture);
            Vertex(r + step, c, u, multitexture);
            Vertex(r + step, c + step, u, multitexture);
            Vertex(r, c + step, u, multitexture);
        }
    }
    glEnd();
}

// The blocks whose spheres (or, in the mirrored pass, their mirror images) lie in the
// view, nearest first, so that nearer ground hides what lies behind it early.
void GLHeightField::SortVisibleBlocks(const GLCamera& camera) {
    visible.clear();
    const M3Vector eye = camera.GetPosition();
    for (Block& block : blocks) {
        M3Vector p = ToParent(block.centre);
        if (camera.mirrored) p.y = -p.y;
        bool outside = false;
        for (int n = 0; n < GLFrustum::PlaneCount && !outside; ++n) {
            const float* plane = camera.planes[n];
            outside = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] <= -block.radius;
        }
        if (outside) continue;
        const M3Vector d = p - eye;
        block.key = M3Vector::Dot(d, d);
        visible.push_back(&block);
    }
    std::sort(visible.begin(), visible.end(), [](const Block* a, const Block* b) { return a->key < b->key; });
}

void GLHeightField::CallVisibleBlocks(int list) {
    for (const Block* block : visible)
        glCallList(block->lists + list);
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
    if (detailed) {
        // The detail picture brightens or darkens around its mid grey.
        glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        material->secondTexture->Bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD_SIGNED);
    }

    SortVisibleBlocks(camera);
    CallVisibleBlocks(detail);
    if (listCount > kDetailLevels) {
        // Mirrored, only what stands above the water may show.
        if (camera.mirrored) {
            const GLdouble plane[4] = {0.0, 1.0, 0.0, -level};
            glClipPlane(GL_CLIP_PLANE0, plane);
            glEnable(GL_CLIP_PLANE0);
        }
        CallVisibleBlocks(kDetailLevels + detail);
        if (camera.mirrored) glDisable(GL_CLIP_PLANE0);
    }

    if (detailed) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glPopAttrib();
    glPopMatrix();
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
