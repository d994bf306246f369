// GLHeightField.cpp — compiling the land and shore lists of the four detail levels,
// drawing the one a camera's distance asks for, and the height query. Needs OpenGL
// and the extension table.
#include "render/GLHeightField.h"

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
    bytesPerPixel = heightImage->BytesPerPixel();
    stride = heightImage->width * bytesPerPixel;

    const int count = level > 0.0f ? 2 * kDetailLevels : kDetailLevels;
    listBase = glGenLists(count);
    if (!listBase) return;
    listCount = count;
    const bool multitexture = glExtensions.multitexture && glExtensions.glMultiTexCoord2fARB;
    for (int i = 0; i < kDetailLevels; ++i) {
        // A picture too small for a level gets the coarsest grid it can hold.
        const int step = std::min(1 << i, side - 1);
        CompileLand(listBase + i, step, multitexture);
        if (listCount > kDetailLevels) CompileShore(listBase + kDetailLevels + i, step, multitexture);
    }
}

GLHeightField::~GLHeightField() {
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
// wherever a pair does not. A lone pair makes no quad and is left out.
void GLHeightField::CompileLand(GLuint list, int step, bool multitexture) const {
    const int N = side;
    const float u = 1.0f / (N - step);
    auto counts = [&](int r, int c) { return PixelHeight(r, c) > level && PixelHeight(r + step, c) > level; };
    glNewList(list, GL_COMPILE);
    for (int r = 0; r < N - step; r += step) {
        for (int c = 0; c <= N - step; c += step) {
            if (!counts(r, c)) continue;
            int end = c; // the last pair of this run
            while (end + step <= N - step && counts(r, end + step))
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
    glEndList();
}

void GLHeightField::CompileShore(GLuint list, int step, bool multitexture) const {
    const int N = side;
    const float u = 1.0f / (N - step);
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    for (int r = 0; r < N - step; r += step) {
        for (int c = 0; c < N - step; c += step) {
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
    glEndList();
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

    glCallList(listBase + detail);
    if (listCount > kDetailLevels) {
        // Mirrored, only what stands above the water may show.
        if (camera.mirrored) {
            const GLdouble plane[4] = {0.0, 1.0, 0.0, -level};
            glClipPlane(GL_CLIP_PLANE0, plane);
            glEnable(GL_CLIP_PLANE0);
        }
        glCallList(listBase + kDetailLevels + detail);
        if (camera.mirrored) glDisable(GL_CLIP_PLANE0);
    }

    if (detailed) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    if (!textured) glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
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
