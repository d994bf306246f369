// ScCodeGenStmt.cpp — code for statements and declarations: array images, local
// variables and scopes, control flow, switch tables and goto. Part of ScCodeGen
// (ScCodeGen.h).
#include "small/ScCodeGen.h"

#include <algorithm>

namespace sc {

using namespace amx;

// Emits code for statements and local declarations, and builds the initial cell images of arrays.
// GenStmt dispatches on the statement kind, and the methods it calls come back to it for nested
// statements; GenDecl gives a variable stack or data space and asks ArrayImage for the cells of an
// array. They share stk, the bytes of locals on the stack at the current point of the code.
// Addresses of locals and the adjustments for scope end, break and goto are computed from it, so
// it must match what the emitted code has pushed. Labels from NewLabel may be jumped to before
// Bind places them.
bool ScCodeGen::ArrayImage(VarDecl& d, Variable& v, std::vector<cell>& image) {
    int dims = d.dims > 0 ? d.dims : 1;
    cell size[2] = {0, 0};
    if (!DeclaredSizes(d, v, size)) return false;
    if (!(dims == 1 ? VectorImage(d, size, image) : TableImage(d, size, image))) return false;
    v.dims = dims;
    v.size[0] = size[0];
    v.size[1] = dims > 1 ? size[1] : 0;
    return true;
}

// The sizes written in the declaration (0 where left open); an enum name as a size also
// tags the index.
bool ScCodeGen::DeclaredSizes(VarDecl& d, Variable& v, cell size[2]) {
    for (int k = 0; k < d.dims; k++) {
        if (!d.sizeExpr[k]) continue;
        int tag = 0;
        if (!ConstEval(d.sizeExpr[k].get(), size[k], tag)) return false;
        // A written size must be at least 1, so a 0 left in size[] can only mean an open
        // dimension, which VectorImage or TableImage then takes from the initialiser.
        if (size[k] <= 0) {
            diag.ErrorAt(d.file, d.line, Msg::InvalidArraySize);
            return false;
        }
        if (size[k] > kMaxArrayCells) {
            diag.ErrorAt(d.file, d.line, Msg::ArrayTooLarge);
            return false;
        }
        // Only a bare name passes its tag on to the index; for an expression such as N + 1 the tag
        // is dropped.
        if (d.sizeExpr[k]->kind == ExprKind::Ident) v.idxTag[k] = tag;
    }
    return true;
}

// One row of values from an initialiser: a string or a braced list, `...` continuing
// the progression up to `declared` cells.
bool ScCodeGen::RowValues(VarDecl& d, VarDecl::Init& init, cell declared, std::vector<cell>& out) {
    if (!init.isList) {
        Expr* x = init.expr.get();
        if (!x || x->kind != ExprKind::String) {
            diag.ErrorAt(init.file, init.line, Msg::MustAssignToArray);
            return false;
        }
        out = StringCells(x);
        return true;
    }
    for (auto& item : init.items) {
        if (item.isList || !item.expr) {
            diag.ErrorAt(item.file, item.line, Msg::NotFullyInitialized);
            return false;
        }
        cell value;
        int tag;
        ConstEval(item.expr.get(), value, tag);
        CheckTag(d.tag, tag, item.file, item.line);
        out.push_back(value);
    }
    if (init.ellipsis) {
        // Without a declared size nothing tells the ellipsis where to stop.
        if (declared == 0) {
            diag.ErrorAt(init.file, init.line, Msg::InvalidEllipsis);
            return false;
        }
        // An ellipsis with no values before it starts from 0 and so fills the row with zeros;
        // out.back() below also needs at least one element.
        if (out.empty()) out.push_back(0);
        // The step is the difference of the last two values: {1, 3, ...} in 5 cells has step 2 and
        // gives 1, 3, 5, 7, 9. A single value has step 0 and is repeated. The unsigned arithmetic
        // lets a progression wrap at the end of the cell range instead of overflowing a signed
        // type.
        cell step = out.size() >= 2 ? cell(uint32_t(out.back()) - uint32_t(out[out.size() - 2])) : 0;
        while (cell(out.size()) < declared)
            out.push_back(cell(uint32_t(out.back()) + uint32_t(step)));
    }
    return true;
}

// Takes an open size from the number of values and pads with zeros: size 4 with {7, 8} gives 7, 8,
// 0, 0. With neither a size nor a value there is no length to use, which is an error.
bool ScCodeGen::VectorImage(VarDecl& d, cell size[2], std::vector<cell>& image) {
    std::vector<cell> values;
    if (d.hasArrayInit && !RowValues(d, d.arrayInit, size[0], values)) return false;
    if (size[0] == 0) size[0] = cell(values.size());
    if (size[0] == 0) {
        diag.ErrorAt(d.file, d.line, Msg::InvalidArraySize);
        return false;
    }
    if (cell(values.size()) > size[0]) {
        diag.ErrorAt(d.file, d.line, Msg::InitExceedsSize);
        return false;
    }
    image = std::move(values);
    image.resize(size_t(size[0]), 0);
    return true;
}

// Two dimensions: a table of row offsets (from each cell to its row), then the rows.
bool ScCodeGen::TableImage(VarDecl& d, cell size[2], std::vector<cell>& image) {
    std::vector<std::vector<cell>> rows;
    if (d.hasArrayInit) {
        if (!d.arrayInit.isList) {
            diag.ErrorAt(d.file, d.line, Msg::NotFullyInitialized);
            return false;
        }
        for (auto& item : d.arrayInit.items) {
            rows.emplace_back();
            // size[1] is still 0 here when the row length was left open, so RowValues rejects an
            // ellipsis in such a row. The longest row sets the length only after all rows are
            // read: {{1, 2}, {3}} becomes 2 by 2.
            if (!RowValues(d, item, size[1], rows.back())) return false;
        }
    }
    if (size[0] == 0) size[0] = cell(rows.size());
    if (size[1] == 0)
        for (auto& r : rows)
            size[1] = std::max(size[1], cell(r.size()));
    if (size[0] == 0 || size[1] == 0) {
        diag.ErrorAt(d.file, d.line, Msg::UnknownArraySize, d.name);
        return false;
    }
    if (cell(rows.size()) > size[0]) {
        diag.ErrorAt(d.file, d.line, Msg::InitExceedsSize);
        return false;
    }
    for (auto& r : rows)
        if (cell(r.size()) > size[1]) {
            diag.ErrorAt(d.file, d.line, Msg::InitExceedsSize);
            return false;
        }
    // The limit covers the offset table as well, hence one extra cell per row. The product is
    // formed in 64 bits so that it cannot wrap before the comparison.
    if (int64_t(size[0]) * (size[1] + 1) > kMaxArrayCells) {
        diag.ErrorAt(d.file, d.line, Msg::ArrayTooLarge);
        return false;
    }
    image.assign(size_t(size[0]) * size_t(size[1] + 1), 0);
    for (cell i = 0; i < size[0]; i++) {
        // For 2 rows of 3 cells the image has 8 cells. Cell 0 holds 2 * 4 + 0 = 8, which leads to
        // cell 2; cell 1 holds 1 * 4 + 12 = 16, which from byte 4 leads to byte 20, cell 5, the
        // start of row 1.
        image[i] = (size[0] - i) * 4 + i * size[1] * 4; // byte offset from this cell to row i
        // Rows without an initialiser, and the tail of a short row, keep the zeros from assign.
        if (i < cell(rows.size()))
            std::copy(rows[i].begin(), rows[i].end(), image.begin() + size[0] + i * size[1]);
    }
    return true;
}

void ScCodeGen::OpenScope() {
    symbols.PushScope();
}

// Ends the scope in the symbol table and in the emitted code: variables never used are reported
// unless their name is in lexer.unusedNames, then the stack goes back to savedStk, the value of
// stk before the scope was opened. Nothing is emitted when the scope pushed nothing.
void ScCodeGen::CloseScope(cell savedStk) {
    std::vector<Variable*> vars;
    symbols.PopScope(&vars);
    for (Variable* v : vars)
        if (!v->used && !lexer.unusedNames.count(v->name))
            diag.ErrorAt(v->file, v->line, Msg::NeverUsed, v->name);
    if (stk > savedStk) {
        Op(OP_STACK, stk - savedStk);
        stk = savedStk;
    }
}

// Static variables go to the data section and cost no stack; other variables are pushed when
// control reaches the declaration. After an error that returns early the name is not added to the
// scope.
void ScCodeGen::GenDecl(VarDecl& d) {
    if (symbols.InLocalScope(d.name)) {
        diag.ErrorAt(d.file, d.line, Msg::AlreadyDefined, d.name);
        return;
    }
    Variable v;
    v.name = d.name;
    v.tag = d.tag;
    v.isConst = d.isConst;
    v.file = d.file;
    v.line = d.line;
    if (d.dims > 0 || d.hasArrayInit) {
        std::vector<cell> image;
        if (!ArrayImage(d, v, image)) return;
        cell bytes = cell(image.size() * 4);
        if (d.isStatic) {
            v.global = true;
            v.addr = symbols.AddData(image);
        } else {
            // Checked before stk changes, so a rejected array leaves the depth as it was.
            if (int64_t(stk) + bytes > int64_t(kMaxArrayCells) * 4) {
                diag.ErrorAt(d.file, d.line, Msg::ArrayTooLarge);
                return;
            }
            bool zero = std::all_of(image.begin(), image.end(), [](cell c) { return c == 0; });
            // Locals lie below the frame, and an array starts at its lowest address: at depth 8,
            // an array of 3 cells raises stk to 20 and gets address -20.
            stk += bytes;
            v.addr = -stk;
            // An all-zero array is made by pushing zero once per cell, which needs no template in
            // the data section.
            if (zero) {
                Op(OP_ZERO_PRI);
                Op(OP_PUSH_R, cell(image.size()));
            } else {
                // The initial values are kept once in the data section and copied to the stack
                // each time the declaration runs: room is reserved first, then MOVS copies from
                // the address in PRI to the one in ALT.
                cell templ = symbols.AddData(image);
                Op(OP_STACK, -bytes);
                Op(OP_ADDR_ALT, v.addr);
                Op(OP_CONST_PRI, templ);
                Op(OP_MOVS, bytes);
            }
        }
    } else if (d.isStatic) {
        cell value = 0;
        int tag = 0;
        if (d.init) {
            ConstEval(d.init.get(), value, tag);
            CheckTag(d.tag, tag, d.file, d.line);
        }
        v.global = true;
        v.addr = symbols.AddData({value});
    } else {
        if (d.init) {
            // The initialiser is generated before stk grows and before AddLocal, so at this point
            // the new variable has neither a stack cell nor an entry in the scope.
            Gen(d.init.get());
            if (d.init->dims > 0) diag.ErrorAt(d.file, d.line, Msg::MustAssignToArray);
            CheckTag(d.tag, d.init->rtag, d.file, d.line);
            Op(OP_PUSH_PRI);
        } else {
            Op(OP_PUSH_C, 0);
        }
        stk += 4;
        v.addr = -stk;
    }
    // Must come before AddLocal, or the lookup would find the new variable itself. A static local
    // counts as global here, so hiding one gives no warning.
    auto outer = symbols.Lookup(d.name, curFile);
    if (outer.variable && !outer.variable->global) diag.ErrorAt(d.file, d.line, Msg::ShadowsVariable, d.name);
    symbols.AddLocal(v);
}

// Lays out the bodies first and the case table behind them: SWITCH refers forward to the table,
// and each body ends with a jump past it, so one case does not run into the next. The switch is
// not entered in loops, so a break inside it belongs to the enclosing loop.
void ScCodeGen::GenSwitch(Stmt* s) {
    Gen(s->a.get());
    if (s->a->dims > 0) diag.ErrorAt(s->file, s->line, Msg::MustBeIndexed, "-");
    int table = NewLabel(), end = NewLabel();
    Jump(OP_SWITCH, table);
    std::vector<std::pair<cell, int>> cases;
    int defaultLabel = -1;
    for (size_t i = 0; i < s->cases.size(); i++) {
        CaseClause& c = s->cases[i];
        int label = NewLabel();
        if (c.isDefault) {
            if (defaultLabel >= 0)
                diag.ErrorAt(c.file, c.line, Msg::MultipleDefaults);
            else if (i + 1 != s->cases.size())
                diag.ErrorAt(c.file, c.line, Msg::DefaultNotLast);
            defaultLabel = label;
        }
        for (auto& [lo, hi] : c.values) {
            cell a = 0, b = 0;
            int tag = 0;
            ConstEval(lo.get(), a, tag);
            CheckTag(s->a->rtag, tag, c.file, c.line);
            b = a;
            if (hi) ConstEval(hi.get(), b, tag);
            if (b < a) {
                diag.ErrorAt(c.file, c.line, Msg::InvalidRange);
                continue;
            }
            // A range adds b - a + 1 entries, so the test is the same as asking whether the new
            // total would exceed kMaxCases. It runs before the loop, so a huge range is refused
            // without being expanded.
            if (int64_t(b) - a + cases.size() >= size_t(kMaxCases)) {
                diag.ErrorAt(c.file, c.line, Msg::TooManyCases, std::to_string(kMaxCases));
                continue;
            }
            // The counter has 64 bits because b may be the largest cell value, after which a
            // 32-bit counter could not go on.
            for (int64_t v = a; v <= b; v++)
                cases.push_back({cell(v), label});
        }
        Bind(label);
        GenStmt(c.body.get());
        Jump(OP_JUMP, end);
    }
    // Sorting brings equal values together, so comparing neighbours finds each duplicate; values 5
    // and 1 to 3 become 1, 2, 3, 5.
    std::sort(cases.begin(), cases.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (size_t i = 1; i < cases.size(); i++)
        if (cases[i].first == cases[i - 1].first)
            diag.ErrorAt(s->file, s->line, Msg::DuplicateCase, std::to_string(cases[i].first));
    Bind(table);
    Op(OP_CASETBL, cell(cases.size()));
    // The first entry after the count is the target for values not listed; without a default it
    // leads past the table.
    LabelRef(defaultLabel >= 0 ? defaultLabel : end);
    for (auto& [value, label] : cases) {
        code.push_back(value);
        LabelRef(label);
    }
    Bind(end);
}

void ScCodeGen::GenStmt(Stmt* s) {
    if (!s) return;
    // Messages raised through diag.Error, which takes no position, are reported at this statement.
    diag.SetPosition(s->file, s->line);
    switch (s->kind) {
    case StmtKind::Empty:
        return;
    case StmtKind::Expr:
        GenDiscard(s->a.get());
        return;
    case StmtKind::Block:
        GenBlock(s);
        return;
    case StmtKind::Decl:
        for (auto& d : s->decls)
            GenDecl(d);
        return;
    case StmtKind::Const:
        GenLocalConst(s);
        return;
    case StmtKind::If:
        GenIf(s);
        return;
    case StmtKind::While:
    case StmtKind::Do:
    case StmtKind::For:
        GenLoop(s);
        return;
    case StmtKind::Switch:
        GenSwitch(s);
        return;
    case StmtKind::Break:
    case StmtKind::Continue:
        GenBreak(s);
        return;
    case StmtKind::Return:
        GenReturn(s);
        return;
    case StmtKind::Goto:
        GenGoto(s);
        return;
    case StmtKind::Label:
        GenLabel(s);
        return;
    case StmtKind::Assert: {
        int ok = NewLabel();
        // A true condition jumps over the HALT; a false one falls into it.
        GenCond(s->a.get(), true, ok);
        Op(OP_HALT, ERR_ASSERT);
        Bind(ok);
        return;
    }
    case StmtKind::Exit:
        if (s->a) Gen(s->a.get());
        Op(OP_HALT, 0);
        return;
    case StmtKind::Sleep:
        if (s->a) Gen(s->a.get());
        Op(OP_SLEEP);
        return;
    }
}

void ScCodeGen::GenBlock(Stmt* s) {
    cell saved = stk;
    OpenScope();
    for (auto& child : s->body)
        GenStmt(child.get());
    CloseScope(saved);
}

// Emits no code: the name is bound to the value at compile time. A tag written in the declaration
// wins over the tag of the expression.
void ScCodeGen::GenLocalConst(Stmt* s) {
    cell value = 0;
    int tag = 0;
    ConstEval(s->a.get(), value, tag);
    if (symbols.InLocalScope(s->name))
        diag.ErrorAt(s->file, s->line, Msg::AlreadyDefined, s->name);
    else
        symbols.AddLocalConstant({s->name, value, s->tag ? s->tag : tag});
}

// GenCond jumps to the label when the condition has the given truth value, so a false condition
// skips the first branch. The jump to lEnd is needed only when there is an else part to pass over.
void ScCodeGen::GenIf(Stmt* s) {
    int lElse = NewLabel();
    GenCond(s->a.get(), false, lElse);
    GenStmt(s->s1.get());
    if (s->s2) {
        int lEnd = NewLabel();
        Jump(OP_JUMP, lEnd);
        Bind(lElse);
        GenStmt(s->s2.get());
        Bind(lEnd);
    } else {
        Bind(lElse);
    }
}

// while, do and for.
void ScCodeGen::GenLoop(Stmt* s) {
    cell saved = stk;
    OpenScope();
    // The init part runs inside the loop's own scope, so a variable declared in a for heading
    // lives until CloseScope below.
    if (s->s2) GenStmt(s->s2.get());
    int top = NewLabel(), cont = NewLabel(), test = NewLabel(), end = NewLabel();
    // The test runs at the bottom of the loop. A while or for loop also tests once
    // before its first turn, with a copy of the test (so that the bottom one, which
    // runs on every turn, follows the step directly); a test that calls functions
    // is not copied but jumped to instead, so that its messages appear once.
    bool jumpToTest = s->kind != StmtKind::Do && s->a && HasCall(s->a.get());
    if (jumpToTest)
        Jump(OP_JUMP, test);
    else if (s->kind != StmtKind::Do && s->a)
        GenCond(s->a.get(), false, end);
    Bind(top);
    // The depth is taken after the init part: break and continue drop only what the body pushed
    // and keep the for variable, which the step and the test still need.
    loops.push_back({end, cont, stk});
    GenStmt(s->s1.get());
    loops.pop_back();
    BindAfterJumps(cont); // only `continue` jumps there
    if (s->b) GenDiscard(s->b.get());
    if (jumpToTest) Bind(test);
    if (s->a)
        GenCond(s->a.get(), true, top);
    else
        Jump(OP_JUMP, top);
    // Bound before CloseScope, so that leaving by break or by a failed test also runs the code
    // that drops the for variable.
    Bind(end);
    CloseScope(saved);
}

// break and continue: the loop's locals dropped, then the jump.
void ScCodeGen::GenBreak(Stmt* s) {
    if (loops.empty()) {
        diag.ErrorAt(s->file, s->line, Msg::BreakOutOfContext);
        return;
    }
    Loop& l = loops.back();
    // stk itself stays unchanged, because the code that follows is reached by other paths with the
    // locals still in place. With 12 bytes now and 4 at loop entry, 8 are dropped.
    if (stk > l.stk) Op(OP_STACK, stk - l.stk);
    Jump(OP_JUMP, s->kind == StmtKind::Break ? l.breakLabel : l.continueLabel);
}

void ScCodeGen::GenReturn(Stmt* s) {
    if (s->a) {
        Expr* e = s->a.get();
        // Analyze comes first because the test below reads what it determines about the
        // expression, such as isConst and dims.
        Analyze(e);
        if (e->kind == ExprKind::Cond && !e->isConst && e->dims == 0) {
            // return c ? x : y — each branch returns, rather than jumping to one RETN.
            int lElse = NewLabel();
            GenCond(e->a.get(), false, lElse);
            Gen(e->b.get());
            Op(OP_RETN);
            Bind(lElse);
            Gen(e->c.get());
        } else {
            Gen(e);
        }
        if (e->dims > 0) diag.ErrorAt(s->file, s->line, Msg::InconsistentReturns);
        if (current) CheckTag(current->tag, e->rtag, s->file, s->line);
    } else {
        Op(OP_ZERO_PRI);
    }
    Op(OP_RETN);
}

// The stack adjustment to the label's depth is filled in at the end of the function.
void ScCodeGen::GenGoto(Stmt* s) {
    GotoLabel& g = gotoLabels[s->name];
    // The first mention of a name creates its label, whether that is a goto or the label itself,
    // so jumps work in both directions.
    if (g.label < 0) {
        g.label = NewLabel();
        g.file = s->file;
        g.line = s->line;
    }
    Op(OP_STACK);
    // Records the index of the STACK operand, so it must stand between the opcode and the
    // placeholder 0. From depth 12 to a label at depth 4, the operand has to become 8.
    gotos.push_back({code.size(), stk, s->name});
    code.push_back(0);
    Jump(OP_JUMP, g.label);
}

void ScCodeGen::GenLabel(Stmt* s) {
    GotoLabel& g = gotoLabels[s->name];
    if (g.defined) {
        diag.ErrorAt(s->file, s->line, Msg::AlreadyDefined, s->name);
        return;
    }
    if (g.label < 0) g.label = NewLabel();
    g.defined = true;
    // The depth here is what the gotos to this label have to adjust the stack to.
    g.stk = stk;
    Bind(g.label);
}

} // namespace sc
