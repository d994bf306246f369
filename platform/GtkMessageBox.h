// GtkMessageBox.h — a modal GTK message dialog with a caption, an icon kind and OK or
// Yes/No buttons, the program's message box wherever GTK can open the display.
// Needs platform/GtkToolkit.h.
#pragma once

#include "platform/MessageBox.h"

#include <optional>

// The answer (kMessageBoxOk, kMessageBoxYes or kMessageBoxNo), or nothing when GTK
// cannot open the display. Enter takes OK or Yes; Esc or closing the box takes No.
std::optional<int> ShowGtkMessageBox(const char* text, const char* caption, MessageBoxIcon icon,
                                     MessageBoxButtons buttons);
