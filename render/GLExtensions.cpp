// GLExtensions.cpp — storage of the process-wide extension table.
#include "render/GLExtensions.h"

GLExtensions glExtensions;
