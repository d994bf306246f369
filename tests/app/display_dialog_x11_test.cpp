// display_dialog_x11_test.cpp — the whole display dialog, modes read from the driver,
// on a private X server that resets whenever its last client leaves, as a bare Xvfb
// does: reading the modes must not leave the server without clients, or the dialog
// could not connect while it resets. The dialog opens, and closing it cancels.
// Needs Xvfb.
#include "app/DisplayDialog.h"
#include "support/ProgramDriver.h"

#include <cstring>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {
struct Closer {
    bool seen = false;
};

// Runs inside the dialog's loop: closes the dialog once it is on the screen.
gboolean CloseWhenShown(gpointer data) {
    Closer* closer = static_cast<Closer*>(data);
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        const char* title = gtk_window_get_title(window);
        if (title && std::strcmp(title, "Select Display Settings") == 0 &&
            gtk_widget_get_mapped(GTK_WIDGET(window))) {
            closer->seen = true;
            gtk_window_close(window);
        }
    }
    g_list_free(all);
    return G_SOURCE_CONTINUE;
}
} // namespace

TEST(DisplayDialog, OpensOnAServerThatResetsWhenItsLastClientLeaves) {
    XServer server(XServer::Reset::WhenLastClientLeaves);
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    DisplaySettings settings;
    Closer closer;
    const guint timer = g_timeout_add(20, CloseWhenShown, &closer);
    const int result = ShowDisplayDialog(settings);
    g_source_remove(timer);
    EXPECT_TRUE(closer.seen);
    EXPECT_EQ(result, IDCANCEL) << "-1: the dialog could not connect";
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
}
