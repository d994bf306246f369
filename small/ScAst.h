// ScAst.h — the syntax tree the parser builds for function bodies and initialisers, and
// that code generation walks. Expression nodes also cache what analysis found out about
// them (tag, constant value, array shape, chosen operator).
// Needs ScToken (cell type).
#pragma once

#include "small/ScToken.h"

#include <memory>
#include <string>
#include <vector>

namespace sc {

struct Function;
struct Variable;

enum class ExprKind {
    Number,    // value, tag
    String,    // str, packed
    Ident,     // name
    Unary,     // op ('-', '~', '!'), a
    Binary,    // op (arithmetic, bitwise, shifts, tEQ/tNE), a, b
    Relation,  // chain: items (operands), ops (one fewer)
    Logical,   // op tLAND / tLOR, a, b
    Assign,    // op ('=' or a compound tADDA...), a, b
    IncDec,    // op tINC/tDEC, prefix, a
    Cond,      // a ? b : c
    Comma,     // a, b
    Call,      // name, items (arguments; nullptr where `_` asks for the default)
    Index,     // a[b]
    CharIndex, // a{b}
    Sizeof,    // name, level (number of [] after the name)
    Tagof,     // name or tag
    Defined,   // name
    TagCast,   // tag: a
    CharSize,  // a char
};

struct Expr {
    ExprKind kind;
    int op = 0;
    bool prefix = false;
    cell value = 0;
    int tag = 0;
    int level = 0;
    bool packed = false;
    std::string name;
    std::vector<cell> str;
    std::unique_ptr<Expr> a, b, c;
    std::vector<std::unique_ptr<Expr>> items;
    std::vector<int> ops;
    int file = 0, line = 0;

    // Filled in by analysis.
    bool analyzed = false;
    bool isConst = false;     // value holds the folded constant
    bool failed = false;      // an error was reported here already
    int rtag = 0;             // tag of the result
    int dims = 0;             // > 0: the expression is an array of that many dimensions
    cell dimSize[2] = {0, 0}; // sizes of the remaining dimensions, 0 = unknown
    int idxTag = 0;           // tag expected on the index of the first remaining dimension
    bool constArray = false;
    Variable* var = nullptr;           // Ident naming a variable
    Function* func = nullptr;          // Call target or user operator
    bool swapped = false;              // user operator found with its operands swapped
    std::vector<Function*> chainFuncs; // operators of a relation chain (null: built in)
    cell strAddr = -1;                 // data address of a string literal once stored
};
using ExprPtr = std::unique_ptr<Expr>;

// One variable in a declaration, global or local.
struct VarDecl {
    std::string name;
    int tag = 0;
    int dims = 0;
    ExprPtr sizeExpr[2]; // null: size from the initialiser
    int idxTag[2] = {0, 0};
    ExprPtr init; // scalar initialiser
    // Array initialiser: a string, or a braced list of expressions / nested lists.
    struct Init {
        bool isList = false;
        ExprPtr expr; // a string literal or an expression (in a list item)
        std::vector<Init> items;
        bool ellipsis = false; // list ends in "..."
        int file = 0, line = 0;
    };
    bool hasArrayInit = false;
    Init arrayInit;
    bool isStatic = false;
    bool isConst = false;
    int file = 0, line = 0;
};

enum class StmtKind {
    Empty,
    Expr,   // a
    Block,  // body
    Decl,   // decls
    Const,  // name, tag, a (local constant)
    If,     // a, s1, s2
    While,  // a, s1
    Do,     // s1, a
    For,    // init (s2, may be null), a (may be null), b (step, may be null), s1
    Switch, // a, cases
    Break,
    Continue,
    Return, // a (may be null)
    Goto,   // name
    Label,  // name
    Assert, // a
    Exit,   // a (may be null)
    Sleep,  // a (may be null)
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

struct CaseClause {
    std::vector<std::pair<ExprPtr, ExprPtr>> values; // single value (second null) or range
    bool isDefault = false;
    StmtPtr body;
    int file = 0, line = 0;
};

struct Stmt {
    StmtKind kind;
    ExprPtr a, b;
    StmtPtr s1, s2;
    std::vector<StmtPtr> body;
    std::vector<VarDecl> decls;
    std::vector<CaseClause> cases;
    std::string name;
    int tag = 0;
    int file = 0, line = 0;
};

} // namespace sc
