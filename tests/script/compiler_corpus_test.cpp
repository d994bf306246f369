// compiler_corpus_test.cpp — compiles every program of tests/script/corpus and runs it
// on the abstract machine with both native tables; what it prints and the code it
// ends with must match <name>.out and its "// exit code: N" line (default 0).
// Needs the compiler, the machine and the natives (bw_script); BW_SOURCE_DIR.
#include "script/CoreNatives.h"
#include "script/GLConsole.h"
#include "small/AmxMachine.h"
#include "small/AmxNatives.h"
#include "small/ScCompile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string captured;
void Capture(const char* text) {
    captured += text;
}

std::string SourceDir() {
    const char* dir = std::getenv("BW_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct RunResult {
    std::string messages;
    std::string output;
    int code = -1;
};

// Runs a compiled file to its end in slices, as the console does.
int Execute(std::vector<uint8_t> image, std::string& output) {
    size_t need = AmxMachine::MemoryNeeded(image.data(), image.size());
    if (need == 0) return amx::ERR_FORMAT;
    std::vector<uint8_t> block(need, 0);
    memcpy(block.data(), image.data(), image.size());
    AmxMachine machine;
    int rc = machine.Init(block.data(), block.size());
    if (rc != 0) return rc;
    machine.Register(coreNatives, -1);
    if (machine.Register(floatNatives, -1) != 0) return amx::ERR_NOTFOUND;
    captured.clear();
    consoleEcho = Capture;
    amx::cell result = 0;
    instructionBudget = 5000;
    rc = machine.Execute(&result, amx::kEntryMain);
    for (int slices = 0; rc == amx::ERR_SLEEP && slices < 100000; slices++) {
        instructionBudget = 5000;
        rc = machine.Execute(&result, amx::kEntryContinue);
    }
    consoleEcho = nullptr;
    output = captured;
    return rc;
}

RunResult CompileAndRun(const std::filesystem::path& source) {
    RunResult run;
    ScCompileOptions options;
    options.includeDir = SourceDir() + "/small/include";
    ScResult result =
        ScCompileSource(source.string(), nullptr, options, [&](const char* t) { run.messages += t; });
    if (result.errors > 0) return run;
    run.code = Execute(result.image, run.output);
    return run;
}

} // namespace

TEST(CompilerCorpus, EveryProgramPrintsItsExpectedOutput) {
    std::filesystem::path dir = SourceDir() + "/tests/script/corpus";
    std::vector<std::filesystem::path> programs;
    for (auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".sma") programs.push_back(entry.path());
    std::sort(programs.begin(), programs.end());
    ASSERT_GE(programs.size(), 10u);
    for (auto& program : programs) {
        SCOPED_TRACE(program.filename().string());
        std::string source = ReadText(program);
        int expectedCode = 0;
        if (source.rfind("// exit code: ", 0) == 0) expectedCode = atoi(source.c_str() + 14);
        std::filesystem::path expected = program;
        expected.replace_extension(".out");
        RunResult run = CompileAndRun(program);
        EXPECT_EQ(run.messages.find("error"), std::string::npos) << run.messages;
        EXPECT_EQ(run.messages.find("warning"), std::string::npos) << run.messages;
        EXPECT_EQ(run.output, ReadText(expected));
        EXPECT_EQ(run.code, expectedCode);
    }
}

TEST(CompilerCorpus, ExamplesCompileAndRun) {
    for (const char* name : {"hello", "count", "float"}) {
        SCOPED_TRACE(name);
        RunResult run = CompileAndRun(SourceDir() + "/script/examples/" + name + ".sma");
        EXPECT_EQ(run.code, 0) << run.messages;
        EXPECT_FALSE(run.output.empty());
    }
}
