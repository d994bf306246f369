// ScToken.h — tokens of the Small compiler's lexer: kinds, keywords, the token record and
// the character classes of source text.
// Needs only the standard library and the cell type of small/AmxFormat.h.
#pragma once

#include "small/AmxFormat.h"

#include <string>
#include <vector>

namespace sc {

using amx::cell;

// Single-character operators use their character as kind; everything else starts at 256.
enum TokenKind : int {
    tEOF = 256,
    tIDENT,
    tNUMBER,   // integer or character constant
    tRATIONAL, // rational literal (IEEE single bits in value)
    tSTRING,
    // multi-character operators
    tEQ,       // ==
    tNE,       // !=
    tLE,       // <=
    tGE,       // >=
    tSHL,      // <<
    tSHR,      // >>
    tSHRU,     // >>>
    tLAND,     // &&
    tLOR,      // ||
    tINC,      // ++
    tDEC,      // --
    tELLIPSIS, // ...
    tDBLDOT,   // ..
    tADDA,     // +=
    tSUBA,
    tMULA,
    tDIVA,
    tMODA,
    tSHLA,
    tSHRA,
    tSHRUA,
    tANDA,
    tORA,
    tXORA,
    // keywords
    kwFirst,
    kwAssert = kwFirst,
    kwBreak,
    kwCase,
    kwChar,
    kwConst,
    kwContinue,
    kwDefault,
    kwDefined,
    kwDo,
    kwElse,
    kwEnum,
    kwExit,
    kwFor,
    kwForward,
    kwGoto,
    kwIf,
    kwNative,
    kwNew,
    kwOperator,
    kwPublic,
    kwReturn,
    kwSizeof,
    kwSleep,
    kwStatic,
    kwStock,
    kwSwitch,
    kwTagof,
    kwWhile,
    kwLast
};

struct Token {
    int kind = tEOF;
    std::string text;         // identifier name, operator spelling
    cell value = 0;           // numbers and characters
    std::vector<cell> string; // characters of a string literal (unpacked, no terminator)
    bool packed = false;      // string literal is packed
    bool newline = false;     // first token on its line
    bool colonAfter = false;  // identifier directly followed by ':' (a tag or a label)
    int file = 0;
    int line = 0;
};

// Spelling of a token kind for messages ("expected token: ";"").
std::string TokenName(int kind);
// Keyword kind of an identifier, or tIDENT.
int KeywordKind(const std::string& word);
// Character classes of source text (c is an unsigned char value).
inline bool IsIdentStart(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@';
}
inline bool IsIdentChar(int c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
inline bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
inline bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
// The text without the blanks at either end.
std::string Trim(const std::string& s);
// Skips a string or character literal starting at s[i] (the quote); returns the index
// after it (or the end of the line when it is not closed). ctrl is the escape character.
size_t SkipLiteral(const std::string& s, size_t i, int ctrl);

// The binary operator of a compound assignment (tADDA gives '+'); 0 for any other kind.
int CompoundToBinary(int kind);

} // namespace sc
