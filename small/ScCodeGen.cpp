// ScCodeGen.cpp — the code buffer of the compiler: opcodes with their small peephole
// rewrites, labels and their fixups, calls, and the driver that generates every function
// a program needs. Analysis, expressions, accesses and statements are in the
// ScCodeGen*.cpp files beside this one (see ScCodeGen.h).
#include "small/ScCodeGen.h"

namespace sc {

using namespace amx;

ScCodeGen::ScCodeGen(ScDiag& diag, ScSymbols& symbols, ScLexer& lexer)
    : diag(diag), symbols(symbols), lexer(lexer) {}

// The tag is looked up on first use and kept; -1 means it has not been asked for yet.
int ScCodeGen::BoolTag() {
    if (boolTag < 0) boolTag = symbols.TagId("bool");
    return boolTag;
}

void ScCodeGen::Op(Opcode op) {
    // The limit is in bytes and the buffer holds four-byte cells, so it is reached at 4194304
    // cells.
    if (code.size() * 4 > kMaxCode) diag.Error(Msg::CodeTooLarge);
    // IDXADDR followed by LOAD_I loads the element directly.
    if (op == OP_LOAD_I && lastOp != SIZE_MAX && lastOp >= barrier && lastOp == code.size() - 1 &&
        code[lastOp] == OP_IDXADDR) {
        // Rewritten in place, so lastOp still points at the right opcode. The barrier test
        // matters: a jump landing between the two instructions would need the separate load.
        code[lastOp] = OP_LIDX;
        return;
    }
    lastOp = code.size();
    code.push_back(op);
}

void ScCodeGen::Op(Opcode op, cell operand) {
    // Consecutive stack adjustments (leaving nested blocks) become one.
    if (op == OP_STACK && lastOp != SIZE_MAX && lastOp >= barrier && lastOp + 2 == code.size() &&
        code[lastOp] == OP_STACK) {
        // STACK 4 followed by STACK 8 becomes STACK 12. The sum is done unsigned so that it wraps
        // rather than overflows.
        code[lastOp + 1] = cell(uint32_t(code[lastOp + 1]) + uint32_t(operand));
        return;
    }
    // Loading the variable just stored from PRI: PRI holds it already.
    if ((op == OP_LOAD_S_PRI || op == OP_LOAD_PRI) && lastOp != SIZE_MAX && lastOp >= barrier &&
        lastOp + 2 == code.size() && code[lastOp] == (op == OP_LOAD_S_PRI ? OP_STOR_S_PRI : OP_STOR_PRI) &&
        code[lastOp + 1] == operand)
        return;
    // The opcode goes first so that lastOp marks it and not its operand; the rewrites above rely
    // on that when they test lastOp + 2 against the size.
    Op(op);
    code.push_back(operand);
}

int ScCodeGen::NewLabel() {
    // A position of -1 marks a label that is not bound yet.
    labels.push_back(-1);
    labelJumpedTo.push_back(false);
    return int(labels.size()) - 1;
}

void ScCodeGen::Bind(int label) {
    labels[label] = int64_t(code.size());
    // Control can arrive here from elsewhere, so instructions before this point may no longer be
    // merged with later ones.
    barrier = code.size();
}

// If nothing has jumped to the label, execution only falls through and merging may continue across
// it. A jump emitted later would break that assumption, so loop heads need Bind.
void ScCodeGen::BindAfterJumps(int label) {
    labels[label] = int64_t(code.size());
    if (labelJumpedTo[label]) barrier = code.size();
}

// Call it right after the opcode is emitted: it reserves the operand cell, which GenerateAll fills
// in once positions are known.
void ScCodeGen::LabelRef(int label) {
    labelJumpedTo[label] = true;
    labelFixups.push_back({code.size(), label});
    code.push_back(0);
}

void ScCodeGen::Const(cell v) {
    if (v == 0)
        Op(OP_ZERO_PRI);
    else
        Op(OP_CONST_PRI, v);
}

// The queued flag lets a function enter the queue only once, so recursion and repeated calls do
// not generate it again.
void ScCodeGen::Use(Function* f) {
    f->used = true;
    if (!f->isNative && f->defined && !f->queued) {
        f->queued = true;
        queue.push_back(f);
    }
}

// The arguments must already be on the stack. The byte count pushed on top is what a native finds
// in params[0].
void ScCodeGen::CallFunction(Function* f, int args) {
    Use(f);
    Op(OP_PUSH_C, args * 4);
    if (f->isNative) {
        // Keyed by native name, so functions that share one also share a table index.
        auto it = nativeIndex.find(f->nativeName);
        int index;
        if (it == nativeIndex.end()) {
            index = int(natives.size());
            nativeIndex[f->nativeName] = index;
            natives.push_back(f);
        } else {
            index = it->second;
        }
        Op(OP_SYSREQ, index);
        // After a native the caller drops the arguments and the count cell: 12 bytes for two
        // arguments. A script function's RETN does this itself.
        Op(OP_STACK, args * 4 + 4);
    } else {
        Op(OP_CALL);
        callFixups.push_back({code.size(), f});
        code.push_back(0);
    }
}

void ScCodeGen::GenFunction(Function* f) {
    current = f;
    curFile = f->file;
    f->generated = true;
    // Addresses and label positions are both cell indexes into the code buffer.
    f->address = cell(code.size());
    Op(OP_PROC);
    stk = 0;
    loops.clear();
    gotoLabels.clear();
    gotos.clear();
    OpenScope();
    for (size_t i = 0; i < f->params.size(); i++) {
        const Param& p = f->params[i];
        if (p.kind == Param::Varargs) break;
        Variable v;
        v.name = p.name;
        v.tag = p.tags[0];
        // The saved frame, return address and byte count take offsets 0, 4 and 8, so the first
        // argument is at 12 and the third at 20.
        v.addr = cell(12 + 4 * i);
        v.kind = p.kind == Param::Ref     ? VarKind::Ref
                 : p.kind == Param::Array ? VarKind::ArrayParam
                                          : VarKind::Value;
        v.dims = p.dims;
        v.size[0] = p.size[0];
        v.size[1] = p.size[1];
        v.idxTag[0] = p.idxTag[0];
        v.idxTag[1] = p.idxTag[1];
        v.isConst = p.isConst;
        v.used = true;
        symbols.AddLocal(v);
    }
    GenStmt(f->body.get());
    // A body that runs off its end returns 0.
    Op(OP_ZERO_PRI);
    Op(OP_RETN);
    // Gotos wait until the whole body is generated, because one may come before its label.
    for (GotoFixup& g : gotos) {
        GotoLabel& l = gotoLabels[g.name];
        if (!l.defined) {
            diag.ErrorAt(l.file, l.line, Msg::NotALabel, g.name);
            labels[l.label] = int64_t(f->address);
            continue;
        }
        // Jumping from 12 bytes of locals to a label with 4 adjusts the stack by 8.
        code[g.stackOperand] = g.stk - l.stk;
    }
    symbols.PopScope();
    current = nullptr;
}

void ScCodeGen::GenerateAll() {
    for (Function* f : symbols.Functions()) {
        if (f->name == "main" && f->staticFile < 0) mainFunction = f;
        // Stock functions are not roots; they are generated only when Use queues them.
        if (f->defined && !f->isNative && (f->isPublic || f == mainFunction || !f->isStock)) {
            if (!f->queued) {
                f->queued = true;
                queue.push_back(f);
            }
        }
    }
    // Generating a body can append the functions it calls, so this runs until nothing new turns
    // up.
    while (!queue.empty()) {
        Function* f = queue.front();
        queue.pop_front();
        if (!f->generated) GenFunction(f);
    }
    // Patching must follow the last GenFunction, when label positions and function addresses are
    // final.
    for (auto& [pos, label] : labelFixups)
        code[pos] = cell(labels[label] < 0 ? 0 : labels[label]);
    for (auto& [pos, f] : callFixups)
        code[pos] = f->address;
    for (Function* f : symbols.Functions()) {
        if (f->defined && !f->isNative && (f->isPublic || f == mainFunction)) publics.push_back(f);
        // Being a root does not set used; only a call through Use does, so a plain function is
        // generated and still reported if nothing calls it.
        if (f->defined && !f->used && !f->isStock && !f->isPublic && f != mainFunction && !f->op)
            diag.ErrorAt(f->file, f->line, Msg::NeverUsed, f->name);
    }
    // A main that was declared but has no body does not count as an entry point.
    if (mainFunction && !mainFunction->defined) mainFunction = nullptr;
    if (!mainFunction && publics.empty()) diag.Error(Msg::NoEntryPoint);
}

} // namespace sc
