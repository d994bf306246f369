// ScParserStmt.cpp — the statements of function bodies: one function per kind of
// statement, each giving a syntax tree for code generation. Part of ScParser
// (ScParser.h).
#include "small/ScParser.h"

namespace sc {

// Parses function bodies by looking at the current token: Statement() picks the function for the
// construct, which takes its own keyword, parses its parts and returns one node, going back
// through Statement() for nested bodies. Block() repeats this up to the closing brace and compares
// consumed before and after each round, so malformed input cannot hold it in place. Conditions and
// values come from TopExpression(). The functions share nest, which each statement starts at 0,
// depth, which bounds nesting, and returnedValue, which records that the function returns a value
// somewhere.
StmtPtr ScParser::Block() {
    auto s = NewStmt(StmtKind::Block);
    if (++depth > kMaxNesting) diag.Error(Msg::TableOverflow, "nesting");
    Advance(); // {
    while (tok.kind != '}' && tok.kind != tEOF) {
        long before = consumed;
        // ConstDecl() gets this block as its target and adds to the body itself, whereas
        // Statement() can hand back just one node.
        if (tok.kind == kwConst)
            ConstDecl(true, s.get());
        else
            s->body.push_back(Statement());
        if (consumed == before) Advance(); // no progress: drop the offending token
    }
    if (tok.kind == tEOF)
        diag.Error(Msg::BlockNotClosed);
    else
        Advance();
    depth--;
    return s;
}

// Leaves the end of the declaration to the caller, since Statement() wants a statement end there
// and a for header its ';'. When a declarator fails, the rest is skipped and the ones already
// parsed are kept.
StmtPtr ScParser::LocalDecl(bool isStatic) {
    auto s = NewStmt(StmtKind::Decl);
    Advance(); // new or static
    if (isStatic) Match(kwNew);
    do {
        VarDecl d;
        if (!VarDeclarator(d, true)) {
            SkipStatement();
            return s;
        }
        d.isStatic = isStatic;
        s->decls.push_back(std::move(d));
    } while (Match(','));
    return s;
}

StmtPtr ScParser::Statement() {
    // Starts afresh, so a bracket count left over from a broken statement cannot hide line ends in
    // this one.
    nest = 0;
    if (++depth > kMaxNesting) diag.Error(Msg::TableOverflow, "nesting");
    struct Leave {
        int& d;
        ~Leave() { d--; }
    } leave{depth};
    StmtPtr s;
    switch (tok.kind) {
    case '{':
        return Block();
    case ';':
        s = NewStmt(StmtKind::Empty);
        Advance();
        return s;
    case kwNew:
    case kwStatic:
        s = LocalDecl(tok.kind == kwStatic);
        ExpectEnd();
        return s;
    case kwConst: {
        // ConstDecl() needs a block to write to, so a temporary one is used and its first
        // statement, if there is one, is handed on.
        auto b = NewStmt(StmtKind::Block);
        ConstDecl(true, b.get());
        return b->body.empty() ? NewStmt(StmtKind::Empty) : std::move(b->body[0]);
    }
    case kwIf:
        return IfStatement();
    case kwWhile:
        return WhileStatement();
    case kwDo:
        return DoStatement();
    case kwFor:
        return ForStatement();
    case kwSwitch:
        return SwitchStatement();
    case kwBreak:
    case kwContinue:
        return JumpStatement();
    case kwReturn:
    case kwExit:
    case kwSleep:
    case kwAssert:
        return ValueStatement();
    case kwGoto:
        return GotoStatement();
    case kwCase:
    case kwDefault:
    case kwElse:
        diag.Error(Msg::NotInSwitch);
        s = NewStmt(StmtKind::Empty);
        SkipStatement();
        return s;
    case tIDENT:
        // A name with its colon at the start of a statement is a label, taken here before Unary()
        // could read it as a tag cast. The two Advance() calls take the name and the colon; what
        // follows is parsed as a statement of its own.
        if (tok.colonAfter && Peek(0).kind == ':') {
            s = NewStmt(StmtKind::Label);
            s->name = tok.text;
            Advance();
            Advance();
            return s;
        }
        break;
    case tEOF:
        return NewStmt(StmtKind::Empty);
    default:
        break;
    }
    s = NewStmt(StmtKind::Expr);
    s->a = TopExpression(true);
    ExpectEnd();
    return s;
}

StmtPtr ScParser::IfStatement() {
    StmtPtr s = NewStmt(StmtKind::If);
    Advance();
    s->a = ParenExpression();
    s->s1 = Statement();
    // The innermost if sees the else first, so in if (a) if (b) x; else y; the else belongs to if
    // (b).
    if (Match(kwElse)) s->s2 = Statement();
    return s;
}

StmtPtr ScParser::WhileStatement() {
    StmtPtr s = NewStmt(StmtKind::While);
    Advance();
    s->a = ParenExpression();
    s->s1 = Statement();
    return s;
}

StmtPtr ScParser::DoStatement() {
    StmtPtr s = NewStmt(StmtKind::Do);
    Advance();
    s->s1 = Statement();
    Expect(kwWhile);
    s->a = ParenExpression();
    ExpectEnd();
    return s;
}

// The initialiser goes to s2, the condition to a, the step to b and the body to s1. Parts left out
// stay unset, so for (;;) fills just s1.
StmtPtr ScParser::ForStatement() {
    StmtPtr s = NewStmt(StmtKind::For);
    Advance();
    Expect('(');
    nest++;
    if (tok.kind == kwNew) {
        s->s2 = LocalDecl(false);
    } else if (tok.kind != ';') {
        s->s2 = NewStmt(StmtKind::Expr);
        s->s2->a = TopExpression(true);
    }
    // Pins the count at the one open parenthesis of the header, whatever the initialiser left
    // behind, so the header may run over several lines.
    nest = 1;
    Expect(';');
    if (tok.kind != ';') s->a = TopExpression(true);
    Expect(';');
    if (tok.kind != ')') s->b = TopExpression(true);
    nest = 0;
    Expect(')');
    s->s1 = Statement();
    return s;
}

StmtPtr ScParser::SwitchStatement() {
    StmtPtr s = NewStmt(StmtKind::Switch);
    Advance();
    s->a = ParenExpression();
    if (!Expect('{')) return s;
    while (tok.kind == kwCase || tok.kind == kwDefault) {
        CaseClause c;
        c.file = tok.file;
        c.line = tok.line;
        if (Match(kwDefault)) {
            c.isDefault = true;
        } else {
            Advance();
            bool saved = tagsAllowed;
            // In case X: the name X has a colon after it and would be read as a tag, so casts are
            // off for the values and restored before the body.
            tagsAllowed = false;
            nest = 1;
            do {
                // Each value is a pair whose second half is set only for a range: case 1, 3..5:
                // gives (1, null) and (3, 5). TopExpression() is called without the comma operator
                // because the comma separates values here.
                ExprPtr lo = TopExpression(), hi;
                if (Match(tDBLDOT)) hi = TopExpression();
                c.values.emplace_back(std::move(lo), std::move(hi));
            } while (Match(','));
            nest = 0;
            tagsAllowed = saved;
        }
        Expect(':');
        // A label directly before another label or the closing brace gets an Empty body, as there
        // is no statement to parse.
        if (tok.kind == kwCase || tok.kind == kwDefault || tok.kind == '}')
            c.body = NewStmt(StmtKind::Empty);
        else
            c.body = Statement();
        s->cases.push_back(std::move(c));
    }
    // A clause takes one statement, so anything but '}' here is one too many. It is reported once,
    // then the rest is parsed and thrown away, which keeps nested braces paired up to the end of
    // the switch.
    if (tok.kind != '}') diag.Error(Msg::OneStatementPerCase);
    while (tok.kind != '}' && tok.kind != tEOF) {
        long before = consumed;
        Statement();
        if (consumed == before) Advance();
    }
    Expect('}');
    return s;
}

// break and continue.
StmtPtr ScParser::JumpStatement() {
    StmtPtr s = NewStmt(tok.kind == kwBreak ? StmtKind::Break : StmtKind::Continue);
    Advance();
    ExpectEnd();
    return s;
}

// return, exit and sleep with an optional value; assert with its condition.
StmtPtr ScParser::ValueStatement() {
    StmtKind k = tok.kind == kwReturn  ? StmtKind::Return
                 : tok.kind == kwExit  ? StmtKind::Exit
                 : tok.kind == kwSleep ? StmtKind::Sleep
                                       : StmtKind::Assert;
    StmtPtr s = NewStmt(k);
    Advance();
    // Where semicolons are optional, a line end also means there is no value: return with x on the
    // next line returns nothing, and x is a statement of its own.
    bool none =
        tok.kind == ';' || tok.kind == '}' || tok.kind == tEOF || (!lexer.semicolonRequired && tok.newline);
    // assert must have a condition, so it is parsed even when nothing follows; Primary() then
    // reports the missing expression.
    if (!none || k == StmtKind::Assert) s->a = TopExpression(true);
    if (k == StmtKind::Return && s->a) returnedValue = true;
    ExpectEnd();
    return s;
}

// Keeps just the name and does not look for the label, which may come later in the body.
StmtPtr ScParser::GotoStatement() {
    StmtPtr s = NewStmt(StmtKind::Goto);
    Advance();
    if (tok.kind == tIDENT) {
        s->name = tok.text;
        Advance();
    } else {
        diag.Error(Msg::InvalidSymbolName, TokenName(tok.kind));
    }
    ExpectEnd();
    return s;
}

// ( expression ), as if, while, do and switch take their value.
ExprPtr ScParser::ParenExpression() {
    Expect('(');
    nest++;
    ExprPtr e = TopExpression(true);
    nest--;
    Expect(')');
    return e;
}

} // namespace sc
