// machine_corpus_test.cpp — the compiler's corpus run through SLInterpreter the way the
// console runs it: started with a budget of 0 and continued in small slices. Every
// slice size must give the expected output and final code, so that suspensions
// inside fused instructions land exactly where the plain instructions would.
#include "data/DRData.h"
#include "script/GLConsole.h"
#include "small/ScCompile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string echoed;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Loads the image and runs it to its end in slices of `slice`; returns the final code.
int RunInSlices(const std::vector<uint8_t>& image, int32_t slice, std::string* output) {
    SLInterpreter script;
    auto* bytes = static_cast<unsigned char*>(std::malloc(image.size()));
    std::memcpy(bytes, image.data(), image.size());
    DRData data(int(image.size()), bytes, true);
    if (!script.Load(&data)) return amx::ERR_FORMAT;
    echoed.clear();
    consoleEcho = [](const char* text) { echoed += text; };
    instructionBudget = 0;
    int rc = script.Execute(amx::kEntryMain);
    for (int slices = 0; script.running && slices < 2000000; ++slices) {
        instructionBudget = slice;
        rc = script.Execute(amx::kEntryContinue);
    }
    consoleEcho = nullptr;
    *output = echoed;
    return rc;
}

TEST(MachineCorpus, EverySliceSizeGivesTheExpectedOutput) {
    const char* source = std::getenv("BW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path root = source;
    std::vector<std::filesystem::path> programs;
    for (auto& entry : std::filesystem::directory_iterator(root / "tests/script/corpus"))
        if (entry.path().extension() == ".sma") programs.push_back(entry.path());
    std::sort(programs.begin(), programs.end());
    ASSERT_FALSE(programs.empty());

    ScCompileOptions options;
    options.includeDir = (root / "small/include").string();
    for (const auto& program : programs) {
        SCOPED_TRACE(program.filename().string());
        const std::string text = ReadText(program);
        const int expectedCode = text.rfind("// exit code: ", 0) == 0 ? std::atoi(text.c_str() + 14) : 0;
        std::string expected = ReadText(std::filesystem::path(program).replace_extension(".out"));
        ScResult compiled = ScCompileSource(program.string(), nullptr, options, [](const char*) {});
        ASSERT_FALSE(compiled.image.empty());
        for (int32_t slice : {1, 2, 3, 160}) {
            std::string output;
            EXPECT_EQ(RunInSlices(compiled.image, slice, &output), expectedCode) << "slice " << slice;
            EXPECT_EQ(output, expected) << "slice " << slice;
        }
    }
}

} // namespace
