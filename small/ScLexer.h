// ScLexer.h — the Small preprocessor and lexer: reads the source and include files line
// by line, strips comments, runs directives (#include, #define, #if, #pragma ...),
// substitutes macros and cuts lines into tokens. Every input limit (line length, include
// depth, #if nesting, macro expansion, literal sizes) ends in a message, never a crash.
// Needs ScDiag (messages) and ScToken.
#pragma once

#include "small/ScDiag.h"
#include "small/ScToken.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sc {

class ScLexer {
  public:
    static constexpr size_t kMaxLine = 4095;       // characters of a source line
    static constexpr size_t kMaxExpanded = 16384;  // characters of a line after macros
    static constexpr int kMaxSubstitutions = 1000; // macro substitutions on one line
    static constexpr int kMaxIncludeDepth = 16;
    static constexpr int kMaxIfNesting = 32;
    static constexpr size_t kMaxFileSize = 2u << 20;        // bytes of one source file
    static constexpr size_t kMaxTotalSource = 16u << 20;    // bytes of all files read
    static constexpr size_t kMaxExpansionWork = 256u << 20; // bytes macros may produce in all
    static constexpr size_t kMaxNameLength = 63;

    // `includeDirs`: the folders `#include <name>` searches, in order (a quoted name
    // looks in the including file's folder first).
    ScLexer(ScDiag& diag, std::vector<std::string> includeDirs);

    // Opens the main source; false (with a message) when it cannot be read.
    bool OpenMain(const std::string& path);
    // Opens a main source held in memory, under a display name.
    void OpenText(const std::string& name, const std::string& text);
    // Queues an include file to be read before whatever is open now.
    bool Include(const std::string& name, bool system, bool tryOnly);

    Token Next();
    bool IsMacro(const std::string& name) const { return macros.count(name) != 0; }

    // Hooks into the parser: evaluate a constant expression for #if / #assert, and the
    // tag of `#pragma rational`.
    std::function<cell(std::vector<Token>&)> evalConst;
    std::function<int(const std::string&)> tagId;

    // State set by #pragma.
    bool semicolonRequired = false;
    bool packDefault = false;
    int ctrlChar = '^';
    int rationalTag = 0; // 0: rational literals not enabled
    cell dynamicCells = 0;
    std::set<std::string> unusedNames;

  private:
    struct SourceFile {
        std::string text;
        size_t pos = 0;
        int line = 0;
        int diagFile = 0;
        std::string dir;
        bool inComment = false;
        size_t ifBase = 0;
    };
    struct IfState {
        bool active; // this branch is compiled
        bool parent; // the enclosing region is compiled
        bool taken;  // a branch of this #if was taken
        bool seenElse;
    };
    struct Macro {
        std::string pattern; // "name" or "name(%1,%2)"
        std::string text;
    };

    bool PushFile(const std::string& path);
    void PushText(const std::string& name, std::string text);
    bool ReadLine(std::string& line);
    bool ProcessLine();
    void StripComments(std::string& line, bool& inComment);
    bool Substitute(std::string& line, bool directive);
    bool MatchMacro(const Macro& m, const std::string& line, size_t at, size_t& end,
                    std::vector<std::string>& args);
    void Directive(const std::string& line);
    void IfDirective(const std::string& rest);
    void ElseDirective(const std::string& word, const std::string& rest);
    void IncludeDirective(const std::string& rest, bool tryOnly);
    void DefineDirective(const std::string& rest);
    void Pragma(const std::string& rest);
    void Tokenize(const std::string& line, std::vector<Token>& out);
    size_t ReadName(const std::string& line, size_t i, Token& t);
    size_t ReadNumber(const std::string& line, size_t i, Token& t);
    size_t ReadCharacter(const std::string& line, size_t i, Token& t);
    size_t ReadString(const std::string& line, size_t i, Token& t);
    cell ReadEscape(const std::string& s, size_t& i, bool& ok);
    cell EvalLine(const std::string& rest);
    bool Active() const { return ifs.empty() || ifs.back().active; }

    ScDiag& diag;
    std::vector<std::string> includeDirs;
    std::vector<SourceFile> files;
    std::set<std::string> included;
    std::vector<IfState> ifs;
    std::map<std::string, Macro> macros;
    std::deque<Token> queue;
    int curFile = 0;
    int curLine = 0;
    size_t expansionWork = 0;
    size_t totalSource = 0;
};

} // namespace sc
