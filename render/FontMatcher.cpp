// FontMatcher.cpp — one fontconfig query per font made; fonts are made rarely.
#include "render/FontMatcher.h"

#include <fontconfig/fontconfig.h>

namespace {
FontMatch Query(const char* face, int weight, bool italic) {
    FontMatch match;
    // Loaded once: scanning the font folders is the slow part.
    static FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return match;
    FcPattern* pattern = FcPatternCreate();
    if (face && *face) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    if (weight > 0) FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
            match.file = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) match.index = index;
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return match;
}
} // namespace

FontMatch MatchFont(const char* face, int weight, bool italic) {
    FontMatch match = Query(face, weight, italic);
    if (match.file.empty()) match = Query("sans-serif", weight, italic);
    return match;
}
