// ScCodeGenExpr.cpp — code for expressions: values into PRI, operators (with the
// operand order that saves stack traffic), chained relations and conditional jumps.
// Part of ScCodeGen (ScCodeGen.h).
#include "small/ScCodeGen.h"

namespace sc {

using namespace amx;

namespace {

// How each binary operator compiles. The machine's SUB, SDIV, shifts and comparisons take
// PRI as their left operand: `leftInPri` is the code when PRI holds the left operand and
// ALT the right one, `leftInAlt` the code for the other way round. A relation also names
// its mirror (a < b is b > a) and the jumps taken when "PRI op ALT" holds and when it
// fails.
struct OperatorCode {
    int op;
    Opcode leftInAlt[2];
    Opcode leftInPri[2];
    int mirror = 0;
    Opcode jumpHolds = OP_NOP, jumpFails = OP_NOP;
};

constexpr OperatorCode kOperatorCodes[] = {
    {'+', {OP_ADD}, {OP_ADD}},
    {'-', {OP_SUB_ALT}, {OP_SUB}},
    {'*', {OP_SMUL}, {OP_SMUL}},
    {'/', {OP_SDIV_ALT}, {OP_SDIV}},
    {'%', {OP_SDIV_ALT, OP_MOVE_PRI}, {OP_SDIV, OP_MOVE_PRI}},
    {'&', {OP_AND}, {OP_AND}},
    {'|', {OP_OR}, {OP_OR}},
    {'^', {OP_XOR}, {OP_XOR}},
    {tSHL, {OP_XCHG, OP_SHL}, {OP_SHL}},
    {tSHR, {OP_XCHG, OP_SSHR}, {OP_SSHR}},
    {tSHRU, {OP_XCHG, OP_SHR}, {OP_SHR}},
    {tEQ, {OP_EQ}, {OP_EQ}, tEQ, OP_JEQ, OP_JNEQ},
    {tNE, {OP_NEQ}, {OP_NEQ}, tNE, OP_JNEQ, OP_JEQ},
    {'<', {OP_SGRTR}, {OP_SLESS}, '>', OP_JSLESS, OP_JSGEQ},
    {tLE, {OP_SGEQ}, {OP_SLEQ}, tGE, OP_JSLEQ, OP_JSGRTR},
    {'>', {OP_SLESS}, {OP_SGRTR}, '<', OP_JSGRTR, OP_JSLEQ},
    {tGE, {OP_SLEQ}, {OP_SGEQ}, tLE, OP_JSGEQ, OP_JSLESS},
};

const OperatorCode* FindOperatorCode(int op) {
    for (const OperatorCode& c : kOperatorCodes)
        if (c.op == op) return &c;
    return nullptr;
}

// The jump taken when the relation `left op right` is `jumpIf` (true: when it holds),
// with the left operand in PRI or in ALT.
Opcode RelationJump(int op, bool leftInPri, bool jumpIf) {
    const OperatorCode* c = FindOperatorCode(op);
    if (c && !leftInPri) c = FindOperatorCode(c->mirror);
    if (!c) return OP_NOP;
    return jumpIf ? c->jumpHolds : c->jumpFails;
}

} // namespace

void ScCodeGen::GenDiscard(Expr* e) {
    Analyze(e);
    if (e->kind == ExprKind::IncDec) {
        GenIncDec(e, false);
        return;
    }
    if (e->kind == ExprKind::Call && !e->isConst) {
        GenCall(e);
        return;
    }
    if (e->kind == ExprKind::Comma && e->b->kind == ExprKind::IncDec) { // a for step such as i++, j--
        GenDiscard(e->a.get());
        GenIncDec(e->b.get(), false);
        return;
    }
    if (e->kind != ExprKind::Assign && e->kind != ExprKind::Call && e->kind != ExprKind::Comma &&
        e->kind != ExprKind::Cond && (e->isConst || e->kind == ExprKind::Ident))
        diag.ErrorAt(e->file, e->line, Msg::NoEffect);
    Gen(e);
}

void ScCodeGen::Gen(Expr* e) {
    Analyze(e);
    if (e->isConst && e->kind != ExprKind::String) {
        Const(e->value);
        return;
    }
    switch (e->kind) {
    case ExprKind::String:
        Op(OP_CONST_PRI, StringAddress(e));
        return;
    case ExprKind::Ident: {
        Variable* v = e->var;
        if (v->dims > 0) {
            if (v->kind == VarKind::ArrayParam)
                Op(OP_LOAD_S_PRI, v->addr);
            else if (v->global)
                Op(OP_CONST_PRI, v->addr);
            else
                Op(OP_ADDR_PRI, v->addr);
            return;
        }
        Load(GenAddress(e));
        return;
    }
    case ExprKind::Unary:
        Gen(e->a.get());
        if (e->func) {
            Op(OP_PUSH_PRI);
            CallFunction(e->func, 1);
        } else if (e->op == '-') {
            Op(OP_NEG);
        } else if (e->op == '!') {
            Op(OP_NOT);
        } else {
            Op(OP_INVERT);
        }
        return;
    case ExprKind::Binary:
        if (LeftLoadsLast(e->a.get(), e->b.get())) { // PRI = right, ALT = left
            Gen(e->b.get());
            LoadAlt(e->a.get());
            if (e->func)
                UserOp(e->func, e->swapped);
            else
                BinaryOp(e->op, true);
            return;
        }
        Gen(e->a.get());
        GenBinaryRest(e->op, e->b.get(), e->func, e->swapped);
        return;
    case ExprKind::Relation:
        GenRelation(e);
        return;
    case ExprKind::Logical:
    case ExprKind::Cond:
        GenCondValue(e);
        return;
    case ExprKind::Assign:
        GenAssign(e);
        return;
    case ExprKind::IncDec:
        GenIncDec(e, true);
        return;
    case ExprKind::Comma:
        GenDiscard(e->a.get());
        Gen(e->b.get());
        return;
    case ExprKind::Call:
        if (e->func && e->func->defined && !e->func->isNative && !e->func->returnsValue)
            diag.ErrorAt(e->file, e->line, Msg::ShouldReturnValue, e->func->name);
        GenCall(e);
        return;
    case ExprKind::Index:
        if (e->dims > 0)
            GenRowAddress(e);
        else
            Load(GenAddress(e));
        return;
    case ExprKind::CharIndex:
        Load(GenAddress(e));
        return;
    case ExprKind::TagCast:
        Gen(e->a.get());
        return;
    default:
        Const(e->value);
        return;
    }
}

// A value of && or || (1 or 0), or of c ? x : y, through conditional jumps.
void ScCodeGen::GenCondValue(Expr* e) {
    int lElse = NewLabel(), lEnd = NewLabel();
    if (e->kind == ExprKind::Cond) {
        GenCond(e->a.get(), false, lElse);
        Gen(e->b.get());
        Jump(OP_JUMP, lEnd);
        Bind(lElse);
        Gen(e->c.get());
    } else {
        GenCond(e, false, lElse);
        Const(1);
        Jump(OP_JUMP, lEnd);
        Bind(lElse);
        Const(0);
    }
    Bind(lEnd);
}

// A row of a two-dimensional array: its address, from the row offset at its index.
void ScCodeGen::GenRowAddress(Expr* e) {
    Expr* a = e->a.get();
    Expr* b = e->b.get();
    Gen(a);
    if (b->isConst) {
        if (b->value) Op(OP_ADD_C, cell(uint32_t(b->value) * 4u));
    } else {
        Op(OP_PUSH_PRI);
        Gen(b);
        if (a->dimSize[0] > 0) Op(OP_BOUNDS, a->dimSize[0] - 1);
        Op(OP_POP_ALT);
        Op(OP_IDXADDR);
    }
    Op(OP_MOVE_ALT);
    Op(OP_LOAD_I);
    Op(OP_ADD);
}

void ScCodeGen::BinaryOp(int op, bool leftInAlt) {
    const OperatorCode* c = FindOperatorCode(op);
    if (!c) return;
    const Opcode* ops = leftInAlt ? c->leftInAlt : c->leftInPri;
    for (int k = 0; k < 2; k++)
        if (ops[k] != OP_NOP) Op(ops[k]);
}

bool ScCodeGen::LoadAlt(Expr* e) {
    // Loads a constant or a plain variable straight into ALT, leaving PRI alone.
    Analyze(e);
    if (e->isConst) {
        if (e->value == 0)
            Op(OP_ZERO_ALT);
        else
            Op(OP_CONST_ALT, e->value);
        return true;
    }
    if (e->kind != ExprKind::Ident || !e->var || e->var->dims > 0) return false;
    Variable* v = e->var;
    if (v->kind == VarKind::Ref)
        Op(OP_LREF_S_ALT, v->addr);
    else if (v->global)
        Op(OP_LOAD_ALT, v->addr);
    else
        Op(OP_LOAD_S_ALT, v->addr);
    return true;
}

bool ScCodeGen::HasCall(const Expr* e) {
    if (!e) return false;
    if (e->kind == ExprKind::Call) return true;
    if (HasCall(e->a.get()) || HasCall(e->b.get()) || HasCall(e->c.get())) return true;
    for (const auto& x : e->items)
        if (HasCall(x.get())) return true;
    return false;
}

// Whether evaluating `e` may change the scalar variable `v`. A local is reachable from
// elsewhere only through its address, which a call gets only when `v` appears among
// its arguments; a global can be changed by any script function or operator.
bool ScCodeGen::MayChange(const Expr* e, const Variable* v) {
    if (!e) return false;
    switch (e->kind) {
    case ExprKind::Assign:
    case ExprKind::IncDec:
        return true;
    case ExprKind::Call:
        if (v->global) return true;
        for (const auto& x : e->items) {
            if (!x) continue;
            const Expr* arg = x.get();
            while (arg->kind == ExprKind::TagCast)
                arg = arg->a.get();
            if (arg->kind == ExprKind::Ident && arg->var == v) return true;
            if (MayChange(arg, v)) return true;
        }
        return false;
    case ExprKind::Unary:
    case ExprKind::Binary:
        if (v->global && e->func) return true;
        break;
    case ExprKind::Relation:
        for (Function* f : e->chainFuncs)
            if (v->global && f) return true;
        break;
    default:
        break;
    }
    if (MayChange(e->a.get(), v) || MayChange(e->b.get(), v) || MayChange(e->c.get(), v)) return true;
    for (const auto& x : e->items)
        if (MayChange(x.get(), v)) return true;
    return false;
}

// Whether `left op right` may compute `right` first and then load `left` straight into
// ALT: the order is unobservable when `left` is a constant or a plain variable that
// `right` cannot change, and it saves keeping `left` on the stack meanwhile.
bool ScCodeGen::LeftLoadsLast(Expr* left, Expr* right) {
    Analyze(left);
    Analyze(right);
    if (right->isConst || (right->kind == ExprKind::Ident && right->var && right->var->dims == 0))
        return false;
    if (left->isConst) return true;
    if (left->kind != ExprKind::Ident || !left->var) return false;
    const Variable* v = left->var;
    return v->dims == 0 && v->kind == VarKind::Value && !MayChange(right, v);
}

void ScCodeGen::UserOp(Function* f, bool swapped) {
    // ALT holds the left operand, PRI the right one; arguments are pushed last first.
    if (swapped) {
        Op(OP_PUSH_ALT);
        Op(OP_PUSH_PRI);
    } else {
        Op(OP_PUSH_PRI);
        Op(OP_PUSH_ALT);
    }
    CallFunction(f, 2);
}

void ScCodeGen::GenBinaryRest(int op, Expr* right, Function* user, bool swapped) {
    // PRI holds the left operand; leaves left op right in PRI.
    Analyze(right);
    if (!user && right->isConst) {
        cell v = right->value;
        if (op == '+') {
            if (v) Op(OP_ADD_C, v);
            return;
        }
        if (op == '-') {
            if (v) Op(OP_ADD_C, cell(0u - uint32_t(v)));
            return;
        }
        if (op == '*') {
            if (v != 1) Op(OP_SMUL_C, v);
            return;
        }
        if (op == tSHL) {
            Op(OP_SHL_C_PRI, v & 31);
            return;
        }
    }
    if (LoadAlt(right)) { // PRI = left, ALT = right
        if (user)
            UserOp(user, !swapped);
        else
            BinaryOp(op, false);
        return;
    }
    Op(OP_PUSH_PRI);
    Gen(right);
    Op(OP_POP_ALT);
    if (user)
        UserOp(user, swapped);
    else
        BinaryOp(op, true);
}

void ScCodeGen::GenRelation(Expr* e) {
    size_t n = e->items.size();
    if (n == 2 && LeftLoadsLast(e->items[0].get(), e->items[1].get())) { // PRI = right, ALT = left
        Gen(e->items[1].get());
        LoadAlt(e->items[0].get());
        if (e->chainFuncs[0])
            UserOp(e->chainFuncs[0], false);
        else
            BinaryOp(e->ops[0], true);
        return;
    }
    int lFalse = NewLabel(), lEnd = NewLabel();
    Gen(e->items[0].get());
    for (size_t i = 0; i + 1 < n; i++) {
        Expr* right = e->items[i + 1].get();
        Function* f = e->chainFuncs[i];
        if (i + 2 == n) {
            GenBinaryRest(e->ops[i], right, f, false);
            break;
        }
        Op(OP_PUSH_PRI);
        Gen(right);
        Op(OP_POP_ALT);
        Op(OP_PUSH_PRI); // keep the middle operand for the next comparison
        if (f)
            UserOp(f, false);
        else
            BinaryOp(e->ops[i], true);
        Jump(OP_JZER, lFalse);
        Op(OP_POP_PRI);
    }
    if (n > 2) {
        Jump(OP_JUMP, lEnd);
        Bind(lFalse);
        Op(OP_POP_ALT);
        Const(0);
        Bind(lEnd);
    }
}

void ScCodeGen::GenCond(Expr* e, bool jumpIf, int label) {
    Analyze(e);
    if (e->isConst) {
        if ((e->value != 0) == jumpIf) Jump(OP_JUMP, label);
        return;
    }
    if (e->kind == ExprKind::Logical) {
        bool isAnd = e->op == tLAND;
        if (isAnd != jumpIf) { // a jump on the first false (&&) or first true (||) is enough
            GenCond(e->a.get(), jumpIf, label);
            GenCond(e->b.get(), jumpIf, label);
        } else {
            int skip = NewLabel();
            GenCond(e->a.get(), !jumpIf, skip);
            GenCond(e->b.get(), jumpIf, label);
            Bind(skip);
        }
        return;
    }
    if (e->kind == ExprKind::Unary && e->op == '!' && !e->func) {
        GenCond(e->a.get(), !jumpIf, label);
        return;
    }
    if (e->kind == ExprKind::Relation && e->ops.size() == 1 && !e->chainFuncs[0]) {
        GenCompareJump(e->ops[0], e->items[0].get(), e->items[1].get(), jumpIf, label);
        return;
    }
    if (e->kind == ExprKind::Binary && (e->op == tEQ || e->op == tNE) && !e->func) {
        GenCompareJump(e->op, e->a.get(), e->b.get(), jumpIf, label);
        return;
    }
    Gen(e);
    Jump(jumpIf ? OP_JNZ : OP_JZER, label);
}

// One comparison and its jump, with the operands in whichever registers cost least.
void ScCodeGen::GenCompareJump(int op, Expr* left, Expr* right, bool jumpIf, int label) {
    bool leftInPri = false; // the right operand went straight to ALT
    if (LeftLoadsLast(left, right)) {
        Gen(right);
        LoadAlt(left);
    } else {
        Gen(left);
        if (LoadAlt(right)) {
            leftInPri = true;
        } else if (IsSimple(right)) {
            Op(OP_MOVE_ALT);
            Gen(right);
        } else {
            Op(OP_PUSH_PRI);
            Gen(right);
            Op(OP_POP_ALT);
        }
    }
    Jump(RelationJump(op, leftInPri, jumpIf), label);
}

} // namespace sc
