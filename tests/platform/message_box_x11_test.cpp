// message_box_x11_test.cpp — message boxes on private X servers, answered from outside
// as a user would: the box is found on the screen by its caption and keys go in
// through xdotool. The GTK dialog comes first; where GTK cannot open the display,
// SDL's own box shows, drawn with the X core fonts; without those fonts (and without
// zenity, SDL's last resort) no box can show and standard error is all. Enter
// confirms and answers a question Yes, Esc answers No, and every text also goes to
// standard error. The boxes' pictures land in message_box_gtk.png and
// message_box_sdl.png. Needs Xvfb and xdotool.
#include "platform/MessageBox.h"
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace {
using namespace std::chrono_literals;

// Counts how often each way of showing a box was asked, and can make the first,
// GTK's, fail as it does where GTK cannot open the display.
class CountedShowers {
  public:
    explicit CountedShowers(bool gtkFails) : saved(MessageBoxShowers()) {
        std::vector<MessageBoxShower>& showers = MessageBoxShowers();
        for (size_t i = 0; i < showers.size(); ++i)
            showers[i] = [this, i, gtkFails, show = saved[i]](const char* text, const char* caption,
                                                              MessageBoxIcon icon,
                                                              MessageBoxButtons buttons) {
                ++asked[i];
                if (i == 0 && gtkFails) return std::optional<int>();
                return show(text, caption, icon, buttons);
            };
    }
    ~CountedShowers() { MessageBoxShowers() = saved; }
    int asked[2] = {0, 0};

  private:
    std::vector<MessageBoxShower> saved;
};

// SDL shows its box from a child process that it forks. Under AddressSanitizer, a fork
// while another thread is inside the allocator leaves the child waiting for ever on
// the allocator's lock; so the answerer below works only while no fork is under way.
std::recursive_mutex forkGuard;

void GuardForks() {
    static const bool registered = [] {
        pthread_atfork([] { forkGuard.lock(); }, [] { forkGuard.unlock(); }, [] { forkGuard.unlock(); });
        return true;
    }();
    (void)registered;
}

// Watches the screen from a thread of its own while the box blocks this one: once a
// window with the caption shows and its text is drawn (its loop runs, and takes keys),
// keeps its picture when asked to, then types the key. A box that the key does not
// end within a minute is stuck: SDL's, in a child process, is killed then, and GTK's
// closed by LookForGtkBox, so that the test fails instead of waiting for ever.
class Answerer {
  public:
    Answerer(std::string caption, std::string key, std::string picture, bool childProcess)
        : caption(std::move(caption)), key(std::move(key)), picture(std::move(picture)),
          childProcess(childProcess), thread((GuardForks(), [this] { Run(); })) {}
    ~Answerer() {
        stop = true;
        thread.join();
    }
    std::atomic<bool> shown{false};
    std::atomic<bool> drawn{false};
    std::atomic<bool> stuck{false};

  private:
    // Each step holds the guard; the waits between them do not.
    template <class Step> static auto Guarded(Step step) {
        std::lock_guard<std::recursive_mutex> lock(forkGuard);
        return step();
    }
    void Run() {
        std::string box;
        if (!WaitUntil([&] { return stop || !(box = Guarded([&] { return BoxWindow(caption); })).empty(); },
                       120s) ||
            box.empty())
            return;
        shown = true;
        drawn =
            WaitUntil([&] { return stop || Guarded([&] { return TextPixels(TakeScreenshot(box)); }) > 20; },
                      60s) &&
            !stop;
        Guarded([&] {
            if (!picture.empty()) TakeScreenshot(box, picture);
            TypeKeys(box, key);
            return true;
        });
        if (WaitUntil([&] { return stop || Guarded([&] { return BoxWindow(caption); }).empty(); }, 60s))
            return;
        stuck = true;
        if (childProcess) Guarded([&] { return std::system(("xdotool windowkill " + box).c_str()); });
    }
    // Light pixels on the box's darker ground, or dark ones on a light ground: its text.
    static int TextPixels(const Screenshot& shot) {
        if (!shot.Valid()) return 0;
        const unsigned char* ground = shot.At(2, 2);
        const bool light = ground[0] + ground[1] + ground[2] > 3 * 128;
        int n = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const unsigned char* p = shot.At(x, y);
                const int sum = p[0] + p[1] + p[2];
                n += light ? sum < 3 * 64 : sum > 3 * 160;
            }
        return n;
    }

    const std::string caption, key, picture;
    const bool childProcess;
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Runs inside the GTK dialog's own loop: records the text of the dialog with the
// caption while it shows, and closes it when the answerer found it stuck.
struct GtkBoxSeen {
    std::string caption;
    const Answerer* answerer = nullptr;
    bool seen = false;
    std::string text;
};

gboolean LookForGtkBox(gpointer data) {
    auto* box = static_cast<GtkBoxSeen*>(data);
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        const char* title = gtk_window_get_title(window);
        if (!title || box->caption != title || !gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
        gchar* text = nullptr;
        g_object_get(window, "text", &text, nullptr);
        box->seen = true;
        box->text = text ? text : "";
        g_free(text);
        if (box->answerer && box->answerer->stuck) gtk_window_close(window);
    }
    g_list_free(all);
    return G_SOURCE_CONTINUE;
}

struct Case {
    const char* what;
    const char* caption;
    const char* text;
    MessageBoxIcon icon;
    MessageBoxButtons buttons;
    const char* key;
    int expected;
};

const Case kCases[] = {
    {"error confirmed", "ERROR", "Configuration cancelled", MessageBoxIcon::Error, MessageBoxButtons::Ok,
     "Return", kMessageBoxOk},
    {"question, Enter", "Please, answer.", "Use windowed mode instead?", MessageBoxIcon::Question,
     MessageBoxButtons::YesNo, "Return", kMessageBoxYes},
    {"question, Esc", "Please, answer.", "Use windowed mode instead?", MessageBoxIcon::Question,
     MessageBoxButtons::YesNo, "Escape", kMessageBoxNo},
};
} // namespace

TEST(MessageBox, WithoutCoreFontsOrGtkNoBoxShowsAndTheDefaultAnswers) {
    XServer server(XServer::Reset::Never, XServer::kNoCoreFonts);
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    ScopedEnv display("SDL_VIDEODRIVER", nullptr);
    // Where its own box cannot draw, SDL runs zenity, which a desktop may have: here a
    // stand-in fails as a zenity that cannot start does.
    TempDir stand;
    WriteFile(stand.Path("zenity"), "#!/bin/sh\nexit 129\n");
    std::filesystem::permissions(stand.Path("zenity"), std::filesystem::perms::owner_all);
    const std::string searched = stand.path + ":" + std::getenv("PATH");
    ScopedEnv path("PATH", searched.c_str());
    CountedShowers showers(true);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Answerer watch(c.caption, c.key, "", true);
        testing::internal::CaptureStderr();
        const int result = ShowMessageBox(c.text, c.caption, c.icon, c.buttons);
        const std::string echoed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(watch.shown);
        EXPECT_EQ(result, c.buttons == MessageBoxButtons::YesNo ? kMessageBoxNo : kMessageBoxOk);
        EXPECT_NE(echoed.find(std::string(c.caption) + ": " + c.text), std::string::npos) << echoed;
    }
    EXPECT_EQ(showers.asked[1], 3) << "SDL's box was tried";
}

TEST(MessageBox, GtkFirstAndSdlsOwnWhereGtkCannotOpenTheDisplay) {
    XServer server;
    ASSERT_TRUE(server.Ready()) << "Xvfb did not start";
    ScopedEnv display("SDL_VIDEODRIVER", nullptr); // a real display, as the program has

    // SDL's boxes first, while GTK has started no threads of its own (see forkGuard).
    for (const bool gtkFails : {true, false}) {
        bool pictureTaken = false;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(gtkFails ? "SDL: " : "GTK: ") + c.what);
            CountedShowers showers(gtkFails);
            GtkBoxSeen gtk;
            gtk.caption = c.caption;
            testing::internal::CaptureStderr();
            int result = -1;
            {
                const char* picture = gtkFails ? "message_box_sdl.png" : "message_box_gtk.png";
                Answerer answer(c.caption, c.key, pictureTaken ? "" : picture, gtkFails);
                gtk.answerer = &answer;
                const guint timer = g_timeout_add(20, LookForGtkBox, &gtk);
                result = ShowMessageBox(c.text, c.caption, c.icon, c.buttons);
                g_source_remove(timer);
                EXPECT_TRUE(answer.shown) << "no box on the screen";
                EXPECT_TRUE(answer.drawn) << "no text drawn in the box";
                EXPECT_FALSE(answer.stuck) << "the key did not answer the box";
            }
            const std::string echoed = testing::internal::GetCapturedStderr();
            pictureTaken = true;

            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(showers.asked[0], 1) << "GTK is asked first";
            EXPECT_EQ(showers.asked[1], gtkFails ? 1 : 0) << "SDL only when GTK fails";
            EXPECT_EQ(gtk.seen, !gtkFails) << "GTK's dialog shows unless it cannot";
            if (!gtkFails) {
                EXPECT_EQ(gtk.text, c.text);
            }
            EXPECT_EQ(BoxWindow(c.caption), "") << "the box is gone";
            EXPECT_NE(echoed.find(std::string(c.caption) + ": " + c.text), std::string::npos) << echoed;
        }
    }
    // GTK leaves the server before it goes away.
    if (GdkDisplay* gdk = gdk_display_get_default()) gdk_display_close(gdk);
}

TEST(MessageBox, WithoutADisplayOnlyStandardErrorAndNo) {
    ScopedEnv offscreen("SDL_VIDEODRIVER", "offscreen");
    CountedShowers showers(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Use windowed mode instead?", "Please, answer.", MessageBoxIcon::Question,
                             MessageBoxButtons::YesNo),
              kMessageBoxNo);
    EXPECT_EQ(ShowMessageBox("Window Creation Error", "ERROR", MessageBoxIcon::Error), kMessageBoxOk);
    const std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(showers.asked[0] + showers.asked[1], 0);
    EXPECT_NE(echoed.find("ERROR: Window Creation Error"), std::string::npos);
}
