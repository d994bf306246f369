// renderer_test.cpp — the renderer on a real OpenGL context (Mesa, headless): the state
// InitGL leaves, the stencil buffer filled with 128, extension detection on crafted
// strings, the vsync fallback, the overlay pass, floating-point masking.
#include "render/GLCamera.h"
#include "render/GLExtensions.h"
#include "render/GLRenderer.h"
#include "render/GLWorld.h"
#include "support/GLStateCheck.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>
#include <cfenv>
#include <gtest/gtest.h>
#include <vector>

namespace {
std::vector<int> swapIntervals;
bool RecordSwapInterval(int interval) {
    swapIntervals.push_back(interval);
    return true;
}

class OverlayRenderer : public GLRenderer {
  public:
    bool HasOverlay() override { return overlay; }
    void DrawOverlay() override {
        ++overlays;
        lightingDuring = glIsEnabled(GL_LIGHTING);
        depthTestDuring = glIsEnabled(GL_DEPTH_TEST);
        glGetFloatv(GL_PROJECTION_MATRIX, projectionDuring);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelviewDuring);
        glTranslatef(5.0f, 0.0f, 0.0f); // must not leak out of the pass
    }
    bool overlay = false;
    int overlays = 0;
    GLboolean lightingDuring = GL_TRUE, depthTestDuring = GL_TRUE;
    GLfloat projectionDuring[16] = {}, modelviewDuring[16] = {};
};

GLint Integer(GLenum name) {
    GLint value[4] = {};
    glGetIntegerv(name, value);
    return value[0];
}
} // namespace

// One context for the whole program, kept until exit so the driver stays loaded.
class RendererTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!context) context = new GLTestContext(64, 48);
    }
    void SetUp() override { ASSERT_TRUE(context->Valid()) << context->Error(); }
    void TearDown() override { glExtensions = GLExtensions(); }
    static inline GLTestContext* context = nullptr;
};

TEST_F(RendererTest, InitGLSetsTheWholeStateTable) {
    OverlayRenderer renderer;
    ASSERT_TRUE(renderer.InitGL());
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    EXPECT_EQ(Integer(GL_SHADE_MODEL), GL_SMOOTH);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    GLfloat depthClear = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
    EXPECT_EQ(depthClear, 1.0f);
    EXPECT_EQ(Integer(GL_STENCIL_CLEAR_VALUE), 128);

    for (GLenum on : {GL_DEPTH_TEST, GL_LIGHTING, GL_CULL_FACE, GL_TEXTURE_2D})
        EXPECT_TRUE(glIsEnabled(on)) << std::hex << on;
    for (GLenum off : {GL_BLEND, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_POLYGON_SMOOTH, GL_LINE_SMOOTH,
                       GL_POINT_SMOOTH, GL_COLOR_MATERIAL})
        EXPECT_FALSE(glIsEnabled(off)) << std::hex << off;

    struct Value {
        GLenum name;
        GLint expected;
    } values[] = {
        {GL_DEPTH_FUNC, GL_LEQUAL},       {GL_DEPTH_WRITEMASK, GL_TRUE},
        {GL_BLEND_SRC, GL_SRC_ALPHA},     {GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA},
        {GL_ALPHA_TEST_FUNC, GL_GREATER}, {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST},
        {GL_FOG_HINT, GL_NICEST},         {GL_POLYGON_SMOOTH_HINT, GL_NICEST},
        {GL_LINE_SMOOTH_HINT, GL_NICEST}, {GL_POINT_SMOOTH_HINT, GL_NICEST},
        {GL_CULL_FACE_MODE, GL_BACK},     {GL_FRONT_FACE, GL_CCW},
        {GL_LIGHT_MODEL_LOCAL_VIEWER, 0}, {GL_LIGHT_MODEL_TWO_SIDE, 0},
        {GL_MATRIX_MODE, GL_MODELVIEW},
    };
    for (const Value& v : values)
        EXPECT_EQ(Integer(v.name), v.expected) << std::hex << v.name;
    GLfloat alphaRef = -1;
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
    EXPECT_EQ(alphaRef, 0.0f);

    GLint envMode = 0, genS = 0, genT = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &genS);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &genT);
    EXPECT_EQ(envMode, GL_MODULATE);
    EXPECT_EQ(genS, GL_SPHERE_MAP);
    EXPECT_EQ(genT, GL_SPHERE_MAP);

    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texture[i], i % 5 == 0 ? 1.0f : 0.0f);

    // The stencil buffer holds 128 everywhere.
    std::vector<GLubyte> stencil(64 * 48, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 48, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    for (GLubyte s : stencil)
        ASSERT_EQ(s, 128);

    ASSERT_NE(renderer.camera, nullptr);
    ASSERT_NE(renderer.world, nullptr);
    EXPECT_EQ(renderer.camera->fov, 60.0f);
    renderer.KillGL();
    EXPECT_EQ(renderer.camera, nullptr);
    EXPECT_EQ(renderer.world, nullptr);
    renderer.KillGL(); // nothing left to delete
}

TEST(HasExtension, MatchesWholeWordsOnly) {
    struct Case {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        {"GL_ARB_multitexture GL_EXT_texture_env_add", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture GL_EXT_texture_env_add", "GL_EXT_texture_env_add", true}, // last word
        {"GL_ARB_multitexture_plus GL_EXT_x", "GL_ARB_multitexture", false},            // prefix only
        {"GL_X_GL_ARB_multitexture", "GL_ARB_multitexture", false},                     // suffix only
        {"  GL_A   GL_B  ", "GL_B", true},
        {"GL_A", "GL_", false},
        {"", "GL_A", false},
        {nullptr, "GL_A", false},
        {"GL_A", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLRenderer::HasExtension(c.list, c.name), c.found)
            << (c.list ? c.list : "(null)") << " / " << c.name;
}

TEST_F(RendererTest, MultitextureNeedsBothExtensions) {
    GLRenderer::LoadExtensions("GL_ARB_multitexture GL_EXT_texture_env_add");
    EXPECT_TRUE(glExtensions.multitexture);
    EXPECT_GE(glExtensions.maxTextureUnits, 2);
    EXPECT_NE(glExtensions.glMultiTexCoord1fARB, nullptr);
    EXPECT_NE(glExtensions.glMultiTexCoord2fARB, nullptr);
    EXPECT_NE(glExtensions.glMultiTexCoord2fvARB, nullptr);
    EXPECT_NE(glExtensions.glMultiTexCoord3fARB, nullptr);
    EXPECT_NE(glExtensions.glMultiTexCoord4fARB, nullptr);
    EXPECT_NE(glExtensions.glActiveTextureARB, nullptr);
    EXPECT_NE(glExtensions.glClientActiveTextureARB, nullptr);

    for (const char* partial : {"GL_ARB_multitexture GL_EXT_texture_env", "GL_EXT_texture_env_add", ""}) {
        GLRenderer::LoadExtensions(partial);
        EXPECT_FALSE(glExtensions.multitexture) << partial;
        EXPECT_EQ(glExtensions.glMultiTexCoord1fARB, nullptr);
        EXPECT_EQ(glExtensions.glMultiTexCoord2fARB, nullptr);
        EXPECT_EQ(glExtensions.glMultiTexCoord2fvARB, nullptr);
        EXPECT_EQ(glExtensions.glMultiTexCoord3fARB, nullptr);
        EXPECT_EQ(glExtensions.glMultiTexCoord4fARB, nullptr);
        EXPECT_EQ(glExtensions.glActiveTextureARB, nullptr);
        EXPECT_EQ(glExtensions.glClientActiveTextureARB, nullptr);
    }
}

TEST_F(RendererTest, VSyncFallsBackToOnWithoutSwapControl) {
    GLRenderer renderer;
    swapIntervals.clear();
    glExtensions.wglSwapIntervalEXT = &RecordSwapInterval;
    for (bool wanted : {true, false}) {
        renderer.vsync = wanted;
        renderer.ApplyVSync();
        EXPECT_EQ(renderer.vsync, wanted);
    }
    EXPECT_EQ(swapIntervals, (std::vector<int>{1, 0}));

    glExtensions.wglSwapIntervalEXT = nullptr;
    renderer.vsync = false;
    renderer.ApplyVSync();
    EXPECT_TRUE(renderer.vsync); // and F9 cannot turn it off again
    renderer.vsync = !renderer.vsync;
    renderer.ApplyVSync();
    EXPECT_TRUE(renderer.vsync);
}

TEST_F(RendererTest, RenderDrawsOverlaysInAPixelProjectionAndRestoresState) {
    OverlayRenderer renderer;
    ASSERT_TRUE(renderer.InitGL());
    renderer.width = 64;
    renderer.height = 48;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    renderer.Render();
    EXPECT_EQ(renderer.overlays, 0);

    renderer.overlay = true;
    GLStateCheck state;
    renderer.Render();
    state.Expect("frame with an overlay");
    ASSERT_EQ(renderer.overlays, 1);
    EXPECT_FALSE(renderer.lightingDuring);
    EXPECT_FALSE(renderer.depthTestDuring);
    // glOrtho(0, 64, 0, 48, -1, 1): x and y scaled to -1..1 with y growing upwards.
    EXPECT_FLOAT_EQ(renderer.projectionDuring[0], 2.0f / 64);
    EXPECT_FLOAT_EQ(renderer.projectionDuring[5], 2.0f / 48);
    EXPECT_FLOAT_EQ(renderer.projectionDuring[12], -1.0f);
    EXPECT_FLOAT_EQ(renderer.projectionDuring[13], -1.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(renderer.modelviewDuring[i], i % 5 == 0 ? 1.0f : 0.0f);

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_EQ(m[0], 1.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    renderer.KillGL();
}

TEST(GLRenderer, ConstructionMasksFloatingPointTraps) {
    feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    GLRenderer renderer;
    EXPECT_EQ(fegetexcept(), 0);
    volatile float zero = 0.0f;
    EXPECT_TRUE(std::isinf(1.0f / zero));
}
