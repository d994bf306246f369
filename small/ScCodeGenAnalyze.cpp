// ScCodeGenAnalyze.cpp — the analysis of expressions before code is generated: symbols
// resolved, tags checked, user-defined operators chosen, array shapes found and
// constants folded. Part of ScCodeGen (ScCodeGen.h).
#include "small/ScCodeGen.h"

#include <algorithm>

namespace sc {

using namespace amx;

namespace {

// Integer division and remainder rounding towards minus infinity, without overflow.
cell FloorDiv(cell a, cell b) {
    // The lowest cell value divided by -1 does not fit in a cell and is undefined in C++. Unsigned
    // negation wraps instead, giving -2147483648 again.
    if (b == -1) return cell(0u - uint32_t(a));
    cell q = a / b;
    // C++ rounds towards zero, so an inexact quotient with operands of different signs is one too
    // high: -7 / 2 gives -3 and is lowered to -4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}
cell FloorMod(cell a, cell b) {
    // Division by -1 leaves no remainder, and the early return avoids the same overflow as in
    // FloorDiv.
    if (b == -1) return 0;
    cell r = a % b;
    // Gives the remainder the sign of the divisor, in step with FloorDiv: -7 % 2 starts as -1 and
    // becomes 1, and -4 * 2 + 1 is -7 again.
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

// Computes an operator on two constants. The divisor must not be zero; AnalyzeBinary checks that
// before calling. Sums, differences and products are done unsigned so that they wrap, as
// 2147483647 + 1 gives -2147483648, where signed overflow would be undefined.
cell Fold(int op, cell a, cell b) {
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    switch (op) {
    case '+':
        return cell(ua + ub);
    case '-':
        return cell(ua - ub);
    case '*':
        return cell(ua * ub);
    case '/':
        return FloorDiv(a, b);
    case '%':
        return FloorMod(a, b);
    case '&':
        return a & b;
    case '|':
        return a | b;
    case '^':
        return a ^ b;
    case tSHL:
        // Only the low five bits of the count are used, so a shift by 33 is a shift by 1. Shifting
        // by 32 or more would be undefined in C++.
        return cell(ua << (ub & 31));
    case tSHR:
        // Works on the signed value and keeps the sign, so -8 becomes -4 when shifted by 1. The
        // unsigned shift below gives 2147483644 for the same input.
        return a >> (ub & 31);
    case tSHRU:
        return cell(ua >> (ub & 31));
    case tEQ:
        return a == b;
    case tNE:
        return a != b;
    case '<':
        return a < b;
    case '>':
        return a > b;
    case tLE:
        return a <= b;
    case tGE:
        return a >= b;
    }
    return 0;
}

} // namespace

void ScCodeGen::CheckTag(int formal, int actual, int file, int line) {
    if (!symbols.TagOk(formal, actual)) diag.ErrorAt(file, line, Msg::TagMismatch);
}

// One acceptable tag is enough. An empty list without `anyTag` accepts nothing.
bool ScCodeGen::TagOkList(const Param& p, int tag) {
    if (p.anyTag) return true;
    for (int t : p.tags)
        if (symbols.TagOk(t, tag)) return true;
    return false;
}

// On failure the error is reported and value and tag are both set to 0, so the outputs are defined
// whatever the result.
bool ScCodeGen::ConstEval(Expr* e, cell& value, int& tag) {
    if (!current) curFile = e->file; // while parsing: static symbols of the file being read
    Analyze(e);
    if (!e->isConst) {
        diag.ErrorAt(e->file, e->line, Msg::NotConstant);
        value = 0;
        tag = 0;
        return false;
    }
    value = e->value;
    tag = e->rtag;
    return true;
}

std::vector<cell> ScCodeGen::StringCells(const Expr* e) {
    std::vector<cell> cells;
    // An unpacked string takes one cell per character, plus a zero cell at the end.
    if (!e->packed) {
        cells = e->str;
        cells.push_back(0);
        return cells;
    }
    size_t n = e->str.size();
    // Rounds up so that at least one zero byte ends the string: 3 characters fit in 1 cell, while
    // 4 need 2. The empty string takes one cell.
    cells.assign((n + 4) / 4, 0);
    // Fills each cell from its top byte down, so "ABC" becomes 0x41424300. GenAddress relies on
    // this order when it flips byte offsets.
    for (size_t i = 0; i < n; i++)
        cells[i / 4] |= cell(uint32_t(e->str[i] & 0xFF) << (24 - 8 * (i % 4)));
    return cells;
}

// The literal enters the data when its address is first asked for, and the address is kept in the
// node, so generating the same expression again adds no second copy.
cell ScCodeGen::StringAddress(Expr* e) {
    if (e->strAddr < 0) e->strAddr = symbols.AddData(StringCells(e));
    return e->strAddr;
}

// Fills in the type, shape and constant value that the generator reads. The flag makes repeated
// calls harmless: generator methods call this freely, yet errors are reported once and lists such
// as `chainFuncs` are not filled twice.
void ScCodeGen::Analyze(Expr* e) {
    if (e->analyzed) return;
    e->analyzed = true;
    switch (e->kind) {
    case ExprKind::Number:
        e->isConst = true;
        e->rtag = e->tag;
        break;
    case ExprKind::String:
        e->dims = 1;
        // Counted in cells with the terminator: "abc" has size 4 unpacked and 1 packed.
        e->dimSize[0] = cell(StringCells(e).size());
        e->constArray = true;
        e->value = 0;
        break;
    case ExprKind::Ident:
        AnalyzeIdent(e);
        break;
    case ExprKind::Unary:
        AnalyzeUnary(e);
        break;
    case ExprKind::Binary:
        AnalyzeBinary(e);
        break;
    case ExprKind::Relation:
        AnalyzeRelation(e);
        break;
    case ExprKind::Logical:
        AnalyzeLogical(e);
        break;
    case ExprKind::Assign:
        AnalyzeAssign(e);
        break;
    case ExprKind::IncDec:
        AnalyzeIncDec(e);
        break;
    case ExprKind::Cond:
        AnalyzeCond(e);
        break;
    case ExprKind::Comma:
        Analyze(e->a.get());
        Analyze(e->b.get());
        e->rtag = e->b->rtag;
        // The result is that of the right operand, but its constness is not taken over. A constant
        // node would make Gen skip the left operand and its side effects.
        CopyShape(e, e->b.get());
        break;
    case ExprKind::Call:
        AnalyzeCall(e);
        break;
    case ExprKind::Index:
        AnalyzeIndex(e);
        break;
    case ExprKind::CharIndex:
        AnalyzeCharIndex(e);
        break;
    case ExprKind::Sizeof:
        AnalyzeSizeof(e);
        break;
    case ExprKind::Tagof:
        AnalyzeTagof(e);
        break;
    case ExprKind::Defined: {
        auto found = symbols.Lookup(e->name, curFile);
        e->isConst = true;
        // An unknown name is a plain 0 here, not an error, and asking about a variable does not
        // mark it as used.
        e->value = (found.variable || found.constant || found.function || lexer.IsMacro(e->name)) ? 1 : 0;
        break;
    }
    case ExprKind::TagCast: {
        Expr* a = e->a.get();
        Analyze(a);
        e->isConst = a->isConst;
        e->value = a->value;
        e->rtag = e->tag;
        // Keeping the variable and the shape lets a cast array still be treated as that array;
        // only the tag differs.
        e->var = a->var;
        CopyShape(e, a);
        break;
    }
    case ExprKind::CharSize:
        Analyze(e->a.get());
        if (!e->a->isConst) diag.ErrorAt(e->file, e->line, Msg::NotConstant);
        // Set even after the error, so that the node still has a constant value for whoever needs
        // a size.
        e->isConst = true;
        // Rounds characters up to whole cells: 10 become 13 / 4 = 3. The sum is done in 64 bits
        // because adding 3 to the largest cell value would overflow.
        e->value = cell((int64_t(e->a->value) + 3) / 4);
        break;
    }
}

void ScCodeGen::ScalarOperand(Expr* x) {
    if (x->dims > 0) {
        diag.ErrorAt(x->file, x->line, Msg::MustBeIndexed, x->var ? x->var->name : std::string("-"));
        // Treated as a scalar from here on, so the same operand is not reported again by another
        // caller.
        x->dims = 0;
    }
}

// Tag 0 mixes with any tag that is not strong. Two different tags that are both nonzero always
// clash.
bool ScCodeGen::TagsClash(int a, int b) {
    return a != b && !(a == 0 && !symbols.IsStrong(b)) && !(b == 0 && !symbols.IsStrong(a));
}

// Looks only at the kind of expression. Whether the target is constant is a separate test that the
// callers make.
bool ScCodeGen::IsLvalue(const Expr* e) {
    return (e->kind == ExprKind::Ident && e->var) || e->kind == ExprKind::Index ||
           e->kind == ExprKind::CharIndex;
}

void ScCodeGen::CopyShape(Expr* to, const Expr* from) {
    to->dims = from->dims;
    to->dimSize[0] = from->dimSize[0];
    to->dimSize[1] = from->dimSize[1];
    to->constArray = from->constArray;
}

void ScCodeGen::AnalyzeIdent(Expr* e) {
    auto found = symbols.Lookup(e->name, curFile);
    if (found.variable) {
        Variable* v = found.variable;
        // Any mention counts as use, including one that only assigns to the variable.
        v->used = true;
        e->var = v;
        e->rtag = v->tag;
        e->dims = v->dims;
        e->dimSize[0] = v->size[0];
        e->dimSize[1] = v->size[1];
        e->idxTag = v->idxTag[0];
        // Also set for a const scalar, and AnalyzeIndex hands it on to elements, so an element of
        // a const array can't be assigned.
        e->constArray = v->isConst;
    } else if (found.constant) {
        e->isConst = true;
        e->value = found.constant->value;
        e->rtag = found.constant->tag;
    } else if (found.function) {
        diag.ErrorAt(e->file, e->line, Msg::SyntaxError);
        // With no variable to refer to, the node must be constant: the Ident case of Gen uses
        // `var` without a test.
        e->isConst = true;
    } else {
        diag.ErrorAt(e->file, e->line, Msg::UndefinedSymbol, e->name);
        e->isConst = true;
        // Tells the enclosing assignment, increment or subscript that the cause is already
        // reported, so they add no message of their own.
        e->failed = true;
    }
}

void ScCodeGen::AnalyzeUnary(Expr* e) {
    Analyze(e->a.get());
    ScalarOperand(e->a.get());
    const bool rational = lexer.rationalTag != 0 && e->a->rtag == lexer.rationalTag;
    // Must come before the operator lookup. Otherwise a user-defined minus for this tag would turn
    // a negative literal into a run-time call, and it could no longer serve as a constant.
    if (e->op == '-' && e->a->isConst && rational) {
        e->isConst = true; // a negative rational literal
        e->rtag = e->a->rtag;
        // Only the top bit changes, so 0x3F800000 becomes 0xBF800000.
        e->value = cell(uint32_t(e->a->value) ^ 0x80000000u);
        return;
    }
    bool swapped;
    e->func = symbols.FindOperator(e->op, e->a->rtag, 0, 1, swapped);
    // A user-defined operator has to run, so the result is not constant even when the operand is.
    if (e->func) {
        e->rtag = e->func->tag;
        return;
    }
    e->rtag = e->op == '!' ? BoolTag() : e->a->rtag;
    if (!e->a->isConst) return;
    e->isConst = true;
    cell v = e->a->value;
    if (e->op == '-')
        e->value = rational ? cell(uint32_t(v) ^ 0x80000000u) : cell(0u - uint32_t(v));
    else if (e->op == '!')
        e->value = !v;
    else
        e->value = ~v;
}

void ScCodeGen::AnalyzeBinary(Expr* e) {
    Analyze(e->a.get());
    Analyze(e->b.get());
    ScalarOperand(e->a.get());
    ScalarOperand(e->b.get());
    int ta = e->a->rtag, tb = e->b->rtag;
    // Comes before the tag check because an operator defined for these two tags makes mixing them
    // legal. `swapped` is kept in the node for UserOp, which uses it to choose the order of the
    // arguments.
    e->func = symbols.FindOperator(e->op, ta, tb, 2, e->swapped);
    if (e->func) {
        e->rtag = e->func->tag;
        return;
    }
    if (TagsClash(ta, tb)) diag.ErrorAt(e->file, e->line, Msg::TagMismatch);
    // Equality yields a bool. Otherwise the left tag wins unless it is 0, so an untagged left
    // operand takes on the tag of the right one.
    e->rtag = (e->op == tEQ || e->op == tNE) ? BoolTag() : (ta ? ta : tb);
    if (!e->a->isConst || !e->b->isConst) return;
    e->isConst = true;
    // Returns before Fold, where dividing by zero would be undefined. The node is already
    // constant, with value 0.
    if ((e->op == '/' || e->op == '%') && e->b->value == 0) {
        diag.ErrorAt(e->file, e->line, Msg::DivisionByZero);
        e->value = 0;
        return;
    }
    e->value = Fold(e->op, e->a->value, e->b->value);
}

// a < b < c: every comparison may have its own operator; the chain folds when all its
// operands are constant and none of them is user-defined.
void ScCodeGen::AnalyzeRelation(Expr* e) {
    bool allConst = true;
    for (auto& x : e->items) {
        Analyze(x.get());
        ScalarOperand(x.get());
        allConst = allConst && x->isConst;
    }
    bool anyUser = false;
    // Operator i stands between operands i and i + 1, so a < b < c has two rounds.
    for (size_t i = 0; i < e->ops.size(); i++) {
        bool swapped;
        int ta = e->items[i]->rtag, tb = e->items[i + 1]->rtag;
        Function* f = symbols.FindOperator(e->ops[i], ta, tb, 2, swapped);
        // A null is stored too: GenRelation finds the function for operator i at position i, so
        // the list must stay as long as `ops`.
        e->chainFuncs.push_back(f);
        if (f)
            anyUser = true;
        else if (TagsClash(ta, tb))
            diag.ErrorAt(e->file, e->line, Msg::TagMismatch);
    }
    e->rtag = BoolTag();
    // A single comparison keeps the tag its operator returns. A longer chain is always a bool.
    if (e->ops.size() == 1 && e->chainFuncs[0]) e->rtag = e->chainFuncs[0]->tag;
    if (!allConst || anyUser) return;
    e->isConst = true;
    // The chain holds unless some link fails: in 3 < 5 < 4 the first link holds, the second does
    // not, and the value is 0.
    e->value = 1;
    for (size_t i = 0; i < e->ops.size(); i++)
        if (!Fold(e->ops[i], e->items[i]->value, e->items[i + 1]->value)) e->value = 0;
}

void ScCodeGen::AnalyzeLogical(Expr* e) {
    Analyze(e->a.get());
    Analyze(e->b.get());
    ScalarOperand(e->a.get());
    ScalarOperand(e->b.get());
    e->rtag = BoolTag();
    // Both sides must be constant. With only one constant side the expression is left to GenCond.
    if (e->a->isConst && e->b->isConst) {
        e->isConst = true;
        e->value = e->op == tLAND ? (e->a->value && e->b->value) : (e->a->value || e->b->value);
    }
}

void ScCodeGen::AnalyzeAssign(Expr* e) {
    Expr* a = e->a.get();
    Analyze(a);
    Analyze(e->b.get());
    if (!IsLvalue(a) || (a->var && a->var->isConst) || a->constArray) {
        if (!a->failed) diag.ErrorAt(e->file, e->line, Msg::NotLvalue);
        return;
    }
    // The expression has the tag of its target, so in a = b = c the tag checked against a is that
    // of b.
    e->rtag = a->rtag;
    if (a->dims > 0) { // an array copy
        // The source size must be known, as GenAssign emits the copy with a fixed length. A target
        // of known size must be at least as long: 5 cells into 10 is accepted, 10 into 5 is not. A
        // target of unknown size is accepted.
        if (e->op != '=')
            diag.ErrorAt(e->file, e->line, Msg::ArrayAssignNotSimple);
        else if (e->b->dims != a->dims)
            diag.ErrorAt(e->file, e->line, Msg::ArrayDimensionsDiffer);
        else if (a->dims > 1 || e->b->dimSize[0] == 0 ||
                 (a->dimSize[0] != 0 && a->dimSize[0] < e->b->dimSize[0]))
            diag.ErrorAt(e->file, e->line, Msg::ArraySizesDiffer);
        return;
    }
    ScalarOperand(e->b.get());
    if (e->op == '=') {
        CheckTag(a->rtag, e->b->rtag, e->file, e->line);
        return;
    }
    int op = CompoundToBinary(e->op);
    // There is no separate lookup for compound operators: += uses the operator defined for +.
    e->func = symbols.FindOperator(op, a->rtag, e->b->rtag, 2, e->swapped);
    if (!e->func)
        CheckTag(a->rtag, e->b->rtag, e->file, e->line);
    else
        CheckTag(a->rtag, e->func->tag, e->file, e->line);
    if (!e->func && (op == '/' || op == '%') && e->b->isConst && e->b->value == 0)
        diag.ErrorAt(e->file, e->line, Msg::DivisionByZero);
}

void ScCodeGen::AnalyzeIncDec(Expr* e) {
    Expr* a = e->a.get();
    Analyze(a);
    if (!IsLvalue(a) || a->dims > 0 || (a->var && a->var->isConst) || a->constArray) {
        if (!a->failed) diag.ErrorAt(e->file, e->line, Msg::NotLvalue);
        return;
    }
    e->rtag = a->rtag;
    bool swapped;
    e->func = symbols.FindOperator(e->op, a->rtag, 0, 1, swapped);
}

void ScCodeGen::AnalyzeCond(Expr* e) {
    Analyze(e->a.get());
    Analyze(e->b.get());
    Analyze(e->c.get());
    ScalarOperand(e->a.get());
    // The second operand decides the tag, and the third is checked against it.
    e->rtag = e->b->rtag;
    if (e->b->dims != e->c->dims) {
        diag.ErrorAt(e->file, e->line, Msg::ArrayDimensionsDiffer);
    } else if (e->b->dims > 0) { // either array: room for the larger
        e->dims = e->b->dims;
        e->dimSize[0] = std::max(e->b->dimSize[0], e->c->dimSize[0]);
        e->dimSize[1] = std::max(e->b->dimSize[1], e->c->dimSize[1]);
        // If either branch is constant, the result must not be written to, since the choice is
        // made at run time.
        e->constArray = e->b->constArray || e->c->constArray;
    } else {
        CheckTag(e->b->rtag, e->c->rtag, e->file, e->line);
        if (e->a->isConst && e->b->isConst && e->c->isConst) {
            e->isConst = true;
            e->value = e->a->value ? e->b->value : e->c->value;
        }
    }
}

void ScCodeGen::AnalyzeCall(Expr* e) {
    auto found = symbols.Lookup(e->name, curFile);
    // Arguments are analyzed even if the name turns out not to be a function, so their errors are
    // reported and their variables marked as used. A null entry is an argument left out in the
    // call.
    for (auto& arg : e->items)
        if (arg) Analyze(arg.get());
    if (!found.function) {
        if (found.variable || found.constant)
            diag.ErrorAt(e->file, e->line, Msg::InvalidCallAddress);
        else
            diag.ErrorAt(e->file, e->line, Msg::UndefinedSymbol, e->name);
        // Makes Gen and GenDiscard treat the node as a constant and not as a call, since there is
        // no function to call.
        e->isConst = true;
        return;
    }
    e->func = found.function;
    e->rtag = e->func->tag;
}

void ScCodeGen::AnalyzeIndex(Expr* e) {
    Expr* a = e->a.get();
    Analyze(a);
    Analyze(e->b.get());
    ScalarOperand(e->b.get());
    if (a->dims < 1) {
        if (!a->failed) diag.ErrorAt(e->file, e->line, Msg::InvalidSubscript);
        // Lets Gen emit a constant and not an address for something that has no elements.
        e->isConst = true;
        e->failed = true;
        return;
    }
    e->var = a->var;
    e->rtag = a->rtag;
    // Indexing removes the outer dimension: an array of 3 by 8 gives a row with one dimension of
    // size 8, and indexing that row gives a scalar.
    e->dims = a->dims - 1;
    e->dimSize[0] = a->dimSize[1];
    e->constArray = a->constArray;
    // An untagged index is accepted for any dimension.
    if (a->idxTag && e->b->rtag != a->idxTag && e->b->rtag != 0)
        diag.ErrorAt(e->file, e->line, Msg::TagMismatch);
    // This is the only bounds check for a constant index, since GenAddress emits a run-time check
    // just for computed ones. Size 0 means unknown and is not checked.
    if (e->b->isConst && a->dimSize[0] > 0 && (e->b->value < 0 || e->b->value >= a->dimSize[0]))
        diag.ErrorAt(e->file, e->line, Msg::IndexOutOfBounds, a->var ? a->var->name : std::string("-"));
}

void ScCodeGen::AnalyzeCharIndex(Expr* e) {
    Expr* a = e->a.get();
    Analyze(a);
    Analyze(e->b.get());
    ScalarOperand(e->b.get());
    if (a->dims != 1) {
        diag.ErrorAt(e->file, e->line, a->dims > 1 ? Msg::UseMajorSubscript : Msg::InvalidSubscript);
        e->isConst = true;
        return;
    }
    e->var = a->var;
    e->constArray = a->constArray;
    // The limit is in characters, four to a cell: 10 cells allow 0 to 39. It is computed in 64
    // bits so that a very large array can't overflow it.
    if (e->b->isConst && a->dimSize[0] > 0 &&
        (e->b->value < 0 || int64_t(e->b->value) >= int64_t(a->dimSize[0]) * 4))
        diag.ErrorAt(e->file, e->line, Msg::IndexOutOfBounds, a->var ? a->var->name : std::string("-"));
}

void ScCodeGen::AnalyzeSizeof(Expr* e) {
    // Set first, so the node is a constant after an error as well.
    e->isConst = true;
    auto found = symbols.Lookup(e->name, curFile);
    if (found.variable) {
        Variable* v = found.variable;
        v->used = true;
        // The level selects a dimension: for an array of 3 by 8, level 0 gives 3, level 1 gives 8
        // and level 2 is an error. A scalar passes at level 0 and has size 1.
        if (e->level >= v->dims && !(v->dims == 0 && e->level == 0))
            diag.ErrorAt(e->file, e->line, Msg::InvalidSubscript);
        else if (v->dims == 0)
            e->value = 1;
        else {
            e->value = v->size[e->level];
            if (e->value == 0) diag.ErrorAt(e->file, e->line, Msg::IndeterminateSize, e->name);
        }
    } else if (found.function) {
        diag.ErrorAt(e->file, e->line, Msg::SizeofFunction);
    } else if (found.constant) {
        diag.ErrorAt(e->file, e->line, Msg::ConstantHasNoSize);
    } else {
        diag.ErrorAt(e->file, e->line, Msg::UndefinedSymbol, e->name);
    }
}

void ScCodeGen::AnalyzeTagof(Expr* e) {
    e->isConst = true;
    // `value` is both the parser's mark and the result. The `analyzed` flag keeps a computed tag
    // of 1 from being read as the mark on a second visit.
    if (e->value == 1) { // tagof of a tag name: the parser set the tag
        e->value = e->tag;
        return;
    }
    auto found = symbols.Lookup(e->name, curFile);
    if (found.variable)
        e->value = found.variable->tag;
    else if (found.constant)
        e->value = found.constant->tag;
    else if (found.function)
        e->value = found.function->tag;
    else
        diag.ErrorAt(e->file, e->line, Msg::UndefinedSymbol, e->name);
}

// True for expressions that Gen loads into PRI without touching ALT. GenAssign and GenCompareJump
// keep an operand in ALT on the strength of this, so a new case here must leave ALT alone too.
bool ScCodeGen::IsSimple(Expr* e) {
    Analyze(e);
    if (e->isConst) return true;
    if (e->kind == ExprKind::Ident && e->var) return true;
    if (e->kind == ExprKind::String) return true;
    return false;
}

} // namespace sc
