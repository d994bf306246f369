// compiler_bench.cpp — speed of the Small compiler: lines compiled per second on a
// generated source of about 5000 lines (functions with loops, arrays, strings,
// switches and calls), compiled in memory without writing a file.
// Needs the compiler library (small/ScCompile.h) and Google Benchmark.
#include "small/ScCompile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

std::string GenerateSource(int& lines) {
    std::string s = "new table[100]\nnew Float:unusedFloat\n\n";
    int functions = 0;
    while (std::count(s.begin(), s.end(), '\n') < 4980) {
        std::string n = std::to_string(functions++);
        s += "work" + n + "(a, b, const text[])\n{\n";
        s += "    new sum = 0, local[16]\n";
        s += "    for (new i = 0; i < 16; i++)\n    {\n";
        s += "        local[i] = a * i + b\n";
        s += "        if (local[i] % 3 == 0 && i > 2)\n            sum += local[i] / 2\n";
        s += "        else\n            sum -= table[i] << 1\n    }\n";
        s += "    switch (sum & 3)\n    {\n        case 0: sum++\n        case 1, 2: sum--\n";
        s += "        default: sum = sum * 2 + strlen(text)\n    }\n";
        s += "    while (sum > 1000)\n        sum /= 7\n";
        s += "    return sum + (a < b ? a : b)\n}\n\n";
    }
    s += "main()\n{\n    new total = 0\n";
    for (int i = 0; i < functions; i++)
        s += "    total += work" + std::to_string(i) + "(" + std::to_string(i) + ", 3, \"text\")\n";
    s += "    printint(total)\n}\n";
    lines = int(std::count(s.begin(), s.end(), '\n'));
    return s;
}

void BM_CompileLines(benchmark::State& state) {
    int lines = 0;
    const std::string source = GenerateSource(lines);
    ScCompileOptions options;
    std::string here = __FILE__; // the include files of the source tree
    options.includeDir = here.substr(0, here.rfind("bench/")) + "small/include";
    for (auto _ : state) {
        ScResult r = ScCompileSource("bench.sma", &source, options, [](const char*) {});
        if (r.errors) state.SkipWithError("the generated source did not compile");
        benchmark::DoNotOptimize(r.image.data());
    }
    state.counters["lines"] = lines;
    state.counters["lines/s"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileLines)->Unit(benchmark::kMillisecond);

} // namespace
