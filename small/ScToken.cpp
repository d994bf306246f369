// ScToken.cpp — keyword table, token spellings for messages, the operator of each
// compound assignment, and the text helpers the lexer's files share.
#include "small/ScToken.h"

namespace sc {

namespace {
// Maps token kinds to their spellings and back through two tables indexed by the distance from the
// first kind of a group. The order of each table must therefore match the token enum: keywords
// from kwFirst up to kwLast, operators from tEQ to tXORA. The remaining functions reduce compound
// assignments to their operators and scan plain text.
const char* const kKeywords[] = {"assert",  "break", "case",   "char",  "const",    "continue", "default",
                                 "defined", "do",    "else",   "enum",  "exit",     "for",      "forward",
                                 "goto",    "if",    "native", "new",   "operator", "public",   "return",
                                 "sizeof",  "sleep", "static", "stock", "switch",   "tagof",    "while"};
const char* const kOperators[] = {"==", "!=", "<=", ">=", "<<", ">>", ">>>", "&&",  "||",   "++", "--", "...",
                                  "..", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", ">>>=", "&=", "|=", "^="};
} // namespace

// The match is exact, case included; any other word is an identifier.
int KeywordKind(const std::string& word) {
    for (int k = kwFirst; k < kwLast; k++)
        if (word == kKeywords[k - kwFirst]) return k;
    return tIDENT;
}

std::string TokenName(int kind) {
    // Kinds below 256 are the characters themselves, so '+' is spelled "+".
    if (kind < 256) return std::string(1, char(kind));
    if (kind >= kwFirst && kind < kwLast) return kKeywords[kind - kwFirst];
    if (kind >= tEQ && kind <= tXORA) return kOperators[kind - tEQ];
    switch (kind) {
    case tEOF:
        return "-end of file-";
    case tIDENT:
        return "-identifier-";
    case tNUMBER:
        return "-number-";
    case tRATIONAL:
        return "-rational number-";
    case tSTRING:
        return "-string-";
    }
    return "?";
}

// Gives 0 for plain = and for any other token that is not a compound assignment.
int CompoundToBinary(int op) {
    switch (op) {
    case tADDA:
        return '+';
    case tSUBA:
        return '-';
    case tMULA:
        return '*';
    case tDIVA:
        return '/';
    case tMODA:
        return '%';
    case tSHLA:
        return tSHL;
    case tSHRA:
        return tSHR;
    case tSHRUA:
        return tSHRU;
    case tANDA:
        return '&';
    case tORA:
        return '|';
    case tXORA:
        return '^';
    }
    return 0;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpace((unsigned char)s[a]))
        a++;
    while (b > a && IsSpace((unsigned char)s[b - 1]))
        b--;
    // For text of spaces alone a meets b and the result is empty.
    return s.substr(a, b - a);
}

// i must stand on the opening quote. Returns the index just past the closing one, or the end of
// the text if there is none. With ctrl '^', "a^"b" skips the quote at index 3 and returns 6.
size_t SkipLiteral(const std::string& s, size_t i, int ctrl) {
    char quote = s[i++];
    while (i < s.size()) {
        // A control character in last place is taken as ordinary, so i cannot run past the end.
        if (s[i] == ctrl && i + 1 < s.size()) {
            i += 2;
            continue;
        }
        if (s[i++] == quote) break;
    }
    return i;
}

} // namespace sc
