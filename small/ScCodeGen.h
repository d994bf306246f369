// ScCodeGen.h — code generation for the Small compiler: analyses expressions (tags,
// constant folding, user-defined operators, array shapes), turns function bodies into
// abstract-machine code (small/AMX.md), and lays out array initialisers. The sections
// below name the file that implements each.
// Needs ScSymbols, ScLexer (pragmas, macros) and ScDiag.
#pragma once

#include "small/ScAst.h"
#include "small/ScLexer.h"
#include "small/ScSymbols.h"

#include <deque>
#include <map>

namespace sc {

class ScCodeGen {
  public:
    static constexpr cell kMaxArrayCells = 4 << 20;
    static constexpr size_t kMaxCode = 16u << 20; // bytes
    static constexpr int kMaxCases = 4096;

    ScCodeGen(ScDiag& diag, ScSymbols& symbols, ScLexer& lexer);

    // Folds a constant expression; reports an error (and gives 0) when it is not one.
    bool ConstEval(Expr* e, cell& value, int& tag);
    // Sizes a declared array from its dimensions and initialiser and lays out its
    // contents (for two dimensions: a table of row offsets, then the rows).
    bool ArrayImage(VarDecl& d, Variable& v, std::vector<cell>& image);

    // Generates main, the public functions, the plain functions and whatever they use.
    void GenerateAll();

    std::vector<amx::cell> code;
    std::vector<Function*> natives; // in table order
    std::vector<Function*> publics;
    Function* mainFunction = nullptr;

  private:
    struct LValue {
        enum Kind { Global, Local, Ref, Cell, Byte, Bad } kind = Bad;
        cell addr = 0;
    };
    struct Loop {
        int breakLabel, continueLabel;
        cell stk;
    };
    struct GotoLabel {
        int label = -1;
        bool defined = false;
        cell stk = 0;
        int file = 0, line = 0;
    };
    struct GotoFixup {
        size_t stackOperand;
        cell stk;
        std::string name;
    };

    // Emission and the driver (ScCodeGen.cpp).
    void Op(amx::Opcode op);
    void Op(amx::Opcode op, cell operand);
    int NewLabel();
    void Bind(int label);
    // Binds a label that every jump to it precedes: with none, no barrier.
    void BindAfterJumps(int label);
    void LabelRef(int label);
    void Jump(amx::Opcode op, int label) {
        Op(op);
        LabelRef(label);
    }
    void Const(cell v);
    void CallFunction(Function* f, int args);
    void Use(Function* f);
    void GenFunction(Function* f);
    int BoolTag();

    // Analysis (ScCodeGenAnalyze.cpp): sets the result tag, shape and constant value of
    // every node.
    void Analyze(Expr* e);
    void AnalyzeIdent(Expr* e);
    void AnalyzeUnary(Expr* e);
    void AnalyzeBinary(Expr* e);
    void AnalyzeRelation(Expr* e);
    void AnalyzeLogical(Expr* e);
    void AnalyzeAssign(Expr* e);
    void AnalyzeIncDec(Expr* e);
    void AnalyzeCond(Expr* e);
    void AnalyzeCall(Expr* e);
    void AnalyzeIndex(Expr* e);
    void AnalyzeCharIndex(Expr* e);
    void AnalyzeSizeof(Expr* e);
    void AnalyzeTagof(Expr* e);
    // An array where one value is needed: an error, and the operand taken as a value.
    void ScalarOperand(Expr* x);
    // Whether mixing the two tags without an operator for them deserves a warning.
    bool TagsClash(int a, int b);
    static bool IsLvalue(const Expr* e);
    static void CopyShape(Expr* to, const Expr* from);
    void CheckTag(int formal, int actual, int file, int line);
    bool TagOkList(const Param& p, int tag);
    bool IsSimple(Expr* e);
    cell StringAddress(Expr* e);
    static std::vector<cell> StringCells(const Expr* e);

    // Expressions (ScCodeGenExpr.cpp).
    void Gen(Expr* e);
    void GenDiscard(Expr* e);
    void GenCondValue(Expr* e);
    void GenRowAddress(Expr* e);
    void GenBinaryRest(int op, Expr* right, Function* user, bool swapped);
    // The code of `op` on PRI and ALT, the left operand in ALT or in PRI; the result in PRI.
    void BinaryOp(int op, bool leftInAlt);
    bool LoadAlt(Expr* e);
    bool LeftLoadsLast(Expr* left, Expr* right);
    void UserOp(Function* f, bool swapped);
    void GenRelation(Expr* e);
    // Jumps to `label` when `e` is `jumpIf`.
    void GenCond(Expr* e, bool jumpIf, int label);
    void GenCompareJump(int op, Expr* left, Expr* right, bool jumpIf, int label);
    static bool HasCall(const Expr* e);
    static bool MayChange(const Expr* e, const Variable* v);

    // Variables and calls (ScCodeGenAccess.cpp).
    LValue GenAddress(Expr* e);
    void Load(const LValue& lv);
    void Store(const LValue& lv);
    void GenAssign(Expr* e);
    void GenIncDec(Expr* e, bool wantValue);
    void GenCall(Expr* e);
    void PushArg(const Param& p, Expr* arg, int argNo, cell& heap);
    void PushAddress(Expr* arg, int argNo);

    // Statements and declarations (ScCodeGenStmt.cpp).
    bool DeclaredSizes(VarDecl& d, Variable& v, cell size[2]);
    bool RowValues(VarDecl& d, VarDecl::Init& init, cell declared, std::vector<cell>& out);
    bool VectorImage(VarDecl& d, cell size[2], std::vector<cell>& image);
    bool TableImage(VarDecl& d, cell size[2], std::vector<cell>& image);
    void GenStmt(Stmt* s);
    void GenBlock(Stmt* s);
    void GenLocalConst(Stmt* s);
    void GenIf(Stmt* s);
    void GenLoop(Stmt* s);
    void GenBreak(Stmt* s);
    void GenReturn(Stmt* s);
    void GenGoto(Stmt* s);
    void GenLabel(Stmt* s);
    void GenDecl(VarDecl& d);
    void GenSwitch(Stmt* s);
    void OpenScope();
    void CloseScope(cell savedStk);

    ScDiag& diag;
    ScSymbols& symbols;
    ScLexer& lexer;

    std::vector<int64_t> labels;
    std::vector<bool> labelJumpedTo;
    std::vector<std::pair<size_t, int>> labelFixups;
    std::vector<std::pair<size_t, Function*>> callFixups;
    std::deque<Function*> queue;
    std::map<std::string, int> nativeIndex;
    size_t barrier = 0;       // no peephole across a label
    size_t lastOp = SIZE_MAX; // position of the last opcode emitted

    Function* current = nullptr;
    int curFile = 0;
    cell stk = 0; // bytes of locals below FRM
    std::vector<Loop> loops;
    std::map<std::string, GotoLabel> gotoLabels;
    std::vector<GotoFixup> gotos;
    int boolTag = -1;
};

} // namespace sc
