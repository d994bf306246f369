// ScSymbols.cpp — symbol tables of the compiler (see ScSymbols.h).
#include "small/ScSymbols.h"

namespace sc {

// Keeps the compiler's symbols and answers name lookups. Constants, variables and functions live
// in deques, which do not move their elements when they grow at the end, so the pointers held by
// the maps and given to callers stay valid. Globals share one map in which static symbols have a
// key of their own for each file; locals sit in a stack of scopes searched from the innermost
// outwards before the globals. A scope must be pushed before a local is added. The constructor
// registers "_" first, which makes it tag 0, the untagged one.
ScSymbols::ScSymbols(ScDiag& diag) : diag(diag) {
    TagId("_");
}

// A tag's number is its index in tags, given in order of first use: the first name after "_" gets
// 1, and asking for it again gives 1.
int ScSymbols::TagId(const std::string& name) {
    auto it = tagIds.find(name);
    if (it != tagIds.end()) return it->second;
    tags.push_back(name);
    tagIds[name] = int(tags.size()) - 1;
    return int(tags.size()) - 1;
}

bool ScSymbols::IsStrong(int tag) const {
    return tag > 0 && tags[tag][0] >= 'A' && tags[tag][0] <= 'Z';
}

// A static name gets byte 1 and the file number added, so the same name can be static in several
// files and global as well without a clash.
std::string ScSymbols::Key(const std::string& name, int file, bool isStatic) {
    return isStatic ? name + "\x01" + std::to_string(file) : name;
}

const ScSymbols::Global* ScSymbols::FindGlobal(const std::string& name, int file) const {
    auto it = globals.find(Key(name, file, true));
    if (it == globals.end()) it = globals.find(name);
    return it == globals.end() ? nullptr : &it->second;
}

bool ScSymbols::IsGlobalDefined(const std::string& name, int file) const {
    return FindGlobal(name, file) != nullptr;
}

// Defining a constant again with the same value returns the existing one, whatever its tag;
// another value, or a variable or function under that key, is an error and gives null.
Constant* ScSymbols::AddConstant(const std::string& name, cell value, int tag, int file, bool isStatic) {
    std::string key = Key(name, file, isStatic);
    if (globals.count(key)) {
        Global& g = globals[key];
        if (g.constant && g.constant->value == value) return g.constant;
        diag.Error(Msg::AlreadyDefined, name);
        return nullptr;
    }
    constants.push_back({name, value, tag});
    globals[key].constant = &constants.back();
    return &constants.back();
}

Variable* ScSymbols::AddGlobal(const Variable& v, int file, bool isStatic) {
    std::string key = Key(v.name, file, isStatic);
    if (globals.count(key)) {
        diag.Error(Msg::AlreadyDefined, v.name);
        return nullptr;
    }
    variables.push_back(v);
    globals[key].variable = &variables.back();
    return &variables.back();
}

Function* ScSymbols::FindFunction(const std::string& name, int file) {
    const Global* g = FindGlobal(name, file);
    return g ? g->function : nullptr;
}

// Returns the existing function when the name is already one, so repeated declarations share a
// single Function. Gives null if the name belongs to a constant or variable.
Function* ScSymbols::AddFunction(const std::string& name, int file, bool isStatic) {
    std::string key = Key(name, file, isStatic);
    if (globals.count(key)) {
        Global& g = globals[key];
        if (g.function) return g.function;
        diag.Error(Msg::AlreadyDefined, name);
        return nullptr;
    }
    functions.emplace_back();
    Function* f = &functions.back();
    f->name = name;
    if (isStatic) f->staticFile = file;
    globals[key].function = f;
    functionList.push_back(f);
    return f;
}

Function* ScSymbols::FindOperator(int op, int tagA, int tagB, int operands, bool& swapped) {
    swapped = false;
    // With untagged operands only, the built-in operation applies, so no user operator is looked
    // for.
    if (tagA == 0 && (operands == 1 || tagB == 0)) return nullptr;
    auto accepts = [](const Param& p, int tag) {
        for (int t : p.tags)
            if (t == tag) return true;
        return false;
    };
    for (Function* f : operators) {
        // The operand count tells unary minus from binary minus, which share a token.
        if (f->op != op || int(f->params.size()) != operands) continue;
        if (operands == 1 && accepts(f->params[0], tagA)) return f;
        if (operands == 2 && accepts(f->params[0], tagA) && accepts(f->params[1], tagB)) return f;
    }
    // Only + and * may be matched with their operands exchanged. For an operator * taking (Float,
    // untagged), the product 3 * f fails the first pass and matches here with swapped set, telling
    // the caller to exchange the operands.
    if (operands == 2 && (op == '+' || op == '*')) {
        for (Function* f : operators) {
            if (f->op != op || f->params.size() != 2) continue;
            if (accepts(f->params[0], tagB) && accepts(f->params[1], tagA)) {
                swapped = true;
                return f;
            }
        }
    }
    return nullptr;
}

void ScSymbols::PushScope() {
    scopes.emplace_back();
}

// Hands back the scope's variables in name order, not in order of declaration. They stay in the
// deque, so syntax trees or code still holding the pointers are unaffected.
void ScSymbols::PopScope(std::vector<Variable*>* released) {
    if (scopes.empty()) return;
    if (released)
        for (auto& [name, v] : scopes.back().vars)
            released->push_back(v);
    scopes.pop_back();
}

Variable* ScSymbols::AddLocal(const Variable& v) {
    variables.push_back(v);
    scopes.back().vars[v.name] = &variables.back();
    return &variables.back();
}

Constant* ScSymbols::AddLocalConstant(const Constant& c) {
    constants.push_back(c);
    scopes.back().consts[c.name] = &constants.back();
    return &constants.back();
}

// Looks at the innermost scope alone, so a name from an outer scope may be declared again and
// hides the outer one.
bool ScSymbols::InLocalScope(const std::string& name) const {
    return !scopes.empty() && (scopes.back().vars.count(name) || scopes.back().consts.count(name));
}

// Stops at the first match, so at most one of the three pointers is set; all are null when the
// name is unknown.
ScSymbols::Found ScSymbols::Lookup(const std::string& name, int file) const {
    Found f;
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        auto v = it->vars.find(name);
        if (v != it->vars.end()) {
            f.variable = v->second;
            return f;
        }
        auto c = it->consts.find(name);
        if (c != it->consts.end()) {
            f.constant = c->second;
            return f;
        }
    }
    if (const Global* g = FindGlobal(name, file)) {
        f.constant = g->constant;
        f.variable = g->variable;
        f.function = g->function;
    }
    return f;
}

cell ScSymbols::AddData(const std::vector<cell>& cells) {
    if ((data.size() + cells.size()) * 4 > kMaxData) diag.Error(Msg::CodeTooLarge);
    // Addresses count bytes and a cell takes 4: with 3 cells stored, the next block starts at 12.
    // An empty block gets the current end and adds nothing.
    cell addr = cell(data.size() * 4);
    data.insert(data.end(), cells.begin(), cells.end());
    return addr;
}

} // namespace sc
