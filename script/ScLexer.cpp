// ScLexer.cpp — preprocessor and lexer of the Small compiler (see ScLexer.h).
#include "script/ScLexer.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sc {

namespace {

bool IsIdentStart(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@';
}
bool IsIdentChar(int c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpace((unsigned char)s[a]))
        a++;
    while (b > a && IsSpace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

// Skips a string or character literal starting at s[i] (the quote); returns the index
// after it (or the end of the line when it is not closed).
size_t SkipLiteral(const std::string& s, size_t i, int ctrl) {
    char quote = s[i++];
    while (i < s.size()) {
        if (s[i] == ctrl && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        if (s[i++] == quote) break;
    }
    return i;
}

struct OpSpelling {
    const char* text;
    int kind;
};
const OpSpelling kOps[] = {
    {">>>=", tSHRUA}, {">>>", tSHRU}, {"<<=", tSHLA}, {">>=", tSHRA},  {"...", tELLIPSIS}, {"==", tEQ},
    {"!=", tNE},      {"<=", tLE},    {">=", tGE},    {"<<", tSHL},    {">>", tSHR},       {"&&", tLAND},
    {"||", tLOR},     {"++", tINC},   {"--", tDEC},   {"..", tDBLDOT}, {"+=", tADDA},      {"-=", tSUBA},
    {"*=", tMULA},    {"/=", tDIVA},  {"%=", tMODA},  {"&=", tANDA},   {"|=", tORA},       {"^=", tXORA}};
const char kSingleOps[] = "+-*/%&|^~!=<>()[]{},;:?.";

} // namespace

ScLexer::ScLexer(ScDiag& diag, std::vector<std::string> includeDirs)
    : diag(diag), includeDirs(std::move(includeDirs)) {}

bool ScLexer::PushFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    SourceFile f;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        f.text.append(buffer, size_t(in.gcount()));
        if (f.text.size() > kMaxFileSize) {
            diag.Error(Msg::TableOverflow, "file size");
            return false;
        }
    }
    std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) canonical = path;
    included.insert(canonical);
    PushText(path, std::move(f.text));
    return true;
}

void ScLexer::PushText(const std::string& path, std::string text) {
    totalSource += text.size();
    if (totalSource > kMaxTotalSource) diag.Error(Msg::TableOverflow, "source size");
    SourceFile f;
    f.text = std::move(text);
    f.diagFile = diag.AddFile(path);
    size_t slash = path.find_last_of('/');
    f.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    f.ifBase = ifs.size();
    files.push_back(std::move(f));
}

void ScLexer::OpenText(const std::string& name, const std::string& text) {
    if (text.size() > kMaxFileSize) {
        diag.Error(Msg::TableOverflow, "file size");
        return;
    }
    PushText(name, text);
}

bool ScLexer::OpenMain(const std::string& path) {
    if (!PushFile(path)) {
        diag.Error(Msg::CannotRead, path);
        return false;
    }
    return true;
}

bool ScLexer::Include(const std::string& rawName, bool system, bool tryOnly) {
    std::string name = rawName;
    size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.find('.') == std::string::npos) name += ".inc";
    if (files.size() >= size_t(kMaxIncludeDepth)) {
        diag.Error(Msg::TableOverflow, "include depth");
        return false;
    }
    std::vector<std::string> candidates;
    if (!name.empty() && name[0] == '/') {
        candidates.push_back(name);
    } else {
        if (!system && !files.empty()) candidates.push_back(files.back().dir + name);
        for (const std::string& dir : includeDirs)
            candidates.push_back(dir.empty() ? name : dir + "/" + name);
    }
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
        if (ec) canonical = path;
        if (included.count(canonical)) return true; // a file is read only once
        if (PushFile(path)) return true;
    }
    if (!tryOnly) diag.Error(Msg::CannotRead, rawName);
    return false;
}

bool ScLexer::ReadLine(std::string& line) {
    while (!files.empty()) {
        SourceFile& f = files.back();
        if (f.pos >= f.text.size()) {
            curFile = f.diagFile;
            diag.SetPosition(curFile, f.line);
            if (f.inComment) diag.Error(Msg::ExpectedToken, "*/", "-end of file-");
            if (ifs.size() > f.ifBase) {
                diag.Error(Msg::ExpectedToken, "#endif", "-end of file-");
                ifs.resize(f.ifBase);
            }
            files.pop_back();
            continue;
        }
        size_t end = f.text.find('\n', f.pos);
        if (end == std::string::npos) end = f.text.size();
        f.line++;
        curFile = f.diagFile;
        curLine = f.line;
        diag.SetPosition(curFile, curLine);
        if (end - f.pos > kMaxLine) {
            line.assign(f.text, f.pos, kMaxLine);
            f.pos = end + 1;
            diag.Error(Msg::LineTooLong);
            line.clear(); // a cut line would only give follow-up errors
        } else {
            line.assign(f.text, f.pos, end - f.pos);
            f.pos = end + 1;
        }
        StripComments(line, f.inComment);
        return true;
    }
    return false;
}

void ScLexer::StripComments(std::string& line, bool& inComment) {
    std::string out;
    out.reserve(line.size());
    size_t i = 0;
    while (i < line.size()) {
        if (inComment) {
            size_t close = line.find("*/", i);
            if (close == std::string::npos) {
                i = line.size();
                break;
            }
            inComment = false;
            out += ' ';
            i = close + 2;
            continue;
        }
        char c = line[i];
        if (c == '"' || c == '\'') {
            size_t j = SkipLiteral(line, i, ctrlChar);
            out.append(line, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            inComment = true;
            i += 2;
        } else {
            out += c;
            i++;
        }
    }
    line.swap(out);
}

bool ScLexer::MatchMacro(const Macro& m, const std::string& line, size_t at, size_t& end,
                         std::vector<std::string>& args) {
    const std::string& p = m.pattern;
    size_t pi = 0, li = at;
    // The leading name matches already; it must end at a word boundary.
    while (pi < p.size() && IsIdentChar((unsigned char)p[pi]))
        pi++;
    li += pi;
    if (pi == p.size()) {
        if (li < line.size() && IsIdentChar((unsigned char)line[li])) return false;
        end = li;
        return true;
    }
    args.assign(10, std::string());
    while (pi < p.size()) {
        if (p[pi] == '%' && pi + 1 < p.size() && IsDigit(p[pi + 1])) {
            int n = p[pi + 1] - '0';
            pi += 2;
            char stop = pi < p.size() ? p[pi] : 0;
            int depth = 0;
            size_t start = li;
            while (li < line.size()) {
                char c = line[li];
                if (c == '"' || c == '\'') {
                    li = SkipLiteral(line, li, ctrlChar);
                    continue;
                }
                if (depth == 0 && stop != 0 && c == stop) break;
                if (depth == 0 && stop == 0 && (c == ',' || c == ';' || c == ')')) break;
                if (c == '(' || c == '[' || c == '{') depth++;
                if (c == ')' || c == ']' || c == '}') {
                    if (depth == 0) break;
                    depth--;
                }
                li++;
            }
            if (stop != 0 && (li >= line.size() || line[li] != stop)) return false;
            args[n] = Trim(line.substr(start, li - start));
        } else {
            while (li < line.size() && IsSpace((unsigned char)line[li]) && !IsSpace((unsigned char)p[pi]))
                li++;
            if (li >= line.size() || line[li] != p[pi]) return false;
            li++;
            pi++;
        }
    }
    end = li;
    return true;
}

bool ScLexer::Substitute(std::string& line, bool directive) {
    if (macros.empty()) return true;
    int count = 0;
    size_t i = 0;
    bool skipNext = false;
    while (i < line.size()) {
        unsigned char c = line[i];
        if (c == '"' || c == '\'') {
            i = SkipLiteral(line, i, ctrlChar);
            continue;
        }
        if (IsDigit(c)) {
            while (i < line.size() && IsIdentChar((unsigned char)line[i]))
                i++;
            continue;
        }
        if (!IsIdentStart(c)) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < line.size() && IsIdentChar((unsigned char)line[j]))
            j++;
        std::string name = line.substr(i, j - i);
        if (skipNext) { // the operand of `defined` names a macro; keep it
            skipNext = false;
            i = j;
            continue;
        }
        if (directive && name == "defined") {
            skipNext = true;
            i = j;
            continue;
        }
        auto it = macros.find(name);
        size_t end = 0;
        std::vector<std::string> args;
        if (it == macros.end() || !MatchMacro(it->second, line, i, end, args)) {
            i = j;
            continue;
        }
        std::string text;
        const std::string& t = it->second.text;
        for (size_t k = 0; k < t.size(); k++) {
            if (t[k] == '%' && k + 1 < t.size() && IsDigit(t[k + 1]) && !args.empty()) {
                text += args[t[k + 1] - '0'];
                k++;
            } else {
                text += t[k];
            }
        }
        line = line.substr(0, i) + text + line.substr(end);
        expansionWork += line.size();
        if (expansionWork > kMaxExpansionWork) diag.Error(Msg::TableOverflow, "macro expansion");
        if (++count > kMaxSubstitutions || line.size() > kMaxExpanded) {
            diag.Error(Msg::LineTooLong);
            return false;
        }
    }
    return true;
}

cell ScLexer::ReadEscape(const std::string& s, size_t& i, bool& ok) {
    // s[i] is the character after the control character.
    if (i >= s.size()) {
        ok = false;
        return 0;
    }
    char c = s[i++];
    switch (c) {
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 'e':
        return 27;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    case '\'':
        return '\'';
    case '"':
        return '"';
    case '%':
        return '%';
    default:
        break;
    }
    if (c == ctrlChar) return ctrlChar;
    int64_t v = 0;
    int digits = 0;
    if (c == 'x') {
        while (i < s.size() && isxdigit((unsigned char)s[i]) && digits < 8) {
            char d = s[i++];
            v = v * 16 + (IsDigit(d) ? d - '0' : (tolower(d) - 'a' + 10));
            digits++;
        }
    } else if (IsDigit(c)) {
        v = c - '0';
        digits = 1;
        while (i < s.size() && IsDigit(s[i]) && digits < 10) {
            v = v * 10 + (s[i++] - '0');
            digits++;
        }
    }
    if (digits == 0 || v > 0x7FFFFFFF) {
        ok = false;
        return 0;
    }
    if (i < s.size() && s[i] == ';') i++;
    return cell(v);
}

void ScLexer::Tokenize(const std::string& line, std::vector<Token>& out) {
    size_t i = 0;
    bool first = true;
    bool reported = false;
    while (i < line.size()) {
        unsigned char c = line[i];
        if (IsSpace(c)) {
            i++;
            continue;
        }
        Token t;
        t.file = curFile;
        t.line = curLine;
        t.newline = first;
        if (IsIdentStart(c)) {
            size_t j = i;
            while (j < line.size() && IsIdentChar((unsigned char)line[j]))
                j++;
            t.text = line.substr(i, j - i);
            if (t.text.size() > kMaxNameLength) {
                diag.Error(Msg::InvalidSymbolName, t.text);
                t.text.resize(kMaxNameLength);
            }
            t.kind = KeywordKind(t.text);
            if (t.kind == tIDENT && j < line.size() && line[j] == ':' &&
                (j + 1 >= line.size() || line[j + 1] != ':'))
                t.colonAfter = true;
            i = j;
        } else if (IsDigit(c)) {
            size_t j = i;
            uint64_t v = 0;
            bool overflow = false;
            t.kind = tNUMBER;
            if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
                j += 2;
                while (j < line.size() && isxdigit((unsigned char)line[j])) {
                    char d = line[j++];
                    v = v * 16 + (IsDigit(d) ? d - '0' : (tolower(d) - 'a' + 10));
                    if (v > 0xFFFFFFFFull) overflow = true, v = 0;
                }
            } else if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'b' || line[i + 1] == 'B')) {
                j += 2;
                while (j < line.size() && (line[j] == '0' || line[j] == '1')) {
                    v = v * 2 + (line[j++] - '0');
                    if (v > 0xFFFFFFFFull) overflow = true, v = 0;
                }
            } else {
                while (j < line.size() && IsDigit(line[j])) {
                    v = v * 10 + (line[j++] - '0');
                    if (v > 0xFFFFFFFFull) overflow = true, v = 0;
                }
                if (j + 1 < line.size() && line[j] == '.' && IsDigit(line[j + 1])) {
                    j++;
                    while (j < line.size() && IsDigit(line[j]))
                        j++;
                    if (j < line.size() && (line[j] == 'e' || line[j] == 'E')) {
                        size_t k = j + 1;
                        if (k < line.size() && (line[k] == '-' || line[k] == '+')) k++;
                        if (k < line.size() && IsDigit(line[k])) {
                            j = k;
                            while (j < line.size() && IsDigit(line[j]))
                                j++;
                        }
                    }
                    t.kind = tRATIONAL;
                    if (rationalTag == 0) {
                        diag.Error(Msg::RationalNotEnabled);
                    } else {
                        float f = strtof(line.substr(i, j - i).c_str(), nullptr);
                        if (std::isinf(f)) diag.Error(Msg::NumberTooLarge);
                        uint32_t bits;
                        memcpy(&bits, &f, 4);
                        v = bits;
                    }
                }
            }
            if (overflow) diag.Error(Msg::NumberTooLarge);
            t.value = cell(uint32_t(v));
            t.text = line.substr(i, j - i);
            i = j;
        } else if (c == '\'') {
            size_t j = i + 1;
            bool ok = true;
            cell v = 0;
            if (j < line.size() && line[j] == ctrlChar) {
                j++;
                v = ReadEscape(line, j, ok);
            } else if (j < line.size()) {
                v = (unsigned char)line[j++];
            } else {
                ok = false;
            }
            if (!ok || j >= line.size() || line[j] != '\'') {
                diag.Error(Msg::InvalidCharConstant);
                i = SkipLiteral(line, i, ctrlChar);
            } else {
                i = j + 1;
            }
            t.kind = tNUMBER;
            t.value = v;
            t.text = "'";
        } else if (c == '"' || (c == '!' && i + 1 < line.size() && line[i + 1] == '"')) {
            bool bang = c == '!';
            size_t j = i + (bang ? 2 : 1);
            bool closed = false, ok = true;
            t.kind = tSTRING;
            t.packed = bang != packDefault;
            while (j < line.size()) {
                if (line[j] == '"') {
                    closed = true;
                    j++;
                    break;
                }
                cell ch;
                if (line[j] == ctrlChar) {
                    j++;
                    ch = ReadEscape(line, j, ok);
                } else {
                    ch = (unsigned char)line[j++];
                }
                t.string.push_back(ch);
            }
            if (!closed || !ok) diag.Error(Msg::InvalidString);
            if (t.packed) {
                for (cell ch : t.string)
                    if (ch < 0 || ch > 255) {
                        diag.Error(Msg::PackedCharRange);
                        break;
                    }
            }
            t.text = "\"";
            i = j;
        } else {
            t.kind = 0;
            for (const OpSpelling& op : kOps) {
                size_t n = strlen(op.text);
                if (line.compare(i, n, op.text) == 0) {
                    t.kind = op.kind;
                    i += n;
                    break;
                }
            }
            if (t.kind == 0) {
                if (c != 0 && strchr(kSingleOps, c)) {
                    t.kind = c;
                    i++;
                } else {
                    if (!reported) diag.Error(Msg::InvalidCharacter, std::to_string(c));
                    reported = true;
                    i++;
                    continue;
                }
            }
            t.text = TokenName(t.kind);
        }
        first = false;
        out.push_back(std::move(t));
    }
}

cell ScLexer::EvalLine(const std::string& rest) {
    std::string line = rest;
    if (!Substitute(line, true)) return 0;
    std::vector<Token> tokens;
    Tokenize(line, tokens);
    Token end;
    end.file = curFile;
    end.line = curLine;
    tokens.push_back(end);
    return evalConst ? evalConst(tokens) : 0;
}

void ScLexer::Directive(const std::string& text) {
    size_t i = 1;
    while (i < text.size() && IsSpace((unsigned char)text[i]))
        i++;
    size_t j = i;
    while (j < text.size() && IsIdentChar((unsigned char)text[j]))
        j++;
    std::string word = text.substr(i, j - i);
    std::string rest = Trim(text.substr(j));

    // Conditional compilation is tracked even inside skipped regions.
    if (word == "if") {
        if (ifs.size() >= size_t(kMaxIfNesting)) {
            diag.Error(Msg::TableOverflow, "#if nesting");
            return;
        }
        bool parent = Active();
        bool value = parent && EvalLine(rest) != 0;
        ifs.push_back({value, parent, value, false});
        return;
    }
    if (word == "elseif" || word == "else" || word == "endif") {
        if (ifs.size() <= (files.empty() ? 0 : files.back().ifBase)) {
            diag.Error(Msg::NoMatchingIf);
            return;
        }
        IfState& s = ifs.back();
        if (word == "endif") {
            ifs.pop_back();
        } else if (word == "else") {
            if (s.seenElse) diag.Error(Msg::MultipleElse);
            s.seenElse = true;
            s.active = s.parent && !s.taken;
            s.taken = s.taken || s.active;
        } else {
            if (s.seenElse) diag.Error(Msg::ElseifAfterElse);
            s.active = s.parent && !s.taken && EvalLine(rest) != 0;
            s.taken = s.taken || s.active;
        }
        return;
    }
    if (!Active()) return;

    if (word == "include" || word == "tryinclude") {
        bool system = false;
        std::string name = rest;
        if (!name.empty() && (name[0] == '<' || name[0] == '"')) {
            char close = name[0] == '<' ? '>' : '"';
            system = name[0] == '<';
            size_t e = name.find(close, 1);
            if (e == std::string::npos) {
                diag.Error(Msg::InvalidString);
                return;
            }
            name = name.substr(1, e - 1);
        }
        if (name.empty()) {
            diag.Error(Msg::CannotRead, name);
            return;
        }
        Include(name, system, word == "tryinclude");
    } else if (word == "define") {
        size_t k = 0;
        while (k < rest.size() && !IsSpace((unsigned char)rest[k]))
            k++;
        Macro m;
        m.pattern = rest.substr(0, k);
        m.text = Trim(rest.substr(k));
        if (m.pattern.empty() || !IsIdentStart((unsigned char)m.pattern[0])) {
            diag.Error(Msg::DefinePattern);
            return;
        }
        size_t n = 0;
        while (n < m.pattern.size() && IsIdentChar((unsigned char)m.pattern[n]))
            n++;
        std::string name = m.pattern.substr(0, n);
        if (macros.count(name)) diag.Error(Msg::Redefinition, name);
        macros[name] = m;
    } else if (word == "undef") {
        macros.erase(rest);
    } else if (word == "endinput") {
        if (!files.empty()) files.back().pos = files.back().text.size();
    } else if (word == "error") {
        diag.Error(Msg::UserError, rest);
    } else if (word == "assert") {
        if (EvalLine(rest) == 0) diag.Error(Msg::AssertionFailed, rest);
    } else if (word == "pragma") {
        size_t k = 0;
        while (k < rest.size() && IsIdentChar((unsigned char)rest[k]))
            k++;
        std::string name = rest.substr(0, k);
        std::string arg = Trim(rest.substr(k));
        long number = strtol(arg.c_str(), nullptr, 0);
        if (name == "ctrlchar") {
            if (arg.size() >= 3 && arg[0] == '\'' && arg[2] == '\'')
                ctrlChar = (unsigned char)arg[1];
            else if (number > 0 && number < 128)
                ctrlChar = int(number);
            else
                diag.Error(Msg::InvalidCharConstant);
        } else if (name == "semicolon") {
            semicolonRequired = number != 0;
        } else if (name == "pack") {
            packDefault = number != 0;
        } else if (name == "rational") {
            size_t e = 0;
            while (e < arg.size() && IsIdentChar((unsigned char)arg[e]))
                e++;
            std::string tag = arg.substr(0, e);
            if (tag.empty() || !tagId)
                diag.Error(Msg::InvalidSymbolName, arg);
            else
                rationalTag = tagId(tag);
        } else if (name == "dynamic") {
            if (number < 64 || number > long(amx::kMaxMemory / 8))
                diag.Error(Msg::CodeTooLarge);
            else
                dynamicCells = cell(number);
        } else if (name == "unused") {
            std::stringstream ss(arg);
            std::string item;
            while (std::getline(ss, item, ','))
                unusedNames.insert(Trim(item));
        } else if (name == "tabsize" || name == "library") {
            // accepted, nothing to do
        } else {
            diag.Error(Msg::UnknownPragma);
        }
    } else {
        diag.Error(Msg::UnknownDirective);
    }
}

bool ScLexer::ProcessLine() {
    std::string line;
    if (!ReadLine(line)) return false;
    size_t i = 0;
    while (i < line.size() && IsSpace((unsigned char)line[i]))
        i++;
    if (i < line.size() && line[i] == '#') {
        Directive(line.substr(i));
        return true;
    }
    if (!Active()) return true;
    if (!Substitute(line, false)) return true;
    std::vector<Token> tokens;
    Tokenize(line, tokens);
    for (Token& t : tokens)
        queue.push_back(std::move(t));
    return true;
}

Token ScLexer::Next() {
    while (queue.empty()) {
        if (!ProcessLine()) {
            Token t;
            t.kind = tEOF;
            t.file = curFile;
            t.line = curLine;
            t.newline = true;
            return t;
        }
    }
    Token t = std::move(queue.front());
    queue.pop_front();
    diag.SetPosition(t.file, t.line);
    return t;
}

} // namespace sc
