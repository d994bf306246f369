// The images built into the program: the dialog picture is a 200 × 50 PNG and the
// window icon decodes to whole RGBA pixels that are not all transparent.
#include "resources/ResourceImages.h"
#include "resources/WindowIcon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

TEST(ResourceImages, DialogPictureIs200By50) {
    const EmbeddedFile picture = DialogPicture();
    ASSERT_GT(picture.size, 0u);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, picture.data, picture.size, nullptr));
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 200);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 50);
    g_object_unref(loader);
}

TEST(ResourceImages, WindowIconDecodesToRgba) {
    WindowIcon icon;
    ASSERT_TRUE(DecodeWindowIcon(icon));
    EXPECT_GE(icon.width, 16);
    EXPECT_GE(icon.height, 16);
    ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(icon.width) * icon.height * 4);
    bool opaque = false;
    for (size_t i = 3; i < icon.rgba.size(); i += 4)
        opaque = opaque || icon.rgba[i] > 0;
    EXPECT_TRUE(opaque);
}
