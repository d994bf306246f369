// ScCodeGenAccess.cpp — code for variables and calls: addresses, loads and stores,
// assignments, increments and decrements, and the arguments of calls. Part of ScCodeGen
// (ScCodeGen.h).
#include "small/ScCodeGen.h"

#include <algorithm>

namespace sc {

using namespace amx;

// Emits the code that reads and writes variables, array elements and packed characters, and that
// passes arguments. GenAddress describes where an expression lives as an LValue: Global, Local and
// Ref carry an address and emit nothing, while for Cell and Byte the emitted code leaves the
// address in PRI. Load replaces that address with the value, but Store wants the value in PRI and
// the address in ALT, so GenAssign and GenIncDec save the address in between. GenCall goes through
// the parameters from last to first, has PushArg push one cell for each, and releases their heap
// cells after the call.
ScCodeGen::LValue ScCodeGen::GenAddress(Expr* e) {
    LValue lv;
    if (e->kind == ExprKind::TagCast) return GenAddress(e->a.get());
    if (e->kind == ExprKind::Ident && e->var && e->var->dims == 0) {
        Variable* v = e->var;
        lv.addr = v->addr;
        lv.kind = v->kind == VarKind::Ref ? LValue::Ref : v->global ? LValue::Global : LValue::Local;
        return lv;
    }
    if (e->kind != ExprKind::Index && e->kind != ExprKind::CharIndex) return lv;
    Expr* a = e->a.get();
    Expr* b = e->b.get();
    bool bytes = e->kind == ExprKind::CharIndex;
    Variable* base = (a->kind == ExprKind::Ident) ? a->var : nullptr;
    if (a->dims < 1 || (bytes && a->dims != 1)) return lv;
    if (b->isConst) {
        // A packed string keeps its first character in the top byte of a cell, which is the last
        // byte in little-endian memory, so the byte offset is flipped within its cell: character 5
        // is at 5 ^ 3 = 6, byte 2 of the second cell.
        cell off = bytes ? (b->value ^ 3) : cell(uint32_t(b->value) * 4u);
        // The array's place is fixed, so a constant index folds into the address and no code is
        // needed: element 3 of a local array at -40 is simply the local at -28. An array parameter
        // can't do this, as its slot holds an address known only at run time.
        if (base && base->kind == VarKind::Value && !bytes) {
            lv.kind = base->global ? LValue::Global : LValue::Local;
            lv.addr = cell(uint32_t(base->addr) + uint32_t(off));
            return lv;
        }
        Gen(a);
        if (off) Op(OP_ADD_C, off);
        lv.kind = bytes ? LValue::Byte : LValue::Cell;
        return lv;
    }
    // The highest valid index, or -1 when the size is unknown and no check can be made. An array
    // of 10 cells gives 9 for cells and 39 for characters.
    cell limit = a->dimSize[0] > 0 ? (bytes ? a->dimSize[0] * 4 - 1 : a->dimSize[0] - 1) : -1;
    if (base) {
        // The index goes first because the base of a named array loads into ALT in one instruction
        // afterwards, without using the stack.
        Gen(b);
        if (limit >= 0) Op(OP_BOUNDS, limit);
        if (base->kind == VarKind::ArrayParam)
            Op(OP_LOAD_S_ALT, base->addr);
        else if (base->global)
            Op(OP_CONST_ALT, base->addr);
        else
            Op(OP_ADDR_ALT, base->addr);
    } else {
        // A base that is itself computed, such as a row of a larger array, has to wait on the
        // stack, since code for the index may overwrite both registers.
        Gen(a);
        Op(OP_PUSH_PRI);
        Gen(b);
        if (limit >= 0) Op(OP_BOUNDS, limit);
        Op(OP_POP_ALT);
    }
    if (bytes) {
        Op(OP_ADD);
        // Flips the two low bits of the whole address. This matches the offset flip used for
        // constant indexes as long as the array starts on a cell boundary.
        Op(OP_ALIGN_PRI, 1);
        lv.kind = LValue::Byte;
    } else {
        // Scales the index in PRI by the cell size and adds the base in ALT.
        Op(OP_IDXADDR);
        lv.kind = LValue::Cell;
    }
    return lv;
}

// For Cell and Byte the address in PRI is lost, because the value takes its place. A caller that
// will store back must save the address first.
void ScCodeGen::Load(const LValue& lv) {
    switch (lv.kind) {
    case LValue::Global:
        Op(OP_LOAD_PRI, lv.addr);
        break;
    case LValue::Local:
        Op(OP_LOAD_S_PRI, lv.addr);
        break;
    case LValue::Ref:
        Op(OP_LREF_S_PRI, lv.addr);
        break;
    case LValue::Cell:
        Op(OP_LOAD_I);
        break;
    case LValue::Byte:
        Op(OP_LODB_I, 1);
        break;
    case LValue::Bad:
        break;
    }
}

// For Cell and Byte the address must be in ALT by now. PRI keeps the value stored, which is how an
// assignment gets its own value and how GenIncDec can still correct PRI afterwards.
void ScCodeGen::Store(const LValue& lv) {
    switch (lv.kind) {
    case LValue::Global:
        Op(OP_STOR_PRI, lv.addr);
        break;
    case LValue::Local:
        Op(OP_STOR_S_PRI, lv.addr);
        break;
    case LValue::Ref:
        Op(OP_SREF_S_PRI, lv.addr);
        break;
    case LValue::Cell:
        Op(OP_STOR_I);
        break;
    case LValue::Byte:
        Op(OP_STRB_I, 1);
        break;
    case LValue::Bad:
        break;
    }
}

void ScCodeGen::GenAssign(Expr* e) {
    Expr* a = e->a.get();
    Expr* b = e->b.get();
    if (a->dims > 0) { // array copy: source address in PRI, destination in ALT
        // AnalyzeAssign has already reported these cases, so nothing is emitted and no second
        // message appears.
        if (e->op != '=' || b->dims != a->dims || b->dimSize[0] == 0) return;
        Gen(b);
        Op(OP_PUSH_PRI);
        Gen(a);
        Op(OP_MOVE_ALT);
        Op(OP_POP_PRI);
        // The length is that of the source: copying 5 cells into an array of 10 moves 20 bytes and
        // leaves the last 5 cells as they were.
        Op(OP_MOVS, b->dimSize[0] * 4);
        return;
    }
    LValue lv = GenAddress(a);
    if (lv.kind == LValue::Bad) return;
    bool addressed = lv.kind == LValue::Cell || lv.kind == LValue::Byte;
    if (e->op == '=') {
        if (addressed) {
            // The address may wait in ALT only because code for a simple right side loads PRI and
            // leaves ALT alone. Any other right side could overwrite ALT, so the address goes to
            // the stack.
            if (IsSimple(b)) {
                Op(OP_MOVE_ALT);
                Gen(b);
            } else {
                Op(OP_PUSH_PRI);
                Gen(b);
                Op(OP_POP_ALT);
            }
        } else {
            Gen(b);
        }
        Store(lv);
        return;
    }
    int op = CompoundToBinary(e->op);
    if (addressed) {
        // The address is computed once and kept under the operation, so a side effect in the index
        // of a[i++] += 2 happens once. Load uses up the copy in PRI, and the saved one returns to
        // ALT for Store.
        Op(OP_PUSH_PRI);
        Load(lv);
        GenBinaryRest(op, b, e->func, e->swapped);
        Op(OP_POP_ALT);
    } else if (LeftLoadsLast(a, b)) { // PRI = right, ALT = the variable
        Gen(b);
        LoadAlt(a);
        if (e->func)
            UserOp(e->func, e->swapped);
        else
            BinaryOp(op, true);
    } else {
        Load(lv);
        GenBinaryRest(op, b, e->func, e->swapped);
    }
    Store(lv);
}

void ScCodeGen::GenIncDec(Expr* e, bool wantValue) {
    Expr* a = e->a.get();
    bool inc = e->op == tINC;
    // A postfix whose value is not used is compiled like a prefix one, which avoids saving the old
    // value.
    bool post = !e->prefix && wantValue;
    LValue lv = GenAddress(a);
    if (lv.kind == LValue::Bad) return;
    if (e->func) { // user-defined ++ / --: new value = operator(old value)
        bool addressed = lv.kind == LValue::Cell || lv.kind == LValue::Byte;
        if (addressed) Op(OP_PUSH_PRI);
        Load(lv);
        // This copy becomes the result of the expression; the next push is the operator's
        // argument.
        if (post) Op(OP_PUSH_PRI);
        Op(OP_PUSH_PRI);
        CallFunction(e->func, 1);
        if (addressed) {
            if (post) {
                Op(OP_POP_ALT);  // old value
                Op(OP_SWAP_ALT); // address to ALT, old value on the stack
            } else {
                Op(OP_POP_ALT);
            }
        }
        Store(lv);
        // The old value was left on the stack beneath the call and the store, and is now the
        // result.
        if (post) Op(OP_POP_PRI);
        return;
    }
    switch (lv.kind) {
    case LValue::Global:
        if (post) Op(OP_LOAD_PRI, lv.addr);
        Op(inc ? OP_INC : OP_DEC, lv.addr);
        if (wantValue && !post) Op(OP_LOAD_PRI, lv.addr);
        break;
    case LValue::Local:
        if (post) Op(OP_LOAD_S_PRI, lv.addr);
        Op(inc ? OP_INC_S : OP_DEC_S, lv.addr);
        if (wantValue && !post) Op(OP_LOAD_S_PRI, lv.addr);
        break;
    case LValue::Ref:
        // The slot of a reference holds an address. With that in PRI, the rest works as for a
        // cell.
        Op(OP_LOAD_S_PRI, lv.addr);
        Op(inc ? OP_INC_I : OP_DEC_I);
        if (wantValue) Op(OP_LOAD_I);
        // The old value is not saved but recovered by the opposite step: 7 becomes 8 in memory,
        // PRI reads 8 and is lowered to 7.
        if (post) Op(inc ? OP_DEC_PRI : OP_INC_PRI);
        break;
    case LValue::Cell:
        Op(inc ? OP_INC_I : OP_DEC_I);
        if (wantValue) Op(OP_LOAD_I);
        if (post) Op(inc ? OP_DEC_PRI : OP_INC_PRI);
        break;
    case LValue::Byte:
        // Bytes are read, changed and written back, so the address moves to ALT, where the store
        // expects it.
        Op(OP_MOVE_ALT);
        Op(OP_LODB_I, 1);
        Op(inc ? OP_INC_PRI : OP_DEC_PRI);
        Op(OP_STRB_I, 1);
        if (post) Op(inc ? OP_DEC_PRI : OP_INC_PRI);
        break;
    case LValue::Bad:
        break;
    }
}

void ScCodeGen::PushAddress(Expr* arg, int argNo) {
    // Pushes the address of an array or of a scalar variable or element.
    Analyze(arg);
    if (arg->kind == ExprKind::String) {
        Op(OP_PUSH_C, StringAddress(arg));
        return;
    }
    if (arg->kind == ExprKind::Ident && arg->var) {
        Variable* v = arg->var;
        // These slots already hold an address, so their contents are pushed, not the address of
        // the slot.
        if (v->kind == VarKind::Ref || v->kind == VarKind::ArrayParam)
            Op(OP_PUSH_S, v->addr);
        else if (v->global)
            Op(OP_PUSH_C, v->addr);
        else
            Op(OP_PUSH_ADR, v->addr);
        return;
    }
    if (arg->dims > 0) {
        Gen(arg);
        Op(OP_PUSH_PRI);
        return;
    }
    LValue lv = GenAddress(arg);
    switch (lv.kind) {
    case LValue::Global:
        Op(OP_PUSH_C, lv.addr);
        break;
    case LValue::Local:
        Op(OP_PUSH_ADR, lv.addr);
        break;
    case LValue::Cell:
        Op(OP_PUSH_PRI);
        break;
    default:
        // The zero stands in for the address, so the stack still holds as many cells as the call
        // counts on.
        diag.ErrorAt(arg->file, arg->line, Msg::ArgumentTypeMismatch, std::to_string(argNo));
        Op(OP_PUSH_C, 0);
    }
}

// Every path pushes exactly one cell, even after an error, because GenCall passes a fixed count to
// CallFunction. Bytes taken from the heap are added to `heap` for GenCall to release.
void ScCodeGen::PushArg(const Param& p, Expr* arg, int argNo, cell& heap) {
    Analyze(arg);
    // A packed character is left out: its address points at a byte, not at a cell the callee could
    // use.
    bool scalarLvalue =
        ((arg->kind == ExprKind::Ident && arg->var) || arg->kind == ExprKind::Index) && arg->dims == 0;
    switch (p.kind) {
    case Param::Value:
        if (arg->dims > 0) {
            diag.ErrorAt(arg->file, arg->line, Msg::ArgumentTypeMismatch, std::to_string(argNo));
            Op(OP_PUSH_C, 0);
            return;
        }
        if (!TagOkList(p, arg->rtag)) diag.ErrorAt(arg->file, arg->line, Msg::TagMismatch);
        if (arg->isConst) {
            Op(OP_PUSH_C, arg->value);
        } else if (arg->kind == ExprKind::Ident && arg->var->kind == VarKind::Value) {
            if (arg->var->global)
                Op(OP_PUSH, arg->var->addr);
            else
                Op(OP_PUSH_S, arg->var->addr);
        } else {
            Gen(arg);
            Op(OP_PUSH_PRI);
        }
        return;
    case Param::Ref:
        // A callee could write through the address, so constants and elements of constant arrays
        // are refused.
        if (!scalarLvalue || (arg->var && arg->var->isConst) || arg->constArray) {
            diag.ErrorAt(arg->file, arg->line, Msg::ArgumentTypeMismatch, std::to_string(argNo));
            Op(OP_PUSH_C, 0);
            return;
        }
        if (!TagOkList(p, arg->rtag)) diag.ErrorAt(arg->file, arg->line, Msg::TagMismatch);
        PushAddress(arg, argNo);
        return;
    case Param::Array:
        if (arg->dims == 0) {
            diag.ErrorAt(arg->file, arg->line, Msg::ArgumentTypeMismatch, std::to_string(argNo));
            Op(OP_PUSH_C, 0);
            return;
        }
        if (arg->dims != p.dims)
            diag.ErrorAt(arg->file, arg->line, Msg::ArrayDimensionsDiffer);
        else if (p.size[0] && arg->dimSize[0] && p.size[0] != arg->dimSize[0])
            diag.ErrorAt(arg->file, arg->line, Msg::ArraySizesDiffer);
        if (!TagOkList(p, arg->rtag)) diag.ErrorAt(arg->file, arg->line, Msg::TagMismatch);
        PushAddress(arg, argNo);
        return;
    case Param::Varargs:
        if (!TagOkList(p, arg->rtag)) diag.ErrorAt(arg->file, arg->line, Msg::TagMismatch);
        // A const variable takes the heap path below, so the callee receives the address of a
        // copy.
        if (arg->dims > 0 || (scalarLvalue && !(arg->var && arg->var->isConst))) {
            PushAddress(arg, argNo);
            return;
        }
        // A value: passed by reference through a heap cell.
        Gen(arg);
        // Reserves a cell and leaves its address in ALT. It comes after Gen because the argument
        // may itself contain calls that take and release heap space.
        Op(OP_HEAP, 4);
        Op(OP_STOR_I);
        Op(OP_PUSH_ALT);
        heap += 4;
        return;
    }
}

void ScCodeGen::GenCall(Expr* e) {
    Function* f = e->func;
    if (!f) return;
    if (!f->isNative && !f->defined) diag.ErrorAt(e->file, e->line, Msg::NotImplemented, f->name);
    size_t np = f->params.size();
    bool varargs = np > 0 && f->params.back().kind == Param::Varargs;
    size_t fixed = varargs ? np - 1 : np;
    size_t nargs = e->items.size();
    if (nargs > fixed && !varargs) {
        diag.ErrorAt(e->file, e->line, Msg::TooManyArguments);
        nargs = fixed;
    }
    // Missing trailing arguments still get a turn, to be filled from defaults: 1 argument for 3
    // fixed parameters gives 3, and 5 arguments for 2 fixed ones plus varargs give 5.
    size_t count = std::max(nargs, fixed);
    cell heap = 0;
    // The last argument is pushed first, so argument expressions also run from right to left.
    // Testing before decrementing lets the unsigned index stop at 0.
    for (size_t i = count; i-- > 0;) {
        const Param& p = f->params[i < fixed ? i : fixed];
        Expr* arg = i < e->items.size() ? e->items[i].get() : nullptr;
        if (arg) {
            PushArg(p, arg, int(i + 1), heap);
            continue;
        }
        if (i >= fixed) { // `_` among variable arguments
            diag.ErrorAt(e->file, e->line, Msg::NoDefaultValue, std::to_string(i + 1));
            Op(OP_PUSH_C, 0);
            continue;
        }
        Param& dp = f->params[i];
        if (dp.def == Param::None) {
            diag.ErrorAt(e->file, e->line, Msg::NoDefaultValue, std::to_string(i + 1));
            Op(OP_PUSH_C, 0);
        } else if (dp.def == Param::DefValue) {
            // The callee expects an address, so the default value gets a temporary heap cell.
            if (dp.kind == Param::Ref) {
                Const(dp.defValue);
                Op(OP_HEAP, 4);
                Op(OP_STOR_I);
                Op(OP_PUSH_ALT);
                heap += 4;
            } else {
                Op(OP_PUSH_C, dp.defValue);
            }
        } else {
            // Default arrays are copied to the heap so that the callee may change them.
            if (dp.defAddr < 0) dp.defAddr = symbols.AddData(dp.defArray);
            cell bytes = cell(dp.defArray.size() * 4);
            Op(OP_HEAP, bytes);
            Op(OP_CONST_PRI, dp.defAddr);
            Op(OP_MOVS, bytes);
            Op(OP_PUSH_ALT);
            heap += bytes;
        }
    }
    CallFunction(f, int(count));
    // Released in one step and only now, since the callee may use these cells until it returns.
    // The instruction changes ALT but not PRI, so the call's result survives.
    if (heap) Op(OP_HEAP, -heap);
}

} // namespace sc
