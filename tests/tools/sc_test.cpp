// sc_test.cpp — the command-line compiler as the README describes it: usage and exit
// statuses, no output file on an error. Runs the built sc (BW_SC) in a scratch
// folder. Needs the run folder's include files.
#include "support/Fixtures.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs sc with the arguments in `folder`, standard output and error captured.
Outcome RunSc(const std::string& folder, const std::vector<std::string>& args) {
    std::string command = "cd '" + folder + "' && '" BW_SC "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        outcome.output += buffer;
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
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
        const Outcome r = RunSc(dir.path, args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Usage: sc"), std::string::npos) << r.output;
    }

    ASSERT_TRUE(Put(dir, "good.sma", "main()\n    print(\"hi\")\n"));
    ASSERT_TRUE(Put(dir, "bad.sma", "main()\n    x = 1\n"));
    const Outcome good = RunSc(dir.path, {"good"});
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(fs::exists(dir.Path("good.amx")));
    const Outcome bad = RunSc(dir.path, {"bad.sma"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("bad.sma(2) : error 017: undefined symbol \"x\""), std::string::npos)
        << bad.output;
    EXPECT_FALSE(fs::exists(dir.Path("bad.amx")));
    EXPECT_EQ(RunSc(dir.path, {"missing"}).status, 1);
}
