// GtkToolkit.cpp — opening GTK once, without letting it switch the locale.
#include "platform/GtkToolkit.h"

#include <gtk/gtk.h>

bool OpenGtkToolkit() {
    if (gdk_display_get_default()) return true;
    // Only before the first initialisation; GTK warns when told later.
    static bool localeKept = false;
    if (!localeKept) {
        gtk_disable_setlocale();
        localeKept = true;
    }
    return gtk_init_check(nullptr, nullptr);
}

void FlushGtkEvents() {
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}
