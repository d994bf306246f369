// ScParser.h — the Small parser: top-level declarations (variables, constants, enums,
// functions, natives, operators) go straight into the symbol tables; function bodies
// become syntax trees for code generation. Also evaluates #if expressions.
// Needs ScLexer (tokens), ScSymbols and ScCodeGen (constant folding, array images).
#pragma once

#include "small/ScAst.h"
#include "small/ScLexer.h"
#include "small/ScSymbols.h"

#include <deque>

namespace sc {

class ScCodeGen;

class ScParser {
  public:
    static constexpr int kMaxNesting = 200;          // statements and parentheses
    static constexpr int kMaxExprNodes = 1000;       // nodes in one expression
    static constexpr long kMaxProgramNodes = 250000; // nodes of all bodies and expressions

    ScParser(ScDiag& diag, ScLexer& lexer, ScSymbols& symbols, ScCodeGen& gen);

    void ParseProgram();
    cell EvalTokens(std::vector<Token>& tokens);

  private:
    // Tokens (ScParser.cpp, as are the declarations).
    void Advance();
    const Token& Peek(size_t n = 0);
    bool Match(int kind);
    bool Expect(int kind);
    void ExpectEnd();
    bool AtLineEnd() const;
    void SkipStatement();
    void Pos();

    // Declarations.
    void TopLevel();
    void GlobalVariables(bool isStatic);
    void ConstDecl(bool local, Stmt* into);
    void EnumDecl(bool isStatic);
    void FunctionDecl(int tag, const std::string& name, int op, bool isPublic, bool isStatic, bool isStock,
                      bool isNative, bool isForward, int file, int line);
    bool ParamList(std::vector<Param>& params);
    bool VarDeclarator(VarDecl& d, bool allowInit);
    void ArrayInitialiser(VarDecl::Init& init, int depth);
    int ParseTagOpt();
    int OperatorToken();

    // Statements (ScParserStmt.cpp).
    StmtPtr Statement();
    StmtPtr IfStatement();
    StmtPtr WhileStatement();
    StmtPtr DoStatement();
    StmtPtr ForStatement();
    StmtPtr SwitchStatement();
    StmtPtr JumpStatement();
    StmtPtr ValueStatement();
    StmtPtr GotoStatement();
    ExprPtr ParenExpression();
    StmtPtr Block();
    StmtPtr LocalDecl(bool isStatic);
    StmtPtr NewStmt(StmtKind kind);

    // Expressions (ScParserExpr.cpp).
    ExprPtr Expression(); // with the comma operator
    ExprPtr Assignment();
    ExprPtr Conditional();
    ExprPtr Binary(int level);
    ExprPtr Relational();
    ExprPtr Unary();
    ExprPtr Postfix();
    ExprPtr Primary();
    ExprPtr NewExpr(ExprKind kind);
    ExprPtr TopExpression(bool comma = false); // resets the node budget

    ScDiag& diag;
    ScLexer& lexer;
    ScSymbols& symbols;
    ScCodeGen& gen;

    Token tok;
    int prevFile = 0, prevLine = 0; // where the last consumed token stood
    std::deque<Token> ahead;
    std::vector<Token>* alt = nullptr;
    size_t altPos = 0;

    long consumed = 0; // tokens taken, to detect a parse that makes no progress
    int nest = 0;      // open brackets inside an expression (line ends don't end it)
    int depth = 0;     // recursion guard
    int nodes = 0;     // nodes in the current expression
    long totalNodes = 0;
    bool tagsAllowed = true;
    bool inFunction = false;
    bool returnedValue = false; // the function being parsed returns a value somewhere
};

} // namespace sc
