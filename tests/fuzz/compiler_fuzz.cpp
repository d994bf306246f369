// compiler_fuzz.cpp — libFuzzer target: feeds arbitrary text to the Small compiler as a
// source file. Whatever the text, the compiler must end with messages, never crash,
// hang or run out of memory. Include files come from the source tree.
// Needs the compiler library (small/ScCompile.h).
#include "small/ScCompile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string IncludeDir() {
    std::string here = __FILE__;
    size_t at = here.rfind("tests/fuzz/");
    return (at == std::string::npos ? std::string("small") : here.substr(0, at) + "small") + "/include";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    static const std::string includeDir = IncludeDir();
    std::string text(reinterpret_cast<const char*>(data), size);
    ScCompileOptions options;
    options.includeDir = includeDir;
    ScCompileSource("fuzz.sma", &text, options, [](const char*) {});
    return 0;
}
