// compiler_messages_test.cpp — the compiler's messages for common mistakes (with file
// and line), the compile operation's file rules (".sma" default, output name, no
// output on an error, summary), and bad input that must end in an error message.
// Needs the compiler library (bw_script) and BW_SOURCE_DIR for the include files.
#include "small/ScCompile.h"
#include "small/ScDisasm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// When BW_SOURCE_DIR is unset the path starts at ".", so sources that include <float> then compile
// just from a working directory that holds small/include.
std::string IncludeDir() {
    const char* dir = std::getenv("BW_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/small/include";
}

// What one compile gave: the counts and image in the result, and the message text joined in the
// order the sink received it.
struct Compiled {
    ScResult result;
    std::string messages;
};

// Compiles from memory: the text is passed by pointer, so "t.sma" need not exist on disk and
// serves as the name that the messages carry. The sink appends each piece, so a test can search
// the whole output however it was split into calls.
Compiled CompileText(const std::string& text) {
    Compiled c;
    ScCompileOptions options;
    options.includeDir = IncludeDir();
    c.result = ScCompileSource("t.sma", &text, options, [&](const char* t) { c.messages += t; });
    return c;
}

// A folder that lives as long as the object. Process id plus counter make its name, so two in one
// test, or two test processes side by side, do not share files.
class TempDir {
  public:
    TempDir() {
        path = fs::temp_directory_path() /
               ("sc_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // The name may contain subfolders, since the parent path is created first. Binary mode keeps
    // "\n" as one byte on any platform, and the temporary stream closes at the end of the
    // statement, so the file is complete before a compile reads it.
    void Write(const std::string& name, const std::string& text) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << text;
    }
    fs::path path;

  private:
    // Shared by the instances of this process: the first folder ends in _0, the next in _1.
    static inline int counter = 0;
};

} // namespace

TEST(CompilerMessages, CommonMistakesNameFileLineAndNumber) {
    // The message is searched for as a substring, so a case may leave out the line number or the
    // tail of the text. Its wording also decides what result the loop below expects.
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"main()\n{\n    x = 1\n}\n", "t.sma(3) : error 017: undefined symbol \"x\""},
        {"#include <float>\nmain()\n{\n    new Float:f = 1\n    printflt(f)\n}\n",
         "t.sma(4) : warning 213: tag mismatch"},
        {"#include <float>\nmain()\n{\n    new Float:f = 1.0\n    printint(f)\n}\n",
         "t.sma(5) : warning 213: tag mismatch"},
        {"#pragma semicolon 1\nmain()\n{\n    new a = 1\n    printint(a);\n}\n",
         "t.sma(4) : error 001: expected token: \";\", but found \"printint\""},
        {"f(a) return a\nmain()\n{\n    f(1, 2)\n}\n", "t.sma(4) : error 045: too many function arguments"},
        {"f(a, b) return a + b\nmain()\n{\n    f(1)\n}\n",
         "t.sma(4) : error 034: argument does not have a default value (argument 2)"},
        {"main()\n{\n    new a[3]\n    a[3] = 1\n}\n",
         "t.sma(4) : error 032: array index out of bounds (variable \"a\")"},
        {"main()\n{\n    new a[2][3]\n    a[0][-1] = 1\n}\n",
         "t.sma(4) : error 032: array index out of bounds"},
        {"main()\n{\n    new a\n}\n", "t.sma(3) : warning 203: symbol is never used: \"a\""},
        {"f() {}\nmain()\n{\n    printint(f())\n}\n",
         "t.sma(4) : warning 209: function \"f\" should return a value"},
        {"main()\n{\n    new a = 1\n    a = 2 / 0\n}\n", "t.sma(4) : error 092"},
        {"main()\n    break\n", "t.sma(2) : error 024"},
        {"main()\n{\n    switch (1)\n    {\n        case 1: {}\n        case 1: {}\n    }\n}\n", "error 040"},
        {"const N = 3\nmain()\n{\n    N = 4\n}\n", "t.sma(4) : error 022: must be lvalue (non-constant)"},
        {"main()\n{\n    print(\"abc)\n}\n", "t.sma(3) : error 037"},
        {"main()\n{\n    goto nowhere\n}\n", "error 019: not a label: \"nowhere\""},
        {"f()\n{\n}\n", "error 013: no entry point"},
        {"#error stop here\nmain() {}\n", "t.sma(1) : fatal error 111: user error: stop here"},
        {"#assert 1 == 2\nmain() {}\n", "t.sma(1) : fatal error 110"},
        {"main()\n{\n    new x = 1.5\n}\n", "t.sma(3) : error 070"},
        {"#include \"missing_file\"\nmain() {}\n",
         "t.sma(1) : fatal error 100: cannot read from file: \"missing_file\""},
        {"main()\n{\n    print(\"a\", 1)\n}\n", "error 045"},
        {"g(&r) r = 1\nmain()\n{\n    g(5)\n}\n",
         "t.sma(4) : error 035: argument type mismatch (argument 1)"},
        {"main()\n{\n    new a[2][2][2]\n}\n", "t.sma(3) : error 053"},
        {"main(\n", "error 001"},
        {"#if 1\nmain() {}\n", "error 001: expected token: \"#endif\""},
        {"#endif\nmain() {}\n", "t.sma(1) : error 026"},
        {"main()\n{\n    switch (1)\n    {\n        case 5 .. 1: {}\n    }\n}\n",
         "t.sma(5) : error 050: invalid range"},
        {"main()\n{\n    switch (1)\n    {\n        case 0 .. 4095: {}\n        case 5000: {}\n    }\n}\n",
         "t.sma(6) : error 096: too many case values in \"switch\" (at most 4096)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Compiled r = CompileText(c.source);
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
        // The word "warning" in the expected text selects the outcome. A case such as "warning
        // 203" must finish with no errors and a filled image; a case without the word must count
        // an error and leave the image empty. The source of a warning case must therefore be free
        // of errors.
        bool warningOnly = std::string(c.message).find("warning") != std::string::npos;
        EXPECT_EQ(r.result.errors == 0, warningOnly) << r.messages;
        EXPECT_EQ(r.result.image.empty(), !warningOnly);
        // Steps through the output line by line; the measured length leaves out the newline, so a
        // line of exactly 120 characters still passes.
        for (size_t start = 0, end; start < r.messages.size(); start = end + 1) {
            end = r.messages.find('\n', start);
            EXPECT_LE(end - start, 120u) << "message too long for two console lines";
        }
    }
}

TEST(CompilerMessages, SummaryCountsErrorsAndWarningsOrGivesSizes) {
    // The assignments to the undeclared y and z make the two errors and the unused variable makes
    // the warning, which also shows that compiling goes on after the first error.
    Compiled bad = CompileText("main()\n{\n    new unused\n    y = 2\n    z = 3\n}\n");
    EXPECT_EQ(bad.result.errors, 2);
    EXPECT_EQ(bad.result.warnings, 1);
    EXPECT_NE(bad.messages.find("2 Errors.\n"), std::string::npos) << bad.messages;
    // A count of one takes the singular; the full stop and newline in the searched text rule out
    // "Warnings."
    EXPECT_NE(bad.messages.find("1 Warning.\n"), std::string::npos);
    // A loop test is compiled twice (before the first turn and after each step), its
    // messages given once.
    Compiled loops = CompileText("#include <float>\nenum Colour { red }\nf(v) return v\nmain()\n{\n"
                                 "    new Float:x = 1.0, Colour:c = red, i\n    while (f(x) < 3) i++\n"
                                 "    for (; c < 3; i++) c++\n    printint(i)\n}\n");
    // One warning is for the Float: value passed to the untagged parameter of f, the other for
    // comparing the Colour: variable with 3. Reporting both compiles of each test would give 4.
    EXPECT_EQ(loops.result.warnings, 2) << loops.messages;
    Compiled good = CompileText("main()\n    print(\"ok\")\n");
    EXPECT_EQ(good.result.errors, 0);
    EXPECT_NE(good.messages.find("Code size:"), std::string::npos) << good.messages;
    EXPECT_NE(good.messages.find("Data size:"), std::string::npos);
    EXPECT_NE(good.messages.find("Stack/heap size: 16384 bytes"), std::string::npos);
}

TEST(CompilerMessages, CompileOperationNamesAndWritesFiles) {
    // Sources and output use separate folders, so finding an .amx file in "out" proves that
    // outputDir was followed and not the folder of the source.
    TempDir src, out;
    src.Write("prog.sma", "main()\n    print(\"x\")\n");
    src.Write("sub/other.sma", "main()\n    print(\"y\")\n");
    src.Write("broken.sma", "main()\n    x = 1\n");
    src.Write("prog.txt", "main() {}\n");
    ScCompileOptions options;
    options.includeDir = IncludeDir();
    options.outputDir = out.path.string();
    std::string messages;
    auto sink = [&](const char* t) { messages += t; };
    // Builds the arguments as a command line would, with the program name first. The string must
    // stay in a local variable because argv keeps a pointer into it. Messages of successive calls
    // add up in the same string.
    auto compile = [&](const fs::path& p) {
        std::string name = p.string();
        const char* argv[] = {"sc", name.c_str()};
        return ScCompile(2, argv, sink, options);
    };
    EXPECT_EQ(compile(src.path / "prog"), 0) << messages; // ".sma" added
    EXPECT_TRUE(fs::exists(out.path / "prog.amx"));
    EXPECT_EQ(compile(src.path / "sub" / "other.sma"), 0);
    EXPECT_TRUE(fs::exists(out.path / "other.amx")); // last path part only
    EXPECT_EQ(compile(src.path / "prog.txt"), 0);    // a name with "." is used as given
    EXPECT_EQ(compile(src.path / "broken"), 1);
    EXPECT_FALSE(fs::exists(out.path / "broken.amx"));
    EXPECT_EQ(compile(src.path / "absent"), 1);
    EXPECT_NE(messages.find("cannot read from file"), std::string::npos);
    const char* none[] = {"sc"};
    // With the program name alone there is no source to compile, which counts as failure and
    // returns 1.
    EXPECT_EQ(ScCompile(1, none, sink, options), 1);
}

TEST(CompilerMessages, IncludesSearchSourceFolderThenIncludeFolderOnce) {
    TempDir dir;
    // "twice" is named without a folder or extension, yet the file lies in lib: it has to be found
    // beside helper.inc, the file that includes it, and not beside main.sma.
    dir.Write("lib/helper.inc", "#include \"twice\"\nhelper() return twice()\n");
    dir.Write("lib/twice.inc", "twice() return 2\n");
    // lib/twice.inc comes in a second time here under another spelling. If it were read again,
    // twice() would be defined two times and the compile would report an error.
    dir.Write("main.sma",
              "#include \"lib/helper\"\n#include \"lib/twice.inc\"\nmain()\n    printint(helper())\n");
    ScCompileOptions options;
    options.includeDir = IncludeDir();
    std::string messages;
    // A null text pointer makes the compiler read the named file, unlike CompileText, so the
    // include search starts from a real folder.
    ScResult r = ScCompileSource((dir.path / "main.sma").string(), nullptr, options,
                                 [&](const char* t) { messages += t; });
    EXPECT_EQ(r.errors, 0) << messages;
    // An include cycle is cut by the include-once rule.
    dir.Write("a.inc", "#include \"b\"\na() return 1\n");
    dir.Write("b.inc", "#include \"a\"\nb() return 2\n");
    dir.Write("cycle.sma", "#include \"a\"\nmain()\n    printint(a() + b())\n");
    // Cleared between compiles so that the text shown or searched belongs to the latest one.
    messages.clear();
    r = ScCompileSource((dir.path / "cycle.sma").string(), nullptr, options,
                        [&](const char* t) { messages += t; });
    EXPECT_EQ(r.errors, 0) << messages;
    // A chain deeper than the include limit is an error.
    for (int i = 0; i < 30; i++)
        dir.Write("d" + std::to_string(i) + ".inc", "#include \"d" + std::to_string(i + 1) + "\"\n");
    // The chain runs from d0 to d29, and d29 asks for d30, which was never written. A compiler
    // without a depth limit would thus also fail, but with a missing file, so the error count
    // alone proves little and the message is checked too.
    dir.Write("deep.sma", "#include \"d0\"\nmain() {}\n");
    messages.clear();
    r = ScCompileSource((dir.path / "deep.sma").string(), nullptr, options,
                        [&](const char* t) { messages += t; });
    EXPECT_GT(r.errors, 0);
    EXPECT_NE(messages.find("include depth"), std::string::npos) << messages;
}

// Each input must come back as a counted error with a message and no image, instead of a crash or
// an endless loop. The deep nesting and long chains press on recursion, the self-referring macros
// on expansion, and the big arrays and numbers on size arithmetic.
TEST(CompilerMessages, BadInputEndsInAnErrorMessage) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; i++)
            out += s;
        return out;
    };
    // The fixed seed gives the same 5000 bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string garbage;
    for (int i = 0; i < 5000; i++)
        garbage += char(rng() & 0xFF);
    // The case with an embedded zero byte passes its length, 10, because a string built from the
    // literal alone would end after "main()". The last case is valid code of about 3.3 million
    // bytes (300000 lines of 11), so its size is the sole reason to refuse it.
    const std::string cases[] = {
        "main()\n    print(\"unterminated\n",
        "/* never closed\nmain() {}\n",
        "main()\n    printint(" + repeat("(", 5000) + "1" + repeat(")", 5000) + ")\n",
        "main()\n" + repeat("{\n", 3000) + repeat("}\n", 3000),
        "main()\n{\n" + repeat("if (1) ", 3000) + "print(\"x\")\n}\n",
        "main()\n    printint(" + repeat("- ", 3000) + "1)\n",
        "main()\n{\n    new a = 1" + repeat(" +\n 1", 5000) + "\n}\n",
        "main()\n{\n    new a = 0\n    a" + repeat(" = a", 3000) + "\n}\n",
        "#define a a+1\nmain()\n    printint(a)\n",
        "#define a b\n#define b a\nmain()\n    printint(a)\n",
        "#define x(%1) x(%1)+x(%1)\nmain()\n    printint(x(1))\n",
        "main()\n    printint(99999999999999999999)\n",
        "main()\n    printint(0x1234567890ABCDEF)\n",
        "main()\n    print(\"" + repeat("a", 10000) + "\")\n",
        "main()\n{\n    new " + repeat("x", 200) + " = 1\n}\n",
        "new big[100000000]\nmain() {}\n",
        "new big[3000][3000]\nmain() {}\n",
        "main()\n{\n    new s[] = \"^4294967296;\"\n}\n",
        repeat("#if 1\n", 40) + "main() {}\n" + repeat("#endif\n", 40),
        garbage,
        std::string("main()\0{}\n", 10),
        "main()\n{\n    switch (1)\n    {\n        case 0 .. 2000000000: {}\n    }\n}\n",
        "#pragma dynamic 99999999999\nmain() {}\n",
        "#pragma ctrlchar 'xyz'\nmain() {}\n",
        "new a[] = {1, 2, ...}\nmain() {}\n",
        "main()\n{\n    new a = sizeof main\n}\n",
        "operator+(a, b) return a\nmain() {}\n",
        "main() { new a[] = { {1}, {2} } }\n",
        "main() {}\n" + repeat("// padding\n", 300000), // too large a file
    };
    for (const std::string& text : cases) {
        // Some inputs are huge, so the trace shows their first 60 characters.
        SCOPED_TRACE(text.substr(0, 60));
        Compiled r = CompileText(text);
        EXPECT_GT(r.result.errors, 0) << r.messages;
        EXPECT_NE(r.messages.find("error"), std::string::npos);
        EXPECT_TRUE(r.result.image.empty());
    }
}

TEST(CompilerMessages, ListingShowsCodeAndSurvivesDamage) {
    Compiled r =
        CompileText("main()\n{\n    new a = 2\n    switch (a)\n    {\n        case 1: print(\"one\")\n"
                    "        default: a++\n    }\n}\n");
    ASSERT_EQ(r.result.errors, 0) << r.messages;
    // print is the sole native used and gets index 0; the switch has one case value, and its
    // default is listed apart from that count.
    std::string listing = ScDisassemble(r.result.image);
    EXPECT_NE(listing.find("public main @ 0 (main)"), std::string::npos) << listing;
    EXPECT_NE(listing.find("SYSREQ 0  ; print"), std::string::npos) << listing;
    EXPECT_NE(listing.find("CASETBL 1 default"), std::string::npos) << listing;
    std::vector<uint8_t> damaged = r.result.image;
    // Overwrites the top byte of the 13 little-endian header fields at offsets 12 to 60, making
    // each at least 0x7F000000. The first 12 bytes stay intact.
    for (size_t i = 12; i < 64; i += 4)
        damaged[i + 3] = 0x7F; // offsets and sizes far outside the file
    // The wording for a damaged file is left open; what counts is that the call returns some text.
    EXPECT_FALSE(ScDisassemble(damaged).empty());
    // Cuts the file to 70 bytes on top of the damaged fields, so the tables and code are mostly
    // gone as well.
    damaged.resize(70);
    EXPECT_FALSE(ScDisassemble(damaged).empty());
}
