// ScDiag.cpp — message texts and formatting for the compiler. Texts stay short so that
// a message fits a 60-column console after wrapping.
#include "small/ScDiag.h"

#include <cstdio>
#include <map>

namespace sc {

namespace {

// The text of every message of ScDiag.h; %1 and %2 stand for the message arguments.
const std::map<Msg, const char*>& Texts() {
    // Turns message ids into lines of text for the caller's sink and keeps the error and warning
    // counts that decide the outcome of a compile. Error adds the current position and passes on
    // to ErrorAt, which drops disabled warnings, joins the parts made by Clean, Heading and
    // Format, and sends the line through Print. The number behind a Msg sets its severity: below
    // 100 an error, from 100 to 199 fatal, from 200 a warning. Fatal errors, and too many ordinary
    // ones, end the compile by throwing FatalError, which ScCompileSource catches.
    static const std::map<Msg, const char*> texts = {
        {Msg::ExpectedToken, "expected token: \"%1\", but found \"%2\""},
        {Msg::OneStatementPerCase, "only one statement may follow each \"case\""},
        {Msg::DeclarationNeedsBlock, "local variable declaration needs a compound block"},
        {Msg::NotImplemented, "function \"%1\" is not implemented"},
        {Msg::NoArgumentsAllowed, "function may not have arguments"},
        {Msg::MustAssignToArray, "must be assigned to an array"},
        {Msg::OperatorRedefined, "operator cannot be redefined"},
        {Msg::NotConstant, "must be a constant expression; assumed zero"},
        {Msg::InvalidArraySize, "invalid array size (negative or zero)"},
        {Msg::InvalidDeclaration, "invalid function or declaration"},
        {Msg::InvalidOutsideFunctions, "invalid outside functions"},
        {Msg::InvalidCallAddress, "invalid function call, not a valid address"},
        {Msg::NoEntryPoint, "no entry point (no public functions)"},
        {Msg::NotInSwitch, "invalid statement; not in switch"},
        {Msg::DefaultNotLast, "\"default\" must be the last case in switch"},
        {Msg::MultipleDefaults, "multiple defaults in \"switch\""},
        {Msg::UndefinedSymbol, "undefined symbol \"%1\""},
        {Msg::InitExceedsSize, "initialization data exceeds declared size"},
        {Msg::NotALabel, "not a label: \"%1\""},
        {Msg::InvalidSymbolName, "invalid symbol name \"%1\""},
        {Msg::AlreadyDefined, "symbol already defined: \"%1\""},
        {Msg::NotLvalue, "must be lvalue (non-constant)"},
        {Msg::ArrayAssignNotSimple, "array assignment must be simple assignment"},
        {Msg::BreakOutOfContext, "\"break\" or \"continue\" is out of context"},
        {Msg::HeadingDiffers, "function heading differs from prototype"},
        {Msg::NoMatchingIf, "no matching \"#if...\""},
        {Msg::InvalidCharConstant, "invalid character constant"},
        {Msg::InvalidSubscript, "invalid subscript (not an array or too many)"},
        {Msg::InvalidExpression, "invalid expression, assumed zero"},
        {Msg::BlockNotClosed, "compound statement not closed at end of file"},
        {Msg::UnknownDirective, "unknown directive"},
        {Msg::IndexOutOfBounds, "array index out of bounds (variable \"%1\")"},
        {Msg::MustBeIndexed, "array must be indexed (variable \"%1\")"},
        {Msg::NoDefaultValue, "argument does not have a default value (argument %1)"},
        {Msg::ArgumentTypeMismatch, "argument type mismatch (argument %1)"},
        {Msg::EmptyStatement, "empty statement"},
        {Msg::InvalidString, "invalid string (possibly non-terminated string)"},
        {Msg::ExtraCharacters, "extra characters on line"},
        {Msg::ConstantHasNoSize, "constant symbol has no size"},
        {Msg::DuplicateCase, "duplicate \"case\" label (value %1)"},
        {Msg::InvalidEllipsis, "invalid ellipsis, array size is not known"},
        {Msg::InvalidSpecifiers, "invalid combination of class specifiers"},
        {Msg::PackedCharRange, "character constant exceeds range for packed string"},
        {Msg::TooManyArguments, "too many function arguments"},
        {Msg::UnknownArraySize, "unknown array size (variable \"%1\")"},
        {Msg::ArraySizesDiffer, "array sizes do not match, or destination too small"},
        {Msg::ArrayDimensionsDiffer, "array dimensions do not match"},
        {Msg::InvalidRange, "invalid range"},
        {Msg::UseMajorSubscript, "invalid subscript, use \"[ ]\" on major dimensions"},
        {Msg::NotFullyInitialized, "multi-dimensional arrays must be fully initialized"},
        {Msg::TooManyDimensions, "exceeding maximum number of dimensions"},
        {Msg::UnmatchedBrace, "unmatched closing brace"},
        {Msg::BodyWithoutHeader, "start of function body without function header"},
        {Msg::CannotBePublic, "arrays, locals and arguments cannot be public"},
        {Msg::DefaultNotAllowed, "function argument may not have a default value"},
        {Msg::MultipleElse, "multiple \"#else\" directives between #if ... #endif"},
        {Msg::ElseifAfterElse, "\"#elseif\" directive follows an \"#else\" directive"},
        {Msg::OperandCount, "number of operands does not fit the operator"},
        {Msg::PredefinedOperator, "cannot change predefined operators"},
        {Msg::OperatorArgumentKind, "operator argument may not be a reference or array"},
        {Msg::ReferenceArray, "variable cannot be both a reference and an array"},
        {Msg::RationalNotEnabled, "rational number support was not enabled"},
        {Msg::SizeofFunction, "\"sizeof\" operator is invalid on functions"},
        {Msg::ArgumentNotArray, "function argument must be an array (argument %1)"},
        {Msg::DefinePattern, "#define pattern must start with a letter"},
        {Msg::LineTooLong, "input line too long (after substitutions)"},
        {Msg::SyntaxError, "syntax error in the expression, or invalid call"},
        {Msg::MixedReturns, "function uses both \"return\" and \"return <value>\""},
        {Msg::InconsistentReturns, "inconsistent return types (array & non-array)"},
        {Msg::NotConstantSymbol, "unknown symbol, or not a constant symbol \"%1\""},
        {Msg::InvalidCharacter, "invalid character in source (code %1)"},
        {Msg::NotAFunction, "\"%1\" is not a function"},
        {Msg::DivisionByZero, "division by zero in constant expression"},
        {Msg::ArrayTooLarge, "array is too large"},
        {Msg::NumberTooLarge, "number is too large"},
        {Msg::NestingTooDeep, "nesting too deep"},
        {Msg::TooManyCases, "too many case values in \"switch\" (at most %1)"},
        {Msg::CannotRead, "cannot read from file: \"%1\""},
        {Msg::CannotWrite, "cannot write to file: \"%1\""},
        {Msg::TableOverflow, "table overflow: \"%1\""},
        {Msg::NumericOverflow, "numeric overflow, exceeding capacity"},
        {Msg::CodeTooLarge, "compiled script exceeds the maximum memory size"},
        {Msg::TooManyErrors, "too many error messages"},
        {Msg::AssertionFailed, "assertion failed: %1"},
        {Msg::UserError, "user error: %1"},
        {Msg::SymbolTruncated, "symbol \"%1\" is truncated to 31 characters"},
        {Msg::Redefinition, "redefinition of constant/macro \"%1\""},
        {Msg::ArgumentCount, "number of arguments does not match definition"},
        {Msg::NeverUsed, "symbol is never used: \"%1\""},
        {Msg::ValueNeverUsed, "symbol is assigned a value that is never used: \"%1\""},
        {Msg::RedundantCode, "redundant code: constant expression is zero"},
        {Msg::RedundantTest, "redundant test: constant expression is non-zero"},
        {Msg::UnknownPragma, "unknown #pragma"},
        {Msg::ShouldReturnValue, "function \"%1\" should return a value"},
        {Msg::PossibleAssignment, "possibly unintended assignment"},
        {Msg::TagMismatch, "tag mismatch"},
        {Msg::NoEffect, "expression has no effect"},
        {Msg::ShadowsVariable, "local variable \"%1\" shadows a variable"},
        {Msg::IndeterminateSize, "indeterminate array size in \"sizeof\" (\"%1\")"},
        {Msg::UnreachableCode, "unreachable code"},
    };
    // The table is built on the first call and then shared, so the reference stays valid for later
    // callers.
    return texts;
}

// Builds the text in a single pass from left to right. Inserted arguments are not scanned again,
// so a "%2" that comes from the source is printed as it is. With ";" and "}", ExpectedToken gives:
// expected token: ";", but found "}".
std::string Format(Msg message, const std::string& arg, const std::string& arg2) {
    auto it = Texts().find(message);
    // A message with no entry in the table still produces a line instead of reading past the end
    // of the map.
    std::string text = it != Texts().end() ? it->second : "unknown message";
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // Only %1 and %2 are placeholders; another percent sign, or one at the very end of the
        // text, is copied unchanged.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? arg : arg2;
            // Steps over the digit, which would otherwise be printed after the argument.
            i++;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "error 017", "fatal error 107" or "warning 213".
std::string Heading(Msg message) {
    const int number = int(message);
    char num[8];
    // Pads to three digits, so 17 becomes "017" while 213 stays as it is. snprintf keeps within
    // the buffer and terminates it.
    snprintf(num, sizeof num, "%03d", number);
    // The highest range is tested first, since a warning number also satisfies the test for 100:
    // 99 is an error, 100 and 199 are fatal errors, 200 is a warning.
    const char* kind = number >= 200 ? "warning" : number >= 100 ? "fatal error" : "error";
    return std::string(kind) + " " + num;
}

// Message arguments come from the source: keep them short and printable.
std::string Clean(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        // Tested before a character is added, so a text of exactly 24 characters stays whole and
        // one of 25 becomes its first 24 and "...", at most 27 in all.
        if (out.size() >= 24) {
            out += "...";
            break;
        }
        // Control characters such as tabs and line ends become '?' too, which keeps a message on
        // one line.
        out += (c >= 32 && c < 127) ? char(c) : '?';
    }
    return out;
}

} // namespace

// Returns the index that callers later pass to ErrorAt as the file. Entries are only appended
// here, so earlier indices keep their meaning; a path added twice gets two. Only the last path
// part is kept, so scripts/a.sma is shown as a.sma.
int ScDiag::AddFile(const std::string& path) {
    size_t slash = path.find_last_of('/');
    files.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    return int(files.size()) - 1;
}

// Adds the line end and leaves the counts alone, which is why the compile summary can use it too.
// The pointer given to the sink is valid only during the call, as the text is a local string.
void ScDiag::Print(const std::string& text) {
    std::string line = text + "\n";
    sink(line.c_str());
}

// For messages without a position of their own; code that knows the file and line of a declaration
// or case calls ErrorAt directly.
void ScDiag::Error(Msg message, const std::string& arg, const std::string& arg2) {
    ErrorAt(curFile, curLine, message, arg, arg2);
}

// For a warning or an ordinary error the call returns and the compile goes on, so callers must
// leave their own state usable; for a fatal error, or once the limit is reached, it does not
// return.
void ScDiag::ErrorAt(int file, int line, Msg message, const std::string& arg, const std::string& arg2) {
    const int number = int(message);
    bool warning = number >= 200;
    // A disabled warning is dropped before it is counted, so it does not show in the summary
    // either. Errors are not looked up in this set and cannot be switched off.
    if (warning && disabled.count(message)) return;
    // Before a file has been added there is no name to show, and files[file] would have nothing to
    // index, so "sc" stands in. Otherwise the line begins like a.sma(12).
    std::string where =
        files.empty() ? std::string("sc") : Clean(files[file]) + "(" + std::to_string(line) + ")";
    // The arguments are cleaned before they are inserted, so the length limit applies to each
    // argument and not to the whole message.
    Print(where + " : " + Heading(message) + ": " + Format(message, Clean(arg), Clean(arg2)));
    if (warning) {
        warnings++;
        return;
    }
    // Counted before the throw below, so whoever catches FatalError finds at least one error.
    errors++;
    if (number >= 100 && number < 200) throw FatalError{};
    if (errors >= kMaxErrors) {
        // The closing notice counts as an error of its own, so a compile stopped here reports
        // kMaxErrors + 1. It is printed directly, at the position of the last error, rather than
        // by calling ErrorAt again from within itself.
        errors++;
        Print(where + " : " + Heading(Msg::TooManyErrors) + ": " + Format(Msg::TooManyErrors, "", ""));
        throw FatalError{};
    }
}

} // namespace sc
