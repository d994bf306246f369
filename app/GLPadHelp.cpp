// GLPadHelp.cpp — which pad button stands in for which key, under the names of either
// family of pads, and the lines with the pad's column.
#include "app/GLPadHelp.h"

#include <algorithm>
#include <cstring>

namespace {

struct PadName {
    const char* key;
    const char* xbox;
    const char* playStation;
};
const PadName kPadNames[] = {
    {"[F1]", "START", "OPTIONS"}, {"[F3]", "BACK", "SHARE"}, {"[1]", "A", "CROSS"},
    {"[2]", "X", "SQUARE"},       {"[RIGHT]", "RB", "R1"},   {"[LEFT ]", "LB", "L1"},
    {"[DOWN ]", "LT", "L2"},      {"[UP   ]", "RT", "R2"},   {"[MOUSE]", "L-STICK", "L-STICK"},
};

// The key at the start of a line and where its text begins; false for lines without one.
bool SplitKey(const std::string& line, std::string& key, size_t& textAt) {
    const size_t close = line.find(']');
    if (line.empty() || line[0] != '[' || close == std::string::npos) return false;
    key = line.substr(0, close + 1);
    textAt = std::min(line.find_first_not_of(' ', close + 1), line.size());
    return true;
}

std::string PadCell(const std::string& key, int layout) {
    for (const PadName& name : kPadNames)
        if (key == name.key) return std::string("[") + (layout == 2 ? name.playStation : name.xbox) + "]";
    return "";
}

} // namespace

GLPadHelp::GLPadHelp(const char* const* lines, int count) : lines(lines), count(count) {}

void GLPadHelp::Follow(const GLPadInput& pad) {
    const int wanted = pad.pads == 0 ? 0 : pad.playStation ? 2 : 1;
    if (wanted == layout) return;
    layout = wanted;
    withPad.clear();
    if (layout == 0) return;

    size_t column = 0;
    for (int i = 0; i < count; ++i) {
        std::string key;
        size_t textAt;
        if (SplitKey(lines[i], key, textAt)) column = std::max(column, PadCell(key, layout).size() + 1);
    }
    for (int i = 0; i < count; ++i) {
        std::string line = lines[i], key;
        size_t textAt;
        if (column > 1 && SplitKey(line, key, textAt)) {
            std::string cell = PadCell(key, layout);
            cell.resize(column, ' ');
            line = line.substr(0, textAt) + cell + line.substr(textAt);
        }
        withPad.push_back(line);
    }
}

const char* GLPadHelp::Line(int index) const {
    if (index < 0 || index >= count) return nullptr;
    return layout == 0 ? lines[index] : withPad[size_t(index)].c_str();
}
