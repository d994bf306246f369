// GtkMessageBox.cpp — message boxes as GtkMessageDialog, run in their own loop.
#include "platform/GtkMessageBox.h"

#include "platform/GtkToolkit.h"

#include <gtk/gtk.h>

std::optional<int> ShowGtkMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                                     MessageBoxButtons buttons) {
    if (!OpenGtkToolkit()) return std::nullopt;
    GtkMessageType type = GTK_MESSAGE_INFO;
    const char* iconName = "dialog-information";
    switch (icon) {
    case MessageBoxIcon::Error:
        type = GTK_MESSAGE_ERROR;
        iconName = "dialog-error";
        break;
    case MessageBoxIcon::Warning:
        type = GTK_MESSAGE_WARNING;
        iconName = "dialog-warning";
        break;
    case MessageBoxIcon::Question:
        type = GTK_MESSAGE_QUESTION;
        iconName = "dialog-question";
        break;
    case MessageBoxIcon::Information:
        break;
    }
    const bool yesNo = buttons == MessageBoxButtons::YesNo;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type,
                                               yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(dialog), caption);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // The icon of its kind beside the text (GTK 3 shows none by itself).
    GtkWidget* message = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    if (GtkWidget* row = gtk_widget_get_parent(message); row && GTK_IS_BOX(row)) {
        GtkWidget* image = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(row), image, 0);
        gtk_widget_show(image);
    }
    // Enter answers OK or Yes: that button holds the focus (GTK would focus No, the first).
    const int accept = yesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), accept);
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), accept))
        gtk_widget_grab_focus(button);

    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    FlushGtkEvents(); // the box is off the screen before the program goes on
    if (!yesNo) return kMessageBoxOk;
    return response == GTK_RESPONSE_YES ? kMessageBoxYes : kMessageBoxNo;
}
