// ScCodeGen.cpp — expression analysis and code generation (see ScCodeGen.h).
#include "script/ScCodeGen.h"

#include <algorithm>

namespace sc {

using namespace amx;

namespace {

// Integer division and remainder rounding towards minus infinity, without overflow.
cell FloorDiv(cell a, cell b) {
    if (b == -1) return cell(0u - uint32_t(a));
    cell q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}
cell FloorMod(cell a, cell b) {
    if (b == -1) return 0;
    cell r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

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
        return cell(ua << (ub & 31));
    case tSHR:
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

int CompoundToBinary(int op) {
    switch (op) {
    case tADDA:
        return '+';
    case tSUBA:
        return '-';
    case tMULA:
        return '*';
    case tDIVA:
        return '/';
    case tMODA:
        return '%';
    case tSHLA:
        return tSHL;
    case tSHRA:
        return tSHR;
    case tSHRUA:
        return tSHRU;
    case tANDA:
        return '&';
    case tORA:
        return '|';
    case tXORA:
        return '^';
    }
    return 0;
}

} // namespace

ScCodeGen::ScCodeGen(ScDiag& diag, ScSymbols& symbols, ScLexer& lexer)
    : diag(diag), symbols(symbols), lexer(lexer) {}

int ScCodeGen::BoolTag() {
    if (boolTag < 0) boolTag = symbols.TagId("bool");
    return boolTag;
}

// ---- emission ----

void ScCodeGen::Op(Opcode op) {
    if (code.size() * 4 > kMaxCode) diag.Error(Msg::CodeTooLarge);
    // IDXADDR followed by LOAD_I loads the element directly.
    if (op == OP_LOAD_I && lastOp != SIZE_MAX && lastOp >= barrier && lastOp == code.size() - 1 &&
        code[lastOp] == OP_IDXADDR) {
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
        code[lastOp + 1] = cell(uint32_t(code[lastOp + 1]) + uint32_t(operand));
        return;
    }
    // Loading the variable just stored from PRI: PRI holds it already.
    if ((op == OP_LOAD_S_PRI || op == OP_LOAD_PRI) && lastOp != SIZE_MAX && lastOp >= barrier &&
        lastOp + 2 == code.size() && code[lastOp] == (op == OP_LOAD_S_PRI ? OP_STOR_S_PRI : OP_STOR_PRI) &&
        code[lastOp + 1] == operand)
        return;
    Op(op);
    code.push_back(operand);
}

int ScCodeGen::NewLabel() {
    labels.push_back(-1);
    labelJumpedTo.push_back(false);
    return int(labels.size()) - 1;
}

void ScCodeGen::Bind(int label) {
    labels[label] = int64_t(code.size());
    barrier = code.size();
}

void ScCodeGen::BindAfterJumps(int label) {
    labels[label] = int64_t(code.size());
    if (labelJumpedTo[label]) barrier = code.size();
}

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

void ScCodeGen::Use(Function* f) {
    f->used = true;
    if (!f->isNative && f->defined && !f->queued) {
        f->queued = true;
        queue.push_back(f);
    }
}

void ScCodeGen::CallFunction(Function* f, int args) {
    Use(f);
    Op(OP_PUSH_C, args * 4);
    if (f->isNative) {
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
        Op(OP_STACK, args * 4 + 4);
    } else {
        Op(OP_CALL);
        callFixups.push_back({code.size(), f});
        code.push_back(0);
    }
}

// ---- analysis ----

void ScCodeGen::CheckTag(int formal, int actual, int file, int line) {
    if (!symbols.TagOk(formal, actual)) diag.ErrorAt(file, line, Msg::TagMismatch);
}

bool ScCodeGen::TagOkList(const Param& p, int tag) {
    if (p.anyTag) return true;
    for (int t : p.tags)
        if (symbols.TagOk(t, tag)) return true;
    return false;
}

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
    if (!e->packed) {
        cells = e->str;
        cells.push_back(0);
        return cells;
    }
    size_t n = e->str.size();
    cells.assign((n + 4) / 4, 0);
    for (size_t i = 0; i < n; i++)
        cells[i / 4] |= cell(uint32_t(e->str[i] & 0xFF) << (24 - 8 * (i % 4)));
    return cells;
}

cell ScCodeGen::StringAddress(Expr* e) {
    if (e->strAddr < 0) e->strAddr = symbols.AddData(StringCells(e));
    return e->strAddr;
}

void ScCodeGen::Analyze(Expr* e) {
    if (e->analyzed) return;
    e->analyzed = true;
    auto arrayOperand = [&](Expr* x) {
        if (x->dims > 0) {
            diag.ErrorAt(x->file, x->line, Msg::MustBeIndexed, x->var ? x->var->name : std::string("-"));
            x->dims = 0;
        }
    };
    switch (e->kind) {
    case ExprKind::Number:
        e->isConst = true;
        e->rtag = e->tag;
        break;
    case ExprKind::String:
        e->dims = 1;
        e->dimSize[0] = cell(StringCells(e).size());
        e->constArray = true;
        e->value = 0;
        break;
    case ExprKind::Ident: {
        auto found = symbols.Lookup(e->name, curFile);
        if (found.variable) {
            Variable* v = found.variable;
            v->used = true;
            e->var = v;
            e->rtag = v->tag;
            e->dims = v->dims;
            e->dimSize[0] = v->size[0];
            e->dimSize[1] = v->size[1];
            e->idxTag = v->idxTag[0];
            e->constArray = v->isConst;
        } else if (found.constant) {
            e->isConst = true;
            e->value = found.constant->value;
            e->rtag = found.constant->tag;
        } else if (found.function) {
            diag.ErrorAt(e->file, e->line, Msg::SyntaxError);
            e->isConst = true;
        } else {
            diag.ErrorAt(e->file, e->line, Msg::UndefinedSymbol, e->name);
            e->isConst = true;
            e->failed = true;
        }
        break;
    }
    case ExprKind::Unary: {
        Analyze(e->a.get());
        arrayOperand(e->a.get());
        if (e->op == '-' && e->a->isConst && lexer.rationalTag != 0 && e->a->rtag == lexer.rationalTag) {
            e->isConst = true; // a negative rational literal
            e->rtag = e->a->rtag;
            e->value = cell(uint32_t(e->a->value) ^ 0x80000000u);
            break;
        }
        bool swapped;
        e->func = symbols.FindOperator(e->op, e->a->rtag, 0, 1, swapped);
        if (e->func) {
            e->rtag = e->func->tag;
            break;
        }
        e->rtag = e->op == '!' ? BoolTag() : e->a->rtag;
        if (e->a->isConst) {
            e->isConst = true;
            cell v = e->a->value;
            if (e->op == '-')
                e->value = (lexer.rationalTag != 0 && e->a->rtag == lexer.rationalTag)
                               ? cell(uint32_t(v) ^ 0x80000000u)
                               : cell(0u - uint32_t(v));
            else if (e->op == '!')
                e->value = !v;
            else
                e->value = ~v;
        }
        break;
    }
    case ExprKind::Binary: {
        Analyze(e->a.get());
        Analyze(e->b.get());
        arrayOperand(e->a.get());
        arrayOperand(e->b.get());
        int ta = e->a->rtag, tb = e->b->rtag;
        e->func = symbols.FindOperator(e->op, ta, tb, 2, e->swapped);
        if (e->func) {
            e->rtag = e->func->tag;
            break;
        }
        if (ta != tb && !(ta == 0 && !symbols.IsStrong(tb)) && !(tb == 0 && !symbols.IsStrong(ta)))
            diag.ErrorAt(e->file, e->line, Msg::TagMismatch);
        e->rtag = (e->op == tEQ || e->op == tNE) ? BoolTag() : (ta ? ta : tb);
        if (e->a->isConst && e->b->isConst) {
            if ((e->op == '/' || e->op == '%') && e->b->value == 0) {
                diag.ErrorAt(e->file, e->line, Msg::DivisionByZero);
                e->isConst = true;
                e->value = 0;
                break;
            }
            e->isConst = true;
            e->value = Fold(e->op, e->a->value, e->b->value);
        }
        break;
    }
    case ExprKind::Relation: {
        bool allConst = true;
        for (auto& x : e->items) {
            Analyze(x.get());
            arrayOperand(x.get());
            allConst = allConst && x->isConst;
        }
        bool anyUser = false;
        for (size_t i = 0; i < e->ops.size(); i++) {
            bool swapped;
            int ta = e->items[i]->rtag, tb = e->items[i + 1]->rtag;
            Function* f = symbols.FindOperator(e->ops[i], ta, tb, 2, swapped);
            e->chainFuncs.push_back(f);
            if (f)
                anyUser = true;
            else if (ta != tb && !(ta == 0 && !symbols.IsStrong(tb)) && !(tb == 0 && !symbols.IsStrong(ta)))
                diag.ErrorAt(e->file, e->line, Msg::TagMismatch);
        }
        e->rtag = BoolTag();
        if (e->ops.size() == 1 && e->chainFuncs[0]) e->rtag = e->chainFuncs[0]->tag;
        if (allConst && !anyUser) {
            e->isConst = true;
            e->value = 1;
            for (size_t i = 0; i < e->ops.size(); i++)
                if (!Fold(e->ops[i], e->items[i]->value, e->items[i + 1]->value)) e->value = 0;
        }
        break;
    }
    case ExprKind::Logical:
        Analyze(e->a.get());
        Analyze(e->b.get());
        arrayOperand(e->a.get());
        arrayOperand(e->b.get());
        e->rtag = BoolTag();
        if (e->a->isConst && e->b->isConst) {
            e->isConst = true;
            e->value = e->op == tLAND ? (e->a->value && e->b->value) : (e->a->value || e->b->value);
        }
        break;
    case ExprKind::Assign: {
        Expr* a = e->a.get();
        Analyze(a);
        Analyze(e->b.get());
        bool lvalue = (a->kind == ExprKind::Ident && a->var) || a->kind == ExprKind::Index ||
                      a->kind == ExprKind::CharIndex;
        if (!lvalue || (a->var && a->var->isConst) || a->constArray) {
            if (!a->failed) diag.ErrorAt(e->file, e->line, Msg::NotLvalue);
            break;
        }
        e->rtag = a->rtag;
        if (a->dims > 0) {
            if (e->op != '=')
                diag.ErrorAt(e->file, e->line, Msg::ArrayAssignNotSimple);
            else if (e->b->dims != a->dims)
                diag.ErrorAt(e->file, e->line, Msg::ArrayDimensionsDiffer);
            else if (a->dims > 1 || e->b->dimSize[0] == 0 ||
                     (a->dimSize[0] != 0 && a->dimSize[0] < e->b->dimSize[0]))
                diag.ErrorAt(e->file, e->line, Msg::ArraySizesDiffer);
            break;
        }
        arrayOperand(e->b.get());
        if (e->op == '=') {
            CheckTag(a->rtag, e->b->rtag, e->file, e->line);
        } else {
            int op = CompoundToBinary(e->op);
            e->func = symbols.FindOperator(op, a->rtag, e->b->rtag, 2, e->swapped);
            if (!e->func)
                CheckTag(a->rtag, e->b->rtag, e->file, e->line);
            else
                CheckTag(a->rtag, e->func->tag, e->file, e->line);
            if (!e->func && (op == '/' || op == '%') && e->b->isConst && e->b->value == 0)
                diag.ErrorAt(e->file, e->line, Msg::DivisionByZero);
        }
        break;
    }
    case ExprKind::IncDec: {
        Expr* a = e->a.get();
        Analyze(a);
        bool lvalue = (a->kind == ExprKind::Ident && a->var) || a->kind == ExprKind::Index ||
                      a->kind == ExprKind::CharIndex;
        if (!lvalue || a->dims > 0 || (a->var && a->var->isConst) || a->constArray) {
            if (!a->failed) diag.ErrorAt(e->file, e->line, Msg::NotLvalue);
            break;
        }
        e->rtag = a->rtag;
        bool swapped;
        e->func = symbols.FindOperator(e->op, a->rtag, 0, 1, swapped);
        break;
    }
    case ExprKind::Cond:
        Analyze(e->a.get());
        Analyze(e->b.get());
        Analyze(e->c.get());
        arrayOperand(e->a.get());
        e->rtag = e->b->rtag;
        if (e->b->dims != e->c->dims) {
            diag.ErrorAt(e->file, e->line, Msg::ArrayDimensionsDiffer);
        } else if (e->b->dims > 0) {
            e->dims = e->b->dims;
            e->dimSize[0] = std::max(e->b->dimSize[0], e->c->dimSize[0]);
            e->dimSize[1] = std::max(e->b->dimSize[1], e->c->dimSize[1]);
            e->constArray = e->b->constArray || e->c->constArray;
        } else {
            CheckTag(e->b->rtag, e->c->rtag, e->file, e->line);
            if (e->a->isConst && e->b->isConst && e->c->isConst) {
                e->isConst = true;
                e->value = e->a->value ? e->b->value : e->c->value;
            }
        }
        break;
    case ExprKind::Comma:
        Analyze(e->a.get());
        Analyze(e->b.get());
        e->rtag = e->b->rtag;
        e->dims = e->b->dims;
        e->dimSize[0] = e->b->dimSize[0];
        e->dimSize[1] = e->b->dimSize[1];
        e->constArray = e->b->constArray;
        break;
    case ExprKind::Call: {
        auto found = symbols.Lookup(e->name, curFile);
        for (auto& arg : e->items)
            if (arg) Analyze(arg.get());
        if (!found.function) {
            if (found.variable || found.constant)
                diag.ErrorAt(e->file, e->line, Msg::InvalidCallAddress);
            else
                diag.ErrorAt(e->file, e->line, Msg::UndefinedSymbol, e->name);
            e->isConst = true;
            break;
        }
        e->func = found.function;
        e->rtag = e->func->tag;
        break;
    }
    case ExprKind::Index: {
        Expr* a = e->a.get();
        Analyze(a);
        Analyze(e->b.get());
        arrayOperand(e->b.get());
        if (a->dims < 1) {
            if (!a->failed) diag.ErrorAt(e->file, e->line, Msg::InvalidSubscript);
            e->isConst = true;
            e->failed = true;
            break;
        }
        e->var = a->var;
        e->rtag = a->rtag;
        e->dims = a->dims - 1;
        e->dimSize[0] = a->dimSize[1];
        e->constArray = a->constArray;
        if (a->idxTag && e->b->rtag != a->idxTag && e->b->rtag != 0)
            diag.ErrorAt(e->file, e->line, Msg::TagMismatch);
        if (e->b->isConst && a->dimSize[0] > 0 && (e->b->value < 0 || e->b->value >= a->dimSize[0]))
            diag.ErrorAt(e->file, e->line, Msg::IndexOutOfBounds, a->var ? a->var->name : std::string("-"));
        break;
    }
    case ExprKind::CharIndex: {
        Expr* a = e->a.get();
        Analyze(a);
        Analyze(e->b.get());
        arrayOperand(e->b.get());
        if (a->dims != 1) {
            diag.ErrorAt(e->file, e->line, a->dims > 1 ? Msg::UseMajorSubscript : Msg::InvalidSubscript);
            e->isConst = true;
            break;
        }
        e->var = a->var;
        e->constArray = a->constArray;
        if (e->b->isConst && a->dimSize[0] > 0 &&
            (e->b->value < 0 || int64_t(e->b->value) >= int64_t(a->dimSize[0]) * 4))
            diag.ErrorAt(e->file, e->line, Msg::IndexOutOfBounds, a->var ? a->var->name : std::string("-"));
        break;
    }
    case ExprKind::Sizeof: {
        e->isConst = true;
        auto found = symbols.Lookup(e->name, curFile);
        if (found.variable) {
            Variable* v = found.variable;
            v->used = true;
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
        break;
    }
    case ExprKind::Tagof: {
        e->isConst = true;
        if (e->value == 1) {
            e->value = e->tag;
            break;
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
        break;
    }
    case ExprKind::Defined: {
        auto found = symbols.Lookup(e->name, curFile);
        e->isConst = true;
        e->value = (found.variable || found.constant || found.function || lexer.IsMacro(e->name)) ? 1 : 0;
        break;
    }
    case ExprKind::TagCast: {
        Expr* a = e->a.get();
        Analyze(a);
        e->isConst = a->isConst;
        e->value = a->value;
        e->rtag = e->tag;
        e->dims = a->dims;
        e->dimSize[0] = a->dimSize[0];
        e->dimSize[1] = a->dimSize[1];
        e->var = a->var;
        e->constArray = a->constArray;
        break;
    }
    case ExprKind::CharSize: {
        Analyze(e->a.get());
        if (!e->a->isConst) diag.ErrorAt(e->file, e->line, Msg::NotConstant);
        e->isConst = true;
        e->value = cell((int64_t(e->a->value) + 3) / 4);
        break;
    }
    }
}

// ---- array layout ----

bool ScCodeGen::ArrayImage(VarDecl& d, Variable& v, std::vector<cell>& image) {
    int dims = d.dims > 0 ? d.dims : 1;
    cell size[2] = {0, 0};
    for (int k = 0; k < d.dims; k++) {
        if (!d.sizeExpr[k]) continue;
        int tag = 0;
        if (!ConstEval(d.sizeExpr[k].get(), size[k], tag)) return false;
        if (size[k] <= 0) {
            diag.ErrorAt(d.file, d.line, Msg::InvalidArraySize);
            return false;
        }
        if (size[k] > kMaxArrayCells) {
            diag.ErrorAt(d.file, d.line, Msg::ArrayTooLarge);
            return false;
        }
        if (d.sizeExpr[k]->kind == ExprKind::Ident) v.idxTag[k] = tag;
    }
    // One row of values from an initialiser: a string or a braced list.
    auto rowValues = [&](VarDecl::Init& init, cell declared, std::vector<cell>& out) -> bool {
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
            if (declared == 0) {
                diag.ErrorAt(init.file, init.line, Msg::InvalidEllipsis);
                return false;
            }
            if (out.empty()) out.push_back(0);
            cell step = out.size() >= 2 ? cell(uint32_t(out.back()) - uint32_t(out[out.size() - 2])) : 0;
            while (cell(out.size()) < declared)
                out.push_back(cell(uint32_t(out.back()) + uint32_t(step)));
        }
        return true;
    };
    if (dims == 1) {
        std::vector<cell> values;
        if (d.hasArrayInit && !rowValues(d.arrayInit, size[0], values)) return false;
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
    } else {
        std::vector<std::vector<cell>> rows;
        if (d.hasArrayInit) {
            if (!d.arrayInit.isList) {
                diag.ErrorAt(d.file, d.line, Msg::NotFullyInitialized);
                return false;
            }
            for (auto& item : d.arrayInit.items) {
                rows.emplace_back();
                if (!rowValues(item, size[1], rows.back())) return false;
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
        if (int64_t(size[0]) * (size[1] + 1) > kMaxArrayCells) {
            diag.ErrorAt(d.file, d.line, Msg::ArrayTooLarge);
            return false;
        }
        image.assign(size_t(size[0]) * size_t(size[1] + 1), 0);
        for (cell i = 0; i < size[0]; i++) {
            image[i] = (size[0] - i) * 4 + i * size[1] * 4; // byte offset from this cell to row i
            if (i < cell(rows.size()))
                std::copy(rows[i].begin(), rows[i].end(), image.begin() + size[0] + i * size[1]);
        }
    }
    v.dims = dims;
    v.size[0] = size[0];
    v.size[1] = dims > 1 ? size[1] : 0;
    return true;
}

// ---- expressions ----

bool ScCodeGen::IsSimple(Expr* e) {
    Analyze(e);
    if (e->isConst) return true;
    if (e->kind == ExprKind::Ident && e->var) return true;
    if (e->kind == ExprKind::String) return true;
    return false;
}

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
                BinaryOp(e->op);
            return;
        }
        Gen(e->a.get());
        GenBinaryRest(e->op, e->b.get(), e->func, e->swapped);
        return;
    case ExprKind::Relation:
        GenRelation(e);
        return;
    case ExprKind::Logical:
    case ExprKind::Cond: {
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
        return;
    }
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
        if (e->dims > 0) { // a row of a two-dimensional array: its address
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
            return;
        }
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

void ScCodeGen::BinaryOp(int op) {
    // ALT holds the left operand, PRI the right one.
    switch (op) {
    case '+':
        Op(OP_ADD);
        break;
    case '-':
        Op(OP_SUB_ALT);
        break;
    case '*':
        Op(OP_SMUL);
        break;
    case '/':
        Op(OP_SDIV_ALT);
        break;
    case '%':
        Op(OP_SDIV_ALT);
        Op(OP_MOVE_PRI);
        break;
    case '&':
        Op(OP_AND);
        break;
    case '|':
        Op(OP_OR);
        break;
    case '^':
        Op(OP_XOR);
        break;
    case tSHL:
        Op(OP_XCHG);
        Op(OP_SHL);
        break;
    case tSHR:
        Op(OP_XCHG);
        Op(OP_SSHR);
        break;
    case tSHRU:
        Op(OP_XCHG);
        Op(OP_SHR);
        break;
    case tEQ:
        Op(OP_EQ);
        break;
    case tNE:
        Op(OP_NEQ);
        break;
    case '<':
        Op(OP_SGRTR);
        break;
    case tLE:
        Op(OP_SGEQ);
        break;
    case '>':
        Op(OP_SLESS);
        break;
    case tGE:
        Op(OP_SLEQ);
        break;
    }
}

void ScCodeGen::BinaryOpReversed(int op) {
    // PRI holds the left operand, ALT the right one.
    switch (op) {
    case '-':
        Op(OP_SUB);
        break;
    case '/':
        Op(OP_SDIV);
        break;
    case '%':
        Op(OP_SDIV);
        Op(OP_MOVE_PRI);
        break;
    case tSHL:
        Op(OP_SHL);
        break;
    case tSHR:
        Op(OP_SSHR);
        break;
    case tSHRU:
        Op(OP_SHR);
        break;
    case '<':
        Op(OP_SLESS);
        break;
    case tLE:
        Op(OP_SLEQ);
        break;
    case '>':
        Op(OP_SGRTR);
        break;
    case tGE:
        Op(OP_SGEQ);
        break;
    default:
        BinaryOp(op);
        break; // symmetric
    }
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
            BinaryOpReversed(op);
        return;
    }
    Op(OP_PUSH_PRI);
    Gen(right);
    Op(OP_POP_ALT);
    if (user)
        UserOp(user, swapped);
    else
        BinaryOp(op);
}

void ScCodeGen::GenRelation(Expr* e) {
    size_t n = e->items.size();
    if (n == 2 && LeftLoadsLast(e->items[0].get(), e->items[1].get())) { // PRI = right, ALT = left
        Gen(e->items[1].get());
        LoadAlt(e->items[0].get());
        if (e->chainFuncs[0])
            UserOp(e->chainFuncs[0], false);
        else
            BinaryOp(e->ops[0]);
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
            BinaryOp(e->ops[i]);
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
    int op = 0;
    Expr *left = nullptr, *right = nullptr;
    if (e->kind == ExprKind::Relation && e->ops.size() == 1 && !e->chainFuncs[0]) {
        op = e->ops[0];
        left = e->items[0].get();
        right = e->items[1].get();
    } else if (e->kind == ExprKind::Binary && (e->op == tEQ || e->op == tNE) && !e->func) {
        op = e->op;
        left = e->a.get();
        right = e->b.get();
    }
    if (op) {
        bool inAlt = false; // the right operand went to ALT: condition "PRI op ALT"
        if (LeftLoadsLast(left, right)) {
            Gen(right);
            LoadAlt(left);
        } else {
            Gen(left);
            if (LoadAlt(right)) {
                inAlt = true;
            } else if (IsSimple(right)) {
                Op(OP_MOVE_ALT);
                Gen(right);
            } else {
                Op(OP_PUSH_PRI);
                Gen(right);
                Op(OP_POP_ALT);
            }
        }
        if (inAlt) {
            Opcode j = OP_NOP;
            switch (op) {
            case '<':
                j = jumpIf ? OP_JSLESS : OP_JSGEQ;
                break;
            case tLE:
                j = jumpIf ? OP_JSLEQ : OP_JSGRTR;
                break;
            case '>':
                j = jumpIf ? OP_JSGRTR : OP_JSLEQ;
                break;
            case tGE:
                j = jumpIf ? OP_JSGEQ : OP_JSLESS;
                break;
            case tEQ:
                j = jumpIf ? OP_JEQ : OP_JNEQ;
                break;
            case tNE:
                j = jumpIf ? OP_JNEQ : OP_JEQ;
                break;
            }
            Jump(j, label);
            return;
        }
        // Condition "ALT op PRI".
        Opcode j = OP_NOP;
        switch (op) {
        case '<':
            j = jumpIf ? OP_JSGRTR : OP_JSLEQ;
            break;
        case tLE:
            j = jumpIf ? OP_JSGEQ : OP_JSLESS;
            break;
        case '>':
            j = jumpIf ? OP_JSLESS : OP_JSGEQ;
            break;
        case tGE:
            j = jumpIf ? OP_JSLEQ : OP_JSGRTR;
            break;
        case tEQ:
            j = jumpIf ? OP_JEQ : OP_JNEQ;
            break;
        case tNE:
            j = jumpIf ? OP_JNEQ : OP_JEQ;
            break;
        }
        Jump(j, label);
        return;
    }
    Gen(e);
    Jump(jumpIf ? OP_JNZ : OP_JZER, label);
}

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
        cell off = bytes ? (b->value ^ 3) : cell(uint32_t(b->value) * 4u);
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
    cell limit = a->dimSize[0] > 0 ? (bytes ? a->dimSize[0] * 4 - 1 : a->dimSize[0] - 1) : -1;
    if (base) {
        Gen(b);
        if (limit >= 0) Op(OP_BOUNDS, limit);
        if (base->kind == VarKind::ArrayParam)
            Op(OP_LOAD_S_ALT, base->addr);
        else if (base->global)
            Op(OP_CONST_ALT, base->addr);
        else
            Op(OP_ADDR_ALT, base->addr);
    } else {
        Gen(a);
        Op(OP_PUSH_PRI);
        Gen(b);
        if (limit >= 0) Op(OP_BOUNDS, limit);
        Op(OP_POP_ALT);
    }
    if (bytes) {
        Op(OP_ADD);
        Op(OP_ALIGN_PRI, 1);
        lv.kind = LValue::Byte;
    } else {
        Op(OP_IDXADDR);
        lv.kind = LValue::Cell;
    }
    return lv;
}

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
        if (e->op != '=' || b->dims != a->dims || b->dimSize[0] == 0) return;
        Gen(b);
        Op(OP_PUSH_PRI);
        Gen(a);
        Op(OP_MOVE_ALT);
        Op(OP_POP_PRI);
        Op(OP_MOVS, b->dimSize[0] * 4);
        return;
    }
    LValue lv = GenAddress(a);
    if (lv.kind == LValue::Bad) return;
    bool addressed = lv.kind == LValue::Cell || lv.kind == LValue::Byte;
    if (e->op == '=') {
        if (addressed) {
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
            BinaryOp(op);
    } else {
        Load(lv);
        GenBinaryRest(op, b, e->func, e->swapped);
    }
    Store(lv);
}

void ScCodeGen::GenIncDec(Expr* e, bool wantValue) {
    Expr* a = e->a.get();
    bool inc = e->op == tINC;
    bool post = !e->prefix && wantValue;
    LValue lv = GenAddress(a);
    if (lv.kind == LValue::Bad) return;
    if (e->func) { // user-defined ++ / --: new value = operator(old value)
        bool addressed = lv.kind == LValue::Cell || lv.kind == LValue::Byte;
        if (addressed) Op(OP_PUSH_PRI);
        Load(lv);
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
        Op(OP_LOAD_S_PRI, lv.addr);
        Op(inc ? OP_INC_I : OP_DEC_I);
        if (wantValue) Op(OP_LOAD_I);
        if (post) Op(inc ? OP_DEC_PRI : OP_INC_PRI);
        break;
    case LValue::Cell:
        Op(inc ? OP_INC_I : OP_DEC_I);
        if (wantValue) Op(OP_LOAD_I);
        if (post) Op(inc ? OP_DEC_PRI : OP_INC_PRI);
        break;
    case LValue::Byte:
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
        diag.ErrorAt(arg->file, arg->line, Msg::ArgumentTypeMismatch, std::to_string(argNo));
        Op(OP_PUSH_C, 0);
    }
}

void ScCodeGen::PushArg(const Param& p, Expr* arg, int argNo, cell& heap) {
    Analyze(arg);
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
        if (arg->dims > 0 || (scalarLvalue && !(arg->var && arg->var->isConst))) {
            PushAddress(arg, argNo);
            return;
        }
        // A value: passed by reference through a heap cell.
        Gen(arg);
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
    size_t count = std::max(nargs, fixed);
    cell heap = 0;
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
    if (heap) Op(OP_HEAP, -heap);
}

// ---- statements ----

void ScCodeGen::OpenScope() {
    symbols.PushScope();
}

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
            if (int64_t(stk) + bytes > int64_t(kMaxArrayCells) * 4) {
                diag.ErrorAt(d.file, d.line, Msg::ArrayTooLarge);
                return;
            }
            bool zero = std::all_of(image.begin(), image.end(), [](cell c) { return c == 0; });
            stk += bytes;
            v.addr = -stk;
            if (zero) {
                Op(OP_ZERO_PRI);
                Op(OP_PUSH_R, cell(image.size()));
            } else {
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
    auto outer = symbols.Lookup(d.name, curFile);
    if (outer.variable && !outer.variable->global) diag.ErrorAt(d.file, d.line, Msg::ShadowsVariable, d.name);
    symbols.AddLocal(v);
}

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
            if (int64_t(b) - a + cases.size() >= size_t(kMaxCases)) {
                diag.ErrorAt(c.file, c.line, Msg::TooManyCases, std::to_string(kMaxCases));
                continue;
            }
            for (int64_t v = a; v <= b; v++)
                cases.push_back({cell(v), label});
        }
        Bind(label);
        GenStmt(c.body.get());
        Jump(OP_JUMP, end);
    }
    std::sort(cases.begin(), cases.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (size_t i = 1; i < cases.size(); i++)
        if (cases[i].first == cases[i - 1].first)
            diag.ErrorAt(s->file, s->line, Msg::DuplicateCase, std::to_string(cases[i].first));
    Bind(table);
    Op(OP_CASETBL, cell(cases.size()));
    LabelRef(defaultLabel >= 0 ? defaultLabel : end);
    for (auto& [value, label] : cases) {
        code.push_back(value);
        LabelRef(label);
    }
    Bind(end);
}

void ScCodeGen::GenStmt(Stmt* s) {
    if (!s) return;
    diag.SetPosition(s->file, s->line);
    switch (s->kind) {
    case StmtKind::Empty:
        return;
    case StmtKind::Expr:
        GenDiscard(s->a.get());
        return;
    case StmtKind::Block: {
        cell saved = stk;
        OpenScope();
        for (auto& child : s->body)
            GenStmt(child.get());
        CloseScope(saved);
        return;
    }
    case StmtKind::Decl:
        for (auto& d : s->decls)
            GenDecl(d);
        return;
    case StmtKind::Const: {
        cell value = 0;
        int tag = 0;
        ConstEval(s->a.get(), value, tag);
        if (symbols.InLocalScope(s->name))
            diag.ErrorAt(s->file, s->line, Msg::AlreadyDefined, s->name);
        else
            symbols.AddLocalConstant({s->name, value, s->tag ? s->tag : tag});
        return;
    }
    case StmtKind::If: {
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
        return;
    }
    case StmtKind::While:
    case StmtKind::Do:
    case StmtKind::For: {
        cell saved = stk;
        OpenScope();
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
        Bind(end);
        CloseScope(saved);
        return;
    }
    case StmtKind::Switch:
        GenSwitch(s);
        return;
    case StmtKind::Break:
    case StmtKind::Continue: {
        if (loops.empty()) {
            diag.ErrorAt(s->file, s->line, Msg::BreakOutOfContext);
            return;
        }
        Loop& l = loops.back();
        if (stk > l.stk) Op(OP_STACK, stk - l.stk);
        Jump(OP_JUMP, s->kind == StmtKind::Break ? l.breakLabel : l.continueLabel);
        return;
    }
    case StmtKind::Return:
        if (s->a) {
            Expr* e = s->a.get();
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
        return;
    case StmtKind::Goto: {
        GotoLabel& g = gotoLabels[s->name];
        if (g.label < 0) {
            g.label = NewLabel();
            g.file = s->file;
            g.line = s->line;
        }
        Op(OP_STACK);
        gotos.push_back({code.size(), stk, s->name});
        code.push_back(0);
        Jump(OP_JUMP, g.label);
        return;
    }
    case StmtKind::Label: {
        GotoLabel& g = gotoLabels[s->name];
        if (g.defined) {
            diag.ErrorAt(s->file, s->line, Msg::AlreadyDefined, s->name);
            return;
        }
        if (g.label < 0) g.label = NewLabel();
        g.defined = true;
        g.stk = stk;
        Bind(g.label);
        return;
    }
    case StmtKind::Assert: {
        int ok = NewLabel();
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

void ScCodeGen::GenFunction(Function* f) {
    current = f;
    curFile = f->file;
    f->generated = true;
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
    Op(OP_ZERO_PRI);
    Op(OP_RETN);
    for (GotoFixup& g : gotos) {
        GotoLabel& l = gotoLabels[g.name];
        if (!l.defined) {
            diag.ErrorAt(l.file, l.line, Msg::NotALabel, g.name);
            labels[l.label] = int64_t(f->address);
            continue;
        }
        code[g.stackOperand] = g.stk - l.stk;
    }
    symbols.PopScope();
    current = nullptr;
}

void ScCodeGen::GenerateAll() {
    for (Function* f : symbols.Functions()) {
        if (f->name == "main" && f->staticFile < 0) mainFunction = f;
        if (f->defined && !f->isNative && (f->isPublic || f == mainFunction || !f->isStock)) {
            if (!f->queued) {
                f->queued = true;
                queue.push_back(f);
            }
        }
    }
    while (!queue.empty()) {
        Function* f = queue.front();
        queue.pop_front();
        if (!f->generated) GenFunction(f);
    }
    for (auto& [pos, label] : labelFixups)
        code[pos] = cell(labels[label] < 0 ? 0 : labels[label]);
    for (auto& [pos, f] : callFixups)
        code[pos] = f->address;
    for (Function* f : symbols.Functions()) {
        if (f->defined && !f->isNative && (f->isPublic || f == mainFunction)) publics.push_back(f);
        if (f->defined && !f->used && !f->isStock && !f->isPublic && f != mainFunction && !f->op)
            diag.ErrorAt(f->file, f->line, Msg::NeverUsed, f->name);
    }
    if (mainFunction && !mainFunction->defined) mainFunction = nullptr;
    if (!mainFunction && publics.empty()) diag.Error(Msg::NoEntryPoint);
}

} // namespace sc
