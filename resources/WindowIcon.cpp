// WindowIcon.cpp — decodes the built-in icon PNG with GdkPixbuf into tight RGBA rows.
#include "resources/WindowIcon.h"

#include "resources/ResourceImages.h"

#include <algorithm>
#include <gdk-pixbuf/gdk-pixbuf.h>

bool DecodeWindowIcon(WindowIcon& icon) {
    icon = WindowIcon();
    const EmbeddedFile file = WindowIconImage();
    if (file.size == 0) return false;

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool written = gdk_pixbuf_loader_write(loader, file.data, file.size, nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* decoded = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    GdkPixbuf* pixbuf = decoded && !gdk_pixbuf_get_has_alpha(decoded)
                            ? gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0)
                            : (decoded ? GDK_PIXBUF(g_object_ref(decoded)) : nullptr);
    g_object_unref(loader);
    if (!pixbuf) return false;

    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool ok = gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_n_channels(pixbuf) == 4 &&
                    width > 0 && height > 0;
    if (ok) {
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        icon.width = width;
        icon.height = height;
        icon.rgba.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4,
                        icon.rgba.begin() + static_cast<size_t>(y) * width * 4);
    }
    g_object_unref(pixbuf);
    return ok;
}
