// The GTK display dialog on the X server: it shows at its size with the picture
// in place (a screenshot lands in display_dialog.png), Enter and the Ok mnemonic
// accept, Esc and the Cancel mnemonic cancel, and the controls come back as left.
#include "resources/DisplayDialogView.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>

// Xlib's macros (None, Bool) clash with GoogleTest's names, so X comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace {
struct Press {
    KeySym key;
    bool alt;
    int ticks = 0;
    bool gaveUp = false;
    GtkWindow* found = nullptr;
    int width = 0, height = 0;
    bool screenshot = false;
};

GtkWindow* DialogWindow() {
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        const char* title = gtk_window_get_title(window);
        if (title && std::strcmp(title, "Select Display Settings") == 0 &&
            gtk_widget_get_mapped(GTK_WIDGET(window)))
            found = window;
    }
    g_list_free(all);
    return found;
}

// Real key presses through the X server, as a user's keyboard would send them, with
// the pointer over the dialog so the keys reach it with or without a window manager.
void TypeKey(GdkWindow* window, KeySym key, bool alt) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    XTestFakeMotionEvent(display, -1, x + gdk_window_get_width(window) / 2, y + 20, CurrentTime);
    const KeyCode altCode = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    if (alt) XTestFakeKeyEvent(display, altCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (alt) XTestFakeKeyEvent(display, altCode, False, CurrentTime);
    XFlush(display);
}

// Runs inside the dialog's loop every 100 ms: once the window has been drawn, take its
// picture and press the key, again each second in case a press came before the window
// listened; after 30 s close the window so a dead key fails the test instead of hanging it.
gboolean PressWhenShown(gpointer data) {
    Press* press = static_cast<Press*>(data);
    GtkWindow* window = DialogWindow();
    if (!window) return G_SOURCE_CONTINUE;
    const int tick = press->ticks++;
    if (tick >= 300) {
        press->gaveUp = true;
        gtk_window_close(window);
        return G_SOURCE_CONTINUE;
    }
    if (tick < 3 || tick % 10 != 3) return G_SOURCE_CONTINUE;
    press->found = window;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    press->width = gdk_window_get_width(gdk);
    press->height = gdk_window_get_height(gdk);
    if (press->screenshot) {
        if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, press->width, press->height)) {
            gdk_pixbuf_save(shot, "display_dialog.png", "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }
    TypeKey(gdk, press->key, press->alt);
    press->screenshot = false;
    return G_SOURCE_CONTINUE;
}

DisplayDialogControls SampleControls(int selected) {
    DisplayDialogControls c;
    c.modes = {"1920x1080x32", "1280x1024x32", "1024x768x32", "800x600x32",
               "800x600x16",   "640x480x32",   "640x480x16"};
    c.selectedMode = selected;
    c.fullscreen = true;
    c.vsyncOff = true;
    c.depth24 = true;
    c.stencil8 = true;
    return c;
}
} // namespace

TEST(DisplayDialogView, KeysEndTheDialogAndControlsComeBack) {
    gtk_disable_setlocale(); // as the view does
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X display";
    struct Case {
        const char* name;
        KeySym key;
        bool alt;
        int selected;
        DisplayDialogChoice choice;
    } cases[] = {
        {"Enter", XK_Return, false, 4, DisplayDialogChoice::Ok},
        {"Esc", XK_Escape, false, 1, DisplayDialogChoice::Cancel},
        {"keypad Enter, nothing selected", XK_KP_Enter, false, -1, DisplayDialogChoice::Ok},
        {"Alt+O", XK_o, true, 0, DisplayDialogChoice::Ok},
        {"Alt+A", XK_a, true, 0, DisplayDialogChoice::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Press press{c.key, c.alt};
        press.screenshot = c.key == XK_Return;
        const guint timer = g_timeout_add(100, PressWhenShown, &press);
        DisplayDialogControls controls = SampleControls(c.selected);
        const DisplayDialogChoice choice = ShowDisplayDialogView(controls);
        g_source_remove(timer);

        ASSERT_NE(press.found, nullptr);
        EXPECT_FALSE(press.gaveUp) << "the key did not end the dialog";
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(DialogWindow(), nullptr) << "the dialog window is gone";
        // About 128 × 214 dialog units of an 8-point dialog.
        EXPECT_GE(press.width, 200);
        EXPECT_LE(press.width, 320);
        EXPECT_GE(press.height, 300);
        EXPECT_LE(press.height, 520);
        if (choice != DisplayDialogChoice::Ok) continue;
        EXPECT_EQ(controls.selectedMode, c.selected);
        EXPECT_EQ(controls.modes.size(), 7u);
        EXPECT_TRUE(controls.fullscreen && !controls.windowed);
        EXPECT_TRUE(controls.vsyncOff && !controls.vsyncOn);
        EXPECT_TRUE(controls.depth24 && !controls.depth16 && !controls.depth32);
        EXPECT_TRUE(controls.stencil8 && !controls.stencilNone);
    }
}
