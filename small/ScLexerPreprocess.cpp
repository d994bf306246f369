// ScLexerPreprocess.cpp — the preprocessor's directives (#include, #define, #if and
// the rest, #pragma) and the substitution of macros in source lines. Part of ScLexer
// (ScLexer.h).
#include "small/ScLexer.h"

#include <sstream>

namespace sc {

// Turns directive lines into changes of the lexer's state and rewrites macro names in source
// lines. Directive takes the word after the first character and keeps the stack of #if regions up
// to date even where code is skipped, while the other directives run only in active regions.
// DefineDirective fills the macro table; Substitute looks up the names of a line there and lets
// MatchMacro test the pattern and cut out the arguments. Conditions go through EvalLine, which
// expands and tokenizes the text and leaves the arithmetic to the evalConst hook.
bool ScLexer::MatchMacro(const Macro& m, const std::string& line, size_t at, size_t& end,
                         std::vector<std::string>& args) {
    const std::string& p = m.pattern;
    size_t pi = 0, li = at;
    // The leading name matches already; it must end at a word boundary.
    while (pi < p.size() && IsIdentChar((unsigned char)p[pi]))
        pi++;
    li += pi;
    // A pattern that is a bare name leaves args empty, which tells Substitute to copy any %n in
    // the text as it stands.
    if (pi == p.size()) {
        if (li < line.size() && IsIdentChar((unsigned char)line[li])) return false;
        end = li;
        return true;
    }
    // One slot for each of %0 to %9, so a digit in the macro text that the pattern never used
    // yields an empty string and not a bad index.
    args.assign(10, std::string());
    while (pi < p.size()) {
        if (p[pi] == '%' && pi + 1 < p.size() && IsDigit(p[pi + 1])) {
            int n = p[pi + 1] - '0';
            pi += 2;
            // The pattern character after %n ends the argument. With max(%1,%2) and the line
            // max(f(a,b),c), %1 stops at a comma, but the one inside f( ) is at depth 1 and is
            // passed over, so the arguments are f(a,b) and c.
            char stop = pi < p.size() ? p[pi] : 0;
            int depth = 0;
            size_t start = li;
            while (li < line.size()) {
                char c = line[li];
                if (c == '"' || c == '\'') {
                    li = SkipLiteral(line, li, ctrlChar);
                    continue;
                }
                // Tested before the brackets are counted, because the stop character is often a
                // closing bracket itself.
                if (depth == 0 && stop != 0 && c == stop) break;
                if (depth == 0 && stop == 0 && (c == ',' || c == ';' || c == ')')) break;
                if (c == '(' || c == '[' || c == '{') depth++;
                if (c == ')' || c == ']' || c == '}') {
                    // A closing bracket that was not opened within the argument belongs to the
                    // surrounding code; the check after the loop then rejects the match if a stop
                    // character was due.
                    if (depth == 0) break;
                    depth--;
                }
                li++;
            }
            if (stop != 0 && (li >= line.size() || line[li] != stop)) return false;
            args[n] = Trim(line.substr(start, li - start));
        } else {
            // Spaces in the line that the pattern lacks are passed over, so max (1,2) still
            // matches max(%1,%2).
            while (li < line.size() && IsSpace((unsigned char)line[li]) && !IsSpace((unsigned char)p[pi]))
                li++;
            if (li >= line.size() || line[li] != p[pi]) return false;
            li++;
            pi++;
        }
    }
    end = li;
    return true;
}

bool ScLexer::Substitute(std::string& line, bool directive) {
    if (macros.empty()) return true;
    int count = 0;
    size_t i = 0;
    bool skipNext = false;
    while (i < line.size()) {
        unsigned char c = line[i];
        if (c == '"' || c == '\'') {
            i = SkipLiteral(line, i, ctrlChar);
            continue;
        }
        // Numbers are passed over whole, letters included, so the x1F of 0x1F is not looked up as
        // a macro.
        if (IsDigit(c)) {
            while (i < line.size() && IsIdentChar((unsigned char)line[i]))
                i++;
            continue;
        }
        if (!IsIdentStart(c)) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < line.size() && IsIdentChar((unsigned char)line[j]))
            j++;
        std::string name = line.substr(i, j - i);
        if (skipNext) { // the operand of `defined` names a macro; keep it
            skipNext = false;
            i = j;
            continue;
        }
        // The flag stays set across blanks and parentheses, so both defined NAME and defined(NAME)
        // keep their operand.
        if (directive && name == "defined") {
            skipNext = true;
            i = j;
            continue;
        }
        auto it = macros.find(name);
        size_t end = 0;
        std::vector<std::string> args;
        if (it == macros.end() || !MatchMacro(it->second, line, i, end, args)) {
            i = j;
            continue;
        }
        std::string text;
        const std::string& t = it->second.text;
        for (size_t k = 0; k < t.size(); k++) {
            if (t[k] == '%' && k + 1 < t.size() && IsDigit(t[k + 1]) && !args.empty()) {
                text += args[t[k + 1] - '0'];
                k++;
            } else {
                text += t[k];
            }
        }
        // The position i stays at the start of the inserted text, so macros inside it are expanded
        // in turn. A macro that names itself would go on without end here; the two limits below
        // stop it.
        line = line.substr(0, i) + text + line.substr(end);
        // Adds the length of the whole rewritten line, not just of the inserted text, as that is
        // what each substitution copies.
        expansionWork += line.size();
        if (expansionWork > kMaxExpansionWork) diag.Error(Msg::TableOverflow, "macro expansion");
        if (++count > kMaxSubstitutions || line.size() > kMaxExpanded) {
            diag.Error(Msg::LineTooLong);
            return false;
        }
    }
    return true;
}

cell ScLexer::EvalLine(const std::string& rest) {
    std::string line = rest;
    if (!Substitute(line, true)) return 0;
    std::vector<Token> tokens;
    Tokenize(line, tokens);
    // The closing token carries the current position, so a message raised at the end of the
    // expression still points to this line.
    Token end;
    end.file = curFile;
    end.line = curLine;
    tokens.push_back(end);
    return evalConst ? evalConst(tokens) : 0;
}

void ScLexer::Directive(const std::string& text) {
    size_t i = 1;
    while (i < text.size() && IsSpace((unsigned char)text[i]))
        i++;
    size_t j = i;
    while (j < text.size() && IsIdentChar((unsigned char)text[j]))
        j++;
    std::string word = text.substr(i, j - i);
    std::string rest = Trim(text.substr(j));

    // Conditional compilation is tracked even inside skipped regions.
    if (word == "if") {
        IfDirective(rest);
        return;
    }
    if (word == "elseif" || word == "else" || word == "endif") {
        ElseDirective(word, rest);
        return;
    }
    // From here on directives act on state or give messages, so a skipped region ignores them,
    // unknown ones included.
    if (!Active()) return;

    if (word == "include" || word == "tryinclude") {
        IncludeDirective(rest, word == "tryinclude");
    } else if (word == "define") {
        DefineDirective(rest);
    } else if (word == "undef") {
        macros.erase(rest);
    } else if (word == "endinput") {
        // Moving the read position to the end of the text drops the rest of the innermost open
        // file.
        if (!files.empty()) files.back().pos = files.back().text.size();
    } else if (word == "error") {
        diag.Error(Msg::UserError, rest);
    } else if (word == "assert") {
        if (EvalLine(rest) == 0) diag.Error(Msg::AssertionFailed, rest);
    } else if (word == "pragma") {
        Pragma(rest);
    } else {
        diag.Error(Msg::UnknownDirective);
    }
}

void ScLexer::IfDirective(const std::string& rest) {
    if (ifs.size() >= size_t(kMaxIfNesting)) {
        diag.Error(Msg::TableOverflow, "#if nesting");
        return;
    }
    // The enclosing state has to be read before the new entry is pushed, since Active looks at the
    // top of the stack. In a skipped region the condition is not evaluated and so gives no
    // messages, but the entry is still pushed to pair with its #endif.
    bool parent = Active();
    bool value = parent && EvalLine(rest) != 0;
    ifs.push_back({value, parent, value, false});
}

// #elseif, #else and #endif.
void ScLexer::ElseDirective(const std::string& word, const std::string& rest) {
    // Levels up to ifBase lie outside the current file, so an include file cannot close or switch
    // an #if of the file that includes it.
    if (ifs.size() <= (files.empty() ? 0 : files.back().ifBase)) {
        diag.Error(Msg::NoMatchingIf);
        return;
    }
    IfState& s = ifs.back();
    if (word == "endif") {
        ifs.pop_back();
    } else if (word == "else") {
        if (s.seenElse) diag.Error(Msg::MultipleElse);
        s.seenElse = true;
        s.active = s.parent && !s.taken;
        s.taken = s.taken || s.active;
    } else {
        if (s.seenElse) diag.Error(Msg::ElseifAfterElse);
        // The expression is evaluated only if this branch can still be chosen. For #if 0, #elseif
        // 1, #else, the second branch sets taken and the #else stays inactive.
        s.active = s.parent && !s.taken && EvalLine(rest) != 0;
        s.taken = s.taken || s.active;
    }
}

void ScLexer::IncludeDirective(const std::string& rest, bool tryOnly) {
    bool system = false;
    std::string name = rest;
    if (!name.empty() && (name[0] == '<' || name[0] == '"')) {
        char close = name[0] == '<' ? '>' : '"';
        system = name[0] == '<';
        // The search starts behind the opening character, as a quote would otherwise find itself.
        // A name without delimiters skips this block and is used whole, as a non-system include.
        size_t e = name.find(close, 1);
        if (e == std::string::npos) {
            diag.Error(Msg::InvalidString);
            return;
        }
        name = name.substr(1, e - 1);
    }
    if (name.empty()) {
        diag.Error(Msg::CannotRead, name);
        return;
    }
    Include(name, system, tryOnly);
}

// #define NAME text, or a pattern whose %n stand for its arguments.
void ScLexer::DefineDirective(const std::string& rest) {
    // The pattern ends at the first white space, so it cannot contain any: max(%1, %2) would be
    // cut after the comma and the rest would become text.
    size_t k = 0;
    while (k < rest.size() && !IsSpace((unsigned char)rest[k]))
        k++;
    Macro m;
    m.pattern = rest.substr(0, k);
    m.text = Trim(rest.substr(k));
    if (m.pattern.empty() || !IsIdentStart((unsigned char)m.pattern[0])) {
        diag.Error(Msg::DefinePattern);
        return;
    }
    size_t n = 0;
    while (n < m.pattern.size() && IsIdentChar((unsigned char)m.pattern[n]))
        n++;
    std::string name = m.pattern.substr(0, n);
    // The table is keyed by the leading name alone, so two patterns with the same name collide
    // whatever their parameters. The clash is reported and the newer definition replaces the
    // older.
    if (macros.count(name)) diag.Error(Msg::Redefinition, name);
    macros[name] = m;
}

void ScLexer::Pragma(const std::string& rest) {
    size_t k = 0;
    while (k < rest.size() && IsIdentChar((unsigned char)rest[k]))
        k++;
    std::string name = rest.substr(0, k);
    std::string arg = Trim(rest.substr(k));
    // Base 0 accepts decimal, hexadecimal and octal. Text that is no number gives 0, so semicolon
    // and pack without an argument switch the setting off.
    long number = strtol(arg.c_str(), nullptr, 0);
    if (name == "ctrlchar") {
        if (arg.size() >= 3 && arg[0] == '\'' && arg[2] == '\'')
            ctrlChar = (unsigned char)arg[1];
        else if (number > 0 && number < 128)
            ctrlChar = int(number);
        else
            diag.Error(Msg::InvalidCharConstant);
    } else if (name == "semicolon") {
        semicolonRequired = number != 0;
    } else if (name == "pack") {
        packDefault = number != 0;
    } else if (name == "rational") {
        // Just the leading identifier is the tag; whatever follows it, such as a bracketed number,
        // is ignored.
        size_t e = 0;
        while (e < arg.size() && IsIdentChar((unsigned char)arg[e]))
            e++;
        std::string tag = arg.substr(0, e);
        if (tag.empty() || !tagId)
            diag.Error(Msg::InvalidSymbolName, arg);
        else
            rationalTag = tagId(tag);
    } else if (name == "dynamic") {
        if (number < 64 || number > long(amx::kMaxMemory / 8))
            diag.Error(Msg::CodeTooLarge);
        else
            dynamicCells = cell(number);
    } else if (name == "unused") {
        std::stringstream ss(arg);
        std::string item;
        while (std::getline(ss, item, ','))
            unusedNames.insert(Trim(item));
    } else if (name == "tabsize" || name == "library") {
        // accepted, nothing to do
    } else {
        diag.Error(Msg::UnknownPragma);
    }
}

} // namespace sc
