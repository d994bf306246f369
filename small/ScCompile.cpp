// ScCompile.cpp — the compile operation (see ScCompile.h): wires the lexer, parser, code
// generator and writer together, prints the summary and writes the compiled file.
#include "small/ScCompile.h"

#include "small/ScCodeGen.h"
#include "small/ScDiag.h"
#include "small/ScLexer.h"
#include "small/ScParser.h"
#include "small/ScSymbols.h"
#include "small/ScWriter.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <new>
#include <unistd.h>

using namespace sc;

namespace {

// Runs a whole compile, from a file name or a text in memory to the bytes of the compiled script.
// The ScCompile overloads settle the file names and write the result; ScCompileSource does the
// work between, parsing first, then generating code, and building an image only if no error was
// counted. Failures inside it end as counts in ScResult with an empty image, so callers test those
// and need not catch FatalError or bad_alloc.
constexpr uint32_t kDefaultStackCells = 4096;

// Gives "1 Error." but "2 Errors.".
std::string Plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "." : "s.");
}

} // namespace

namespace {
// Shared by the whole process: it affects each compile whose options name no standard folder.
std::string includeOverride;
}

void ScSetIncludeDirectory(const std::string& dir) {
    includeOverride = dir;
}

std::string ScIncludeDirectory() {
    if (!includeOverride.empty()) return includeOverride;
    char path[PATH_MAX];
    // readlink does not write a terminator, so one byte is held back for the zero added below. If
    // the link cannot be read, a path relative to the current directory is used.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "include";
    path[n] = 0;
    std::string exe(path);
    size_t slash = exe.find_last_of('/');
    // A program at /opt/tools/sc gives /opt/tools/include.
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/include";
}

ScResult ScCompileSource(const std::string& path, const std::string* text, const ScCompileOptions& options,
                         const ScSink& sink) {
    ScResult result;
    ScDiag diag(sink);
    try {
        std::vector<std::string> includeDirs = options.extraIncludeDirs;
        includeDirs.push_back(options.includeDir.empty() ? ScIncludeDirectory() : options.includeDir);
        ScLexer lexer(diag, std::move(includeDirs));
        ScSymbols symbols(diag);
        ScCodeGen gen(diag, symbols, lexer);
        ScParser parser(diag, lexer, symbols, gen);
        // The lexer is built before the parser, yet needs it to evaluate constants, so the link is
        // made by callbacks. They must be set before any source is read, and they hold references
        // to locals of this block.
        lexer.evalConst = [&](std::vector<Token>& tokens) { return parser.EvalTokens(tokens); };
        lexer.tagId = [&](const std::string& name) { return symbols.TagId(name); };

        int boolTag = symbols.TagId("bool");
        symbols.AddConstant("true", 1, boolTag, 0, false);
        symbols.AddConstant("false", 0, boolTag, 0, false);
        symbols.AddConstant("cellbits", 32, 0, 0, false);
        symbols.AddConstant("cellmax", INT32_MAX, 0, 0, false);
        symbols.AddConstant("cellmin", INT32_MIN, 0, 0, false);
        symbols.AddConstant("charbits", 8, 0, 0, false);
        symbols.AddConstant("charmax", 255, 0, 0, false);
        symbols.AddConstant("ucharmax", 255, 0, 0, false);
        symbols.AddConstant("__Small", 18, 0, 0, false);

        if (text)
            lexer.OpenText(path, *text);
        else
            lexer.OpenMain(path);
        lexer.Include("default", true, false);
        parser.ParseProgram();
        gen.GenerateAll();

        // Warnings do not stop the image from being built. The addresses and lists read here are
        // complete only after GenerateAll.
        if (diag.errors == 0) {
            ScImage image;
            image.code = gen.code;
            image.data = symbols.data;
            for (Function* f : gen.publics)
                image.publics.push_back({f->name, f->address});
            for (Function* f : gen.natives)
                image.natives.push_back(f->nativeName);
            if (gen.mainFunction) image.mainEntry = uint32_t(gen.mainFunction->address);
            // Without a positive dynamicCells the default applies: 4096 cells, or 16384 bytes.
            uint32_t cells = lexer.dynamicCells > 0 ? uint32_t(lexer.dynamicCells) : kDefaultStackCells;
            image.stackHeap = cells * 4;
            result.image = ScWriteImage(image);
            // The file and its stack and heap must fit the memory limit together; the sum is
            // formed in 64 bits.
            if (uint64_t(result.image.size()) + image.stackHeap > amx::kMaxMemory) {
                result.image.clear();
                diag.Error(Msg::CodeTooLarge);
            } else {
                diag.Print("Code size:       " + std::to_string(image.code.size() * 4) + " bytes");
                diag.Print("Data size:       " + std::to_string(image.data.size() * 4) + " bytes");
                diag.Print("Stack/heap size: " + std::to_string(image.stackHeap) + " bytes");
            }
        }
    } catch (const FatalError&) {
        result.image.clear();
    } catch (const std::bad_alloc&) {
        result.image.clear();
        // This failure does not pass through ErrorAt, and Print does not count, so the error is
        // added by hand.
        diag.errors++;
        diag.Print("fatal error 103: insufficient memory");
    }
    if (diag.errors > 0) diag.Print(Plural(diag.errors, "Error"));
    if (diag.warnings > 0) diag.Print(Plural(diag.warnings, "Warning"));
    result.errors = diag.errors;
    result.warnings = diag.warnings;
    return result;
}

int ScCompile(int argc, const char* const* argv, const ScSink& sink) {
    return ScCompile(argc, argv, sink, ScCompileOptions());
}

int ScCompile(int argc, const char* const* argv, const ScSink& sink, const ScCompileOptions& options) {
    if (argc < 2 || !argv || !argv[1] || !argv[1][0]) {
        sink("Usage: sc <file>\n");
        return 1;
    }
    std::string name = argv[1];
    size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // Only the last path part is searched, so a dot in a folder name does not prevent the
    // extension from being added.
    if (last.find('.') == std::string::npos) {
        name += ".sma";
        last += ".sma";
    }
    ScResult result = ScCompileSource(name, nullptr, options, sink);
    if (result.errors > 0 || result.image.empty()) return 1;

    size_t dot = last.find_last_of('.');
    // Cuts at the last dot, which exists by now: maps/a.b.sma becomes a.b.amx in outputDir.
    std::string output = options.outputDir + "/" + last.substr(0, dot) + ".amx";
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(result.image.data()), std::streamsize(result.image.size()));
    // Catches a failed open as well as a failed write.
    if (!out) {
        std::string text = "fatal error 101: cannot write to file: \"" + output + "\"\n";
        sink(text.c_str());
        // Closed before the removal, so that no partly written file stays behind under the output
        // name.
        out.close();
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
