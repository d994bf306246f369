// ScSymbols.h — the compiler's symbol tables: tags, constants, global and local
// variables, functions (script, native, public, stock, operators), and the initialised
// data segment that global declarations and literals fill.
// Needs ScAst (function bodies) and ScDiag.
#pragma once

#include "small/ScAst.h"
#include "small/ScDiag.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sc {

enum class VarKind {
    Value,      // a cell (global, local or value argument)
    Ref,        // an argument passed by reference: the cell at `addr` holds its address
    ArrayParam, // an array argument: the cell at `addr` holds the array's address
};

struct Variable {
    std::string name;
    int tag = 0;
    VarKind kind = VarKind::Value;
    bool global = false;
    cell addr = 0; // data address (global) or offset from FRM (local, argument)
    int dims = 0;
    cell size[2] = {0, 0}; // 0: unknown
    int idxTag[2] = {0, 0};
    bool isConst = false;
    bool used = false;
    int file = 0, line = 0;
};

struct Constant {
    std::string name;
    cell value = 0;
    int tag = 0;
};

struct Param {
    enum Kind { Value, Ref, Array, Varargs };
    std::string name;
    std::vector<int> tags; // accepted tags; {0} when untagged
    bool anyTag = false;
    Kind kind = Value;
    int dims = 0;
    cell size[2] = {0, 0};
    int idxTag[2] = {0, 0};
    bool isConst = false;
    enum Default { None, DefValue, DefArray };
    Default def = None;
    cell defValue = 0;
    int defTag = 0;
    std::vector<cell> defArray;
    cell defAddr = -1; // data address of defArray once stored
};

struct Function {
    std::string name; // as declared; operators are named "operator+" etc.
    std::string nativeName;
    int tag = 0;
    std::vector<Param> params;
    bool isNative = false, isPublic = false, isStock = false, isStatic = false;
    bool declared = false, defined = false;
    bool returnsValue = false; // the body has a `return <value>`
    int op = 0;                // operator token kind, 0 for ordinary functions
    StmtPtr body;
    int file = 0, line = 0;
    int staticFile = -1;
    // Code generation.
    bool used = false, queued = false, generated = false;
    cell address = 0;
    int nativeIndex = -1;
};

class ScSymbols {
  public:
    static constexpr size_t kMaxData = amx::kMaxMemory / 4; // bytes of initialised data

    explicit ScSymbols(ScDiag& diag);

    // Tags: 0 is untagged ("_"); a tag whose name starts with an upper-case letter is
    // strong: it never mixes silently with untagged values.
    int TagId(const std::string& name);
    const std::string& TagName(int tag) const { return tags[tag]; }
    bool IsStrong(int tag) const;
    bool TagOk(int formal, int actual) const {
        return formal == actual || (formal == 0 && !IsStrong(actual));
    }

    // Globals; `file` scopes static symbols.
    Constant* AddConstant(const std::string& name, cell value, int tag, int file, bool isStatic);
    Variable* AddGlobal(const Variable& v, int file, bool isStatic);
    Function* FindFunction(const std::string& name, int file);
    Function* AddFunction(const std::string& name, int file, bool isStatic);
    std::vector<Function*>& Functions() { return functionList; }

    // Operators: the function implementing `op` for operands of the given tags (two for
    // binary operators, one for unary ones); `swapped` when found commutatively.
    Function* FindOperator(int op, int tagA, int tagB, int operands, bool& swapped);
    void AddOperator(Function* f) { operators.push_back(f); }

    // Locals, innermost scope last.
    void PushScope();
    void PopScope(std::vector<Variable*>* released = nullptr);
    Variable* AddLocal(const Variable& v);
    Constant* AddLocalConstant(const Constant& c);
    bool InLocalScope(const std::string& name) const; // declared in the innermost scope

    // Lookup: locals first, then globals (static ones of `file` first).
    struct Found {
        Constant* constant = nullptr;
        Variable* variable = nullptr;
        Function* function = nullptr;
    };
    Found Lookup(const std::string& name, int file) const;
    bool IsGlobalDefined(const std::string& name, int file) const;

    // Initialised data; returns the byte address.
    cell AddData(const std::vector<cell>& cells);
    std::vector<cell> data;

  private:
    struct Global {
        Constant* constant = nullptr;
        Variable* variable = nullptr;
        Function* function = nullptr;
    };
    struct Scope {
        std::map<std::string, Variable*> vars;
        std::map<std::string, Constant*> consts;
    };
    static std::string Key(const std::string& name, int file, bool isStatic);
    const Global* FindGlobal(const std::string& name, int file) const;

    ScDiag& diag;
    std::vector<std::string> tags;
    std::map<std::string, int> tagIds;
    std::map<std::string, Global> globals;
    std::deque<Constant> constants;
    std::deque<Variable> variables;
    std::deque<Function> functions;
    std::vector<Function*> functionList;
    std::vector<Function*> operators;
    std::vector<Scope> scopes;
};

} // namespace sc
