// ScDiag.cpp — message texts and formatting for the compiler. Texts stay short so that
// a message fits a 60-column console after wrapping.
#include "script/ScDiag.h"

#include <map>

namespace sc {

namespace {

// %1 and %2 stand for the message arguments.
const std::map<int, const char*>& Texts() {
    static const std::map<int, const char*> texts = {
        {1, "expected token: \"%1\", but found \"%2\""},
        {2, "only one statement may follow each \"case\""},
        {3, "local variable declaration needs a compound block"},
        {4, "function \"%1\" is not implemented"},
        {5, "function may not have arguments"},
        {6, "must be assigned to an array"},
        {7, "operator cannot be redefined"},
        {8, "must be a constant expression; assumed zero"},
        {9, "invalid array size (negative or zero)"},
        {10, "invalid function or declaration"},
        {11, "invalid outside functions"},
        {12, "invalid function call, not a valid address"},
        {13, "no entry point (no public functions)"},
        {14, "invalid statement; not in switch"},
        {15, "\"default\" must be the last case in switch"},
        {16, "multiple defaults in \"switch\""},
        {17, "undefined symbol \"%1\""},
        {18, "initialization data exceeds declared size"},
        {19, "not a label: \"%1\""},
        {20, "invalid symbol name \"%1\""},
        {21, "symbol already defined: \"%1\""},
        {22, "must be lvalue (non-constant)"},
        {23, "array assignment must be simple assignment"},
        {24, "\"break\" or \"continue\" is out of context"},
        {25, "function heading differs from prototype"},
        {26, "no matching \"#if...\""},
        {27, "invalid character constant"},
        {28, "invalid subscript (not an array or too many)"},
        {29, "invalid expression, assumed zero"},
        {30, "compound statement not closed at end of file"},
        {31, "unknown directive"},
        {32, "array index out of bounds (variable \"%1\")"},
        {33, "array must be indexed (variable \"%1\")"},
        {34, "argument does not have a default value (argument %1)"},
        {35, "argument type mismatch (argument %1)"},
        {36, "empty statement"},
        {37, "invalid string (possibly non-terminated string)"},
        {38, "extra characters on line"},
        {39, "constant symbol has no size"},
        {40, "duplicate \"case\" label (value %1)"},
        {41, "invalid ellipsis, array size is not known"},
        {42, "invalid combination of class specifiers"},
        {43, "character constant exceeds range for packed string"},
        {45, "too many function arguments"},
        {46, "unknown array size (variable \"%1\")"},
        {47, "array sizes do not match, or destination too small"},
        {48, "array dimensions do not match"},
        {50, "invalid range"},
        {51, "invalid subscript, use \"[ ]\" on major dimensions"},
        {52, "multi-dimensional arrays must be fully initialized"},
        {53, "exceeding maximum number of dimensions"},
        {54, "unmatched closing brace"},
        {55, "start of function body without function header"},
        {56, "arrays, locals and arguments cannot be public"},
        {59, "function argument may not have a default value"},
        {60, "multiple \"#else\" directives between #if ... #endif"},
        {61, "\"#elseif\" directive follows an \"#else\" directive"},
        {62, "number of operands does not fit the operator"},
        {64, "cannot change predefined operators"},
        {66, "operator argument may not be a reference or array"},
        {67, "variable cannot be both a reference and an array"},
        {70, "rational number support was not enabled"},
        {72, "\"sizeof\" operator is invalid on functions"},
        {73, "function argument must be an array (argument %1)"},
        {74, "#define pattern must start with a letter"},
        {75, "input line too long (after substitutions)"},
        {76, "syntax error in the expression, or invalid call"},
        {78, "function uses both \"return\" and \"return <value>\""},
        {79, "inconsistent return types (array & non-array)"},
        {80, "unknown symbol, or not a constant symbol \"%1\""},
        {90, "invalid character in source (code %1)"},
        {91, "\"%1\" is not a function"},
        {92, "division by zero in constant expression"},
        {93, "array is too large"},
        {94, "number is too large"},
        {95, "nesting too deep"},
        {96, "too many case values in \"switch\" (at most %1)"},
        {100, "cannot read from file: \"%1\""},
        {101, "cannot write to file: \"%1\""},
        {102, "table overflow: \"%1\""},
        {105, "numeric overflow, exceeding capacity"},
        {106, "compiled script exceeds the maximum memory size"},
        {107, "too many error messages"},
        {110, "assertion failed: %1"},
        {111, "user error: %1"},
        {200, "symbol \"%1\" is truncated to 31 characters"},
        {201, "redefinition of constant/macro \"%1\""},
        {202, "number of arguments does not match definition"},
        {203, "symbol is never used: \"%1\""},
        {204, "symbol is assigned a value that is never used: \"%1\""},
        {205, "redundant code: constant expression is zero"},
        {206, "redundant test: constant expression is non-zero"},
        {207, "unknown #pragma"},
        {209, "function \"%1\" should return a value"},
        {211, "possibly unintended assignment"},
        {213, "tag mismatch"},
        {215, "expression has no effect"},
        {219, "local variable \"%1\" shadows a variable"},
        {224, "indeterminate array size in \"sizeof\" (\"%1\")"},
        {225, "unreachable code"},
    };
    return texts;
}

std::string Format(int number, const std::string& arg, const std::string& arg2) {
    auto it = Texts().find(number);
    std::string text = it != Texts().end() ? it->second : "unknown message";
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? arg : arg2;
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Message arguments come from the source: keep them short and printable.
std::string Clean(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= 24) {
            out += "...";
            break;
        }
        out += (c >= 32 && c < 127) ? char(c) : '?';
    }
    return out;
}

} // namespace

int ScDiag::AddFile(const std::string& path) {
    size_t slash = path.find_last_of('/');
    files.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    return int(files.size()) - 1;
}

void ScDiag::Print(const std::string& text) {
    std::string line = text + "\n";
    sink(line.c_str());
}

void ScDiag::Error(int number, const std::string& arg, const std::string& arg2) {
    ErrorAt(curFile, curLine, number, arg, arg2);
}

void ScDiag::ErrorAt(int file, int line, int number, const std::string& arg, const std::string& arg2) {
    bool warning = number >= 200;
    if (warning && disabled.count(number)) return;
    std::string where =
        files.empty() ? std::string("sc") : Clean(files[file]) + "(" + std::to_string(line) + ")";
    char num[8];
    snprintf(num, sizeof num, "%03d", number);
    const char* kind = warning ? "warning" : number >= 100 ? "fatal error" : "error";
    Print(where + " : " + kind + " " + num + ": " + Format(number, Clean(arg), Clean(arg2)));
    if (warning) {
        warnings++;
        return;
    }
    errors++;
    if (number >= 100 && number < 200) throw FatalError{};
    if (errors >= kMaxErrors) {
        errors++;
        Print(where + " : fatal error 107: " + Format(107, "", ""));
        throw FatalError{};
    }
}

} // namespace sc
