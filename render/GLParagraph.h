// GLParagraph.h — a group of GLText lines forming one paragraph, each line placed by
// its own frame relative to the group. Needs GLObjects.
#pragma once

#include "render/GLObjects.h"

class GLParagraph : public GLObjects {};
