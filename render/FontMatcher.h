// FontMatcher.h — finds the font file for a face name with fontconfig ("Arial" gives
// Liberation Sans, "Courier New" Liberation Mono, "Verdana" DejaVu Sans), honouring
// weight (100–900, 700 bold) and italic. A face that cannot be matched gives the
// system's default face. Needs fontconfig.
#pragma once

#include <string>

struct FontMatch {
    std::string file; // empty when the system has no usable font at all
    int index = 0;    // face index inside the file
};

FontMatch MatchFont(const char* face, int weight, bool italic);
