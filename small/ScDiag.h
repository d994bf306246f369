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

// The messages by their numbers (printed as "error 017"); ScDiag.cpp holds their texts.
enum class Msg : int {
    // Errors: the compilation goes on, but writes no file.
    ExpectedToken = 1,
    OneStatementPerCase = 2,
    DeclarationNeedsBlock = 3,
    NotImplemented = 4,
    NoArgumentsAllowed = 5,
    MustAssignToArray = 6,
    OperatorRedefined = 7,
    NotConstant = 8,
    InvalidArraySize = 9,
    InvalidDeclaration = 10,
    InvalidOutsideFunctions = 11,
    InvalidCallAddress = 12,
    NoEntryPoint = 13,
    NotInSwitch = 14,
    DefaultNotLast = 15,
    MultipleDefaults = 16,
    UndefinedSymbol = 17,
    InitExceedsSize = 18,
    NotALabel = 19,
    InvalidSymbolName = 20,
    AlreadyDefined = 21,
    NotLvalue = 22,
    ArrayAssignNotSimple = 23,
    BreakOutOfContext = 24,
    HeadingDiffers = 25,
    NoMatchingIf = 26,
    InvalidCharConstant = 27,
    InvalidSubscript = 28,
    InvalidExpression = 29,
    BlockNotClosed = 30,
    UnknownDirective = 31,
    IndexOutOfBounds = 32,
    MustBeIndexed = 33,
    NoDefaultValue = 34,
    ArgumentTypeMismatch = 35,
    EmptyStatement = 36,
    InvalidString = 37,
    ExtraCharacters = 38,
    ConstantHasNoSize = 39,
    DuplicateCase = 40,
    InvalidEllipsis = 41,
    InvalidSpecifiers = 42,
    PackedCharRange = 43,
    TooManyArguments = 45,
    UnknownArraySize = 46,
    ArraySizesDiffer = 47,
    ArrayDimensionsDiffer = 48,
    InvalidRange = 50,
    UseMajorSubscript = 51,
    NotFullyInitialized = 52,
    TooManyDimensions = 53,
    UnmatchedBrace = 54,
    BodyWithoutHeader = 55,
    CannotBePublic = 56,
    DefaultNotAllowed = 59,
    MultipleElse = 60,
    ElseifAfterElse = 61,
    OperandCount = 62,
    PredefinedOperator = 64,
    OperatorArgumentKind = 66,
    ReferenceArray = 67,
    RationalNotEnabled = 70,
    SizeofFunction = 72,
    ArgumentNotArray = 73,
    DefinePattern = 74,
    LineTooLong = 75,
    SyntaxError = 76,
    MixedReturns = 78,
    InconsistentReturns = 79,
    NotConstantSymbol = 80,
    InvalidCharacter = 90,
    NotAFunction = 91,
    DivisionByZero = 92,
    ArrayTooLarge = 93,
    NumberTooLarge = 94,
    NestingTooDeep = 95,
    TooManyCases = 96,
    // Fatal errors: the compilation ends at once.
    CannotRead = 100,
    CannotWrite = 101,
    TableOverflow = 102,
    NumericOverflow = 105,
    CodeTooLarge = 106,
    TooManyErrors = 107,
    AssertionFailed = 110,
    UserError = 111,
    // Warnings.
    SymbolTruncated = 200,
    Redefinition = 201,
    ArgumentCount = 202,
    NeverUsed = 203,
    ValueNeverUsed = 204,
    RedundantCode = 205,
    RedundantTest = 206,
    UnknownPragma = 207,
    ShouldReturnValue = 209,
    PossibleAssignment = 211,
    TagMismatch = 213,
    NoEffect = 215,
    ShadowsVariable = 219,
    IndeterminateSize = 224,
    UnreachableCode = 225,
};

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

    // The number selects the kind: 1..99 error, 100..199 fatal (throws), 200.. warning.
    void Error(Msg message, const std::string& arg = "", const std::string& arg2 = "");
    void ErrorAt(int file, int line, Msg message, const std::string& arg = "", const std::string& arg2 = "");
    void Disable(Msg warning) { disabled.insert(warning); }

    void Print(const std::string& text); // a plain line (the summary)

    int errors = 0;
    int warnings = 0;

  private:
    Sink sink;
    std::vector<std::string> files;
    std::set<Msg> disabled;
    int curFile = 0;
    int curLine = 0;
};

} // namespace sc
