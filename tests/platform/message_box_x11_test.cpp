// message_box_x11_test.cpp — message boxes on a private X server when SDL's own box
// cannot show: the GTK dialog comes up with the caption and text, Enter confirms it
// and answers a question Yes, Esc answers No, and the text also goes to standard
// error. Keys go in through XTest once the box is drawn and has the keyboard focus;
// the first box's picture lands in message_box.png. Needs Xvfb.
#include "platform/MessageBox.h"
#include "support/ProgramDriver.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <string>

// Xlib's macros (None, Bool) clash with GoogleTest's names, so X comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace {
// Makes SDL's box, the first way tried, fail as it does without zenity and core
// fonts, and counts how often it was asked.
class FirstBoxFails {
  public:
    FirstBoxFails() : saved(MessageBoxShowers()) {
        MessageBoxShowers().front() = [this](const char*, const char*, MessageBoxIcon, MessageBoxButtons) {
            ++asked;
            return std::optional<int>();
        };
    }
    ~FirstBoxFails() { MessageBoxShowers() = saved; }
    int asked = 0;

  private:
    std::vector<MessageBoxShower> saved;
};

// What the box showed and the key to answer it with.
struct Answer {
    std::string caption;
    KeySym key;
    std::string text;
    bool pressed = false;
    int ticks = 0;
    GtkWindow* found = nullptr;
    bool drawn = false;
    std::string screenshot; // where to save the box's picture, if anywhere
};

gboolean Drawn(GtkWidget*, cairo_t*, gpointer data) {
    static_cast<Answer*>(data)->drawn = true;
    return FALSE;
}

GtkWindow* ShownWindow(const std::string& caption) {
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        const char* title = gtk_window_get_title(window);
        if (title && caption == title && gtk_widget_get_mapped(GTK_WIDGET(window))) found = window;
    }
    g_list_free(all);
    return found;
}

// Runs inside the box's loop: once the box is drawn and holds the keyboard focus,
// reads its text and presses the key, once. A box that never gets there is closed
// after 30 s, so the test fails instead of hanging.
gboolean AnswerWhenFocused(gpointer data) {
    Answer* answer = static_cast<Answer*>(data);
    GtkWindow* window = ShownWindow(answer->caption);
    if (!window || answer->pressed) return G_SOURCE_CONTINUE;
    if (++answer->ticks > 1500) {
        gtk_window_close(window);
        return G_SOURCE_CONTINUE;
    }
    if (answer->found != window) {
        answer->found = window;
        g_signal_connect_after(window, "draw", G_CALLBACK(Drawn), answer);
        gtk_widget_queue_draw(GTK_WIDGET(window));
    }
    if (!answer->drawn || !gtk_window_is_active(window)) return G_SOURCE_CONTINUE;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (!answer->screenshot.empty()) {
        gdk_display_sync(gdk_window_get_display(gdk)); // the drawing is on the screen
        if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk),
                                                         gdk_window_get_height(gdk))) {
            gdk_pixbuf_save(shot, answer->screenshot.c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }
    gchar* text = nullptr;
    g_object_get(window, "text", &text, nullptr);
    answer->text = text ? text : "";
    g_free(text);
    Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(GTK_WIDGET(window)));
    const KeyCode code = XKeysymToKeycode(display, answer->key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    answer->pressed = true;
    return G_SOURCE_CONTINUE;
}

int ShowAndAnswer(Answer& answer, const char* text, MessageBoxIcon icon, MessageBoxButtons buttons) {
    const guint timer = g_timeout_add(20, AnswerWhenFocused, &answer);
    const int result = ShowMessageBox(text, answer.caption.c_str(), icon, buttons);
    g_source_remove(timer);
    return result;
}
} // namespace

TEST(MessageBoxFallback, GtkShowsWhatSdlCannotAndTakesTheAnswer) {
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    unsetenv("SDL_VIDEODRIVER"); // a real display, as the program has
    FirstBoxFails sdl;

    struct Case {
        const char* what;
        const char* caption;
        const char* text;
        MessageBoxIcon icon;
        MessageBoxButtons buttons;
        KeySym key;
        int expected;
    } cases[] = {
        {"error confirmed", "ERROR", "Configuration cancelled", MessageBoxIcon::Error, MessageBoxButtons::Ok,
         XK_Return, kMessageBoxOk},
        {"question, Enter", "Please, answer.", "Use windowed mode instead?", MessageBoxIcon::Question,
         MessageBoxButtons::YesNo, XK_Return, kMessageBoxYes},
        {"question, Esc", "Please, answer.", "Use windowed mode instead?", MessageBoxIcon::Question,
         MessageBoxButtons::YesNo, XK_Escape, kMessageBoxNo},
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer answer{c.caption, c.key, "", false, 0, nullptr, false, asked == 0 ? "message_box.png" : ""};
        testing::internal::CaptureStderr();
        const int result = ShowAndAnswer(answer, c.text, c.icon, c.buttons);
        const std::string echoed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sdl.asked, ++asked) << "SDL's box is tried first";
        ASSERT_TRUE(answer.pressed) << "no GTK box took the focus";
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(ShownWindow(c.caption), nullptr) << "the box is gone";
        EXPECT_NE(echoed.find(std::string(c.caption) + ": " + c.text), std::string::npos) << echoed;
    }
    // GTK leaves the server before it goes away.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
}

TEST(MessageBoxFallback, WithoutADisplayOnlyStandardErrorAndNo) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    FirstBoxFails sdl;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Use windowed mode instead?", "Please, answer.", MessageBoxIcon::Question,
                             MessageBoxButtons::YesNo),
              kMessageBoxNo);
    EXPECT_EQ(ShowMessageBox("Window Creation Error", "ERROR", MessageBoxIcon::Error), kMessageBoxOk);
    const std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sdl.asked, 0);
    EXPECT_NE(echoed.find("ERROR: Window Creation Error"), std::string::npos);
}
