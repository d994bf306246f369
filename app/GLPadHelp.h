// GLPadHelp.h — help lines that name a game pad's controls beside the keys while a pad
// is connected: "[UP   ] Increase Speed" becomes "[UP   ] [RT]      Increase Speed", or
// [R2] on a PlayStation pad. Lines of the set that start with a key get the pad's
// column, blank where no button stands in for the key, so the actions stay aligned;
// other lines stay as they are. Needs GLPadInput.
#pragma once

#include "app/GLPadInput.h"

#include <string>
#include <vector>

class GLPadHelp {
  public:
    // The lines without a pad, index 0 first; the table outlives this object.
    GLPadHelp(const char* const* lines, int count);

    // Follows the connected pads; cheap when nothing changed, so callers run it every frame.
    void Follow(const GLPadInput& pad);
    // The index-th line, null outside the set.
    const char* Line(int index) const;

  private:
    const char* const* lines;
    int count;
    int layout = 0; // 0 no pad, 1 Xbox names, 2 PlayStation names
    std::vector<std::string> withPad;
};
