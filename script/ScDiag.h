// ScDiag.h — the compiler's messages: numbered errors, warnings and fatal errors in the
// form `file(line) : error 017: undefined symbol "x"`, written to a caller's sink.
// Needs only the standard library.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace sc {

using Sink = std::function<void(const char* text)>;

// Thrown by a fatal error; the compilation ends and writes nothing.
struct FatalError {};

class ScDiag {
  public:
    static constexpr int kMaxErrors = 25;

    explicit ScDiag(Sink sink) : sink(std::move(sink)) {}

    // Position messages refer to; file names are kept short (last path part).
    int AddFile(const std::string& path);
    const std::string& FileName(int file) const { return files[file]; }
    void SetPosition(int file, int line) {
        curFile = file;
        curLine = line;
    }
    int File() const { return curFile; }
    int Line() const { return curLine; }

    // number selects the kind: 1..99 error, 100..199 fatal (throws), 200.. warning.
    void Error(int number, const std::string& arg = "", const std::string& arg2 = "");
    void ErrorAt(int file, int line, int number, const std::string& arg = "", const std::string& arg2 = "");
    void Disable(int warning) { disabled.insert(warning); }

    void Print(const std::string& text); // a plain line (the summary)

    int errors = 0;
    int warnings = 0;

  private:
    Sink sink;
    std::vector<std::string> files;
    std::set<int> disabled;
    int curFile = 0;
    int curLine = 0;
};

} // namespace sc
