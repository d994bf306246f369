// GLMesh.cpp — the mesh passes: base, transparent additive, the three reflection
// variants and the halo shell; cloning and instancing of loaded models. Needs OpenGL
// and the extension table.
#include "render/GLMesh.h"

#include "render/GLCamera.h"
#include "render/GLExtensions.h"
#include "render/GLObjects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixels one unit of the current modelview's coordinates spans on the screen at the
// nearest point of the sphere of `radius` around its origin; infinite where the sphere
// reaches the eye. The camera's scale is read once a frame by the world; a camera
// that has none (a mesh drawn on its own) has it read here.
float PixelsPerUnit(GLCamera& camera, float radius) {
    if (camera.pixelScale <= 0.0f) camera.ReadPixelScale();
    GLfloat model[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    float scale = 0.0f; // the frame's largest stretch
    for (int column = 0; column < 3; ++column) {
        const float* c = model + 4 * column;
        scale = std::max(scale, std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    }
    const float pixels = scale * camera.pixelScale;
    if (camera.parallel) return pixels; // the same at every depth
    const float depth = -model[14] - scale * radius;
    return depth > 0.0f ? pixels / depth : std::numeric_limits<float>::infinity();
}

} // namespace

GLMesh::GLMesh(GLShape* shape, GLMaterial* material)
    : material(material ? material : new GLMaterial), shape(shape) {
    radius = shape->boundingRadius;
}

GLMesh::~GLMesh() = default;

GLMesh* GLMesh::Clone() {
    return new GLMesh(shape, material);
}

void GLMesh::DrawBase() {
    material->Apply();
    const bool textured = material->texture != nullptr;
    if (textured)
        material->texture->Bind();
    else
        glDisable(GL_TEXTURE_2D);
    glCallList(DrawnList());
    if (!textured) glEnable(GL_TEXTURE_2D);
}

void GLMesh::BeginTransparent() {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void GLMesh::EndTransparent() {
    glPopAttrib();
}

void GLMesh::DrawReflectionPass() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    material->ApplyReflection();
    glCallList(DrawnList());
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void GLMesh::DrawMaskedReflection() {
    material->ApplyReflection();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glExtensions.glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    material->secondTexture->Bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glCallList(DrawnList());
    glDisable(GL_TEXTURE_2D);
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void GLMesh::DrawReflection() {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    const bool multitexture = glExtensions.multitexture && glExtensions.glActiveTextureARB;
    if (material->secondTexture) {
        glDisable(GL_BLEND);
        if (multitexture) {
            DrawMaskedReflection();
        } else {
            DrawReflectionPass();
            // The framebuffer is multiplied by the mask.
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            material->secondTexture->Bind();
            glCallList(DrawnList());
        }
        glEnable(GL_BLEND);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        DrawBase();
    } else {
        DrawBase();
        DrawReflectionPass(); // blended over the lit surface with alpha `reflectivity`
    }
    glPopAttrib();
}

void GLMesh::DrawHalo() {
    const bool reflective = material->IsReflective();
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (reflective) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        material->ApplyReflection();
    } else {
        glDisable(GL_TEXTURE_2D);
        // Lighting would replace the colour with the material's; the shell glows in
        // its own colour.
        glDisable(GL_LIGHTING);
    }
    glColor4fv(haloColour);
    const GLTriangles& t = *shape->triangles;
    const GLVertices& v = *shape->vertices;
    for (int i = 0; i < 3 * t.count; i += 3) {
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            const float* p = v.positions + 3 * t.indices[i + k];
            const float* n = v.normals + 3 * t.indices[i + k];
            glNormal3fv(n);
            glVertex3f(p[0] + halo * n[0], p[1] + halo * n[1], p[2] + halo * n[2]);
        }
        glEnd();
    }
    glPopAttrib();
}

bool GLMesh::DrawsSolid() {
    // Without a mask, the reflection's base is drawn blended: its alpha would show
    // what lies behind.
    const bool blendedBase = material->IsReflective() && !material->secondTexture;
    return !transparent && halo <= 0.0f && !blendedBase;
}

void GLMesh::Draw(GLCamera& camera) {
    const bool reflective = material->IsReflective();
    const bool hasHalo = halo > 0.0f;
    glPushMatrix();
    ApplyFrame();
    if (!shape->levels.empty()) {
        const float leeway = camera.mirrored ? GLCamera::kMirroredLeeway : 1.0f;
        drawn = shape->ListFor(PixelsPerUnit(camera, shape->boundingRadius) / leeway);
    }
    if (!reflective || hasHalo) {
        if (transparent) BeginTransparent();
        DrawBase();
        if (transparent) EndTransparent();
    }
    if (reflective && !hasHalo) DrawReflection();
    if (hasHalo) DrawHalo();
    drawn = 0;
    glPopMatrix();
}

GLObjects* GLObjects::Instance(GLObjects* model) {
    auto* copy = new GLObjects;
    if (!model) return copy;
    for (GLObject* member = model->First(); member; member = model->Next()) {
        auto* mesh = dynamic_cast<GLMesh*>(member);
        if (!mesh) continue;
        auto* instance = new GLMesh(mesh->shape, mesh->material);
        instance->active = true;
        copy->Add(instance);
    }
    return copy;
}
