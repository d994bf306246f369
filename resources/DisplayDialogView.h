// DisplayDialogView.h — the display settings dialog on screen, through GTK 3:
// modal, undecorated, centred; Enter is OK, Esc is Cancel. Needs an X display.
#pragma once

#include "resources/DisplayDialogControls.h"

enum class DisplayDialogChoice { Ok, Cancel, Failed };

// Shows the controls as given, lets the user change them and, at OK, writes the
// list selection and radio states back. Failed when no display can be opened.
// The window is gone and its events are flushed when this returns.
DisplayDialogChoice ShowDisplayDialogView(DisplayDialogControls& controls);
