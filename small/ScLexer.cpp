// ScLexer.cpp — the lexer of the Small compiler: source files and includes, lines with
// comments removed, tokens; the directives and macros are in ScLexerPreprocess.cpp
// (see ScLexer.h).
#include "small/ScLexer.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sc {

namespace {

struct OpSpelling {
    const char* text;
    int kind;
};
// Tokenize takes the first entry that matches, so a longer operator must stand before its own
// prefixes: with ">>" first, ">>>=" would be read as ">>" and ">=".
const OpSpelling kOps[] = {
    {">>>=", tSHRUA}, {">>>", tSHRU}, {"<<=", tSHLA}, {">>=", tSHRA},  {"...", tELLIPSIS}, {"==", tEQ},
    {"!=", tNE},      {"<=", tLE},    {">=", tGE},    {"<<", tSHL},    {">>", tSHR},       {"&&", tLAND},
    {"||", tLOR},     {"++", tINC},   {"--", tDEC},   {"..", tDBLDOT}, {"+=", tADDA},      {"-=", tSUBA},
    {"*=", tMULA},    {"/=", tDIVA},  {"%=", tMODA},  {"&=", tANDA},   {"|=", tORA},       {"^=", tXORA}};
const char kSingleOps[] = "+-*/%&|^~!=<>()[]{},;:?.";

} // namespace

ScLexer::ScLexer(ScDiag& diag, std::vector<std::string> includeDirs)
    : diag(diag), includeDirs(std::move(includeDirs)) {}

// Gives false for a directory or a file that can't be opened, without a message; the callers
// decide whether that is an error. On success the file is on top of the stack and its canonical
// path is in `included`.
bool ScLexer::PushFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    SourceFile f;
    char buffer[65536];
    // The last read is usually short and ends the loop; gcount tells how much of it is valid.
    // 70000 bytes arrive as 65536 and 4464. Testing the size after each chunk stops a huge file
    // early.
    while (in) {
        in.read(buffer, sizeof buffer);
        f.text.append(buffer, size_t(in.gcount()));
        if (f.text.size() > kMaxFileSize) {
            diag.Error(Msg::TableOverflow, "file size");
            return false;
        }
    }
    // The canonical form makes different spellings of one path, such as "a/../x.inc" and "x.inc",
    // the same key for Include. If it can't be formed, the path as given is the key.
    std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) canonical = path;
    included.insert(canonical);
    PushText(path, std::move(f.text));
    return true;
}

// Puts a text on top of the stack, so ReadLine takes its lines before the rest of the file below.
// totalSource adds up the sizes over all pushed texts, which limits the sum as well as the single
// file.
void ScLexer::PushText(const std::string& path, std::string text) {
    totalSource += text.size();
    if (totalSource > kMaxTotalSource) diag.Error(Msg::TableOverflow, "source size");
    SourceFile f;
    f.text = std::move(text);
    f.diagFile = diag.AddFile(path);
    // The directory keeps its slash so that Include can simply append a name: "lib/a.p" gives
    // "lib/", and a path without a slash gives an empty string.
    size_t slash = path.find_last_of('/');
    f.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // The number of conditionals open on entry; ReadLine compares against it at the end of the
    // file to find those this file left open.
    f.ifBase = ifs.size();
    files.push_back(std::move(f));
}

// Starts from a text in memory; unlike PushFile it does not enter the name in `included`.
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

// True means the file was pushed or had been read before; in the second case no new lines follow.
// The first candidate that can be opened wins. With tryOnly a file that isn't found gives false
// without a message.
bool ScLexer::Include(const std::string& rawName, bool system, bool tryOnly) {
    std::string name = rawName;
    size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // Only the last path part is searched for a dot: "v1.2/core" becomes "v1.2/core.inc", while
    // "core.p" stays as it is.
    if (last.find('.') == std::string::npos) name += ".inc";
    if (files.size() >= size_t(kMaxIncludeDepth)) {
        diag.Error(Msg::TableOverflow, "include depth");
        return false;
    }
    std::vector<std::string> candidates;
    if (!name.empty() && name[0] == '/') {
        candidates.push_back(name);
    } else {
        // The directory of the file now being read comes before the include directories, unless
        // `system` is set; an absolute name uses neither.
        if (!system && !files.empty()) candidates.push_back(files.back().dir + name);
        for (const std::string& dir : includeDirs)
            candidates.push_back(dir.empty() ? name : dir + "/" + name);
    }
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
        if (ec) canonical = path;
        // This also ends circular includes, since PushFile records a file before its first line is
        // processed.
        if (included.count(canonical)) return true; // a file is read only once
        if (PushFile(path)) return true;
    }
    if (!tryOnly) diag.Error(Msg::CannotRead, rawName);
    return false;
}

// Takes the next line from the top file, dropping files that have ended, so reading resumes in the
// including file after its #include line. False means that no file is left.
bool ScLexer::ReadLine(std::string& line) {
    while (!files.empty()) {
        SourceFile& f = files.back();
        if (f.pos >= f.text.size()) {
            curFile = f.diagFile;
            diag.SetPosition(curFile, f.line);
            if (f.inComment) diag.Error(Msg::ExpectedToken, "*/", "-end of file-");
            // Conditionals opened in this file are closed here, so they can't affect the file that
            // included it. With ifBase 1 and three open, two are dropped and one error is given.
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
            // pos goes past the newline; after a last line without one it lies beyond the text,
            // which the >= test above accepts as the end.
            line.assign(f.text, f.pos, end - f.pos);
            f.pos = end + 1;
        }
        // inComment belongs to the file, so a block comment carries over to its next line but not
        // into another file.
        StripComments(line, f.inComment);
        return true;
    }
    return false;
}

// Removes comments before directives and tokens are looked for. Literals are copied whole, so
// "a//b" in quotes keeps its slashes.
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

// Leaves i after the escape. ok is only ever set to false, so the caller must start it as true,
// and one bad escape marks a whole string.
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
        // At most 8 hexadecimal or 10 decimal digits are taken, so v can't overflow its 64 bits
        // before the range test below.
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
    // No digits means an unknown letter or an x without a number; values above 0x7FFFFFFF are
    // refused too.
    if (digits == 0 || v > 0x7FFFFFFF) {
        ok = false;
        return 0;
    }
    // The optional semicolon ends the number, so a digit can follow as text: after the control
    // character, 65;1 gives 65 and then '1'.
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
        // Marks the first token of a line. `first` is cleared only once a token is stored, so a
        // skipped invalid character doesn't take the mark.
        t.newline = first;
        if (IsIdentStart(c)) {
            i = ReadName(line, i, t);
        } else if (IsDigit(c)) {
            i = ReadNumber(line, i, t);
        } else if (c == '\'') {
            i = ReadCharacter(line, i, t);
        } else if (c == '"' || (c == '!' && i + 1 < line.size() && line[i + 1] == '"')) {
            i = ReadString(line, i, t);
        } else {
            t.kind = 0;
            for (const OpSpelling& op : kOps) {
                size_t n = strlen(op.text);
                // Near the end of the line compare sees fewer than n characters and finds them
                // unequal, so nothing is read past the end.
                if (line.compare(i, n, op.text) == 0) {
                    t.kind = op.kind;
                    i += n;
                    break;
                }
            }
            if (t.kind == 0) {
                // strchr also finds the terminating zero, so a zero byte in the source must be
                // ruled out first. A single-character operator uses its character code as its
                // kind.
                if (c != 0 && strchr(kSingleOps, c)) {
                    t.kind = c;
                    i++;
                } else {
                    // One message per line is enough; further invalid characters are skipped
                    // silently.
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

// Each of these reads one token starting at line[i] into t and gives the index after it.
size_t ScLexer::ReadName(const std::string& line, size_t i, Token& t) {
    size_t j = i;
    while (j < line.size() && IsIdentChar((unsigned char)line[j]))
        j++;
    t.text = line.substr(i, j - i);
    // Only the stored text is cut; j is already past the full name, so the rest doesn't turn into
    // a second token. Names that differ only after the limit become the same.
    if (t.text.size() > kMaxNameLength) {
        diag.Error(Msg::InvalidSymbolName, t.text);
        t.text.resize(kMaxNameLength);
    }
    t.kind = KeywordKind(t.text);
    // Only a colon directly after the name counts, and "::" does not. The colon isn't consumed and
    // follows as its own token.
    if (t.kind == tIDENT && j < line.size() && line[j] == ':' && (j + 1 >= line.size() || line[j + 1] != ':'))
        t.colonAfter = true;
    return j;
}

// Decimal, hexadecimal and binary integers; rational literals once they are enabled.
size_t ScLexer::ReadNumber(const std::string& line, size_t i, Token& t) {
    unsigned char c = line[i];
    size_t j = i;
    uint64_t v = 0;
    bool overflow = false;
    t.kind = tNUMBER;
    if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
        j += 2;
        while (j < line.size() && isxdigit((unsigned char)line[j])) {
            char d = line[j++];
            v = v * 16 + (IsDigit(d) ? d - '0' : (tolower(d) - 'a' + 10));
            // Setting v back to 0 keeps it from wrapping on a long literal, while the loop still
            // consumes all the digits; the error is then given once.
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
        // The dot needs a digit after it, so "1..5" stays a number, "..", and a number.
        if (j + 1 < line.size() && line[j] == '.' && IsDigit(line[j + 1])) {
            j++;
            while (j < line.size() && IsDigit(line[j]))
                j++;
            if (j < line.size() && (line[j] == 'e' || line[j] == 'E')) {
                size_t k = j + 1;
                if (k < line.size() && (line[k] == '-' || line[k] == '+')) k++;
                // The exponent is taken only if it has a digit; otherwise j stays before the 'e',
                // which starts the next token.
                if (k < line.size() && IsDigit(line[k])) {
                    j = k;
                    while (j < line.size() && IsDigit(line[j]))
                        j++;
                }
            }
            t.kind = tRATIONAL;
            // Without a rational tag the token is still tRATIONAL, and v keeps the integer part:
            // 3.14 gives 3.
            if (rationalTag == 0) {
                diag.Error(Msg::RationalNotEnabled);
            } else {
                float f = strtof(line.substr(i, j - i).c_str(), nullptr);
                if (std::isinf(f)) diag.Error(Msg::NumberTooLarge);
                uint32_t bits;
                // The cell holds the bit pattern of the float, not a rounded number: 1.5 is stored
                // as 0x3FC00000.
                memcpy(&bits, &f, 4);
                v = bits;
            }
        }
    }
    if (overflow) diag.Error(Msg::NumberTooLarge);
    t.value = cell(uint32_t(v));
    t.text = line.substr(i, j - i);
    return j;
}

// A character constant becomes a plain tNUMBER, so 'A' has the value 65.
size_t ScLexer::ReadCharacter(const std::string& line, size_t i, Token& t) {
    size_t end;
    size_t j = i + 1;
    bool ok = true;
    cell v = 0;
    if (j < line.size() && line[j] == ctrlChar) {
        j++;
        v = ReadEscape(line, j, ok);
    } else if (j < line.size()) {
        // The cast keeps bytes from 128 up positive where char is signed.
        v = (unsigned char)line[j++];
    } else {
        ok = false;
    }
    if (!ok || j >= line.size() || line[j] != '\'') {
        diag.Error(Msg::InvalidCharConstant);
        // After an error, reading goes on behind the whole literal, so the rest of something like
        // 'ab' doesn't cause more messages.
        end = SkipLiteral(line, i, ctrlChar);
    } else {
        end = j + 1;
    }
    t.kind = tNUMBER;
    t.value = v;
    t.text = "'";
    return end;
}

// "text" or !"text" (packed unless the default is packed).
size_t ScLexer::ReadString(const std::string& line, size_t i, Token& t) {
    unsigned char c = line[i];
    bool bang = c == '!';
    size_t j = i + (bang ? 2 : 1);
    bool closed = false, ok = true;
    t.kind = tSTRING;
    // The '!' reverses the default: it packs when strings are normally unpacked and unpacks when
    // packDefault is set.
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
    // A string can't continue on the next line. A faulty one still gives a token with the
    // characters read so far.
    if (!closed || !ok) diag.Error(Msg::InvalidString);
    // An escape can give more than a byte: 300 is accepted in an unpacked string but reported in a
    // packed one, once per string.
    if (t.packed) {
        for (cell ch : t.string)
            if (ch < 0 || ch > 255) {
                diag.Error(Msg::PackedCharRange);
                break;
            }
    }
    t.text = "\"";
    return j;
}

// False means the end of all input. True doesn't promise tokens: directives, skipped lines and
// blank lines add none to the queue.
bool ScLexer::ProcessLine() {
    std::string line;
    if (!ReadLine(line)) return false;
    size_t i = 0;
    while (i < line.size() && IsSpace((unsigned char)line[i]))
        i++;
    // Directives come before the Active() test, so those inside skipped text still reach
    // Directive.
    if (i < line.size() && line[i] == '#') {
        Directive(line.substr(i));
        return true;
    }
    if (!Active()) return true;
    // Works on the text before it is split into tokens; on false the line is dropped.
    if (!Substitute(line, false)) return true;
    std::vector<Token> tokens;
    Tokenize(line, tokens);
    for (Token& t : tokens)
        queue.push_back(std::move(t));
    return true;
}

Token ScLexer::Next() {
    // A loop, since a processed line may leave the queue empty. At the end of input each further
    // call gives tEOF again.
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
    // Messages from the caller then refer to the line of this token, wherever reading has got to.
    diag.SetPosition(t.file, t.line);
    return t;
}

} // namespace sc
