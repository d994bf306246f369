// ScToken.cpp — keyword table, token spellings for messages, and the operator of each
// compound assignment.
#include "script/ScToken.h"

namespace sc {

namespace {
const char* const kKeywords[] = {"assert",  "break", "case",   "char",  "const",    "continue", "default",
                                 "defined", "do",    "else",   "enum",  "exit",     "for",      "forward",
                                 "goto",    "if",    "native", "new",   "operator", "public",   "return",
                                 "sizeof",  "sleep", "static", "stock", "switch",   "tagof",    "while"};
const char* const kOperators[] = {"==", "!=", "<=", ">=", "<<", ">>", ">>>", "&&",  "||",   "++", "--", "...",
                                  "..", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", ">>>=", "&=", "|=", "^="};
} // namespace

int KeywordKind(const std::string& word) {
    for (int k = kwFirst; k < kwLast; k++)
        if (word == kKeywords[k - kwFirst]) return k;
    return tIDENT;
}

std::string TokenName(int kind) {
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

} // namespace sc
