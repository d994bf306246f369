// ScParser.cpp — the Small parser's token handling, #if expressions and top-level
// declarations (see ScParser.h); statements and expressions are in ScParserStmt.cpp and
// ScParserExpr.cpp.
#include "small/ScParser.h"

#include "small/ScCodeGen.h"

namespace sc {

// Parses top-level declarations by recursive descent and enters their results in the symbol table.
// The current token is tok; Advance refills it from a substitute token list if one is set, else
// from the lookahead queue, else from the lexer. ParseProgram calls TopLevel until the end of
// input, and TopLevel picks the kind of declaration from its first tokens. Constant values and
// array images come from the code generator during parsing, while a function body is kept as a
// tree in its Function. EvalTokens runs the same expression parser over the tokens of a separate
// expression and then puts the parser's state back.
ScParser::ScParser(ScDiag& diag, ScLexer& lexer, ScSymbols& symbols, ScCodeGen& gen)
    : diag(diag), lexer(lexer), symbols(symbols), gen(gen) {}

// ---- tokens ----

void ScParser::Advance() {
    // ParseProgram compares this count before and after a declaration to see whether the parser
    // moved at all.
    consumed++;
    // The position of the token being left is kept for ExpectEnd, which reports a missing
    // semicolon where the statement ended.
    prevFile = tok.file;
    prevLine = tok.line;
    // A substitute list that has run out keeps giving tEOF. Just the kind changes, so the position
    // remains that of the last token.
    if (alt) {
        if (altPos < alt->size())
            tok = (*alt)[altPos++];
        else
            tok.kind = tEOF;
    } else if (!ahead.empty()) {
        // Tokens already peeked at come before new ones from the lexer, or the source order would
        // be lost.
        tok = std::move(ahead.front());
        ahead.pop_front();
    } else {
        tok = lexer.Next();
    }
    Pos();
}

void ScParser::Pos() {
    diag.SetPosition(tok.file, tok.line);
}

const Token& ScParser::Peek(size_t n) {
    // Peek(0) is the token after tok, since altPos has already moved past the current one.
    if (alt) {
        static Token eof;
        return altPos + n < alt->size() ? (*alt)[altPos + n] : eof;
    }
    while (ahead.size() <= n)
        ahead.push_back(lexer.Next());
    // Reading ahead can take the lexer to later lines, so the message position is set back to the
    // current token.
    Pos();
    return ahead[n];
}

bool ScParser::Match(int kind) {
    if (tok.kind != kind) return false;
    Advance();
    return true;
}

bool ScParser::Expect(int kind) {
    // A wrong token is reported but not consumed, which leaves the caller free to resume from it.
    if (Match(kind)) return true;
    diag.Error(Msg::ExpectedToken, TokenName(kind), tok.kind == tIDENT ? tok.text : TokenName(tok.kind));
    return false;
}

bool ScParser::AtLineEnd() const {
    // A line break can end an expression only outside brackets and while semicolons are optional.
    // Code that parses a bracketed part therefore raises nest around it and must lower it again on
    // each way out.
    return nest == 0 && !lexer.semicolonRequired && tok.newline;
}

void ScParser::ExpectEnd() {
    if (Match(';')) return;
    // With optional semicolons these tokens end a statement too and are left for the caller: else
    // and while allow a body on the same line, as in do x++ while (x < 9).
    if (!lexer.semicolonRequired &&
        (tok.newline || tok.kind == '}' || tok.kind == kwElse || tok.kind == kwWhile || tok.kind == tEOF))
        return;
    // Reported where the statement ended, not where the next one starts.
    diag.ErrorAt(tok.newline ? prevFile : tok.file, tok.newline ? prevLine : tok.line, Msg::ExpectedToken,
                 ";", tok.kind == tIDENT ? tok.text : TokenName(tok.kind));
    // Recover at the end of the line.
    while (tok.kind != tEOF && tok.kind != ';' && tok.kind != '}' && !tok.newline)
        Advance();
    // The recovery loop may have stopped at a semicolon, which still belongs to the faulty
    // statement.
    Match(';');
}

void ScParser::SkipStatement() {
    // Unlike the recovery in ExpectEnd, this runs across line breaks. A closing brace is left in
    // place, since it may end the block around the statement.
    while (tok.kind != tEOF && tok.kind != ';' && tok.kind != '}')
        Advance();
    Match(';');
}

ExprPtr ScParser::NewExpr(ExprKind kind) {
    // Two budgets apply: nodes counts within an expression and EvalTokens sets it aside for its
    // own, while totalNodes keeps growing over the whole program.
    if (++nodes > kMaxExprNodes) diag.Error(Msg::TableOverflow, "expression size");
    if (++totalNodes > kMaxProgramNodes) diag.Error(Msg::TableOverflow, "program size");
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->file = tok.file;
    e->line = tok.line;
    return e;
}

StmtPtr ScParser::NewStmt(StmtKind kind) {
    if (++totalNodes > kMaxProgramNodes) diag.Error(Msg::TableOverflow, "program size");
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->file = tok.file;
    s->line = tok.line;
    return s;
}

// ---- #if expressions ----

cell ScParser::EvalTokens(std::vector<Token>& tokens) {
    // An #if can turn up while Advance or Peek is waiting for the lexer, in the middle of another
    // expression. The current token, the lookahead and the expression state are therefore set
    // aside and put back at the end.
    Token savedTok = tok;
    std::deque<Token> savedAhead;
    savedAhead.swap(ahead);
    auto* savedAlt = alt;
    size_t savedPos = altPos;
    int savedNest = nest, savedNodes = nodes;
    bool savedTags = tagsAllowed;

    alt = &tokens;
    altPos = 0;
    // A nesting of 1 keeps line ends from closing the expression; the end of the token list does
    // that.
    nest = 1;
    nodes = 0;
    tagsAllowed = true;
    Advance();
    cell value = 0;
    int tag = 0;
    // Tokens left over after the expression are an error, and the value then stays 0, which a
    // condition takes as false.
    ExprPtr e = Conditional();
    if (tok.kind != tEOF)
        diag.Error(Msg::ExtraCharacters);
    else
        gen.ConstEval(e.get(), value, tag);

    tok = savedTok;
    ahead.swap(savedAhead);
    alt = savedAlt;
    altPos = savedPos;
    nest = savedNest;
    nodes = savedNodes;
    tagsAllowed = savedTags;
    return value;
}

// ---- declarations ----

void ScParser::ParseProgram() {
    Advance();
    while (tok.kind != tEOF) {
        long before = consumed;
        TopLevel();
        // A declaration that consumed nothing would be tried again forever at the same token, so
        // one token is dropped.
        if (consumed == before) Advance();
    }
}

int ScParser::ParseTagOpt() {
    // The colonAfter flag on the identifier marks a tag, so no lookahead is needed. Both the name
    // and its colon are consumed; 0 means that no tag was written.
    if (tok.kind == tIDENT && tok.colonAfter) {
        int tag = symbols.TagId(tok.text);
        Advance();
        Advance(); // ':'
        return tag;
    }
    return 0;
}

int ScParser::OperatorToken() {
    static const int allowed[] = {'+', '-', '*', '/', '%', '<',  '>',  '!',  '~',  '&',   '|',
                                  '^', tLE, tGE, tEQ, tNE, tINC, tDEC, tSHL, tSHR, tSHRU, '='};
    // Returns the token kind of an operator that may be overloaded and consumes it. For others the
    // result is 0 and the token stays, so the caller has to skip the rest.
    for (int k : allowed) {
        if (tok.kind == k) {
            Advance();
            return k;
        }
    }
    diag.Error(Msg::InvalidDeclaration);
    return 0;
}

void ScParser::TopLevel() {
    nest = 0;
    // Taken before the specifiers are read, so a function is recorded at the start of its heading.
    int file = tok.file, line = tok.line;
    switch (tok.kind) {
    case ';':
        Advance();
        return;
    case kwNew:
        Advance();
        GlobalVariables(false);
        return;
    case kwConst:
        ConstDecl(false, nullptr);
        return;
    case kwEnum:
        EnumDecl(false);
        return;
    case '}':
        diag.Error(Msg::UnmatchedBrace);
        Advance();
        return;
    case '{':
        diag.Error(Msg::BodyWithoutHeader);
        // The stray block is parsed and its tree dropped, so that parsing resumes behind its
        // closing brace.
        Block();
        return;
    default:
        break;
    }
    bool isPublic = false, isStatic = false, isStock = false, isNative = false, isForward = false;
    // Specifiers may come in any order and may repeat; conflicting ones are checked after the
    // loop, once all are known.
    for (;;) {
        if (Match(kwPublic))
            isPublic = true;
        else if (Match(kwStatic))
            isStatic = true;
        else if (Match(kwStock))
            isStock = true;
        else if (Match(kwNative))
            isNative = true;
        else if (Match(kwForward))
            isForward = true;
        else
            break;
    }
    if (tok.kind == kwEnum && isStatic) {
        EnumDecl(true);
        return;
    }
    if (tok.kind == kwConst && isStatic) {
        ConstDecl(false, nullptr);
        return;
    }
    if (isStatic && !isPublic && !isStock && !isNative && !isForward) {
        // `static` introduces a file-local variable unless a function heading follows.
        Match(kwNew);
        // Decided by lookahead alone, without consuming anything. In static Float:area( the
        // current token is the tag, Peek(0) the colon, Peek(1) the name and Peek(2) the bracket
        // that makes it a function; with = in that place it is a variable.
        bool function;
        if (tok.kind == tIDENT && tok.colonAfter)
            function = Peek(1).kind == kwOperator || (Peek(1).kind == tIDENT && Peek(2).kind == '(');
        else
            function = tok.kind == kwOperator || (tok.kind == tIDENT && Peek(0).kind == '(');
        if (!function) {
            GlobalVariables(true);
            return;
        }
    }
    if ((isNative && (isPublic || isStock)) || (isForward && isNative)) diag.Error(Msg::InvalidSpecifiers);
    int tag = ParseTagOpt();
    if (tok.kind == kwOperator) {
        Advance();
        int op = OperatorToken();
        if (op == 0) {
            SkipStatement();
            return;
        }
        FunctionDecl(tag, "operator" + TokenName(op), op, isPublic, isStatic, isStock, isNative, isForward,
                     file, line);
        return;
    }
    if (tok.kind != tIDENT) {
        diag.Error(Msg::InvalidDeclaration);
        // SkipStatement stops in front of a closing brace or semicolon, so the offending token is
        // consumed first to be sure of progress.
        Advance();
        SkipStatement();
        return;
    }
    std::string name = tok.text;
    Advance();
    if (tok.kind != '(') {
        if (isPublic)
            diag.Error(Msg::CannotBePublic);
        else
            diag.Error(Msg::InvalidDeclaration);
        SkipStatement();
        return;
    }
    FunctionDecl(tag, name, 0, isPublic, isStatic, isStock, isNative, isForward, file, line);
}

bool ScParser::VarDeclarator(VarDecl& d, bool allowInit) {
    d.file = tok.file;
    d.line = tok.line;
    if (Match(kwConst)) d.isConst = true;
    d.tag = ParseTagOpt();
    // On false the declarator is incomplete, and the caller must skip the rest of the statement
    // before it goes on.
    if (tok.kind != tIDENT) {
        diag.Error(Msg::InvalidSymbolName, tok.kind == tEOF ? "" : tok.text);
        return false;
    }
    d.name = tok.text;
    Advance();
    while (tok.kind == '[') {
        Advance();
        if (d.dims >= 2) {
            diag.Error(Msg::TooManyDimensions);
            return false;
        }
        nest++;
        // Empty brackets leave sizeExpr null for this dimension but still count in dims. The
        // raised nest lets a size expression run over several lines.
        if (tok.kind != ']') d.sizeExpr[d.dims] = TopExpression();
        nest--;
        Expect(']');
        d.dims++;
    }
    if (allowInit && Match('=')) {
        // A string or a brace makes this an array initialiser even if no brackets were written;
        // otherwise one expression is read.
        if (d.dims > 0 || tok.kind == tSTRING || tok.kind == '{') {
            d.hasArrayInit = true;
            ArrayInitialiser(d.arrayInit, 0);
        } else {
            d.init = TopExpression();
        }
    }
    return true;
}

void ScParser::ArrayInitialiser(VarDecl::Init& init, int level) {
    init.file = tok.file;
    init.line = tok.line;
    if (tok.kind != '{') {
        init.expr = TopExpression();
        return;
    }
    // Lists may be nested two deep, like the dimensions. In {{1,2},{3,4}} the outer list is level
    // 0, the rows are level 1 and the numbers are read at level 2, where another brace is too much
    // and is skipped up to its partner.
    if (level >= 2) {
        diag.Error(Msg::TooManyDimensions);
        int braces = 0;
        do {
            if (tok.kind == '{') braces++;
            if (tok.kind == '}') braces--;
            Advance();
        } while (braces > 0 && tok.kind != tEOF);
        return;
    }
    Advance();
    nest++;
    init.isList = true;
    while (tok.kind != '}' && tok.kind != tEOF) {
        // Nothing may follow the ellipsis: the loop ends here and the closing brace is expected
        // next.
        if (Match(tELLIPSIS)) {
            init.ellipsis = true;
            break;
        }
        VarDecl::Init item;
        ArrayInitialiser(item, level + 1);
        init.items.push_back(std::move(item));
        // A comma right before the closing brace is accepted, as the loop condition then ends the
        // list.
        if (!Match(',')) break;
    }
    nest--;
    Expect('}');
}

void ScParser::GlobalVariables(bool isStatic) {
    do {
        VarDecl d;
        if (!VarDeclarator(d, true)) {
            SkipStatement();
            return;
        }
        Variable v;
        v.name = d.name;
        v.tag = d.tag;
        v.global = true;
        v.isConst = d.isConst;
        v.file = d.file;
        v.line = d.line;
        if (d.dims > 0 || d.hasArrayInit) {
            std::vector<cell> image;
            // In a do loop continue jumps to the test, so after a failed array the next variable
            // behind a comma is still parsed.
            if (!gen.ArrayImage(d, v, image)) continue;
            v.addr = symbols.AddData(image);
        } else {
            cell value = 0;
            int tag = 0;
            if (d.init) {
                // A global has its value in the data image, so the initialiser is evaluated now;
                // without one the cell is 0.
                gen.ConstEval(d.init.get(), value, tag);
                if (!symbols.TagOk(d.tag, tag)) diag.ErrorAt(d.file, d.line, Msg::TagMismatch);
            }
            v.addr = symbols.AddData({value});
        }
        symbols.AddGlobal(v, d.file, isStatic);
    } while (Match(','));
    ExpectEnd();
}

void ScParser::ConstDecl(bool local, Stmt* into) {
    Advance(); // const
    do {
        int tag = ParseTagOpt();
        if (tok.kind != tIDENT) {
            diag.Error(Msg::InvalidSymbolName, tok.text);
            SkipStatement();
            return;
        }
        std::string name = tok.text;
        int file = tok.file;
        Advance();
        Expect('=');
        ExprPtr e = TopExpression();
        // A local constant becomes a statement in the body of into, which must not be null in that
        // case. A global one is evaluated and entered at once, so later items of the same list can
        // use it.
        if (local) {
            auto s = NewStmt(StmtKind::Const);
            s->name = name;
            s->tag = tag;
            s->a = std::move(e);
            into->body.push_back(std::move(s));
        } else {
            cell value = 0;
            int vtag = 0;
            gen.ConstEval(e.get(), value, vtag);
            // A tag written before the name wins over the tag of the expression.
            symbols.AddConstant(name, value, tag ? tag : vtag, file, false);
        }
    } while (Match(','));
    ExpectEnd();
}

void ScParser::EnumDecl(bool isStatic) {
    Advance(); // enum
    int file = tok.file;
    std::string name;
    int tag = 0;
    if (tok.kind == tIDENT) {
        name = tok.text;
        // The enum's name doubles as the tag of its items, unless an item has a tag of its own.
        tag = symbols.TagId(name);
        Advance();
        if (tok.kind == ':') Advance();
    }
    // Without a step in parentheses each item is one more than the last. With (<<= 1) and a first
    // item set to 1, the items become 1, 2 and 4.
    int incOp = tADDA;
    cell increment = 1;
    if (Match('(')) {
        nest++;
        if (tok.kind == tADDA || tok.kind == tSUBA || tok.kind == tMULA || tok.kind == tSHLA) {
            incOp = tok.kind;
            Advance();
            int t = 0;
            ExprPtr e = TopExpression();
            gen.ConstEval(e.get(), increment, t);
        } else {
            diag.Error(Msg::ExpectedToken, "+=", TokenName(tok.kind));
        }
        nest--;
        Expect(')');
    }
    if (!Expect('{')) {
        SkipStatement();
        return;
    }
    nest++;
    cell value = 0;
    while (tok.kind == tIDENT) {
        std::string item = tok.text;
        int itemTag = tag;
        if (tok.colonAfter) { // a tagged item: `Tag:name`
            itemTag = ParseTagOpt();
            if (tok.kind != tIDENT) break;
            item = tok.text;
        }
        Advance();
        // An explicit value also moves the count, so the items after it continue from there.
        if (Match('=')) {
            int t = 0;
            ExprPtr e = TopExpression();
            gen.ConstEval(e.get(), value, t);
        }
        symbols.AddConstant(item, value, itemTag, file, isStatic);
        // The step is computed on unsigned numbers, so a value beyond the cell's range wraps
        // around where signed overflow would be undefined. The shift count is masked to 0 to 31
        // for the same reason.
        switch (incOp) {
        case tADDA:
            value = cell(uint32_t(value) + uint32_t(increment));
            break;
        case tSUBA:
            value = cell(uint32_t(value) - uint32_t(increment));
            break;
        case tMULA:
            value = cell(uint32_t(value) * uint32_t(increment));
            break;
        case tSHLA:
            value = cell(uint32_t(value) << (increment & 31));
            break;
        }
        if (!Match(',')) break;
    }
    nest--;
    Expect('}');
    // By now value is one step past the last item. For enum E { A, B, C } the items are 0, 1 and 2
    // and E is 3, which suits an array size.
    if (!name.empty()) symbols.AddConstant(name, value, tag, file, isStatic);
    Match(';');
}

bool ScParser::ParamList(std::vector<Param>& params) {
    // Inside the parentheses line ends do not count, so a heading can span several lines.
    nest++;
    Advance(); // (
    while (tok.kind != ')' && tok.kind != tEOF) {
        Param p;
        if (Match(kwConst)) p.isConst = true;
        if (Match('&')) p.kind = Param::Ref;
        if (tok.kind == '{') { // tag list {A, B}:
            Advance();
            while (tok.kind == tIDENT) {
                p.tags.push_back(symbols.TagId(tok.text));
                Advance();
                if (!Match(',')) break;
            }
            Expect('}');
            Expect(':');
        } else if (tok.kind == tIDENT && tok.colonAfter) {
            p.tags.push_back(ParseTagOpt());
        }
        // Each parameter gets at least one tag, because FunctionDecl reads tags[0] without a test.
        if (p.tags.empty()) p.tags.push_back(0);
        // Varargs ends the list: the loop is left and a closing parenthesis has to follow.
        if (Match(tELLIPSIS)) {
            p.kind = Param::Varargs;
            params.push_back(std::move(p));
            break;
        }
        if (tok.kind != tIDENT) {
            diag.Error(Msg::InvalidSymbolName, TokenName(tok.kind));
            break;
        }
        p.name = tok.text;
        Advance();
        // Holds the size expressions and, for an array default, the parts that ArrayImage needs;
        // it is dropped with the parameter.
        VarDecl d;
        while (tok.kind == '[') {
            Advance();
            if (p.dims >= 2) {
                diag.Error(Msg::TooManyDimensions);
                break;
            }
            if (tok.kind != ']') {
                d.sizeExpr[p.dims] = TopExpression();
                int t = 0;
                gen.ConstEval(d.sizeExpr[p.dims].get(), p.size[p.dims], t);
                if (p.size[p.dims] <= 0) diag.Error(Msg::InvalidArraySize);
                // If the size is a single name, the tag of that constant is kept as the tag of the
                // index for this dimension.
                if (d.sizeExpr[p.dims]->kind == ExprKind::Ident) p.idxTag[p.dims] = t;
            }
            Expect(']');
            p.dims++;
        }
        if (p.dims > 0) {
            if (p.kind == Param::Ref) diag.Error(Msg::ReferenceArray);
            p.kind = Param::Array;
        }
        if (Match('=')) {
            // This must come after the brackets are read, since they turn the kind into Array.
            // Array defaults are stored as a cell image and others as one value; if the default
            // cannot be evaluated, the parameter stays without one.
            if (p.kind == Param::Array) {
                d.name = p.name;
                d.dims = p.dims;
                d.hasArrayInit = true;
                ArrayInitialiser(d.arrayInit, 0);
                Variable v;
                std::vector<cell> image;
                if (gen.ArrayImage(d, v, image)) {
                    p.def = Param::DefArray;
                    p.defArray = std::move(image);
                }
            } else {
                ExprPtr e = TopExpression();
                if (gen.ConstEval(e.get(), p.defValue, p.defTag)) p.def = Param::DefValue;
            }
        }
        params.push_back(std::move(p));
        if (!Match(',')) break;
    }
    nest--;
    return Expect(')');
}

void ScParser::FunctionDecl(int tag, const std::string& name, int op, bool isPublic, bool isStatic,
                            bool isStock, bool isNative, bool isForward, int file, int line) {
    std::vector<Param> params;
    if (!ParamList(params)) {
        SkipStatement();
        return;
    }
    // Operators share a name, so the key adds the tag of each parameter, as in
    // operator+(Float,Float,). Other functions are keyed by name alone.
    std::string key = name;
    if (op) {
        key += "(";
        for (const Param& p : params)
            key += symbols.TagName(p.tags[0]) + ",";
        key += ")";
        // At least one parameter needs a tag, since an operator on untagged cells would replace
        // the built-in one.
        bool tagged = false;
        for (const Param& p : params) {
            if (p.kind != Param::Value || p.tags.size() != 1) diag.Error(Msg::OperatorArgumentKind);
            if (p.tags[0] != 0) tagged = true;
        }
        bool unary = op == '!' || op == '~' || op == tINC || op == tDEC;
        // Minus is the one operator taken with either one or two operands, as negation or
        // subtraction.
        bool either = op == '-';
        size_t n = params.size();
        if ((unary && n != 1) || (!unary && !either && n != 2) || (either && n != 1 && n != 2))
            diag.Error(Msg::OperandCount);
        if (!tagged) diag.Error(Msg::PredefinedOperator);
    }
    if (name == "main" && !params.empty()) diag.Error(Msg::NoArgumentsAllowed);
    Function* f = symbols.AddFunction(key, file, isStatic);
    if (!f) {
        SkipStatement();
        return;
    }
    // Read before the marks below change. A repeated heading has to agree in the number of
    // parameters, which is compared before params is moved away.
    bool first = !f->declared && !f->defined;
    if (!first && f->params.size() != params.size()) diag.Error(Msg::HeadingDiffers);
    // Headings before the definition replace the parameters and tag stored so far; after it they
    // are left as the body was parsed with.
    if (!f->defined) {
        f->params = std::move(params);
        f->tag = tag;
    }
    // Specifiers add up over the headings, so public on a forward declaration also holds for a
    // definition without it.
    f->isPublic = f->isPublic || isPublic;
    f->isStock = f->isStock || isStock;
    f->isStatic = f->isStatic || isStatic;
    f->op = op;
    if (first && op) symbols.AddOperator(f);
    if (isNative) {
        f->isNative = true;
        f->declared = true;
        // The native is known by its own name unless = gives another one. An operator has to give
        // one, which is checked below.
        f->nativeName = name;
        if (Match('=')) {
            if (tok.kind == tIDENT) {
                f->nativeName = tok.text;
                Advance();
            } else {
                diag.Error(Msg::InvalidSymbolName, TokenName(tok.kind));
            }
        }
        if (op && f->nativeName == name) diag.Error(Msg::InvalidDeclaration);
        ExpectEnd();
        return;
    }
    // A heading followed by a semicolon counts as a declaration even without forward. A line break
    // is not enough there, because the body may start on the next line.
    if (isForward || tok.kind == ';') {
        f->declared = true;
        if (isForward)
            ExpectEnd();
        else
            Advance();
        return;
    }
    // A second body is reported but still parsed, so the tokens stay in step; the check after
    // parsing then drops its tree and keeps the first definition.
    if (f->defined || f->isNative) {
        diag.Error(Msg::AlreadyDefined, name);
    }
    bool wasIn = inFunction;
    inFunction = true;
    // Cleared before the body and copied to returnsValue afterwards, so a value returned in an
    // earlier function does not count for this one.
    returnedValue = false;
    // Without braces a single statement serves as the body.
    StmtPtr body = tok.kind == '{' ? Block() : Statement();
    inFunction = wasIn;
    if (!f->defined && !f->isNative) {
        f->body = std::move(body);
        f->defined = true;
        f->returnsValue = returnedValue;
        f->file = file;
        f->line = line;
    }
}

} // namespace sc
