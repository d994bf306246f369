// amx_dispatch_bench.cpp — the abstract machine's dispatch: small Small programs
// (an integer loop, a sieve, recursive calls, float natives) compiled once and run
// with and without fused instructions. Needs the compiler, the machine and the
// include files in small/include of the source tree.
#include "script/CoreNatives.h"
#include "small/AmxMachine.h"
#include "small/AmxNatives.h"
#include "small/ScCompile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

namespace {

const char* const kPrograms[] = {
    // 0: integer loop
    "main() {\n new sum = 0\n for (new i = 0; i < 200000; i++)\n  sum = (sum + i * 3) % 1000003\n return "
    "sum\n}\n",
    // 1: sieve
    "new flags[20001]\nmain() {\n new count = 0\n for (new i = 2; i <= 20000; i++) flags[i] = 1\n"
    " for (new i = 2; i <= 20000; i++)\n  if (flags[i]) {\n   count++\n"
    "   for (new k = i + i; k <= 20000; k += i) flags[k] = 0\n  }\n return count\n}\n",
    // 2: recursive calls
    "fib(n) return n < 2 ? n : fib(n - 1) + fib(n - 2)\nmain() return fib(20)\n",
    // 3: float natives
    "#include <float>\nmain() {\n new Float:sum = 0.0, Float:x = 0.0\n for (new i = 0; i < 50000; i++) {\n"
    "  sum = sum + sqrt(x) * 0.5\n  x = x + 1.0\n }\n return floatround(sum)\n}\n",
};

std::vector<uint8_t> Compile(int program) {
    ScCompileOptions options;
    options.includeDir =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "small/include").string();
    std::string text = kPrograms[program];
    return ScCompileSource("bench.sma", &text, options, [](const char*) {}).image;
}

void Run(benchmark::State& state) {
    const int program = int(state.range(0));
    AmxMachine::fusion = state.range(1) != 0;
    std::vector<uint8_t> image = Compile(program);
    const size_t need = AmxMachine::MemoryNeeded(image.data(), image.size());
    std::vector<uint8_t> block(need);
    std::memcpy(block.data(), image.data(), image.size());
    AmxMachine machine;
    if (need == 0 || machine.Init(block.data(), need) != 0) {
        state.SkipWithError("the program did not load");
        return;
    }
    machine.Register(coreNatives, -1);
    machine.Register(floatNatives, -1);
    int64_t instructions = 0;
    for (auto _ : state) {
        amx::cell result = 0;
        instructionBudget = INT32_MAX;
        int rc = machine.Execute(&result, amx::kEntryMain);
        instructions += int64_t(INT32_MAX) - instructionBudget;
        benchmark::DoNotOptimize(result);
        if (rc != 0) state.SkipWithError("the program stopped with an error");
    }
    state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
    AmxMachine::fusion = true;
}

} // namespace

// Arguments: program (0 loop, 1 sieve, 2 calls, 3 floats), fusion off/on.
BENCHMARK(Run)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"program", "fused"})
    ->Unit(benchmark::kMillisecond);
