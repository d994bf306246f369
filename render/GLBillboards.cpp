// GLBillboards.cpp — sorting the sprites far to near and drawing them as upright quads
// facing the camera, batched while the material stays the same. Needs OpenGL.
#include "render/GLBillboards.h"

#include "render/GLCamera.h"
#include "render/GLTreeInfo.h"

#include <algorithm>
#include <cmath>

template <class Info>
GLBillboards<Info>::GLBillboards(int capacity, int tilesPerRow, GLMaterial* material)
    : billboards(static_cast<uint16_t>(std::clamp(capacity, 0, 0xFFFF))),
      tilesPerRow(std::max(tilesPerRow, 1)) {
    AddMaterial(material ? material : new GLMaterial);
}

// The lists delete the sprites and release the materials.
template <class Info> GLBillboards<Info>::~GLBillboards() = default;

template <class Info> int GLBillboards<Info>::AddMaterial(GLMaterial* material) {
    // A new material that the full list cannot take goes with the holder.
    Held<GLMaterial> held(material);
    if (!held || !materials.Add(held.get())) return 0;
    held.HandOver(); // the list releases it
    return materials.count - 1;
}

template <class Info> bool GLBillboards<Info>::Append(Info* info) {
    if (!billboards.Add(info)) {
        delete info;
        return false;
    }
    const float w = 2.0f * info->halfWidth, h = 2.0f * info->halfHeight;
    const float m = info->x * info->x + info->y * info->y + info->z * info->z + 0.5f * w * w + 0.25f * h * h;
    if (m > radius * radius) radius = std::sqrt(m);
    return true;
}

template <class Info>
bool GLBillboards<Info>::AddBillboard(float x, float y, float z, float width, float height, int tile,
                                      bool mirrored, int material) {
    return Append(new Info(x, y, z, width, height, tile, mirrored, material));
}

template <class Info> void GLBillboards<Info>::Draw(GLCamera& camera) {
    const int n = billboards.count;
    if (n == 0) return;
    const M3Vector eye = camera.GetPosition();
    for (int i = 0; i < n; ++i) {
        Info* info = billboards.items[i];
        const M3Vector d = ToParent(*info) - eye;
        info->distanceKey = M3Vector::Dot(d, d);
    }
    billboards.Resort(); // farthest first; the order changes little from one frame to the next

    glPushMatrix();
    ApplyFrame();
    // The camera's horizontal right and forward directions in the set's axes.
    M3Vector across = camera.GetXAxis();
    across.y = 0.0f;
    M3Vector right = DirectionToLocal(across);
    right.y = 0.0f;
    M3Vector forward = DirectionToLocal(camera.heading);
    forward.y = 0.0f;

    const float L = 1.0f / tilesPerRow;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    glEnable(GL_ALPHA_TEST);
    glNormal3f(-forward.x, 0.0f, -forward.z);

    int current = -1;
    bool open = false, untextured = false;
    for (int i = 0; i < n; ++i) {
        const Info& info = *billboards.items[i];
        const int index = info.material >= 0 && info.material < materials.count ? info.material : 0;
        if (index != current) {
            if (open) glEnd();
            open = false;
            current = index;
            GLMaterial* material = materials.items[index];
            material->Apply();
            if (material->texture) {
                if (untextured) glEnable(GL_TEXTURE_2D);
                untextured = false;
                material->texture->Bind();
            } else if (!untextured) {
                glDisable(GL_TEXTURE_2D);
                untextured = true;
            }
        }
        if (!open) glBegin(GL_QUADS);
        open = true;

        const M3Vector R = right * info.halfWidth;
        const float H = info.halfHeight;
        const int column = info.tile % tilesPerRow, row = info.tile / tilesPerRow;
        const float s0 = column * L + (info.mirrored ? L : 0.0f), ds = info.mirrored ? -L : L, t0 = row * L;
        const float lean = Lean(info);
        const float tx = lean * R.x, tz = lean * R.z; // the top edge's sideways shift
        glTexCoord2f(s0, t0 + L);
        glVertex3f(info.x - R.x, info.y - H, info.z - R.z);
        glTexCoord2f(s0, t0);
        glVertex3f(info.x - R.x + tx, info.y + H, info.z - R.z + tz);
        glTexCoord2f(s0 + ds, t0);
        glVertex3f(info.x + R.x + tx, info.y + H, info.z + R.z + tz);
        glTexCoord2f(s0 + ds, t0 + L);
        glVertex3f(info.x + R.x, info.y - H, info.z + R.z);
    }
    if (open) glEnd();
    glPopAttrib();
    glPopMatrix();
}

template class GLBillboards<GLBillboardInfo>;
template class GLBillboards<GLTreeInfo>;
