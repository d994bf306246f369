// GtkToolkit.h — GTK 3 on the default X display, for the display dialog and the
// message boxes. Opened once and kept for the process, in the C locale the rest of
// the program reads and writes numbers in. Needs GTK 3.
#pragma once

// True once GTK runs on the display; false where no display can be opened.
bool OpenGtkToolkit();

// Handles every waiting GTK event and waits until the X server has done what was
// asked of it (a destroyed window is gone from the screen).
void FlushGtkEvents();
