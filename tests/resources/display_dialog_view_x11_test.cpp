// The GTK display dialog on a private X server: it shows at its size with the picture
// in place (a screenshot lands in display_dialog.png), Enter and the Ok mnemonic
// accept, Esc and the Cancel mnemonic cancel, a key pressed while the dialog is still
// being shown counts, and the controls come back as left. Needs Xvfb.
#include "platform/GtkToolkit.h"
#include "resources/DisplayDialogView.h"
#include "support/ProgramDriver.h"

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
    bool early = false; // the key is queued the moment the window maps, before the dialog waits
    int ticks = 0;
    bool gaveUp = false;
    GtkWindow* found = nullptr;
    bool drawn = false;
    bool pressed = false;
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

// Queues a key press for the dialog the moment its window maps: the dialog sees it
// while it is still being shown, before it waits for input.
gboolean QueueKeyOnMap(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&params[0]));
    const char* title = GTK_IS_WINDOW(widget) ? gtk_window_get_title(GTK_WINDOW(widget)) : nullptr;
    if (!title || std::strcmp(title, "Select Display Settings") != 0) return TRUE;
    Press* press = static_cast<Press*>(data);
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkDisplay* display = gdk_window_get_display(window);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = static_cast<guint>(press->key);
    event->key.hardware_keycode = XKeysymToKeycode(gdk_x11_display_get_xdisplay(display), press->key);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gdk_event_put(event);
    gdk_event_free(event);
    press->pressed = true;
    return FALSE; // once
}

gboolean Drawn(GtkWidget*, cairo_t*, gpointer data) {
    static_cast<Press*>(data)->drawn = true;
    return FALSE;
}

// Runs inside the dialog's loop every 20 ms: once the window has been drawn and holds
// the keyboard focus, take its picture and press the key, once (an early press goes
// in as soon as the window is mapped). After 30 s close the window, so a lost key
// fails the test instead of hanging it.
gboolean PressWhenShown(gpointer data) {
    Press* press = static_cast<Press*>(data);
    GtkWindow* window = DialogWindow();
    if (!window) return G_SOURCE_CONTINUE;
    if (++press->ticks > 1500) {
        press->gaveUp = true;
        gtk_window_close(window);
        return G_SOURCE_CONTINUE;
    }
    if (press->pressed) return G_SOURCE_CONTINUE;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (!press->found) {
        press->found = window;
        g_signal_connect_after(window, "draw", G_CALLBACK(Drawn), press);
        gtk_widget_queue_draw(GTK_WIDGET(window));
    }
    if (!(press->drawn && gtk_window_is_active(window))) return G_SOURCE_CONTINUE;
    press->width = gdk_window_get_width(gdk);
    press->height = gdk_window_get_height(gdk);
    if (press->screenshot) {
        gdk_display_sync(gdk_window_get_display(gdk)); // the drawing is on the screen
        if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, press->width, press->height)) {
            gdk_pixbuf_save(shot, "display_dialog.png", "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }
    TypeKey(gdk, press->key, press->alt);
    press->pressed = true;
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
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    struct Case {
        const char* name;
        KeySym key;
        bool alt;
        bool early;
        int selected;
        DisplayDialogChoice choice;
    } cases[] = {
        {"Enter", XK_Return, false, false, 4, DisplayDialogChoice::Ok},
        {"Esc", XK_Escape, false, false, 1, DisplayDialogChoice::Cancel},
        {"keypad Enter, nothing selected", XK_KP_Enter, false, false, -1, DisplayDialogChoice::Ok},
        {"Alt+O", XK_o, true, false, 0, DisplayDialogChoice::Ok},
        {"Alt+A", XK_a, true, false, 0, DisplayDialogChoice::Cancel},
        {"Esc while the dialog is being shown", XK_Escape, false, true, 2, DisplayDialogChoice::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Press press{c.key, c.alt, c.early};
        press.screenshot = c.key == XK_Return;
        const guint timer = g_timeout_add(20, PressWhenShown, &press);
        if (c.early) {
            ASSERT_TRUE(OpenGtkToolkit()); // the map signal exists once GTK runs
            g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, QueueKeyOnMap, &press,
                                       nullptr);
        }
        DisplayDialogControls controls = SampleControls(c.selected);
        const DisplayDialogChoice choice = ShowDisplayDialogView(controls);
        g_source_remove(timer);

        EXPECT_TRUE(press.pressed);
        EXPECT_FALSE(press.gaveUp) << "the key did not end the dialog";
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(DialogWindow(), nullptr) << "the dialog window is gone";
        if (c.early) continue;
        ASSERT_NE(press.found, nullptr);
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
    // GTK leaves the server before it goes away.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
}
