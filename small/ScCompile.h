// ScCompile.h — the compile operation: turns a Small source file into a compiled script
// (small/AMX.md). Called with the argument list ("sc", file name) as the console's "c"
// command passes it; ".sma" is added to a name without "."; the output is the name's
// last path part with ".amx", in the current directory; include files come from the
// folder "include" beside the program. Every message goes to the caller's sink; on an
// error nothing is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using ScSink = std::function<void(const char* text)>;

struct ScCompileOptions {
    std::string includeDir;                    // the standard folder; empty: "include" beside the program
    std::vector<std::string> extraIncludeDirs; // searched in this order before the standard folder
    std::string outputDir = ".";
};

// Returns 0 on success, 1 when the source had errors or nothing could be written.
int ScCompile(int argc, const char* const* argv, const ScSink& sink);
int ScCompile(int argc, const char* const* argv, const ScSink& sink, const ScCompileOptions& options);

// Compiles without writing a file; `text` (when given) replaces reading `path`.
struct ScResult {
    int errors = 0;
    int warnings = 0;
    std::vector<uint8_t> image; // the compiled file, empty on errors
};
ScResult ScCompileSource(const std::string& path, const std::string* text, const ScCompileOptions& options,
                         const ScSink& sink);

// The folder "include" beside the running program, unless an override was set.
std::string ScIncludeDirectory();
// Replaces that folder for the whole process (tests); an empty text restores it.
void ScSetIncludeDirectory(const std::string& dir);
