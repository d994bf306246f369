// texture_test.cpp — textures, animated textures and materials on a real headless
// OpenGL context: uploads and layout, grey pictures, reference counting that deletes
// texture names once, frames chosen by the clock, material colours.
#include "data/DRImage.h"
#include "platform/FrameClock.h"
#include "render/GLAnimatedTexture.h"
#include "render/GLMaterial.h"
#include "support/GLTestContext.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {
DRImage* Picture(int width, int height, bool hasAlpha, bool isGrey, unsigned char value) {
    auto* image = new DRImage(hasAlpha, isGrey, true);
    image->width = width;
    image->height = height;
    const size_t size = static_cast<size_t>(width) * height * image->BytesPerPixel();
    image->pixels = static_cast<unsigned char*>(std::malloc(size));
    std::memset(image->pixels, value, size);
    return image;
}

GLint LevelSize(GLint level, GLenum which) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
}

GLuint BoundTexture() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return static_cast<GLuint>(bound);
}

class TextureTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(gl.Valid()) << gl.Error(); }
    void TearDown() override { totalTime = 0.0f; }
    GLTestContext gl;
};

TEST_F(TextureTest, PictureBecomesAMipMappedTextureTopRowFirst) {
    // 300 x 200: top half red, bottom half blue.
    DRImage* image = Picture(300, 200, false, false, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            image->pixels[(y * 300 + x) * 3 + (y < 100 ? 0 : 2)] = 255;
    GLTexture* texture = (new GLTexture(image, true))->AddRef();
    delete image;

    EXPECT_TRUE(glIsTexture(texture->name));
    texture->Bind();
    EXPECT_EQ(BoundTexture(), texture->name);
    const GLint width = LevelSize(0, GL_TEXTURE_WIDTH), height = LevelSize(0, GL_TEXTURE_HEIGHT);
    EXPECT_EQ(width & (width - 1), 0) << width;
    EXPECT_EQ(height & (height - 1), 0) << height;
    EXPECT_GT(width, 1);
    // Every level down to 1 x 1 exists.
    GLint level = 0;
    while (LevelSize(level + 1, GL_TEXTURE_WIDTH) > 0)
        ++level;
    EXPECT_EQ(LevelSize(level, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(LevelSize(level, GL_TEXTURE_HEIGHT), 1);

    GLint param = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &param);
    EXPECT_EQ(param, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &param);
    EXPECT_EQ(param, GL_LINEAR_MIPMAP_NEAREST);

    std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 255); // texture row 0 is the picture's top row
    EXPECT_EQ(texels[2], 0);
    EXPECT_EQ(texels[texels.size() - 1], 255); // last row blue
    EXPECT_EQ(texels[texels.size() - 3], 0);

    const GLuint name = texture->name;
    texture->Release();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureTest, GreyPictureBecomesRgbaWithEveryChannelTheGreyLevel) {
    DRImage* image = Picture(4, 4, false, true, 80);
    GLTexture* texture = (new GLTexture(image, false))->AddRef();
    EXPECT_TRUE(image->hasAlpha);
    EXPECT_FALSE(image->isGrey);
    delete image;

    texture->Bind();
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA8);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    unsigned char texels[4 * 4 * 4];
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    for (unsigned char texel : texels)
        EXPECT_EQ(texel, 80);
    texture->Release();
}

TEST_F(TextureTest, MaterialsShareTexturesByReferenceCount) {
    DRImage* image = Picture(8, 8, true, false, 255);
    GLTexture* shared = new GLTexture(image, true);
    GLTexture* own = new GLTexture(image, true);
    GLTexture* map = new GLTexture(image, false);
    delete image;

    GLMaterial* first = (new GLMaterial)->AddRef();
    GLMaterial* second = (new GLMaterial)->AddRef();
    first->texture = Held<GLTexture>(shared);
    second->texture = Held<GLTexture>(shared);
    second->secondTexture = Held<GLTexture>(own);
    second->reflectionMap = Held<GLTexture>(map);
    EXPECT_EQ(shared->refCount, 2);

    const GLuint sharedName = shared->name, ownName = own->name, mapName = map->name;
    first->Release();
    EXPECT_TRUE(glIsTexture(sharedName));
    EXPECT_EQ(shared->refCount, 1);
    second->Release();
    for (GLuint name : {sharedName, ownName, mapName})
        EXPECT_FALSE(glIsTexture(name)) << name;
}

TEST_F(TextureTest, MaterialAppliesItsColoursAndReflection) {
    GLMaterial* material = (new GLMaterial)->AddRef();
    EXPECT_FALSE(material->IsReflective());
    EXPECT_EQ(material->reflectivity, -1.0f);
    material->Apply();
    GLfloat colour[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.8f);
    glGetMaterialfv(GL_BACK, GL_AMBIENT, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.2f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, colour);
    EXPECT_FLOAT_EQ(colour[0], 10.0f);

    DRImage* image = Picture(2, 2, false, false, 9);
    material->reflectionMap = Held<GLTexture>(new GLTexture(image, false));
    delete image;
    material->reflectivity = 0.25f;
    ASSERT_TRUE(material->IsReflective());
    glBindTexture(GL_TEXTURE_2D, 0);
    material->ApplyReflection();
    EXPECT_EQ(BoundTexture(), material->reflectionMap->name);
    for (GLenum which : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION}) {
        glGetMaterialfv(GL_BACK, which, colour);
        EXPECT_FLOAT_EQ(colour[0], 1.0f);
        EXPECT_FLOAT_EQ(colour[3], 0.25f);
    }
    material->Release();
}

TEST_F(TextureTest, AnimatedTextureBindsTheFrameOfTheClock) {
    std::vector<DRImage*> images;
    for (int i = 0; i < 16; ++i)
        images.push_back(Picture(4, 4, false, i % 2 == 0, static_cast<unsigned char>(i)));
    GLAnimatedTexture* water = (new GLAnimatedTexture(16, images.data(), 2.0f, true))->AddRef();
    for (DRImage* image : images)
        delete image;
    EXPECT_EQ(water->name, 16u);

    const struct {
        float time;
        int frame;
    } cases[] = {{0.0f, 0}, {0.5f, 4}, {1.99f, 15}, {2.0f, 0}, {2.6f, 4}, {1000.25f, 2}};
    for (const auto& c : cases) {
        totalTime = c.time;
        water->Bind();
        EXPECT_EQ(BoundTexture(), water->names[c.frame]) << c.time;
    }
    water->animate = false;
    totalTime = 0.5f;
    water->Bind();
    EXPECT_EQ(BoundTexture(), water->names[0]);

    const std::vector<GLuint> names = water->names;
    for (GLuint name : names)
        EXPECT_TRUE(glIsTexture(name));
    water->Release();
    for (GLuint name : names)
        EXPECT_FALSE(glIsTexture(name));
}
} // namespace
