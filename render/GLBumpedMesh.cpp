// GLBumpedMesh.cpp — tangent frames, light offsets and the emboss passes with and
// without multitexturing. Needs OpenGL, the extension table and the camera's main
// light.
#include "render/GLBumpedMesh.h"

#include "render/GLCamera.h"
#include "render/GLExtensions.h"

namespace {
M3Vector Unit(M3Vector v) {
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : M3Vector();
}

M3Vector PositionOf(const GLVertices& v, int i) {
    return {v.positions[3 * i], v.positions[3 * i + 1], v.positions[3 * i + 2]};
}
} // namespace

GLBumpedMesh::GLBumpedMesh(GLShape* shape, GLMaterial* material) : GLMesh(shape, material) {
    const GLVertices& v = *shape->vertices;
    const GLTriangles& t = *shape->triangles;
    const size_t n = static_cast<size_t>(v.count);
    offsetS = new float[n]();
    offsetT = new float[n]();
    tangents = new M3Vector[n];
    binormals = new M3Vector[n];
    // Each triangle adds to each of its corners, seen from that corner towards the
    // other two in cyclic order.
    for (int f = 0; f < t.count; ++f) {
        const uint16_t* c = t.indices + 3 * f;
        for (int corner = 0; corner < 3; ++corner) {
            const int i = c[corner], j = c[(corner + 1) % 3], k = c[(corner + 2) % 3];
            const M3Vector pi = PositionOf(v, i);
            const M3Vector e1 = Unit(PositionOf(v, j) - pi), e2 = Unit(PositionOf(v, k) - pi);
            const float* st = v.texCoords;
            tangents[i] += (st[2 * j] - st[2 * i]) * e1 + (st[2 * k] - st[2 * i]) * e2;
            binormals[i] += (st[2 * j + 1] - st[2 * i + 1]) * e1 + (st[2 * k + 1] - st[2 * i + 1]) * e2;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        tangents[i] = Unit(tangents[i]);
        binormals[i] = Unit(binormals[i]);
    }
}

GLBumpedMesh::~GLBumpedMesh() {
    delete[] offsetS;
    delete[] offsetT;
    delete[] tangents;
    delete[] binormals;
}

GLMesh* GLBumpedMesh::Clone() {
    return new GLBumpedMesh(shape, material);
}

GLBumpMaterial* GLBumpedMesh::BumpInputs() const {
    auto* bump = dynamic_cast<GLBumpMaterial*>(material.get());
    return bump && bump->bumpMap && bump->bumpStrength != 0.0f ? bump : nullptr;
}

void GLBumpedMesh::ComputeOffsets(const GLCamera& camera) {
    const auto* bump = dynamic_cast<const GLBumpMaterial*>(material.get());
    const float k = (bump ? bump->bumpStrength : 0.0f) * 0.05f;
    const GLVertices& v = *shape->vertices;
    if (camera.lightDirectional) {
        const M3Vector light = DirectionToLocal(camera.lightVector);
        for (int i = 0; i < v.count; ++i) {
            offsetS[i] = M3Vector::Dot(light, tangents[i]) * k;
            offsetT[i] = M3Vector::Dot(light, binormals[i]) * k;
        }
    } else {
        const M3Vector at = ToLocal(camera.lightVector);
        for (int i = 0; i < v.count; ++i) {
            const M3Vector light = Unit(at - PositionOf(v, i));
            offsetS[i] = M3Vector::Dot(light, tangents[i]) * k;
            offsetT[i] = M3Vector::Dot(light, binormals[i]) * k;
        }
    }
}

void GLBumpedMesh::DrawBumpPasses(const GLCamera& camera, const GLBumpMaterial& bump) {
    const GLTriangles& t = *shape->triangles;
    const GLVertices& v = *shape->vertices;
    const bool multitexture = glExtensions.multitexture && glExtensions.glActiveTextureARB &&
                              glExtensions.glMultiTexCoord2fvARB && glExtensions.glMultiTexCoord2fARB;
    glEnable(GL_BLEND);
    if (multitexture) {
        bump.bumpMap->height->Bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        bump.bumpMap->inverted->Bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        glDisable(GL_BLEND);
        ComputeOffsets(camera);
        for (int f = 0; f < 3 * t.count; f += 3) {
            glBegin(GL_TRIANGLES);
            for (int c = 0; c < 3; ++c) {
                const int i = t.indices[f + c];
                const float* st = v.texCoords + 2 * i;
                glNormal3fv(v.normals + 3 * i);
                glExtensions.glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, st);
                glExtensions.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, st[0] + offsetS[i], st[1] + offsetT[i]);
                glVertex3fv(v.positions + 3 * i);
            }
            glEnd();
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
        glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
        bump.bumpMap->height->Bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glCallList(shape->list);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        bump.bumpMap->inverted->Bind();
        ComputeOffsets(camera);
        for (int f = 0; f < 3 * t.count; f += 3) {
            glBegin(GL_TRIANGLES);
            for (int c = 0; c < 3; ++c) {
                const int i = t.indices[f + c];
                const float* st = v.texCoords + 2 * i;
                glNormal3fv(v.normals + 3 * i);
                glTexCoord2f(st[0] + offsetS[i], st[1] + offsetT[i]);
                glVertex3fv(v.positions + 3 * i);
            }
            glEnd();
        }
    }
    // The lit, textured surface is multiplied into the relief at double strength.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    DrawBase();
    glDisable(GL_BLEND);
}

void GLBumpedMesh::DrawReflectionAfterBump() {
    const bool multitexture = glExtensions.multitexture && glExtensions.glActiveTextureARB;
    if (!material->secondTexture) {
        // Under the blend function the bump passes left.
        glEnable(GL_BLEND);
        DrawReflectionPass();
        glDisable(GL_BLEND);
    } else if (multitexture) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
        DrawMaskedReflection();
        glDisable(GL_BLEND);
    }
}

void GLBumpedMesh::Draw(GLCamera& camera) {
    const GLBumpMaterial* bump = BumpInputs();
    if (!bump) {
        GLMesh::Draw(camera);
        return;
    }
    const bool reflective = material->IsReflective();
    const bool hasHalo = halo > 0.0f;
    glPushMatrix();
    ApplyFrame();
    glPushAttrib(GL_COLOR_BUFFER_BIT); // the passes leave their own blend functions
    if (transparent) BeginTransparent();
    DrawBumpPasses(camera, *bump);
    if (reflective && !hasHalo) DrawReflectionAfterBump();
    if (hasHalo) DrawHalo();
    if (transparent) EndTransparent();
    glPopAttrib();
    glPopMatrix();
}
