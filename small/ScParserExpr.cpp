// ScParserExpr.cpp — expressions: precedence climbing from the comma operator down to
// primaries, with a bound on nesting and on the nodes of one expression. Part of
// ScParser (ScParser.h).
#include "small/ScParser.h"

namespace sc {

// Turns the tokens of one expression into a syntax tree by recursive descent. Each layer parses
// its operands through the next tighter one and wraps them in a node when it meets its own
// operator, from comma and assignment down to postfix forms and primaries. The layers share state:
// nodes is reset here for each expression, depth bounds the recursion, nest counts open brackets
// so that line ends inside them do not end the expression, and tagsAllowed says whether a name
// with a colon may be a tag. A layer that changes nest or tagsAllowed for a sub-expression must
// put it back afterwards.
ExprPtr ScParser::TopExpression(bool comma) {
    nodes = 0;
    return comma ? Expression() : Assignment();
}

// Builds to the left: a, b, c becomes Comma(Comma(a, b), c). Where a comma separates items, as
// between call arguments, the caller uses Assignment() instead.
ExprPtr ScParser::Expression() {
    ExprPtr e = Assignment();
    while (tok.kind == ',' && !AtLineEnd()) {
        auto c = NewExpr(ExprKind::Comma);
        Advance();
        c->a = std::move(e);
        c->b = Assignment();
        e = std::move(c);
    }
    return e;
}

// Relies on the compound assignment tokens being contiguous in the token enum, from tADDA to
// tXORA.
static bool IsAssignOp(int k) {
    return k == '=' || (k >= tADDA && k <= tXORA);
}

// Recurses for the right side, so a = b = 3 becomes Assign(a, Assign(b, 3)). The left side is
// whatever Conditional() gives; whether it can be assigned to is not checked here.
ExprPtr ScParser::Assignment() {
    if (++depth > kMaxNesting) diag.Error(Msg::TableOverflow, "nesting");
    ExprPtr e = Conditional();
    if (IsAssignOp(tok.kind) && !AtLineEnd()) {
        auto a = NewExpr(ExprKind::Assign);
        a->op = tok.kind;
        Advance();
        a->a = std::move(e);
        a->b = Assignment();
        e = std::move(a);
    }
    depth--;
    return e;
}

ExprPtr ScParser::Conditional() {
    if (++depth > kMaxNesting) diag.Error(Msg::TableOverflow, "nesting");
    ExprPtr e = Binary(9);
    if (tok.kind == '?' && !AtLineEnd()) {
        auto c = NewExpr(ExprKind::Cond);
        Advance();
        c->a = std::move(e);
        bool saved = tagsAllowed;
        // In c ? x : y the name x has a colon after it and would be taken for a tag, so tag casts
        // are off for the middle operand. Call arguments, [ ] and parentheses inside it turn them
        // on again.
        tagsAllowed = false;
        nest++;
        c->b = Assignment();
        nest--;
        tagsAllowed = saved;
        Expect(':');
        // Recursing here groups a ? b : c ? d : e as a ? b : (c ? d : e).
        c->c = Conditional();
        e = std::move(c);
    }
    depth--;
    return e;
}

// Levels, tightest first: 0 * / % char, 1 + -, 2 shifts, 3 relations, 4 == !=, 5 &, 6 ^,
// 7 |, 8 &&, 9 ||.
ExprPtr ScParser::Binary(int level) {
    if (level < 0) return Unary();
    if (level == 3) return Relational();
    // Both operands come from the next tighter level and the loop folds to the left: 1 - 2 - 3
    // becomes (1 - 2) - 3, while in 2 + 3 * 4 the right operand of + is the whole of 3 * 4.
    ExprPtr e = Binary(level - 1);
    for (;;) {
        if (AtLineEnd()) break;
        int k = tok.kind;
        bool match = false;
        switch (level) {
        case 0:
            match = k == '*' || k == '/' || k == '%' || k == kwChar;
            break;
        case 1:
            match = k == '+' || k == '-';
            break;
        case 2:
            match = k == tSHL || k == tSHR || k == tSHRU;
            break;
        case 4:
            match = k == tEQ || k == tNE;
            break;
        case 5:
            match = k == '&';
            break;
        case 6:
            match = k == '^';
            break;
        case 7:
            match = k == '|';
            break;
        case 8:
            match = k == tLAND;
            break;
        case 9:
            match = k == tLOR;
            break;
        }
        if (!match) break;
        // char stands after its operand and has no right side, so the loop goes on without parsing
        // one.
        if (k == kwChar) {
            auto c = NewExpr(ExprKind::CharSize);
            Advance();
            c->a = std::move(e);
            e = std::move(c);
            continue;
        }
        auto b = NewExpr(level >= 8 ? ExprKind::Logical : ExprKind::Binary);
        b->op = k;
        Advance();
        b->a = std::move(e);
        b->b = Binary(level - 1);
        e = std::move(b);
    }
    return e;
}

// Keeps a chain in one node: a < b <= c gives items a, b, c and ops <, <=, so there is one more
// item than operators. A lone operand is returned unwrapped. Parentheses break the chain: (a < b)
// < c is a Relation whose first item is another Relation.
ExprPtr ScParser::Relational() {
    ExprPtr e = Binary(2);
    auto isRel = [](int k) { return k == '<' || k == '>' || k == tLE || k == tGE; };
    if (!isRel(tok.kind) || AtLineEnd()) return e;
    auto r = NewExpr(ExprKind::Relation);
    r->items.push_back(std::move(e));
    while (isRel(tok.kind) && !AtLineEnd()) {
        r->ops.push_back(tok.kind);
        Advance();
        r->items.push_back(Binary(2));
    }
    return r;
}

ExprPtr ScParser::Unary() {
    if (++depth > kMaxNesting) diag.Error(Msg::TableOverflow, "nesting");
    // Lowers depth again on each of the return paths below.
    struct Leave {
        int& d;
        ~Leave() { d--; }
    } leave{depth};
    int k = tok.kind;
    if (k == '-' || k == '!' || k == '~') {
        auto u = NewExpr(ExprKind::Unary);
        u->op = k;
        Advance();
        u->a = Unary();
        return u;
    }
    if (k == tINC || k == tDEC) {
        auto u = NewExpr(ExprKind::IncDec);
        u->op = k;
        u->prefix = true;
        Advance();
        u->a = Unary();
        return u;
    }
    // A cast takes just the unary operand after it: Tag:a + b casts a and then adds b.
    if (k == tIDENT && tok.colonAfter && tagsAllowed) {
        auto t = NewExpr(ExprKind::TagCast);
        t->tag = ParseTagOpt();
        t->a = Unary();
        return t;
    }
    return Postfix();
}

ExprPtr ScParser::Postfix() {
    ExprPtr e = Primary();
    for (;;) {
        if (AtLineEnd()) break;
        // Only a plain name can be called. Once e is a Call, another '(' ends the loop.
        if (tok.kind == '(' && e->kind == ExprKind::Ident) {
            auto c = NewExpr(ExprKind::Call);
            c->name = e->name;
            c->file = e->file;
            c->line = e->line;
            Advance();
            nest++;
            bool saved = tagsAllowed;
            tagsAllowed = true;
            while (tok.kind != ')' && tok.kind != tEOF) {
                // A lone _ stands for an argument left out and is kept as a null item, so
                // positions hold: f(1, _, 3) has items 1, null, 3. Code that walks items must
                // allow for null.
                if (tok.kind == tIDENT && tok.text == "_" && !tok.colonAfter &&
                    (Peek(0).kind == ',' || Peek(0).kind == ')')) {
                    Advance();
                    c->items.push_back(nullptr);
                } else {
                    c->items.push_back(Assignment());
                }
                if (!Match(',')) break;
            }
            tagsAllowed = saved;
            nest--;
            Expect(')');
            e = std::move(c);
        } else if (tok.kind == '[') {
            // Each further pair wraps the tree so far: a[i][j] becomes Index(Index(a, i), j).
            auto x = NewExpr(ExprKind::Index);
            Advance();
            nest++;
            bool saved = tagsAllowed;
            tagsAllowed = true;
            x->a = std::move(e);
            x->b = Expression();
            tagsAllowed = saved;
            nest--;
            Expect(']');
            e = std::move(x);
        } else if (tok.kind == '{' && (e->kind == ExprKind::Ident || e->kind == ExprKind::Index)) {
            auto x = NewExpr(ExprKind::CharIndex);
            Advance();
            nest++;
            x->a = std::move(e);
            x->b = Expression();
            nest--;
            Expect('}');
            e = std::move(x);
        } else if (tok.kind == tINC || tok.kind == tDEC) {
            auto u = NewExpr(ExprKind::IncDec);
            u->op = tok.kind;
            Advance();
            u->a = std::move(e);
            e = std::move(u);
        } else {
            break;
        }
    }
    return e;
}

ExprPtr ScParser::Primary() {
    ExprPtr e;
    switch (tok.kind) {
    case tIDENT:
        e = NewExpr(ExprKind::Ident);
        e->name = tok.text;
        Advance();
        return e;
    case tNUMBER:
    case tRATIONAL:
        e = NewExpr(ExprKind::Number);
        e->value = tok.value;
        e->tag = tok.kind == tRATIONAL ? lexer.rationalTag : 0;
        Advance();
        return e;
    case tSTRING:
        e = NewExpr(ExprKind::String);
        e->str = tok.string;
        e->packed = tok.packed;
        Advance();
        return e;
    case '(': {
        if (++depth > kMaxNesting) diag.Error(Msg::TableOverflow, "nesting");
        Advance();
        nest++;
        bool saved = tagsAllowed;
        tagsAllowed = true;
        e = Expression();
        tagsAllowed = saved;
        nest--;
        Expect(')');
        depth--;
        return e;
    }
    case kwSizeof:
    case kwTagof:
    case kwDefined: {
        int k = tok.kind;
        e = NewExpr(k == kwSizeof ? ExprKind::Sizeof : k == kwTagof ? ExprKind::Tagof : ExprKind::Defined);
        Advance();
        int parens = 0;
        // Counts the opening parentheses, at most eight, so that the loop after the operand can
        // demand as many closing ones.
        while (tok.kind == '(' && parens < 8) {
            Advance();
            parens++;
        }
        if (k == kwTagof && tok.kind == tIDENT && tok.colonAfter) {
            e->tag = ParseTagOpt();
            e->value = 1; // a tag, not a variable
        } else if (tok.kind == tIDENT) {
            e->name = tok.text;
            Advance();
            // Each empty pair of brackets goes one level deeper: sizeof a[][] has level 2.
            while (k == kwSizeof && tok.kind == '[') {
                Advance();
                Expect(']');
                e->level++;
            }
        } else {
            diag.Error(Msg::InvalidSymbolName, TokenName(tok.kind));
        }
        while (parens-- > 0)
            Expect(')');
        // Outside a function the answer is final now: 1 for a macro or for a global visible from
        // this file, else 0. Inside one, the Defined node itself is returned with its name.
        if (k == kwDefined) {
            auto n = NewExpr(ExprKind::Number);
            n->value = (lexer.IsMacro(e->name) || symbols.IsGlobalDefined(e->name, e->file)) ? 1 : 0;
            if (inFunction) { // locals are known only to code generation
                e->kind = ExprKind::Defined;
                return e;
            }
            return n;
        }
        return e;
    }
    default:
        break;
    }
    // A Number node takes the place of the bad operand, so callers still get a tree. Closing
    // tokens are left for the construct that waits for them; any other token is dropped so that
    // the parse moves on.
    diag.Error(Msg::InvalidExpression);
    e = NewExpr(ExprKind::Number);
    if (tok.kind != ';' && tok.kind != '}' && tok.kind != ')' && tok.kind != ']' && tok.kind != tEOF)
        Advance();
    return e;
}

} // namespace sc
