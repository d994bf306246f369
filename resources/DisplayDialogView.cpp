// DisplayDialogView.cpp — the GTK 3 display settings dialog: picture on top,
// "Select Display Settings", the mode list in its frame, the four radio groups
// and the Ok/Cancel row, run until a button or key ends it. Needs GTK 3 (through
// platform/GtkToolkit.h) and the built-in picture.
#include "resources/DisplayDialogView.h"

#include "platform/GtkToolkit.h"
#include "resources/ResourceImages.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

namespace {
// Dialog units of an 8-point Verdana dialog, in pixels.
int DluX(int units) {
    return units * 7 / 4;
}
int DluY(int units) {
    return units * 13 / 8;
}

const char* kStyle = R"(
.bw-display-dialog { border: 1px solid #7a7a7a; }
.bw-display-dialog * { font-family: Verdana, sans-serif; font-size: 8pt; }
.bw-display-dialog button { padding: 2px 6px; min-height: 0; }
.bw-display-dialog radiobutton { padding: 0; min-height: 0; }
.bw-display-dialog list row { padding: 0 3px; min-height: 0; }
)";

struct View {
    bool finished = false;
    DisplayDialogChoice choice = DisplayDialogChoice::Cancel;
    GtkWidget* window = nullptr;
    GtkWidget* list = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget *windowed = nullptr, *fullscreen = nullptr;
    GtkWidget *vsyncOn = nullptr, *vsyncOff = nullptr;
    GtkWidget *depth16 = nullptr, *depth24 = nullptr, *depth32 = nullptr;
    GtkWidget *stencilNone = nullptr, *stencil8 = nullptr;
};

// The first answer counts, also one given while the dialog was still being shown.
void Finish(View* view, DisplayDialogChoice choice) {
    if (view->finished) return;
    view->choice = choice;
    view->finished = true;
}

void OnOk(GtkButton*, gpointer data) {
    Finish(static_cast<View*>(data), DisplayDialogChoice::Ok);
}
void OnCancel(GtkButton*, gpointer data) {
    Finish(static_cast<View*>(data), DisplayDialogChoice::Cancel);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    Finish(static_cast<View*>(data), DisplayDialogChoice::Cancel);
    return TRUE;
}

gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
    View* view = static_cast<View*>(data);
    switch (event->keyval) {
    case GDK_KEY_Escape:
        Finish(view, DisplayDialogChoice::Cancel);
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        // Enter presses the focused push button; anywhere else it means Ok.
        Finish(view, gtk_window_get_focus(GTK_WINDOW(window)) == view->cancel ? DisplayDialogChoice::Cancel
                                                                              : DisplayDialogChoice::Ok);
        return TRUE;
    default:
        return FALSE;
    }
}

GtkWidget* Frame(const char* label, GtkShadowType shadow, GtkWidget* child, int width, int height) {
    GtkWidget* frame = gtk_frame_new(label);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), shadow);
    gtk_widget_set_size_request(frame, width, height);
    gtk_container_add(GTK_CONTAINER(frame), child);
    return frame;
}

// A titled group of radio buttons stacked top-down; the first starts the group.
GtkWidget* RadioGroup(const char* title, int width, int height,
                      std::initializer_list<std::pair<const char*, GtkWidget**>> items) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_margin_start(box, DluX(4));
    gtk_widget_set_margin_top(box, DluY(2));
    GtkWidget* first = nullptr;
    for (const auto& [label, slot] : items) {
        GtkWidget* button = first
                                ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(first), label)
                                : gtk_radio_button_new_with_label(nullptr, label);
        if (!first) first = button;
        *slot = button;
        gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    }
    return Frame(title, GTK_SHADOW_ETCHED_IN, box, width, height);
}

GtkWidget* Picture() {
    GtkWidget* image = gtk_image_new();
    const EmbeddedFile file = DialogPicture();
    if (file.size == 0) return image;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, file.data, file.size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
            gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return image;
}

void SetWindowIconFromResources(GtkWindow* window) {
    const EmbeddedFile file = WindowIconImage();
    if (file.size == 0) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, file.data, file.size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

void Build(View& view, const DisplayDialogControls& controls) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view.window = window;
    gtk_window_set_title(GTK_WINDOW(window), "Select Display Settings");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    SetWindowIconFromResources(GTK_WINDOW(window));

    static bool styled = false; // once per screen, however often the dialog opens
    if (!styled) {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        styled = true;
    }
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "bw-display-dialog");

    const int inner = DluX(120);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, DluY(2));
    gtk_container_set_border_width(GTK_CONTAINER(column), DluX(4));
    gtk_container_add(GTK_CONTAINER(window), column);

    // Picture and heading, both sunken.
    gtk_box_pack_start(GTK_BOX(column), Frame(nullptr, GTK_SHADOW_IN, Picture(), inner, DluY(32)), FALSE,
                       FALSE, 0);
    GtkWidget* heading = gtk_label_new("Select Display Settings");
    gtk_box_pack_start(GTK_BOX(column), Frame(nullptr, GTK_SHADOW_IN, heading, inner, DluY(12)), FALSE, FALSE,
                       0);

    // The mode list, one line per mode, with a vertical scroll bar.
    view.list = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(view.list), GTK_SELECTION_SINGLE);
    for (const std::string& mode : controls.modes) {
        GtkWidget* label = gtk_label_new(mode.c_str());
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        gtk_list_box_insert(GTK_LIST_BOX(view.list), label, -1);
    }
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_widget_set_size_request(scroller, DluX(114), DluY(36));
    gtk_container_add(GTK_CONTAINER(scroller), view.list);
    gtk_container_set_border_width(GTK_CONTAINER(scroller), DluX(2));
    gtk_box_pack_start(GTK_BOX(column),
                       Frame("Size and Color Bits", GTK_SHADOW_ETCHED_IN, scroller, inner, DluY(51)), FALSE,
                       FALSE, 0);

    // The four radio groups, two by two.
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), DluX(4));
    gtk_grid_set_row_spacing(GTK_GRID(grid), DluY(2));
    gtk_grid_attach(GTK_GRID(grid),
                    RadioGroup("Mode", DluX(62), DluY(34),
                               {{"Windowed", &view.windowed}, {"Fullscreen", &view.fullscreen}}),
                    0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid),
                    RadioGroup("VSync", DluX(54), DluY(34), {{"On", &view.vsyncOn}, {"Off", &view.vsyncOff}}),
                    1, 0, 1, 1);
    gtk_grid_attach(
        GTK_GRID(grid),
        RadioGroup("Depth Buffer", DluX(62), DluY(46),
                   {{"16 bits", &view.depth16}, {"24 bits", &view.depth24}, {"32 bits", &view.depth32}}),
        0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid),
                    RadioGroup("Stencil Buffer", DluX(54), DluY(46),
                               {{"none", &view.stencilNone}, {"8 bits", &view.stencil8}}),
                    1, 1, 1, 1);
    gtk_box_pack_start(GTK_BOX(column), grid, FALSE, FALSE, 0);

    // Ok and Cancel in an etched frame.
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, DluX(2));
    gtk_container_set_border_width(GTK_CONTAINER(buttons), DluY(3));
    GtkWidget* ok = gtk_button_new_with_mnemonic("_Ok");
    view.cancel = gtk_button_new_with_mnemonic("C_ancel");
    gtk_box_pack_start(GTK_BOX(buttons), ok, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), view.cancel, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(column), Frame(nullptr, GTK_SHADOW_ETCHED_IN, buttons, inner, DluY(24)), FALSE,
                       FALSE, 0);

    // Initial states from the controls.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.fullscreen ? view.fullscreen : view.windowed),
                                 TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.vsyncOn ? view.vsyncOn : view.vsyncOff), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.depth32   ? view.depth32
                                                   : controls.depth24 ? view.depth24
                                                                      : view.depth16),
                                 TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.stencil8 ? view.stencil8 : view.stencilNone),
                                 TRUE);

    g_signal_connect(ok, "clicked", G_CALLBACK(OnOk), &view);
    g_signal_connect(view.cancel, "clicked", G_CALLBACK(OnCancel), &view);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &view);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &view);

    gtk_widget_set_can_default(ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), ok);
    gtk_window_set_focus(GTK_WINDOW(window), ok);
}

void SelectInitialLine(View& view, int index) {
    GtkListBoxRow* row = index >= 0 ? gtk_list_box_get_row_at_index(GTK_LIST_BOX(view.list), index) : nullptr;
    if (!row) {
        gtk_list_box_unselect_all(GTK_LIST_BOX(view.list));
        return;
    }
    gtk_list_box_select_row(GTK_LIST_BOX(view.list), row);
    // Bring the selected line into view once the list has its final size.
    FlushGtkEvents();
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(row), &area);
    GtkAdjustment* scroll = gtk_list_box_get_adjustment(GTK_LIST_BOX(view.list));
    if (scroll) gtk_adjustment_clamp_page(scroll, area.y, area.y + area.height);
}

void ReadBack(const View& view, DisplayDialogControls& controls) {
    GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(view.list));
    controls.selectedMode = row ? gtk_list_box_row_get_index(row) : -1;
    auto on = [](GtkWidget* button) {
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)) != FALSE;
    };
    controls.windowed = on(view.windowed);
    controls.fullscreen = on(view.fullscreen);
    controls.vsyncOn = on(view.vsyncOn);
    controls.vsyncOff = on(view.vsyncOff);
    controls.depth16 = on(view.depth16);
    controls.depth24 = on(view.depth24);
    controls.depth32 = on(view.depth32);
    controls.stencilNone = on(view.stencilNone);
    controls.stencil8 = on(view.stencil8);
}
} // namespace

DisplayDialogChoice ShowDisplayDialogView(DisplayDialogControls& controls) {
    if (!OpenGtkToolkit()) return DisplayDialogChoice::Failed;

    View view;
    Build(view, controls);
    gtk_widget_show_all(view.window);
    gtk_window_present(GTK_WINDOW(view.window));
    FlushGtkEvents();
    SelectInitialLine(view, controls.selectedMode);

    while (!view.finished)
        gtk_main_iteration_do(TRUE);

    if (view.choice == DisplayDialogChoice::Ok) ReadBack(view, controls);
    gtk_widget_destroy(view.window);
    FlushGtkEvents(); // the window must be gone before the game window opens
    return view.choice;
}
