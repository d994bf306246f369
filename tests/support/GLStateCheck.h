// GLStateCheck.h — the state a drawable may assume and must leave behind (the contract
// written in render/GLRenderer.h), read back from OpenGL. Take one before a draw; after
// it, Expect compares every item with the contract and with what was found before.
// Needs a current OpenGL context of version 1.3 or later and GoogleTest.
#pragma once

#include <GL/gl.h>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class GLStateCheck {
  public:
    GLStateCheck() : before(Read()) { ExpectContract(before, "before the draw"); }

    // The current state against the contract and against the state found before.
    void Expect(const std::string& where) const {
        const State now = Read();
        ExpectContract(now, where);
        EXPECT_EQ(now.fog, before.fog) << where;
        EXPECT_EQ(now.fogMode, before.fogMode) << where;
        EXPECT_EQ(now.fogDensity, before.fogDensity) << where;
        EXPECT_EQ(now.fogColour, before.fogColour) << where;
        EXPECT_EQ(now.cullFace, before.cullFace) << where;
        EXPECT_EQ(now.lights, before.lights) << where;
        EXPECT_EQ(now.ambient, before.ambient) << where;
        EXPECT_EQ(now.modelview, before.modelview) << where;
        EXPECT_EQ(now.projection, before.projection) << where;
        EXPECT_EQ(now.stackDepths, before.stackDepths) << where;
        EXPECT_EQ(now.unitGenerationModes, before.unitGenerationModes) << where;
        EXPECT_EQ(now.attributeDepth, before.attributeDepth) << where;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << where;
    }

  private:
    struct State {
        bool depthTest, depthWrites, stencil, blend, alphaTest, lighting, colourMaterial, culling, fog;
        GLint depthFunc, blendSource, blendDestination, alphaFunc, frontFace, cullFace, matrixMode;
        GLint activeUnit, clientUnit, fogMode, attributeDepth;
        float alphaRef, fogDensity;
        std::array<float, 4> fogColour, ambient;
        std::array<float, 16> modelview, projection;
        std::vector<bool> lights, clipPlanes, clientArrays;
        std::vector<bool> unitTexturing, unitGeneration;
        std::vector<GLint> unitEnvironment, stackDepths, unitGenerationModes; // s, t per unit
        std::vector<std::array<float, 16>> textureMatrices;
    };

    static bool On(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    static GLint Int(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    static State Read() {
        State s{};
        s.depthTest = On(GL_DEPTH_TEST);
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        s.depthWrites = mask == GL_TRUE;
        s.stencil = On(GL_STENCIL_TEST);
        s.blend = On(GL_BLEND);
        s.alphaTest = On(GL_ALPHA_TEST);
        s.lighting = On(GL_LIGHTING);
        s.colourMaterial = On(GL_COLOR_MATERIAL);
        s.culling = On(GL_CULL_FACE);
        s.fog = On(GL_FOG);
        s.depthFunc = Int(GL_DEPTH_FUNC);
        s.blendSource = Int(GL_BLEND_SRC);
        s.blendDestination = Int(GL_BLEND_DST);
        s.alphaFunc = Int(GL_ALPHA_TEST_FUNC);
        glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaRef);
        s.frontFace = Int(GL_FRONT_FACE);
        s.cullFace = Int(GL_CULL_FACE_MODE);
        s.matrixMode = Int(GL_MATRIX_MODE);
        s.activeUnit = Int(GL_ACTIVE_TEXTURE);
        s.clientUnit = Int(GL_CLIENT_ACTIVE_TEXTURE);
        s.fogMode = Int(GL_FOG_MODE);
        glGetFloatv(GL_FOG_DENSITY, &s.fogDensity);
        glGetFloatv(GL_FOG_COLOR, s.fogColour.data());
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, s.ambient.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
        s.attributeDepth = Int(GL_ATTRIB_STACK_DEPTH);
        for (int i = 0; i < 8; ++i)
            s.lights.push_back(On(GL_LIGHT0 + i));
        for (int i = 0; i < 6; ++i)
            s.clipPlanes.push_back(On(GL_CLIP_PLANE0 + i));
        s.stackDepths = {Int(GL_MODELVIEW_STACK_DEPTH), Int(GL_PROJECTION_STACK_DEPTH)};

        // Per texture unit; reading them switches units, so the active ones are put back.
        const int units = Int(GL_MAX_TEXTURE_UNITS);
        for (int u = 0; u < units; ++u) {
            glActiveTexture(GL_TEXTURE0 + u);
            glClientActiveTexture(GL_TEXTURE0 + u);
            s.unitTexturing.push_back(On(GL_TEXTURE_2D));
            s.unitGeneration.push_back(On(GL_TEXTURE_GEN_S) || On(GL_TEXTURE_GEN_T));
            for (GLenum coordinate : {GL_S, GL_T}) {
                GLint generated = 0;
                glGetTexGeniv(coordinate, GL_TEXTURE_GEN_MODE, &generated);
                s.unitGenerationModes.push_back(generated);
            }
            GLint mode = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            s.unitEnvironment.push_back(mode);
            s.stackDepths.push_back(Int(GL_TEXTURE_STACK_DEPTH));
            std::array<float, 16> matrix;
            glGetFloatv(GL_TEXTURE_MATRIX, matrix.data());
            s.textureMatrices.push_back(matrix);
            s.clientArrays.push_back(On(GL_TEXTURE_COORD_ARRAY));
        }
        glActiveTexture(static_cast<GLenum>(s.activeUnit));
        glClientActiveTexture(static_cast<GLenum>(s.clientUnit));
        for (GLenum array :
             {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY})
            s.clientArrays.push_back(On(array));
        return s;
    }

    static void ExpectContract(const State& s, const std::string& where) {
        EXPECT_TRUE(s.depthTest) << where;
        EXPECT_EQ(s.depthFunc, GL_LEQUAL) << where;
        EXPECT_TRUE(s.depthWrites) << where;
        EXPECT_FALSE(s.stencil) << where;
        EXPECT_FALSE(s.blend) << where;
        EXPECT_EQ(s.blendSource, GL_SRC_ALPHA) << where;
        EXPECT_EQ(s.blendDestination, GL_ONE_MINUS_SRC_ALPHA) << where;
        EXPECT_FALSE(s.alphaTest) << where;
        EXPECT_EQ(s.alphaFunc, GL_GREATER) << where;
        EXPECT_EQ(s.alphaRef, 0.0f) << where;
        EXPECT_TRUE(s.lighting) << where;
        EXPECT_FALSE(s.colourMaterial) << where;
        EXPECT_TRUE(s.culling) << where;
        EXPECT_EQ(s.frontFace, GL_CCW) << where;
        EXPECT_EQ(s.matrixMode, GL_MODELVIEW) << where;
        EXPECT_EQ(s.activeUnit, GL_TEXTURE0) << where;
        EXPECT_EQ(s.clientUnit, GL_TEXTURE0) << where;
        static const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (size_t u = 0; u < s.unitTexturing.size(); ++u) {
            EXPECT_EQ(s.unitTexturing[u], u == 0) << where << ", texture unit " << u;
            EXPECT_FALSE(s.unitGeneration[u]) << where << ", texture unit " << u;
            EXPECT_EQ(s.unitEnvironment[u], GL_MODULATE) << where << ", texture unit " << u;
            EXPECT_EQ(s.textureMatrices[u], identity) << where << ", texture unit " << u;
        }
        for (size_t i = 0; i < s.clipPlanes.size(); ++i)
            EXPECT_FALSE(s.clipPlanes[i]) << where << ", clip plane " << i;
        for (size_t i = 0; i < s.clientArrays.size(); ++i)
            EXPECT_FALSE(s.clientArrays[i]) << where << ", client array " << i;
    }

    State before;
};
