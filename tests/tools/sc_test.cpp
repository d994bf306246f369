// sc_test.cpp — the command-line compiler as the README describes it: usage and exit
// statuses, no output file on an error, and "-i" folders searched before the standard
// include folder beside sc, several of them in the order given; and the runner,
// which refuses a script that needs the demo's natives. Runs the built sc (BW_SC) and
// smallrun (BW_SMALLRUN) in a scratch folder. Needs the run folder's include files.
#include "support/Fixtures.h"
#include "support/ProgramDriver.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Runs sc with the arguments in `folder`, standard output and error captured.
CommandRun RunSc(const std::string& folder, const std::vector<std::string>& args) {
    std::string command = "cd '" + folder + "' && '" BW_SC "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    return RunCommand(command + " 2>&1");
}

// Writes a file below the folder, making its subfolders.
bool Put(const TempDir& dir, const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(dir.Path(name)).parent_path());
    return WriteFile(dir.Path(name), text);
}
} // namespace

TEST(ScTool, UsageAndExitStatuses) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-x", "prog"}, {"-i"}, {"one", "two"}}) {
        const CommandRun r = RunSc(dir.path, args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Usage: sc"), std::string::npos) << r.output;
    }

    ASSERT_TRUE(Put(dir, "good.sma", "main()\n    print(\"hi\")\n"));
    ASSERT_TRUE(Put(dir, "bad.sma", "main()\n    x = 1\n"));
    const CommandRun good = RunSc(dir.path, {"good"});
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(fs::exists(dir.Path("good.amx")));
    const CommandRun bad = RunSc(dir.path, {"bad.sma"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("bad.sma(2) : error 017: undefined symbol \"x\""), std::string::npos)
        << bad.output;
    EXPECT_FALSE(fs::exists(dir.Path("bad.amx")));
    EXPECT_EQ(RunSc(dir.path, {"missing"}).status, 1);
}

TEST(ScTool, IncludeFoldersComeBeforeTheStandardOneAndStack) {
    TempDir dir;
    // Two folders of one's own, neither with "default.inc": that still comes from the
    // standard folder. "shared.inc" is in both, and the first folder given wins.
    ASSERT_TRUE(Put(dir, "first/one.inc", "const ONE = 1\n"));
    ASSERT_TRUE(Put(dir, "first/shared.inc", "const SHARED = 10\n"));
    ASSERT_TRUE(Put(dir, "second/two.inc", "const TWO = 2\n"));
    ASSERT_TRUE(Put(dir, "second/shared.inc", "const SHARED = 20\n"));
    // And one that replaces a standard file.
    ASSERT_TRUE(Put(dir, "second/float.inc", "const FLOATLESS = 3\n"));
    ASSERT_TRUE(Put(dir, "prog.sma",
                    "#include <one>\n#include <two>\n#include <shared>\n"
                    "#include <float>\n"
                    "main()\n    printint(ONE + TWO + SHARED + FLOATLESS)\n"));

    const CommandRun both = RunSc(dir.path, {"-ifirst", "-i", "second", "prog"});
    EXPECT_EQ(both.status, 0) << both.output;
    ASSERT_TRUE(fs::exists(dir.Path("prog.amx")));
    fs::remove(dir.Path("prog.amx"));

    // Only one folder: the other's files are missing.
    const CommandRun one = RunSc(dir.path, {"-i", "first", "prog"});
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.output.find("cannot read from file: \"two\""), std::string::npos) << one.output;
    EXPECT_EQ(one.output.find("default"), std::string::npos) << one.output;

    // The order decides which "shared.inc" is read.
    ASSERT_TRUE(Put(dir, "which.sma",
                    "#include <shared>\n"
                    "main()\n{\n    new a[SHARED == 10] = {SHARED}\n    printint(a[0])\n}\n"));
    EXPECT_EQ(RunSc(dir.path, {"-i", "first", "-isecond", "which"}).status, 0);
    EXPECT_EQ(RunSc(dir.path, {"-i", "second", "-ifirst", "which"}).status, 1);
}

TEST(SmallrunTool, RunsCoreAndFloatScriptsAndRefusesTheDemosNatives) {
    TempDir dir;
    // The demo's include file is in the standard folder, so the script compiles.
    ASSERT_TRUE(
        Put(dir, "fly.sma",
            "#include <demo>\nmain()\n{\n    printflt(sqrt(2.0))\n    setcamera(0.0, 50.0, 0.0)\n}\n"));
    ASSERT_TRUE(Put(dir, "calc.sma", "#include <float>\nmain()\n    printflt(sqrt(2.0))\n"));
    ASSERT_EQ(RunSc(dir.path, {"fly"}).status, 0);
    ASSERT_EQ(RunSc(dir.path, {"calc"}).status, 0);
    const std::string smallrun = "cd '" + dir.path + "' && '" BW_SMALLRUN "' ";
    const CommandRun calc = RunCommand(smallrun + "calc.amx 2>&1");
    EXPECT_EQ(calc.status, 0);
    EXPECT_EQ(calc.output, "1.414214");
    const CommandRun fly = RunCommand(smallrun + "fly.amx 2>&1");
    EXPECT_EQ(fly.status, 20);
    EXPECT_NE(fly.output.find("smallrun: cannot load fly.amx: it needs the native \"setcamera\""),
              std::string::npos)
        << fly.output;
}
