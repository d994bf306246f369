// AmxMachineLoop.cpp — the interpreter loop of the abstract machine and its fused
// instructions (script/AMX.md, fast paths). The loop uses threaded dispatch (computed
// goto): the loader turns every opcode cell into the address of its handler and every
// jump target into a pointer to its slot, so one instruction costs one indirect jump.
// A fused instruction runs a frequent sequence of instructions in one handler, with
// the exact effect, errors and instruction count of the sequence.
// Needs script/AmxFormat.h, script/AmxFloat.h (the float natives run inline),
// script/AmxNatives.h and a compiler with labels as values and local labels (GCC,
// Clang).
#include "script/AmxFloat.h"
#include "script/AmxMachine.h"
#include "script/AmxNatives.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

using namespace amx;

namespace {

using Part = AmxFusedPart;
constexpr Part P(cell op) {
    return {op, Part::Any, 0, nullptr};
}
constexpr Part PV(cell op, cell value) {
    return {op, Part::Operand, value, nullptr};
}
constexpr Part PS(cell op, int part) {
    return {op, Part::SameCell, part, nullptr};
}
constexpr Part PD(cell op) {
    return {op, Part::Divisor, 0, nullptr};
}
constexpr Part PN(const char* native) {
    return {OP_SYSREQ, Part::Native, 0, native};
}
constexpr Part PP(cell op) {
    return {op, Part::ToProc, 0, nullptr};
}
constexpr Part PR(cell op) {
    return {op, Part::ToReturn, 0, nullptr};
}
constexpr Part PC(cell compare) {
    return {OP_CALL, Part::ToCompare, compare, nullptr};
}
constexpr Part PA(Part::Rule data) {
    return {OP_CONST_ALT, data, 0, nullptr};
}

// The six conditional jumps on PRI and ALT: F(opcode, condition, ...).
#define BW_JCC(F, ...)                                                                                       \
    F(JSLESS, pri < alt, __VA_ARGS__)                                                                        \
    F(JSLEQ, pri <= alt, __VA_ARGS__)                                                                        \
    F(JSGRTR, pri > alt, __VA_ARGS__)                                                                        \
    F(JSGEQ, pri >= alt, __VA_ARGS__)                                                                        \
    F(JEQ, pri == alt, __VA_ARGS__)                                                                          \
    F(JNEQ, pri != alt, __VA_ARGS__)
// The comparisons that set PRI: F(opcode, condition, ...).
#define BW_SCC(F, ...)                                                                                       \
    F(SLESS, pri < alt, __VA_ARGS__)                                                                         \
    F(SLEQ, pri <= alt, __VA_ARGS__)                                                                         \
    F(SGRTR, pri > alt, __VA_ARGS__)                                                                         \
    F(SGEQ, pri >= alt, __VA_ARGS__)                                                                         \
    F(EQ, pri == alt, __VA_ARGS__)                                                                           \
    F(NEQ, pri != alt, __VA_ARGS__)
// The binary float natives that run inline: F(short name, native, operation, ...).
#define BW_FLOAT2(F, ...)                                                                                    \
    F(MUL, "floatmul", SingleMul, __VA_ARGS__)                                                               \
    F(DIV, "floatdiv", SingleDiv, __VA_ARGS__)                                                               \
    F(ADD, "floatadd", SingleAdd, __VA_ARGS__)                                                               \
    F(SUB, "floatsub", SingleSub, __VA_ARGS__)                                                               \
    F(CMP, "floatcmp", SingleCmp, __VA_ARGS__)
// The unary ones.
#define BW_FLOAT1(F, ...)                                                                                    \
    F(FLOAT, "float", SingleFromInt, __VA_ARGS__)                                                            \
    F(SQRT, "sqrt", SingleSqrt, __VA_ARGS__)

// Pattern entries of the families: the shared parts, then the jump or the native call.
#define BW_JCC_ENTRY(cc, cond, X, name, ...) X(name##_##cc, __VA_ARGS__, P(OP_##cc))
#define BW_SCC_ENTRY(cc, cond, X, name, ...) X(name##_##cc, __VA_ARGS__, P(OP_##cc))
#define BW_CMP_CALL_ENTRY(cc, cond, X, name, ...) X(name##_##cc, __VA_ARGS__, PC(OP_##cc))
#define BW_FLOAT2_ENTRY(op, native, fn, X, name, ...)                                                        \
    X(name##_##op, __VA_ARGS__, PV(OP_PUSH_C, 8), PN(native), PV(OP_STACK, 12))
#define BW_FLOAT1_ENTRY(op, native, fn, X, name, ...)                                                        \
    X(name##_##op, __VA_ARGS__, PV(OP_PUSH_C, 4), PN(native), PV(OP_STACK, 8))

// The fused instructions: X(name, parts...). Where several match at one instruction
// the loader takes the longest.
#define BW_AMX_FUSED(X)                                                                                      \
    /* Loop and if tests. */                                                                                 \
    BW_JCC(BW_JCC_ENTRY, X, J_S_C, P(OP_LOAD_S_PRI), P(OP_CONST_ALT))                                        \
    BW_JCC(BW_JCC_ENTRY, X, J_S_Z, P(OP_LOAD_S_PRI), P(OP_ZERO_ALT))                                         \
    BW_JCC(BW_JCC_ENTRY, X, J_S_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT))                                       \
    BW_JCC(BW_JCC_ENTRY, X, INC_J_S_C, P(OP_INC_S), PS(OP_LOAD_S_PRI, 0), P(OP_CONST_ALT))                   \
    BW_JCC(BW_JCC_ENTRY, X, INC_J_S_S, P(OP_INC_S), PS(OP_LOAD_S_PRI, 0), P(OP_LOAD_S_ALT))                  \
    BW_JCC(BW_JCC_ENTRY, X, INC_DEC_J_S_S, P(OP_INC_S), P(OP_DEC_S), PS(OP_LOAD_S_PRI, 0),                   \
           PS(OP_LOAD_S_ALT, 1))                                                                             \
    BW_JCC(BW_JCC_ENTRY, X, INC_DEC_STACK_J_S_S, P(OP_INC_S), P(OP_DEC_S), P(OP_STACK),                      \
           PS(OP_LOAD_S_PRI, 0), PS(OP_LOAD_S_ALT, 1))                                                       \
    BW_JCC(BW_JCC_ENTRY, X, STACK_INC_DEC_J_S_S, P(OP_STACK), P(OP_INC_S), P(OP_DEC_S),                      \
           PS(OP_LOAD_S_PRI, 1), PS(OP_LOAD_S_ALT, 2))                                                       \
    BW_JCC(BW_JCC_ENTRY, X, DEC_J_S_C, P(OP_DEC_S), PS(OP_LOAD_S_PRI, 0), P(OP_CONST_ALT))                   \
    BW_JCC(BW_JCC_ENTRY, X, DEC_J_S_Z, P(OP_DEC_S), PS(OP_LOAD_S_PRI, 0), P(OP_ZERO_ALT))                    \
    BW_JCC(BW_JCC_ENTRY, X, ADD_J_S_S_C, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_ADD),                      \
           PS(OP_STOR_S_PRI, 0), P(OP_CONST_ALT))                                                            \
    BW_JCC(BW_JCC_ENTRY, X, IDX_J_S_S_A, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_LIDX), P(OP_LOAD_S_ALT))   \
    BW_JCC(BW_JCC_ENTRY, X, INC_IDX_J_S_S_A, P(OP_INC_S), PS(OP_LOAD_S_PRI, 0), P(OP_LOAD_S_ALT),            \
           P(OP_LIDX), P(OP_LOAD_S_ALT))                                                                     \
    BW_JCC(BW_JCC_ENTRY, X, DEC_IDX_J_S_S_A, P(OP_DEC_S), PS(OP_LOAD_S_PRI, 0), P(OP_LOAD_S_ALT),            \
           P(OP_LIDX), P(OP_LOAD_S_ALT))                                                                     \
    BW_JCC(BW_JCC_ENTRY, X, DIV_J_S_C_Z, P(OP_LOAD_S_PRI), PD(OP_CONST_ALT), P(OP_SDIV),                     \
           PS(OP_STOR_S_PRI, 0), P(OP_ZERO_ALT))                                                             \
    X(INDEX_S_LOAD_JZER, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX), P(OP_JZER))        \
    X(INDEX_S_LOAD_JNZ, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX), P(OP_JNZ))          \
    BW_JCC(BW_JCC_ENTRY, X, INDEX_J_A, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX),      \
           P(OP_LOAD_S_ALT))                                                                                 \
    BW_JCC(BW_JCC_ENTRY, X, STOR_J_C, P(OP_STOR_S_PRI), P(OP_CONST_ALT))                                     \
    BW_JCC(BW_JCC_ENTRY, X, STOR_J_Z, P(OP_STOR_S_PRI), P(OP_ZERO_ALT))                                      \
    BW_JCC(BW_JCC_ENTRY, X, J_C, P(OP_CONST_ALT))                                                            \
    BW_JCC(BW_JCC_ENTRY, X, J_Z, P(OP_ZERO_ALT))                                                             \
    BW_JCC(BW_JCC_ENTRY, X, J_A_S, P(OP_LOAD_S_ALT))                                                         \
    BW_SCC(BW_SCC_ENTRY, X, SET_Z, P(OP_ZERO_ALT))                                                           \
    X(JUMP_RETN, PR(OP_JUMP), P(OP_RETN))                                                                    \
    /* Arithmetic on locals and constants. */                                                                \
    X(MOD_S_C_STORE, P(OP_LOAD_S_PRI), PD(OP_CONST_ALT), P(OP_SDIV), P(OP_MOVE_PRI), P(OP_STOR_S_PRI))       \
    X(MOD_S_C, P(OP_LOAD_S_PRI), PD(OP_CONST_ALT), P(OP_SDIV), P(OP_MOVE_PRI))                               \
    X(MOD_ADD_S_C_S, P(OP_LOAD_S_PRI), PD(OP_CONST_ALT), P(OP_SDIV), P(OP_MOVE_PRI), P(OP_LOAD_S_ALT),       \
      P(OP_ADD), PS(OP_STOR_S_PRI, 4))                                                                       \
    X(MUL_ADD_MOD_S_C, P(OP_LOAD_S_PRI), P(OP_SMUL_C), P(OP_LOAD_S_ALT), P(OP_ADD), PD(OP_CONST_ALT),        \
      P(OP_SDIV), P(OP_MOVE_PRI), PS(OP_STOR_S_PRI, 2))                                                      \
    X(MOD_C_STORE, PD(OP_CONST_ALT), P(OP_SDIV), P(OP_MOVE_PRI), P(OP_STOR_S_PRI))                           \
    X(MOD_C, PD(OP_CONST_ALT), P(OP_SDIV), P(OP_MOVE_PRI))                                                   \
    X(DIV_S_C_STORE, P(OP_LOAD_S_PRI), PD(OP_CONST_ALT), P(OP_SDIV), P(OP_STOR_S_PRI))                       \
    X(DIV_S_C, P(OP_LOAD_S_PRI), PD(OP_CONST_ALT), P(OP_SDIV))                                               \
    X(DIV_C, PD(OP_CONST_ALT), P(OP_SDIV))                                                                   \
    X(MOD_S_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_SDIV), P(OP_MOVE_PRI))                               \
    X(DIV_S_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_SDIV))                                               \
    X(ADD_S_S_STORE, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_ADD), PS(OP_STOR_S_PRI, 0))                    \
    X(ADD_S_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_ADD))                                                \
    X(ADD_A_S_STORE, P(OP_LOAD_S_ALT), P(OP_ADD), PS(OP_STOR_S_PRI, 0))                                      \
    X(ADD_A_S, P(OP_LOAD_S_ALT), P(OP_ADD))                                                                  \
    X(MUL_ADD_S_C_S, P(OP_LOAD_S_PRI), P(OP_SMUL_C), P(OP_LOAD_S_ALT), P(OP_ADD))                            \
    X(MUL_S_C, P(OP_LOAD_S_PRI), P(OP_SMUL_C))                                                               \
    X(ADD_S_C, P(OP_LOAD_S_PRI), P(OP_ADD_C))                                                                \
    X(INC_DEC, P(OP_INC_S), P(OP_DEC_S))                                                                     \
    X(AND_C, P(OP_CONST_ALT), P(OP_AND))                                                                     \
    X(POP_ALT_ADD, P(OP_POP_ALT), P(OP_ADD))                                                                 \
    X(POP_ALT_SUB_ALT, P(OP_POP_ALT), P(OP_SUB_ALT))                                                         \
    /* Array elements: index from a local, bound check, element address or value. */                         \
    X(STORE_S_ZERO, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_IDXADDR), P(OP_MOVE_ALT),      \
      P(OP_ZERO_PRI), P(OP_STOR_I))                                                                          \
    X(STORE_S_C, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_IDXADDR), P(OP_MOVE_ALT),         \
      P(OP_CONST_PRI), P(OP_STOR_I))                                                                         \
    X(INDEX_S_ADD_LOAD, P(OP_LOAD_S_PRI), P(OP_ADD_C), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX))        \
    X(INDEX_S_ADD_LOAD_PUSH, P(OP_LOAD_S_PRI), P(OP_ADD_C), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX),   \
      P(OP_PUSH_PRI))                                                                                        \
    X(INDEX_S_LOAD_POP_ADD, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX), P(OP_POP_ALT),  \
      P(OP_ADD))                                                                                             \
    X(INDEX_S_LOAD_POP_STOR, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX), P(OP_POP_ALT), \
      P(OP_STOR_I))                                                                                          \
    X(INDEX_S_STORE_S, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_IDXADDR), P(OP_MOVE_ALT),   \
      P(OP_LOAD_S_PRI), P(OP_STOR_I))                                                                        \
    X(INDEX_S_S_STORE_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_IDXADDR), P(OP_MOVE_ALT),                  \
      P(OP_LOAD_S_PRI), P(OP_STOR_I))                                                                        \
    X(COPY_S_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_IDXADDR), P(OP_PUSH_PRI), P(OP_LOAD_S_PRI),         \
      PS(OP_LOAD_S_ALT, 1), P(OP_LIDX), P(OP_POP_ALT), P(OP_STOR_I))                                         \
    X(SWAP_S_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_LIDX), P(OP_PUSH_PRI), PS(OP_LOAD_S_PRI, 0),        \
      PS(OP_LOAD_S_ALT, 1), P(OP_IDXADDR), P(OP_PUSH_PRI), P(OP_LOAD_S_PRI), PS(OP_LOAD_S_ALT, 1),           \
      P(OP_LIDX), P(OP_POP_ALT), P(OP_STOR_I), PS(OP_LOAD_S_PRI, 8), PS(OP_LOAD_S_ALT, 1), P(OP_IDXADDR),    \
      P(OP_MOVE_ALT), P(OP_LOAD_S_PRI), P(OP_STOR_I))                                                        \
    X(SWAP_DATA, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX), P(OP_PUSH_PRI),            \
      PS(OP_LOAD_S_PRI, 0), PS(OP_BOUNDS, 1), PS(OP_CONST_ALT, 2), P(OP_IDXADDR), P(OP_PUSH_PRI),            \
      P(OP_LOAD_S_PRI), PS(OP_BOUNDS, 1), PS(OP_CONST_ALT, 2), P(OP_LIDX), P(OP_POP_ALT), P(OP_STOR_I),      \
      PS(OP_LOAD_S_PRI, 10), PS(OP_BOUNDS, 1), PS(OP_CONST_ALT, 2), P(OP_IDXADDR), P(OP_MOVE_ALT),           \
      P(OP_LOAD_S_PRI), P(OP_STOR_I))                                                                        \
    X(INDEX_S_S_LOAD_POP_STOR, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_LIDX), P(OP_POP_ALT), P(OP_STOR_I))  \
    X(INDEX_S_S_LOAD_PUSH, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_LIDX), P(OP_PUSH_PRI))                   \
    X(INDEX_S_S_ADDR_PUSH, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_IDXADDR), P(OP_PUSH_PRI))                \
    X(INDEX_S_ADDR_PUSH, P(OP_LOAD_S_PRI), P(OP_BOUNDS), P(OP_CONST_ALT), P(OP_IDXADDR), P(OP_PUSH_PRI))     \
    X(INDEX_S_LOAD_PUSH, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX), P(OP_PUSH_PRI))    \
    X(INDEX_S_ADDR, P(OP_LOAD_S_PRI), P(OP_BOUNDS), P(OP_CONST_ALT), P(OP_IDXADDR))                          \
    X(INDEX_S_LOAD, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataCells), P(OP_LIDX))                         \
    X(INDEX_S_S_ADDR, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_IDXADDR))                                     \
    X(INDEX_S_S_LOAD, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_LIDX))                                        \
    X(INDEX_L_ADDR, P(OP_LOAD_S_PRI), P(OP_BOUNDS), P(OP_ADDR_ALT), P(OP_IDXADDR))                           \
    X(INDEX_L_LOAD, P(OP_LOAD_S_PRI), P(OP_BOUNDS), P(OP_ADDR_ALT), P(OP_LIDX))                              \
    X(CHAR_S_LOAD, P(OP_LOAD_S_PRI), P(OP_BOUNDS), PA(Part::DataBytes), P(OP_ADD), PV(OP_ALIGN_PRI, 1),      \
      PV(OP_LODB_I, 1))                                                                                      \
    X(CHAR_S_ADDR, P(OP_LOAD_S_PRI), P(OP_BOUNDS), P(OP_CONST_ALT), P(OP_ADD), PV(OP_ALIGN_PRI, 1))          \
    X(STORE_C_I, P(OP_MOVE_ALT), P(OP_CONST_PRI), P(OP_STOR_I))                                              \
    X(STORE_ZERO_I, P(OP_MOVE_ALT), P(OP_ZERO_PRI), P(OP_STOR_I))                                            \
    X(STORE_S_I, P(OP_MOVE_ALT), P(OP_LOAD_S_PRI), P(OP_STOR_I))                                             \
    X(POP_ALT_STOR_I, P(OP_POP_ALT), P(OP_STOR_I))                                                           \
    X(POP_ALT_STRB_I, P(OP_POP_ALT), PV(OP_STRB_I, 1))                                                       \
    /* Stack traffic and calls. */                                                                           \
    X(LOAD_S_PRI_PUSH_PRI, P(OP_LOAD_S_PRI), P(OP_PUSH_PRI))                                                 \
    X(CONST_PRI_PUSH_PRI, P(OP_CONST_PRI), P(OP_PUSH_PRI))                                                   \
    X(PUSH_LOAD_S_ADD_C_PUSH, P(OP_PUSH_PRI), P(OP_LOAD_S_PRI), P(OP_ADD_C), P(OP_PUSH_PRI))                 \
    X(LOAD_S_ADD_C_PUSH, P(OP_LOAD_S_PRI), P(OP_ADD_C), P(OP_PUSH_PRI))                                      \
    X(POP_ALT_ADD_RETN, P(OP_POP_ALT), P(OP_ADD), P(OP_RETN))                                                \
    X(LOAD_S_PRI_MOVE_ALT, P(OP_LOAD_S_PRI), P(OP_MOVE_ALT))                                                 \
    X(LOAD_S_PRI_LOAD_S_ALT, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT))                                             \
    X(LOAD_S_PRI_CONST_ALT, P(OP_LOAD_S_PRI), P(OP_CONST_ALT))                                               \
    X(LOAD_S_PRI_STOR_S_PRI, P(OP_LOAD_S_PRI), P(OP_STOR_S_PRI))                                             \
    X(PUSH_C_CALL_PROC, P(OP_PUSH_C), PP(OP_CALL))                                                           \
    X(PUSH_C_CALL, P(OP_PUSH_C), P(OP_CALL))                                                                 \
    X(CALL_PROC, PP(OP_CALL))                                                                                \
    X(PUSH_C_SYSREQ_STACK, P(OP_PUSH_C), P(OP_SYSREQ), P(OP_STACK))                                          \
    X(PUSH_C_SYSREQ, P(OP_PUSH_C), P(OP_SYSREQ))                                                             \
    X(MOVE_ALT_CONST_PRI, P(OP_MOVE_ALT), P(OP_CONST_PRI))                                                   \
    X(PUSH_PRI_PUSH_ALT, P(OP_PUSH_PRI), P(OP_PUSH_ALT))                                                     \
    /* Float natives inline: their argument pushes, the call and the stack drop. */                          \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_PA, P(OP_PUSH_ALT), P(OP_PUSH_PRI))                                      \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_AP, P(OP_PUSH_PRI), P(OP_PUSH_ALT))                                      \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_POP_AP, P(OP_POP_ALT), P(OP_PUSH_PRI), P(OP_PUSH_ALT))                   \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_S_S, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_PUSH_ALT), P(OP_PUSH_PRI)) \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_PUSH_S_S, P(OP_PUSH_PRI), P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT),            \
              P(OP_PUSH_ALT), P(OP_PUSH_PRI))                                                                \
    /* A sum or difference of two products of locals (x * x + y * y). */                                     \
    X(F_PRODUCTS_ADD, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_PUSH_ALT), P(OP_PUSH_PRI), PV(OP_PUSH_C, 8),  \
      PN("floatmul"), PV(OP_STACK, 12), P(OP_PUSH_PRI), P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_PUSH_ALT),  \
      P(OP_PUSH_PRI), PV(OP_PUSH_C, 8), PN("floatmul"), PV(OP_STACK, 12), P(OP_POP_ALT), P(OP_PUSH_PRI),     \
      P(OP_PUSH_ALT), PV(OP_PUSH_C, 8), PN("floatadd"), PV(OP_STACK, 12))                                    \
    X(F_PRODUCTS_SUB, P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_PUSH_ALT), P(OP_PUSH_PRI), PV(OP_PUSH_C, 8),  \
      PN("floatmul"), PV(OP_STACK, 12), P(OP_PUSH_PRI), P(OP_LOAD_S_PRI), P(OP_LOAD_S_ALT), P(OP_PUSH_ALT),  \
      P(OP_PUSH_PRI), PV(OP_PUSH_C, 8), PN("floatmul"), PV(OP_STACK, 12), P(OP_POP_ALT), P(OP_PUSH_PRI),     \
      P(OP_PUSH_ALT), PV(OP_PUSH_C, 8), PN("floatsub"), PV(OP_STACK, 12))                                    \
    /* A call of a float comparison operator, run with its body. */                                          \
    BW_SCC(BW_CMP_CALL_ENTRY, X, F_CMP_CALL, P(OP_PUSH_ALT), P(OP_PUSH_PRI), PV(OP_PUSH_C, 8))               \
    BW_SCC(BW_CMP_CALL_ENTRY, X, F_C_CMP_CALL, P(OP_CONST_ALT), P(OP_PUSH_ALT), P(OP_PUSH_PRI),              \
           PV(OP_PUSH_C, 8))                                                                                 \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_A_PA, P(OP_LOAD_S_ALT), P(OP_PUSH_ALT), P(OP_PUSH_PRI))                  \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_A_AP, P(OP_LOAD_S_ALT), P(OP_PUSH_PRI), P(OP_PUSH_ALT))                  \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_C_PA, P(OP_CONST_ALT), P(OP_PUSH_ALT), P(OP_PUSH_PRI))                   \
    BW_FLOAT2(BW_FLOAT2_ENTRY, X, F_ARGS, P(OP_PUSH_S), P(OP_PUSH_S))                                        \
    BW_FLOAT1(BW_FLOAT1_ENTRY, X, F_S, P(OP_PUSH_S))                                                         \
    BW_FLOAT1(BW_FLOAT1_ENTRY, X, F_PRI, P(OP_PUSH_PRI))

enum FusedOp : int {
    FOP_FIRST_ = OP_COUNT - 1,
#define BW_FUSED_ENUM(name, ...) FOP_##name,
    BW_AMX_FUSED(BW_FUSED_ENUM)
#undef BW_FUSED_ENUM
        FOP_COUNT
};

#define BW_FUSED_PARTS(name, ...) constexpr Part kParts_##name[] = {__VA_ARGS__};
BW_AMX_FUSED(BW_FUSED_PARTS)
#undef BW_FUSED_PARTS

constexpr AmxFusedForm kForms[] = {
#define BW_FUSED_FORM(name, ...) {#name, int(std::size(kParts_##name)), kParts_##name},
    BW_AMX_FUSED(BW_FUSED_FORM)
#undef BW_FUSED_FORM
};
constexpr bool FitsMatcher() {
    for (const AmxFusedForm& form : kForms)
        if (form.length > AmxFusedForm::kMaxParts) return false;
    return true;
}
static_assert(FitsMatcher());
static_assert(sizeof kForms / sizeof kForms[0] == size_t(FOP_COUNT) - size_t(OP_COUNT));

uint32_t Rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ceil(2^64 / d): with it n / d and n % d come from multiplications, exactly for every
// 0 <= n < 2^32 and 2 <= d < 2^32.
uint64_t Reciprocal(cell d) {
    return UINT64_MAX / uint64_t(ucell(d)) + 1;
}

} // namespace

const AmxFusedForm* AmxMachine::FusedForms(int* count) {
    *count = int(FOP_COUNT) - int(OP_COUNT);
    return kForms;
}

const char* AmxMachine::InstructionAt(cell address) const {
    if (!code || ucell(address) >= codeCells || starts[address] != 1) return nullptr;
    const void* const* handlers = Handlers();
    for (int i = 0; i < FOP_COUNT; ++i)
        if (reinterpret_cast<const void*>(code[address]) == handlers[i])
            return i < OP_COUNT ? kOpcodeName[i] : kForms[i - OP_COUNT].name;
    return nullptr;
}

void AmxMachine::Fuse() {
    const uint8_t* src = base + codeOffset;
    auto at = [&](uint32_t i) { return cell(Rd32(src + 4 * size_t(i))); };
    auto length = [&](uint32_t i) {
        cell op = at(i);
        return op == OP_CASETBL ? 3 + 2 * uint32_t(at(i + 1)) : 1 + uint32_t(kOperandCount[op]);
    };
    // Forms by first opcode, longest first.
    static const std::vector<int>* byFirst = [] {
        auto* lists = new std::vector<int>[OP_COUNT];
        for (int f = 0; f < int(FOP_COUNT) - int(OP_COUNT); ++f)
            lists[kForms[f].parts[0].op].push_back(f);
        for (int op = 0; op < OP_COUNT; ++op)
            std::stable_sort(lists[op].begin(), lists[op].end(),
                             [](int a, int b) { return kForms[a].length > kForms[b].length; });
        return lists;
    }();
    cell operands[AmxFusedForm::kMaxParts] = {}; // of the parts matched so far
    auto matches = [&](const Part& part, uint32_t pos, cell before) {
        cell op = at(pos);
        if (op != part.op) return false;
        cell operand = kOperandCount[op] > 0 ? at(pos + 1) : 0;
        const int64_t base = operand, limit = before; // for DataCells and DataBytes
        switch (part.rule) {
        case Part::Any:
            return true;
        case Part::Operand:
            return operand == part.value;
        case Part::Divisor:
            return operand >= 2;
        case Part::SameCell:
            return operand == operands[part.value];
        case Part::Native: {
            uint8_t k = intrinsics[ucell(operand)];
            return k != 0 && strcmp(floatNatives[k - 1].name, part.native) == 0;
        }
        case Part::ToProc:
            return at(ucell(operand)) == OP_PROC;
        case Part::ToReturn:
            return at(ucell(operand)) == OP_RETN;
        case Part::ToCompare: {
            uint32_t t = ucell(operand);
            const cell body[] = {OP_PROC,   OP_PUSH_S, 16,       OP_PUSH_S, 12,          OP_PUSH_C,  8,
                                 OP_SYSREQ, -1,        OP_STACK, 12,        OP_ZERO_ALT, part.value, OP_RETN};
            if (uint64_t(t) + 14 > codeCells) return false;
            for (uint32_t k = 0; k < 14; ++k)
                if (body[k] != -1 && at(t + k) != body[k]) return false;
            uint8_t n = intrinsics[ucell(at(t + 8))];
            return n != 0 && strcmp(floatNatives[n - 1].name, "floatcmp") == 0;
        }
        case Part::DataCells:
            return base >= 0 && limit >= 0 && base + 4 * (limit + 1) <= int64_t(dataSize);
        case Part::DataBytes:
            return base >= 0 && limit >= 0 && base + limit + 4 <= int64_t(dataSize);
        }
        return false;
    };
    const void* const* handlers = Handlers();
    for (uint32_t i = 0; i < codeCells; i += length(i)) {
        cell op = at(i);
        code[i] = reinterpret_cast<intptr_t>(handlers[op]);
        if (!fusion || op == OP_CASETBL) continue;
        for (int f : byFirst[op]) {
            const AmxFusedForm& form = kForms[f];
            uint32_t pos = i;
            cell before = 0; // the previous part's operand
            int k = 0;
            for (; k < form.length; ++k) {
                if (pos >= codeCells || !matches(form.parts[k], pos, before)) break;
                before = operands[k] = kOperandCount[at(pos)] > 0 ? at(pos + 1) : 0;
                pos += length(pos);
            }
            if (k < form.length) continue;
            code[i] = reinterpret_cast<intptr_t>(handlers[OP_COUNT + f]);
            // A constant divisor: its reciprocal beside its operand slot.
            for (uint32_t p = i, n = 0; n < uint32_t(form.length); ++n, p += length(p))
                if (form.parts[n].rule == Part::Divisor) aux[p + 1] = Reciprocal(at(p + 1));
            break;
        }
    }
}

const void* const* AmxMachine::Handlers() {
    static const void* const* table = nullptr;
    if (!table) Interpret(nullptr, nullptr, &table);
    return table;
}

int AmxMachine::Execute(cell* retval, int index) {
    if (!base || busy) return ERR_INVSTATE;
    if (index == kEntryContinue) {
        if (!resumable) return ERR_INVSTATE;
    } else {
        cell entry = index == kEntryMain ? mainEntry : PublicAddress(ucell(index));
        if (index < kEntryMain || entry < 0) return ERR_INDEX;
        // Fresh stack: argument bytes 0, then the return address -1 that ends the run.
        stk = stp;
        hea = dataSize;
        frm = 0;
        pri = alt = 0;
        stk -= 8;
        const cell frame[2] = {-1, 0};
        memcpy(data + stk, frame, 8);
        cip = entry;
    }
    resumable = false;
    error = 0;
    busy = true;
    int rc = Interpret(this, retval, nullptr);
    busy = false;
    resumable = rc == ERR_SLEEP;
    return rc;
}

int AmxMachine::Interpret(AmxMachine* m, cell* retval, const void* const** handlers) {
#define BW_LABEL(name, operands) &&op_##name,
#define BW_FUSED_LABEL(name, ...) &&fop_##name,
    static const void* const table[FOP_COUNT] = {BW_AMX_OPCODES(BW_LABEL) BW_AMX_FUSED(BW_FUSED_LABEL)};
#undef BW_FUSED_LABEL
#undef BW_LABEL
    static_assert(OP_COUNT == 100, "a new instruction needs its handler in the interpreter loop");
    if (handlers) {
        *handlers = table;
        return 0;
    }

    const intptr_t* const codeBase = m->code.get();
    const uint8_t* const starts = m->starts.get();
    const ucell codeCells = m->codeCells;
    // What fused instructions precomputed for code slot s is at the address of s plus this.
    const uintptr_t toAux = uintptr_t(m->aux.get()) - uintptr_t(codeBase);
    uint8_t* const data = m->data;
    const uint64_t stp = m->stp, stp4 = stp - 4; // stp is at least 256
    uint64_t hea = m->hea, stk = m->stk;
    uint64_t pushFloor = hea + kStackMargin + 4; // a push needs STK >= pushFloor
    cell pri = m->pri, alt = m->alt;
    ucell frm = ucell(m->frm);
    const intptr_t* ip = codeBase + m->cip;
    int32_t budget = instructionBudget;
    int rc = 0;

    // The valid cells are [0, HEA) and [STK, STP); checks run in 64 bits so that no
    // address can wrap into range. Frame accesses try the stack first.
#define IN_HEAP(a, n) (uint64_t(a) + (n) <= hea)
#define IN_STACK(a, n) (uint64_t(a) >= stk && uint64_t(a) + (n) <= stp)
#define IN_STACK4(a) (uint64_t(a) >= stk && uint64_t(a) <= stp4)
#define VALID(a, n) (IN_HEAP(a, n) || IN_STACK(a, n))
#define VALID_S(a, n) (IN_STACK4(a) || IN_HEAP(a, n))
// Unchecked cell access; the handlers check first.
#define LOAD_AT(a)                                                                                           \
    ({                                                                                                       \
        cell lv_;                                                                                            \
        memcpy(&lv_, data + (a), 4);                                                                         \
        lv_;                                                                                                 \
    })
#define STORE_AT(a, v)                                                                                       \
    do {                                                                                                     \
        const cell sv_ = (v);                                                                                \
        memcpy(data + (a), &sv_, 4);                                                                         \
    } while (0)
    // Checked cell access of the plain instructions.
#define READ(addr, out)                                                                                      \
    do {                                                                                                     \
        ucell a_ = ucell(addr);                                                                              \
        if (!VALID(a_, 4)) goto err_mem;                                                                     \
        (out) = LOAD_AT(a_);                                                                                 \
    } while (0)
#define READ_S(offset, out)                                                                                  \
    do {                                                                                                     \
        ucell a_ = frm + ucell(offset);                                                                      \
        if (!VALID_S(a_, 4)) goto err_mem;                                                                   \
        (out) = LOAD_AT(a_);                                                                                 \
    } while (0)
#define WRITE(addr, value)                                                                                   \
    do {                                                                                                     \
        ucell a_ = ucell(addr);                                                                              \
        cell v_ = (value);                                                                                   \
        if (!VALID(a_, 4)) goto err_mem;                                                                     \
        STORE_AT(a_, v_);                                                                                    \
    } while (0)
#define WRITE_S(offset, value)                                                                               \
    do {                                                                                                     \
        ucell a_ = frm + ucell(offset);                                                                      \
        cell v_ = (value);                                                                                   \
        if (!VALID_S(a_, 4)) goto err_mem;                                                                   \
        STORE_AT(a_, v_);                                                                                    \
    } while (0)
#define PUSH(value)                                                                                          \
    do {                                                                                                     \
        cell v_ = (value);                                                                                   \
        if (stk < pushFloor) goto err_stack;                                                                 \
        stk -= 4;                                                                                            \
        STORE_AT(stk, v_);                                                                                   \
    } while (0)
#define POP(out)                                                                                             \
    do {                                                                                                     \
        if (stk > stp4) goto err_stacklow;                                                                   \
        (out) = LOAD_AT(stk);                                                                                \
        stk += 4;                                                                                            \
    } while (0)
#define OPERAND(k) cell(ip[k])
#define TARGET(k) reinterpret_cast<const intptr_t*>(ip[k])
#define DISPATCH() goto* reinterpret_cast<const void*>(*ip)
#define NEXT(len)                                                                                            \
    do {                                                                                                     \
        ip += (len);                                                                                         \
        if (__builtin_expect(--budget < 0, 0)) goto suspend;                                                 \
        DISPATCH();                                                                                          \
    } while (0)
#define JUMP_IF(cond)                                                                                        \
    do {                                                                                                     \
        ip = (cond) ? TARGET(1) : ip + 2;                                                                    \
        if (__builtin_expect(--budget < 0, 0)) goto suspend;                                                 \
        DISPATCH();                                                                                          \
    } while (0)
#define SAVE()                                                                                               \
    do {                                                                                                     \
        m->pri = pri;                                                                                        \
        m->alt = alt;                                                                                        \
        m->frm = cell(frm);                                                                                  \
        m->stk = ucell(stk);                                                                                 \
        m->hea = ucell(hea);                                                                                 \
        m->cip = cell(ip - codeBase);                                                                        \
        instructionBudget = budget;                                                                          \
    } while (0)
// Calls native `index` with the arguments at STK; natives see FRM, STK and HEA.
#define CALL_NATIVE(index)                                                                                   \
    do {                                                                                                     \
        AmxNative f_ = m->natives[index];                                                                    \
        if (!f_) goto err_native_missing;                                                                    \
        cell bytes_ = -1;                                                                                    \
        if (stk + 4 <= stp) bytes_ = LOAD_AT(stk);                                                           \
        if (bytes_ < 0 || bytes_ % 4 || stk + 4 + uint64_t(bytes_) > stp) goto err_params;                   \
        m->frm = cell(frm);                                                                                  \
        m->stk = ucell(stk);                                                                                 \
        m->hea = ucell(hea);                                                                                 \
        m->error = 0;                                                                                        \
        pri = f_(m, reinterpret_cast<const cell*>(data + stk));                                              \
        if (m->error) goto err_native;                                                                       \
    } while (0)
// Floored division: PRI = quotient, ALT = remainder.
#define DIVIDE(dividend, divisor)                                                                            \
    do {                                                                                                     \
        cell n_ = (dividend), d_ = (divisor);                                                                \
        if (d_ == 0) goto err_divide;                                                                        \
        if (d_ == -1) { /* avoids the overflow of cellmin / -1 */                                            \
            pri = cell(0u - ucell(n_));                                                                      \
            alt = 0;                                                                                         \
        } else {                                                                                             \
            cell q_ = n_ / d_, r_ = n_ % d_;                                                                 \
            if (r_ != 0 && ((r_ < 0) != (d_ < 0))) {                                                         \
                --q_;                                                                                        \
                r_ += d_;                                                                                    \
            }                                                                                                \
            pri = q_;                                                                                        \
            alt = r_;                                                                                        \
        }                                                                                                    \
    } while (0)
#define STACK_ADJUST(v)                                                                                      \
    do {                                                                                                     \
        int64_t s_ = int64_t(stk) + (v);                                                                     \
        alt = cell(stk);                                                                                     \
        if (s_ > int64_t(stp)) goto err_stacklow;                                                            \
        if (s_ < int64_t(hea + kStackMargin)) goto err_stack;                                                \
        stk = uint64_t(s_);                                                                                  \
    } while (0)

    DISPATCH();

op_NOP:
    NEXT(1);
op_LOAD_PRI:
    READ(OPERAND(1), pri);
    NEXT(2);
op_LOAD_ALT:
    READ(OPERAND(1), alt);
    NEXT(2);
op_LOAD_S_PRI:
    READ_S(OPERAND(1), pri);
    NEXT(2);
op_LOAD_S_ALT:
    READ_S(OPERAND(1), alt);
    NEXT(2);
op_LREF_S_PRI : {
    cell a;
    READ_S(OPERAND(1), a);
    READ(a, pri);
    NEXT(2);
}
op_LREF_S_ALT : {
    cell a;
    READ_S(OPERAND(1), a);
    READ(a, alt);
    NEXT(2);
}
op_LOAD_I:
    READ(pri, pri);
    NEXT(1);
op_LODB_I : {
    ucell a = ucell(pri);
    cell n = OPERAND(1);
    if (!VALID(a, ucell(n))) goto err_mem;
    if (n == 1)
        pri = data[a];
    else if (n == 2)
        pri = cell(data[a] | data[a + 1] << 8);
    else
        pri = LOAD_AT(a);
    NEXT(2);
}
op_CONST_PRI:
    pri = OPERAND(1);
    NEXT(2);
op_CONST_ALT:
    alt = OPERAND(1);
    NEXT(2);
op_ADDR_PRI:
    pri = cell(frm + ucell(OPERAND(1)));
    NEXT(2);
op_ADDR_ALT:
    alt = cell(frm + ucell(OPERAND(1)));
    NEXT(2);
op_STOR_PRI:
    WRITE(OPERAND(1), pri);
    NEXT(2);
op_STOR_ALT:
    WRITE(OPERAND(1), alt);
    NEXT(2);
op_STOR_S_PRI:
    WRITE_S(OPERAND(1), pri);
    NEXT(2);
op_STOR_S_ALT:
    WRITE_S(OPERAND(1), alt);
    NEXT(2);
op_SREF_S_PRI : {
    cell a;
    READ_S(OPERAND(1), a);
    WRITE(a, pri);
    NEXT(2);
}
op_SREF_S_ALT : {
    cell a;
    READ_S(OPERAND(1), a);
    WRITE(a, alt);
    NEXT(2);
}
op_STOR_I:
    WRITE(alt, pri);
    NEXT(1);
op_STRB_I : {
    ucell a = ucell(alt);
    cell n = OPERAND(1);
    if (!VALID(a, ucell(n))) goto err_mem;
    if (n == 1)
        data[a] = uint8_t(pri);
    else if (n == 2) {
        data[a] = uint8_t(pri);
        data[a + 1] = uint8_t(ucell(pri) >> 8);
    } else
        STORE_AT(a, pri);
    NEXT(2);
}
op_LIDX:
    READ(ucell(alt) + ucell(pri) * 4u, pri);
    NEXT(1);
op_IDXADDR:
    pri = cell(ucell(alt) + ucell(pri) * 4u);
    NEXT(1);
op_ALIGN_PRI:
    if (OPERAND(1) < 4) pri ^= 4 - OPERAND(1);
    NEXT(2);
op_MOVE_PRI:
    pri = alt;
    NEXT(1);
op_MOVE_ALT:
    alt = pri;
    NEXT(1);
op_XCHG : {
    cell t = pri;
    pri = alt;
    alt = t;
    NEXT(1);
}
op_PUSH_PRI:
    PUSH(pri);
    NEXT(1);
op_PUSH_ALT:
    PUSH(alt);
    NEXT(1);
op_PUSH_C:
    PUSH(OPERAND(1));
    NEXT(2);
op_PUSH : {
    cell v;
    READ(OPERAND(1), v);
    PUSH(v);
    NEXT(2);
}
op_PUSH_S : {
    cell v;
    READ_S(OPERAND(1), v);
    PUSH(v);
    NEXT(2);
}
op_PUSH_ADR:
    PUSH(cell(frm + ucell(OPERAND(1))));
    NEXT(2);
op_POP_PRI:
    POP(pri);
    NEXT(1);
op_POP_ALT:
    POP(alt);
    NEXT(1);
op_STACK:
    STACK_ADJUST(OPERAND(1));
    NEXT(2);
op_HEAP : {
    int64_t h = int64_t(hea) + OPERAND(1);
    alt = cell(hea);
    if (h < int64_t(m->dataSize)) goto err_heaplow;
    if (h + int64_t(kStackMargin) > int64_t(stk)) goto err_stack;
    hea = uint64_t(h);
    pushFloor = hea + kStackMargin + 4;
    NEXT(2);
}
op_PROC:
    PUSH(cell(frm));
    frm = ucell(stk);
    NEXT(1);
op_RETN : {
    // Fast path: a well-formed frame returning into the code; anything else takes the
    // checks one by one below.
    const uint64_t f = frm;
    if (__builtin_expect(f + 12 <= stp && (f & 3) == 0 && f >= hea + kStackMargin, 1)) {
        const cell back = LOAD_AT(f + 4), bytes = LOAD_AT(f + 8);
        if (__builtin_expect((ucell(bytes) & 0x80000003u) == 0 && f + 12 + ucell(bytes) <= stp &&
                                 ucell(back) < codeCells && starts[back] == 1,
                             1)) {
            frm = ucell(LOAD_AT(f));
            stk = f + 12 + ucell(bytes);
            ip = codeBase + back;
            if (__builtin_expect(--budget < 0, 0)) goto suspend;
            DISPATCH();
        }
    }
    cell oldFrm, ret, args;
    stk = frm;
    if (stk % 4) goto err_mem; // a forged frame; the stack stays cell-aligned for natives
    if (stk < hea + kStackMargin) goto err_stack;
    POP(oldFrm);
    POP(ret);
    POP(args);
    if (args < 0 || args % 4 || stk + ucell(args) > stp) goto err_stacklow;
    stk += ucell(args);
    frm = ucell(oldFrm);
    if (ret == -1) {
        if (retval) *retval = pri;
        rc = ERR_NONE;
        goto leave;
    }
    if (ucell(ret) >= codeCells || starts[ret] != 1) goto err_instr;
    ip = codeBase + ret;
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
}
op_CALL:
    PUSH(cell(ip + 2 - codeBase));
    ip = TARGET(1);
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
op_SYSREQ:
    CALL_NATIVE(OPERAND(1));
    NEXT(2);
op_JUMP:
    ip = TARGET(1);
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
op_JZER:
    JUMP_IF(pri == 0);
op_JNZ:
    JUMP_IF(pri != 0);
op_JEQ:
    JUMP_IF(pri == alt);
op_JNEQ:
    JUMP_IF(pri != alt);
op_JSLESS:
    JUMP_IF(pri < alt);
op_JSLEQ:
    JUMP_IF(pri <= alt);
op_JSGRTR:
    JUMP_IF(pri > alt);
op_JSGEQ:
    JUMP_IF(pri >= alt);
op_SHL:
    pri = cell(ucell(pri) << (alt & 31));
    NEXT(1);
op_SHR:
    pri = cell(ucell(pri) >> (alt & 31));
    NEXT(1);
op_SSHR:
    pri >>= (alt & 31);
    NEXT(1);
op_SMUL:
    pri = cell(ucell(pri) * ucell(alt));
    NEXT(1);
op_SDIV:
    DIVIDE(pri, alt);
    NEXT(1);
op_SDIV_ALT:
    DIVIDE(alt, pri);
    NEXT(1);
op_ADD:
    pri = cell(ucell(pri) + ucell(alt));
    NEXT(1);
op_SUB:
    pri = cell(ucell(pri) - ucell(alt));
    NEXT(1);
op_SUB_ALT:
    pri = cell(ucell(alt) - ucell(pri));
    NEXT(1);
op_AND:
    pri &= alt;
    NEXT(1);
op_OR:
    pri |= alt;
    NEXT(1);
op_XOR:
    pri ^= alt;
    NEXT(1);
op_NOT:
    pri = !pri;
    NEXT(1);
op_NEG:
    pri = cell(0u - ucell(pri));
    NEXT(1);
op_INVERT:
    pri = ~pri;
    NEXT(1);
op_ADD_C:
    pri = cell(ucell(pri) + ucell(OPERAND(1)));
    NEXT(2);
op_SMUL_C:
    pri = cell(ucell(pri) * ucell(OPERAND(1)));
    NEXT(2);
op_ZERO_PRI:
    pri = 0;
    NEXT(1);
op_ZERO_ALT:
    alt = 0;
    NEXT(1);
op_ZERO:
    WRITE(OPERAND(1), 0);
    NEXT(2);
op_ZERO_S:
    WRITE_S(OPERAND(1), 0);
    NEXT(2);
op_EQ:
    pri = pri == alt;
    NEXT(1);
op_NEQ:
    pri = pri != alt;
    NEXT(1);
op_SLESS:
    pri = pri < alt;
    NEXT(1);
op_SLEQ:
    pri = pri <= alt;
    NEXT(1);
op_SGRTR:
    pri = pri > alt;
    NEXT(1);
op_SGEQ:
    pri = pri >= alt;
    NEXT(1);
op_EQ_C_PRI:
    pri = pri == OPERAND(1);
    NEXT(2);
op_INC_PRI:
    pri = cell(ucell(pri) + 1u);
    NEXT(1);
op_INC_ALT:
    alt = cell(ucell(alt) + 1u);
    NEXT(1);
op_INC : {
    cell v;
    READ(OPERAND(1), v);
    WRITE(OPERAND(1), cell(ucell(v) + 1u));
    NEXT(2);
}
op_INC_S : {
    ucell a = frm + ucell(OPERAND(1));
    if (!VALID_S(a, 4)) goto err_mem;
    STORE_AT(a, cell(ucell(LOAD_AT(a)) + 1u));
    NEXT(2);
}
op_INC_I : {
    cell v;
    READ(pri, v);
    WRITE(pri, cell(ucell(v) + 1u));
    NEXT(1);
}
op_DEC_PRI:
    pri = cell(ucell(pri) - 1u);
    NEXT(1);
op_DEC_ALT:
    alt = cell(ucell(alt) - 1u);
    NEXT(1);
op_DEC : {
    cell v;
    READ(OPERAND(1), v);
    WRITE(OPERAND(1), cell(ucell(v) - 1u));
    NEXT(2);
}
op_DEC_S : {
    ucell a = frm + ucell(OPERAND(1));
    if (!VALID_S(a, 4)) goto err_mem;
    STORE_AT(a, cell(ucell(LOAD_AT(a)) - 1u));
    NEXT(2);
}
op_DEC_I : {
    cell v;
    READ(pri, v);
    WRITE(pri, cell(ucell(v) - 1u));
    NEXT(1);
}
op_MOVS : {
    ucell n = ucell(OPERAND(1));
    if (n > 0) {
        if (!VALID(ucell(pri), n) || !VALID(ucell(alt), n)) goto err_mem;
        memmove(data + ucell(alt), data + ucell(pri), n);
    }
    NEXT(2);
}
op_FILL : {
    ucell n = ucell(OPERAND(1));
    if (n > 0) {
        if (!VALID(ucell(alt), n)) goto err_mem;
        for (ucell k = 0; k < n; k += 4)
            STORE_AT(ucell(alt) + k, pri);
    }
    NEXT(2);
}
op_HALT:
    if (OPERAND(1) == 0) {
        if (retval) *retval = pri;
        rc = ERR_NONE;
    } else {
        rc = OPERAND(1);
    }
    ip += 2;
    goto leave;
op_BOUNDS:
    if (ucell(pri) > ucell(OPERAND(1))) goto err_bounds;
    NEXT(2);
op_SLEEP:
    ip += 1;
    --budget;
    rc = ERR_SLEEP;
    goto leave;
op_SWITCH : {
    const intptr_t* tbl = TARGET(1);
    cell n = cell(tbl[1]);
    ip = reinterpret_cast<const intptr_t*>(tbl[2]);
    for (cell k = 0; k < n; ++k)
        if (cell(tbl[3 + 2 * k]) == pri) {
            ip = reinterpret_cast<const intptr_t*>(tbl[4 + 2 * k]);
            break;
        }
    if (__builtin_expect(--budget < 0, 0)) goto suspend;
    DISPATCH();
}
op_CASETBL:
    goto err_instr;
op_SHL_C_PRI:
    pri = cell(ucell(pri) << (OPERAND(1) & 31));
    NEXT(2);
op_SHL_C_ALT:
    alt = cell(ucell(alt) << (OPERAND(1) & 31));
    NEXT(2);
op_SWAP_PRI : {
    if (stk > stp4) goto err_stacklow;
    cell t = LOAD_AT(stk);
    STORE_AT(stk, pri);
    pri = t;
    NEXT(1);
}
op_SWAP_ALT : {
    if (stk > stp4) goto err_stacklow;
    cell t = LOAD_AT(stk);
    STORE_AT(stk, alt);
    alt = t;
    NEXT(1);
}
op_PUSH_R : {
    uint64_t n = ucell(OPERAND(1));
    if (stk < hea + kStackMargin + 4 * n) goto err_stack;
    for (uint64_t k = 0; k < n; ++k) {
        stk -= 4;
        STORE_AT(stk, pri);
    }
    NEXT(2);
}

// Fused instructions. Each runs only when the budget covers all of its parts and
// every check of every part passes; otherwise it hands the sequence to the plain
// handler of its first part (at `bail`), which runs it one instruction at a time
// and so suspends and stops with exactly the plain sequence's state, error and
// count. Nothing is changed before the last check. `first` is the label of the
// first part, `parts` the number of instructions.
#define FUSED(first, parts)                                                                                  \
    __label__ bail;                                                                                          \
    if (__builtin_expect((budget -= (parts)) < 0, 0)) goto bail;                                             \
    if (false) {                                                                                             \
    bail:                                                                                                    \
        budget += (parts);                                                                                   \
        goto first;                                                                                          \
    }
// The frame cell at `offset` into `address`, bailing out when it is not valid.
#define F_FRAME(offset, address)                                                                             \
    const ucell address = frm + ucell(offset);                                                               \
    if (!VALID_S(address, 4)) goto bail
// A frame cell the instruction checked already (AmxFusedPart::SameCell).
#define F_AT(offset, address) const ucell address = frm + ucell(offset)
#define F_CELL(addr, address)                                                                                \
    const ucell address = ucell(addr);                                                                       \
    if (!VALID(address, 4)) goto bail
// Room on the stack for `n` pushes.
#define F_ROOM(n)                                                                                            \
    if (stk < pushFloor + 4 * ((n)-1)) goto bail
#define F_NEXT(len)                                                                                          \
    do {                                                                                                     \
        ip += (len);                                                                                         \
        DISPATCH();                                                                                          \
    } while (0)

// Division by a constant d >= 2 multiplies by its reciprocal when the
// dividend is not negative; a negative one takes the plain path.
#define AUX(at) (*reinterpret_cast<const uint64_t*>(uintptr_t(ip + (at)) + toAux))
#define F_MOD_C(n, d, at)                                                                                    \
    do {                                                                                                     \
        if (__builtin_expect((n) < 0, 0)) goto bail;                                                         \
        const uint64_t low_ = AUX(at) * uint64_t(ucell(n));                                                  \
        alt = cell((unsigned __int128)low_ * ucell(d) >> 64);                                                \
        pri = alt;                                                                                           \
    } while (0)
#define F_DIV_C(n, d, at)                                                                                    \
    do {                                                                                                     \
        if (__builtin_expect((n) < 0, 0)) goto bail;                                                         \
        const ucell q_ = ucell((unsigned __int128)AUX(at) * uint64_t(ucell(n)) >> 64);                       \
        alt = cell(ucell(n) - q_ * ucell(d));                                                                \
        pri = cell(q_);                                                                                      \
    } while (0)
// Loop and if tests. J_S_C: LOAD_S_PRI o; CONST_ALT v; Jcc t.
#define BW_J_S_C(cc, cond, ...)                                                                              \
    fop_J_S_C_##cc : {                                                                                       \
        FUSED(op_LOAD_S_PRI, 3);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        pri = LOAD_AT(a);                                                                                    \
        alt = OPERAND(3);                                                                                    \
        ip = (cond) ? TARGET(5) : ip + 6;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_J_S_C, _)
    // J_S_Z: LOAD_S_PRI o; ZERO_ALT; Jcc t.
#define BW_J_S_Z(cc, cond, ...)                                                                              \
    fop_J_S_Z_##cc : {                                                                                       \
        FUSED(op_LOAD_S_PRI, 3);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        pri = LOAD_AT(a);                                                                                    \
        alt = 0;                                                                                             \
        ip = (cond) ? TARGET(4) : ip + 5;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_J_S_Z, _)
    // J_S_S: LOAD_S_PRI o; LOAD_S_ALT p; Jcc t.
#define BW_J_S_S(cc, cond, ...)                                                                              \
    fop_J_S_S_##cc : {                                                                                       \
        FUSED(op_LOAD_S_PRI, 3);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_FRAME(OPERAND(3), b);                                                                              \
        pri = LOAD_AT(a);                                                                                    \
        alt = LOAD_AT(b);                                                                                    \
        ip = (cond) ? TARGET(5) : ip + 6;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_J_S_S, _)
    // INC_J_S_C: INC_S o; LOAD_S_PRI p; CONST_ALT v; Jcc t (the step and test of a loop).
#define BW_INC_J_S_C(cc, cond, ...)                                                                          \
    fop_INC_J_S_C_##cc : {                                                                                   \
        FUSED(op_INC_S, 4);                                                                                  \
        F_FRAME(OPERAND(1), a);                                                                              \
        const cell stepped = cell(ucell(LOAD_AT(a)) + 1u);                                                   \
        STORE_AT(a, stepped);                                                                                \
        pri = stepped; /* the same cell: no reload of the value just stored */                               \
        alt = OPERAND(5);                                                                                    \
        ip = (cond) ? TARGET(7) : ip + 8;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_INC_J_S_C, _)
    // INC_J_S_S: INC_S o; LOAD_S_PRI p; LOAD_S_ALT q; Jcc t (a loop to a variable bound).
#define BW_INC_J_S_S(cc, cond, ...)                                                                          \
    fop_INC_J_S_S_##cc : {                                                                                   \
        FUSED(op_INC_S, 4);                                                                                  \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_FRAME(OPERAND(5), c);                                                                              \
        const cell stepped = cell(ucell(LOAD_AT(a)) + 1u);                                                   \
        STORE_AT(a, stepped);                                                                                \
        pri = stepped; /* the same cell: no reload of the value just stored */                               \
        alt = LOAD_AT(c);                                                                                    \
        ip = (cond) ? TARGET(7) : ip + 8;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_INC_J_S_S, _)
// INC_DEC_J_S_S: INC_S o; DEC_S p; LOAD_S_PRI o; LOAD_S_ALT p; Jcc t (two indexes
// moving towards each other: i++, j-- and i < j).
// i++ and j-- on the frame cells a and b, PRI and ALT then loaded from them. Cells
// closer than 4 bytes overlap: then both are read again after both steps.
#define F_STEPS(a, b, o, p)                                                                                  \
    do {                                                                                                     \
        const cell i_ = cell(ucell(LOAD_AT(a)) + 1u);                                                        \
        STORE_AT(a, i_);                                                                                     \
        const cell j_ = cell(ucell(LOAD_AT(b)) - 1u);                                                        \
        STORE_AT(b, j_);                                                                                     \
        if (__builtin_expect(ucell(o) - ucell(p) + 3u > 6u, 1)) {                                            \
            pri = i_;                                                                                        \
            alt = j_;                                                                                        \
        } else {                                                                                             \
            pri = LOAD_AT(a);                                                                                \
            alt = LOAD_AT(b);                                                                                \
        }                                                                                                    \
    } while (0)
#define BW_INC_DEC_J_S_S(cc, cond, ...)                                                                      \
    fop_INC_DEC_J_S_S_##cc : {                                                                               \
        FUSED(op_INC_S, 5);                                                                                  \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_FRAME(OPERAND(3), b);                                                                              \
        F_STEPS(a, b, OPERAND(1), OPERAND(3));                                                               \
        ip = (cond) ? TARGET(9) : ip + 10;                                                                   \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_INC_DEC_J_S_S, _)
// The same with the STACK that closes a block before or after the steps: the cells
// are checked against the higher of the two stack pointers (the stricter check).
#define F_STEPS_TEST(cond, o, p, v, target, next)                                                            \
    do {                                                                                                     \
        const int64_t s_ = int64_t(stk) + (v);                                                               \
        if (s_ > int64_t(stp) || s_ < int64_t(hea + kStackMargin)) goto bail;                                \
        const uint64_t low_ = std::max(stk, uint64_t(s_));                                                   \
        const ucell a_ = frm + ucell(o), b_ = frm + ucell(p);                                                \
        if (a_ < low_ || a_ > stp4 || b_ < low_ || b_ > stp4) goto bail;                                     \
        F_STEPS(a_, b_, o, p);                                                                               \
        stk = uint64_t(s_);                                                                                  \
        ip = (cond) ? (target) : ip + (next);                                                                \
        DISPATCH();                                                                                          \
    } while (0)
#define BW_INC_DEC_STACK_J_S_S(cc, cond,                                                                     \
                               ...) /* INC_S o; DEC_S p; STACK v; LOAD_S_PRI o; LOAD_S_ALT p; Jcc t */       \
    fop_INC_DEC_STACK_J_S_S_##cc : {                                                                         \
        FUSED(op_INC_S, 6);                                                                                  \
        F_STEPS_TEST(cond, OPERAND(1), OPERAND(3), OPERAND(5), TARGET(11), 12);                              \
    }
    BW_JCC(BW_INC_DEC_STACK_J_S_S, _)
#define BW_STACK_INC_DEC_J_S_S(cc, cond,                                                                     \
                               ...) /* STACK v; INC_S o; DEC_S p; LOAD_S_PRI o; LOAD_S_ALT p; Jcc t */       \
    fop_STACK_INC_DEC_J_S_S_##cc : {                                                                         \
        FUSED(op_STACK, 6);                                                                                  \
        F_STEPS_TEST(cond, OPERAND(3), OPERAND(5), OPERAND(1), TARGET(11), 12);                              \
    }
    BW_JCC(BW_STACK_INC_DEC_J_S_S, _)
    // DEC_J_S_C: DEC_S o; LOAD_S_PRI p; CONST_ALT v; Jcc t; DEC_J_S_Z with ZERO_ALT.
#define BW_DEC_J_S_C(cc, cond, ...)                                                                          \
    fop_DEC_J_S_C_##cc : {                                                                                   \
        FUSED(op_DEC_S, 4);                                                                                  \
        F_FRAME(OPERAND(1), a);                                                                              \
        const cell stepped = cell(ucell(LOAD_AT(a)) - 1u);                                                   \
        STORE_AT(a, stepped);                                                                                \
        pri = stepped; /* the same cell: no reload of the value just stored */                               \
        alt = OPERAND(5);                                                                                    \
        ip = (cond) ? TARGET(7) : ip + 8;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_DEC_J_S_C, _)
#define BW_DEC_J_S_Z(cc, cond, ...)                                                                          \
    fop_DEC_J_S_Z_##cc : {                                                                                   \
        FUSED(op_DEC_S, 4);                                                                                  \
        F_FRAME(OPERAND(1), a);                                                                              \
        const cell stepped = cell(ucell(LOAD_AT(a)) - 1u);                                                   \
        STORE_AT(a, stepped);                                                                                \
        pri = stepped; /* the same cell: no reload of the value just stored */                               \
        alt = 0;                                                                                             \
        ip = (cond) ? TARGET(6) : ip + 7;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_DEC_J_S_Z, _)
    // ADD_J_S_S_C: LOAD_S_PRI o; LOAD_S_ALT p; ADD; STOR_S_PRI q; CONST_ALT v; Jcc t
    // (a step of `k += i` and its test).
#define BW_ADD_J_S_S_C(cc, cond, ...)                                                                        \
    fop_ADD_J_S_S_C_##cc : {                                                                                 \
        FUSED(op_LOAD_S_PRI, 6);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_FRAME(OPERAND(3), b);                                                                              \
        F_AT(OPERAND(6), c);                                                                                 \
        pri = cell(ucell(LOAD_AT(a)) + ucell(LOAD_AT(b)));                                                   \
        STORE_AT(c, pri);                                                                                    \
        alt = OPERAND(8);                                                                                    \
        ip = (cond) ? TARGET(10) : ip + 11;                                                                  \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_ADD_J_S_S_C, _)
    // IDX_J_S_S_A: LOAD_S_PRI o; LOAD_S_ALT p; LIDX; LOAD_S_ALT q; Jcc t (an element of
    // an array argument against a local).
#define BW_IDX_J_S_S_A(cc, cond, ...)                                                                        \
    fop_IDX_J_S_S_A_##cc : {                                                                                 \
        FUSED(op_LOAD_S_PRI, 5);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_FRAME(OPERAND(3), b);                                                                              \
        F_FRAME(OPERAND(6), c);                                                                              \
        F_CELL(ucell(LOAD_AT(b)) + ucell(LOAD_AT(a)) * 4u, element);                                         \
        pri = LOAD_AT(element);                                                                              \
        alt = LOAD_AT(c);                                                                                    \
        ip = (cond) ? TARGET(8) : ip + 9;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_IDX_J_S_S_A, _)
    // INC_IDX_J_S_S_A, DEC_IDX_J_S_S_A: the same after INC_S or DEC_S (a scan of an
    // array argument: while (a[i] < x) i++).
#define BW_STEP_IDX_J_S_S_A(cc, cond, name, first, step)                                                     \
    fop_##name##_IDX_J_S_S_A_##cc : {                                                                        \
        FUSED(first, 6);                                                                                     \
        F_FRAME(OPERAND(1), s);                                                                              \
        F_FRAME(OPERAND(5), b);                                                                              \
        F_FRAME(OPERAND(8), c);                                                                              \
        /* the step first (its cell may overlap the others); undone when the */                              \
        /* element proves invalid */                                                                         \
        const cell old = LOAD_AT(s);                                                                         \
        const cell stepped = cell(ucell(old) + (step));                                                      \
        STORE_AT(s, stepped);                                                                                \
        const ucell element = ucell(LOAD_AT(b)) + ucell(stepped) * 4u;                                       \
        if (!VALID(element, 4)) {                                                                            \
            STORE_AT(s, old);                                                                                \
            goto bail;                                                                                       \
        }                                                                                                    \
        pri = LOAD_AT(element);                                                                              \
        alt = LOAD_AT(c);                                                                                    \
        ip = (cond) ? TARGET(10) : ip + 11;                                                                  \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_STEP_IDX_J_S_S_A, INC, op_INC_S, 1u)
    BW_JCC(BW_STEP_IDX_J_S_S_A, DEC, op_DEC_S, 0xFFFFFFFFu)
    // DIV_J_S_C_Z: LOAD_S_PRI o; CONST_ALT d; SDIV; STOR_S_PRI p; ZERO_ALT; Jcc t
    // (v /= d and a test of the quotient against 0).
#define BW_DIV_J_S_C_Z(cc, cond, ...)                                                                        \
    fop_DIV_J_S_C_Z_##cc : {                                                                                 \
        FUSED(op_LOAD_S_PRI, 6);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_AT(OPERAND(6), b);                                                                                 \
        const cell n = LOAD_AT(a);                                                                           \
        F_DIV_C(n, OPERAND(3), 3);                                                                           \
        STORE_AT(b, pri);                                                                                    \
        alt = 0;                                                                                             \
        ip = (cond) ? TARGET(9) : ip + 10;                                                                   \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_DIV_J_S_C_Z, _)
    // STOR_J_C: STOR_S_PRI o; CONST_ALT v; Jcc t.
#define BW_STOR_J_C(cc, cond, ...)                                                                           \
    fop_STOR_J_C_##cc : {                                                                                    \
        FUSED(op_STOR_S_PRI, 3);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        STORE_AT(a, pri);                                                                                    \
        alt = OPERAND(3);                                                                                    \
        ip = (cond) ? TARGET(5) : ip + 6;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_STOR_J_C, _)
    // STOR_J_Z: STOR_S_PRI o; ZERO_ALT; Jcc t.
#define BW_STOR_J_Z(cc, cond, ...)                                                                           \
    fop_STOR_J_Z_##cc : {                                                                                    \
        FUSED(op_STOR_S_PRI, 3);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        STORE_AT(a, pri);                                                                                    \
        alt = 0;                                                                                             \
        ip = (cond) ? TARGET(4) : ip + 5;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_STOR_J_Z, _)
    // J_C: CONST_ALT v; Jcc t.
#define BW_J_C(cc, cond, ...)                                                                                \
    fop_J_C_##cc : {                                                                                         \
        FUSED(op_CONST_ALT, 2);                                                                              \
        alt = OPERAND(1);                                                                                    \
        ip = (cond) ? TARGET(3) : ip + 4;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_J_C, _)
    // J_Z: ZERO_ALT; Jcc t.
#define BW_J_Z(cc, cond, ...)                                                                                \
    fop_J_Z_##cc : {                                                                                         \
        FUSED(op_ZERO_ALT, 2);                                                                               \
        alt = 0;                                                                                             \
        ip = (cond) ? TARGET(2) : ip + 3;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_J_Z, _)
    // J_A_S: LOAD_S_ALT o; Jcc t.
#define BW_J_A_S(cc, cond, ...)                                                                              \
    fop_J_A_S_##cc : {                                                                                       \
        FUSED(op_LOAD_S_ALT, 2);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        alt = LOAD_AT(a);                                                                                    \
        ip = (cond) ? TARGET(3) : ip + 4;                                                                    \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_J_A_S, _)
    // SET_Z: ZERO_ALT; Scc (a comparison with 0 into PRI).
#define BW_SET_Z(cc, cond, ...)                                                                              \
    fop_SET_Z_##cc : {                                                                                       \
        FUSED(op_ZERO_ALT, 2);                                                                               \
        alt = 0;                                                                                             \
        pri = (cond);                                                                                        \
        F_NEXT(2);                                                                                           \
    }
    BW_SCC(BW_SET_Z, _)
fop_JUMP_RETN : {      // JUMP t; t: RETN
    FUSED(op_JUMP, 1); // the RETN counts itself
    ip = TARGET(1);
    goto op_RETN;
}

// Arithmetic.
fop_MOD_ADD_S_C_S : { // LOAD_S_PRI o; CONST_ALT d; SDIV; MOVE_PRI; LOAD_S_ALT p; ADD; STOR_S_PRI q
    FUSED(op_LOAD_S_PRI, 7);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(7), b);
    F_AT(OPERAND(10), c);
    const cell n = LOAD_AT(a);
    F_MOD_C(n, OPERAND(3), 3);
    alt = LOAD_AT(b);
    pri = cell(ucell(pri) + ucell(alt));
    STORE_AT(c, pri);
    F_NEXT(11);
}
fop_MUL_ADD_MOD_S_C
    : { // LOAD_S_PRI o; SMUL_C v; LOAD_S_ALT p; ADD; CONST_ALT d; SDIV; MOVE_PRI; STOR_S_PRI q
    FUSED(op_LOAD_S_PRI, 8);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(5), b);
    F_AT(OPERAND(12), c);
    const cell n = cell(ucell(LOAD_AT(a)) * ucell(OPERAND(3)) + ucell(LOAD_AT(b)));
    F_MOD_C(n, OPERAND(8), 8);
    STORE_AT(c, pri);
    F_NEXT(13);
}
fop_MOD_S_C_STORE : { // LOAD_S_PRI o; CONST_ALT d; SDIV; MOVE_PRI; STOR_S_PRI p
    FUSED(op_LOAD_S_PRI, 5);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(7), b);
    const cell n = LOAD_AT(a);
    F_MOD_C(n, OPERAND(3), 3);
    STORE_AT(b, pri);
    F_NEXT(8);
}
fop_MOD_S_C : { // LOAD_S_PRI o; CONST_ALT d; SDIV; MOVE_PRI
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    const cell n = LOAD_AT(a);
    F_MOD_C(n, OPERAND(3), 3);
    F_NEXT(6);
}
fop_MOD_C_STORE : { // CONST_ALT d; SDIV; MOVE_PRI; STOR_S_PRI p
    FUSED(op_CONST_ALT, 4);
    F_FRAME(OPERAND(5), b);
    F_MOD_C(pri, OPERAND(1), 1);
    STORE_AT(b, pri);
    F_NEXT(6);
}
fop_MOD_C : { // CONST_ALT d; SDIV; MOVE_PRI
    FUSED(op_CONST_ALT, 3);
    F_MOD_C(pri, OPERAND(1), 1);
    F_NEXT(4);
}
fop_DIV_S_C_STORE : { // LOAD_S_PRI o; CONST_ALT d; SDIV; STOR_S_PRI p
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(6), b);
    const cell n = LOAD_AT(a);
    F_DIV_C(n, OPERAND(3), 3);
    STORE_AT(b, pri);
    F_NEXT(7);
}
fop_DIV_S_C : { // LOAD_S_PRI o; CONST_ALT d; SDIV
    FUSED(op_LOAD_S_PRI, 3);
    F_FRAME(OPERAND(1), a);
    const cell n = LOAD_AT(a);
    F_DIV_C(n, OPERAND(3), 3);
    F_NEXT(5);
}
fop_DIV_C : { // CONST_ALT d; SDIV
    FUSED(op_CONST_ALT, 2);
    F_DIV_C(pri, OPERAND(1), 1);
    F_NEXT(3);
}
fop_MOD_S_S : { // LOAD_S_PRI o; LOAD_S_ALT p; SDIV; MOVE_PRI
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    const cell d = LOAD_AT(b);
    if (d == 0) goto bail;
    DIVIDE(LOAD_AT(a), d);
    pri = alt;
    F_NEXT(6);
}
fop_DIV_S_S : { // LOAD_S_PRI o; LOAD_S_ALT p; SDIV
    FUSED(op_LOAD_S_PRI, 3);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    const cell d = LOAD_AT(b);
    if (d == 0) goto bail;
    DIVIDE(LOAD_AT(a), d);
    F_NEXT(5);
}
fop_ADD_S_S_STORE : { // LOAD_S_PRI o; LOAD_S_ALT p; ADD; STOR_S_PRI q
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    F_AT(OPERAND(6), c);
    alt = LOAD_AT(b);
    pri = cell(ucell(LOAD_AT(a)) + ucell(alt));
    STORE_AT(c, pri);
    F_NEXT(7);
}
fop_ADD_S_S : { // LOAD_S_PRI o; LOAD_S_ALT p; ADD
    FUSED(op_LOAD_S_PRI, 3);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    alt = LOAD_AT(b);
    pri = cell(ucell(LOAD_AT(a)) + ucell(alt));
    F_NEXT(5);
}
fop_ADD_A_S_STORE : { // LOAD_S_ALT o; ADD; STOR_S_PRI p
    FUSED(op_LOAD_S_ALT, 3);
    F_FRAME(OPERAND(1), a);
    F_AT(OPERAND(4), b);
    alt = LOAD_AT(a);
    pri = cell(ucell(pri) + ucell(alt));
    STORE_AT(b, pri);
    F_NEXT(5);
}
fop_ADD_A_S : { // LOAD_S_ALT o; ADD
    FUSED(op_LOAD_S_ALT, 2);
    F_FRAME(OPERAND(1), a);
    alt = LOAD_AT(a);
    pri = cell(ucell(pri) + ucell(alt));
    F_NEXT(3);
}
fop_MUL_ADD_S_C_S : { // LOAD_S_PRI o; SMUL_C v; LOAD_S_ALT p; ADD
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(5), b);
    alt = LOAD_AT(b);
    pri = cell(ucell(LOAD_AT(a)) * ucell(OPERAND(3)) + ucell(alt));
    F_NEXT(7);
}
fop_MUL_S_C : { // LOAD_S_PRI o; SMUL_C v
    FUSED(op_LOAD_S_PRI, 2);
    F_FRAME(OPERAND(1), a);
    pri = cell(ucell(LOAD_AT(a)) * ucell(OPERAND(3)));
    F_NEXT(4);
}
fop_INC_DEC : { // INC_S o; DEC_S p
    FUSED(op_INC_S, 2);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    STORE_AT(a, cell(ucell(LOAD_AT(a)) + 1u));
    STORE_AT(b, cell(ucell(LOAD_AT(b)) - 1u));
    F_NEXT(4);
}
fop_ADD_S_C : { // LOAD_S_PRI o; ADD_C v
    FUSED(op_LOAD_S_PRI, 2);
    F_FRAME(OPERAND(1), a);
    pri = cell(ucell(LOAD_AT(a)) + ucell(OPERAND(3)));
    F_NEXT(4);
}
fop_AND_C : { // CONST_ALT v; AND
    FUSED(op_CONST_ALT, 2);
    alt = OPERAND(1);
    pri &= alt;
    F_NEXT(3);
}
fop_POP_ALT_ADD : {
    FUSED(op_POP_ALT, 2);
    if (stk > stp4) goto bail;
    alt = LOAD_AT(stk);
    stk += 4;
    pri = cell(ucell(pri) + ucell(alt));
    F_NEXT(2);
}
fop_POP_ALT_SUB_ALT : {
    FUSED(op_POP_ALT, 2);
    if (stk > stp4) goto bail;
    alt = LOAD_AT(stk);
    stk += 4;
    pri = cell(ucell(alt) - ucell(pri));
    F_NEXT(2);
}

// Array elements. An index from a local: LOAD_S_PRI o; BOUNDS n; CONST_ALT base.
#define F_INDEX_S()                                                                                          \
    F_FRAME(OPERAND(1), a);                                                                                  \
    const cell index = LOAD_AT(a);                                                                           \
    if (ucell(index) > ucell(OPERAND(3))) goto bail;                                                         \
    const ucell element = ucell(OPERAND(5)) + ucell(index) * 4u
    // With a base in the data section (DataCells, DataBytes) every index that passes
    // the bound check addresses a valid cell.
fop_STORE_S_ZERO : { // ...; IDXADDR; MOVE_ALT; ZERO_PRI; STOR_I
    FUSED(op_LOAD_S_PRI, 7);
    F_INDEX_S();
    STORE_AT(element, 0);
    alt = cell(element);
    pri = 0;
    F_NEXT(10);
}
fop_STORE_S_C : { // ...; IDXADDR; MOVE_ALT; CONST_PRI v; STOR_I
    FUSED(op_LOAD_S_PRI, 7);
    F_INDEX_S();
    pri = OPERAND(9);
    STORE_AT(element, pri);
    alt = cell(element);
    F_NEXT(11);
}
fop_INDEX_S_ADD_LOAD : { // LOAD_S_PRI o; ADD_C k; BOUNDS n; CONST_ALT base; LIDX
    FUSED(op_LOAD_S_PRI, 5);
    F_FRAME(OPERAND(1), a);
    const cell index = cell(ucell(LOAD_AT(a)) + ucell(OPERAND(3)));
    if (ucell(index) > ucell(OPERAND(5))) goto bail;
    const ucell element = ucell(OPERAND(7)) + ucell(index) * 4u;
    alt = OPERAND(7);
    pri = LOAD_AT(element);
    F_NEXT(9);
}
fop_INDEX_S_ADDR_PUSH : { // ...; IDXADDR; PUSH_PRI
    FUSED(op_LOAD_S_PRI, 5);
    F_INDEX_S();
    F_ROOM(1);
    alt = OPERAND(5);
    pri = cell(element);
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(8);
}
fop_INDEX_S_LOAD_PUSH : { // ...; LIDX; PUSH_PRI
    FUSED(op_LOAD_S_PRI, 5);
    F_INDEX_S();
    F_ROOM(1);
    alt = OPERAND(5);
    pri = LOAD_AT(element);
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(8);
}
fop_INDEX_S_LOAD_JZER : { // ...; LIDX; JZER t
    FUSED(op_LOAD_S_PRI, 5);
    F_INDEX_S();
    alt = OPERAND(5);
    pri = LOAD_AT(element);
    ip = pri == 0 ? TARGET(8) : ip + 9;
    DISPATCH();
}
fop_INDEX_S_LOAD_JNZ : { // ...; LIDX; JNZ t
    FUSED(op_LOAD_S_PRI, 5);
    F_INDEX_S();
    alt = OPERAND(5);
    pri = LOAD_AT(element);
    ip = pri != 0 ? TARGET(8) : ip + 9;
    DISPATCH();
}
// INDEX_J_A: ...; LIDX; LOAD_S_ALT p; Jcc t (an element against a local).
#define BW_INDEX_J_A(cc, cond, ...)                                                                          \
    fop_INDEX_J_A_##cc : {                                                                                   \
        FUSED(op_LOAD_S_PRI, 6);                                                                             \
        F_INDEX_S();                                                                                         \
        F_FRAME(OPERAND(8), b);                                                                              \
        pri = LOAD_AT(element);                                                                              \
        alt = LOAD_AT(b);                                                                                    \
        ip = (cond) ? TARGET(10) : ip + 11;                                                                  \
        DISPATCH();                                                                                          \
    }
    BW_JCC(BW_INDEX_J_A, _)
fop_INDEX_S_ADD_LOAD_PUSH : { // LOAD_S_PRI o; ADD_C k; BOUNDS n; CONST_ALT base; LIDX; PUSH_PRI
    FUSED(op_LOAD_S_PRI, 6);
    F_FRAME(OPERAND(1), a);
    F_ROOM(1);
    const cell index = cell(ucell(LOAD_AT(a)) + ucell(OPERAND(3)));
    if (ucell(index) > ucell(OPERAND(5))) goto bail;
    alt = OPERAND(7);
    pri = LOAD_AT(ucell(alt) + ucell(index) * 4u);
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(10);
}
fop_INDEX_S_LOAD_POP_ADD : { // ...; LIDX; POP_ALT; ADD
    FUSED(op_LOAD_S_PRI, 6);
    F_INDEX_S();
    if (stk > stp4) goto bail;
    alt = LOAD_AT(stk);
    stk += 4;
    pri = cell(ucell(LOAD_AT(element)) + ucell(alt));
    F_NEXT(9);
}
    // The stores' checks see the stack after the pop.
fop_INDEX_S_LOAD_POP_STOR : { // ...; LIDX; POP_ALT; STOR_I
    FUSED(op_LOAD_S_PRI, 6);
    F_INDEX_S();
    if (stk > stp4) goto bail;
    const cell address = LOAD_AT(stk);
    stk += 4;
    if (!VALID(ucell(address), 4)) {
        stk -= 4;
        goto bail;
    }
    alt = address;
    pri = LOAD_AT(element);
    STORE_AT(ucell(address), pri);
    F_NEXT(9);
}
fop_INDEX_S_STORE_S : { // ...; IDXADDR; MOVE_ALT; LOAD_S_PRI p; STOR_I
    FUSED(op_LOAD_S_PRI, 7);
    F_INDEX_S();
    F_FRAME(OPERAND(9), b);
    alt = cell(element);
    pri = LOAD_AT(b);
    STORE_AT(element, pri);
    F_NEXT(11);
}
fop_INDEX_S_ADDR : { // ...; IDXADDR
    FUSED(op_LOAD_S_PRI, 4);
    F_INDEX_S();
    alt = OPERAND(5);
    pri = cell(element);
    F_NEXT(7);
}
fop_INDEX_S_LOAD : { // ...; LIDX
    FUSED(op_LOAD_S_PRI, 4);
    F_INDEX_S();
    alt = OPERAND(5);
    pri = LOAD_AT(element);
    F_NEXT(7);
}
fop_INDEX_S_S_ADDR : { // LOAD_S_PRI o; LOAD_S_ALT p; IDXADDR (an array argument)
    FUSED(op_LOAD_S_PRI, 3);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    alt = LOAD_AT(b);
    pri = cell(ucell(alt) + ucell(LOAD_AT(a)) * 4u);
    F_NEXT(5);
}
fop_INDEX_S_S_LOAD : { // LOAD_S_PRI o; LOAD_S_ALT p; LIDX
    FUSED(op_LOAD_S_PRI, 3);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    const cell base = LOAD_AT(b);
    F_CELL(ucell(base) + ucell(LOAD_AT(a)) * 4u, element);
    alt = base;
    pri = LOAD_AT(element);
    F_NEXT(5);
}
fop_INDEX_S_S_STORE_S : { // LOAD_S_PRI o; LOAD_S_ALT p; IDXADDR; MOVE_ALT; LOAD_S_PRI q; STOR_I
    FUSED(op_LOAD_S_PRI, 6);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    F_FRAME(OPERAND(7), c);
    F_CELL(ucell(LOAD_AT(b)) + ucell(LOAD_AT(a)) * 4u, element);
    alt = cell(element);
    pri = LOAD_AT(c);
    STORE_AT(element, pri);
    F_NEXT(9);
}
    // COPY_S_S: an element of an array argument copied to another of the same array
    // (a[i] = a[j]): LOAD_S_PRI o; LOAD_S_ALT p; IDXADDR; PUSH_PRI; LOAD_S_PRI q;
    // LOAD_S_ALT p; LIDX; POP_ALT; STOR_I. The checks before the push are the
    // stricter ones.
fop_COPY_S_S : {
    FUSED(op_LOAD_S_PRI, 9);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    F_FRAME(OPERAND(7), c);
    F_ROOM(1);
    const cell base = LOAD_AT(b);
    const ucell dest = ucell(base) + ucell(LOAD_AT(a)) * 4u;
    F_CELL(ucell(base) + ucell(LOAD_AT(c)) * 4u, source);
    if (!VALID(dest, 4)) goto bail;
    STORE_AT(stk - 4, cell(dest)); // the push, popped again
    alt = cell(dest);
    pri = LOAD_AT(source);
    STORE_AT(dest, pri);
    F_NEXT(13);
}
    // SWAP_S_S: the swap of two elements of an array argument through a new local,
    // { new t = a[i]; a[i] = a[j]; a[j] = t; }, as the compiler writes it (28 cells):
    // t stays pushed. The checks before the first store are the stricter ones; the
    // address of a[j] is taken again after a[i] is stored (the store may have changed
    // a cell of the frame) and the store is undone when it proves invalid.
fop_SWAP_S_S : {
    FUSED(op_LOAD_S_PRI, 19);
    F_FRAME(OPERAND(1), fi);
    F_FRAME(OPERAND(3), fa);
    F_FRAME(OPERAND(13), fj);
    F_ROOM(2);
    const ucell ft = frm + ucell(OPERAND(26)); // t, read with the first push in place
    if (!(ft >= stk - 4 && ft <= stp4) && !IN_HEAP(ft, 4)) goto bail;
    const cell base = LOAD_AT(fa);
    F_CELL(ucell(base) + ucell(LOAD_AT(fi)) * 4u, e1);
    F_CELL(ucell(base) + ucell(LOAD_AT(fj)) * 4u, e2);
    const cell first = LOAD_AT(e1);
    STORE_AT(stk - 4, first);
    STORE_AT(stk - 8, cell(e1));
    STORE_AT(e1, LOAD_AT(e2));
    const ucell d2 = ucell(LOAD_AT(fa)) + ucell(LOAD_AT(fj)) * 4u;
    if (!VALID(d2, 4)) {
        STORE_AT(e1, first);
        goto bail;
    }
    stk -= 4;
    alt = cell(d2);
    pri = LOAD_AT(ft);
    STORE_AT(d2, pri);
    F_NEXT(28);
}
    // SWAP_DATA: the same for a global array inside the data section (36 cells): its
    // elements cannot be cells of the frame.
fop_SWAP_DATA : {
    FUSED(op_LOAD_S_PRI, 23);
    F_FRAME(OPERAND(1), fi);
    F_FRAME(OPERAND(17), fj);
    F_ROOM(2);
    const ucell ft = frm + ucell(OPERAND(34));
    if (!(ft >= stk - 4 && ft <= stp4) && !IN_HEAP(ft, 4)) goto bail;
    const cell i = LOAD_AT(fi), j = LOAD_AT(fj);
    if (ucell(i) > ucell(OPERAND(3)) || ucell(j) > ucell(OPERAND(3))) goto bail;
    const ucell e1 = ucell(OPERAND(5)) + ucell(i) * 4u, e2 = ucell(OPERAND(5)) + ucell(j) * 4u;
    STORE_AT(stk - 4, LOAD_AT(e1));
    STORE_AT(stk - 8, cell(e1));
    STORE_AT(e1, LOAD_AT(e2));
    stk -= 4;
    alt = cell(e2);
    pri = LOAD_AT(ft);
    STORE_AT(e2, pri);
    F_NEXT(36);
}
fop_INDEX_S_S_LOAD_POP_STOR : { // LOAD_S_PRI o; LOAD_S_ALT p; LIDX; POP_ALT; STOR_I
    FUSED(op_LOAD_S_PRI, 5);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    F_CELL(ucell(LOAD_AT(b)) + ucell(LOAD_AT(a)) * 4u, element);
    if (stk > stp4) goto bail;
    const cell address = LOAD_AT(stk);
    stk += 4;
    if (!VALID(ucell(address), 4)) {
        stk -= 4;
        goto bail;
    }
    alt = address;
    pri = LOAD_AT(element);
    STORE_AT(ucell(address), pri);
    F_NEXT(7);
}
fop_INDEX_S_S_LOAD_PUSH : { // LOAD_S_PRI o; LOAD_S_ALT p; LIDX; PUSH_PRI
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    F_ROOM(1);
    alt = LOAD_AT(b);
    F_CELL(ucell(alt) + ucell(LOAD_AT(a)) * 4u, element);
    pri = LOAD_AT(element);
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(6);
}
fop_INDEX_S_S_ADDR_PUSH : { // LOAD_S_PRI o; LOAD_S_ALT p; IDXADDR; PUSH_PRI
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    F_ROOM(1);
    alt = LOAD_AT(b);
    pri = cell(ucell(alt) + ucell(LOAD_AT(a)) * 4u);
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(6);
}
    // A local array: LOAD_S_PRI o; BOUNDS n; ADDR_ALT base.
fop_INDEX_L_ADDR : { // ...; IDXADDR
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    const cell index = LOAD_AT(a);
    if (ucell(index) > ucell(OPERAND(3))) goto bail;
    alt = cell(frm + ucell(OPERAND(5)));
    pri = cell(ucell(alt) + ucell(index) * 4u);
    F_NEXT(7);
}
fop_INDEX_L_LOAD : { // ...; LIDX
    FUSED(op_LOAD_S_PRI, 4);
    F_FRAME(OPERAND(1), a);
    const cell index = LOAD_AT(a);
    if (ucell(index) > ucell(OPERAND(3))) goto bail;
    const cell base = cell(frm + ucell(OPERAND(5)));
    F_CELL(ucell(base) + ucell(index) * 4u, element);
    alt = base;
    pri = LOAD_AT(element);
    F_NEXT(7);
}
    // A packed character: ...; ADD; ALIGN_PRI 1 gives its byte address.
fop_CHAR_S_LOAD : { // ...; ADD; ALIGN_PRI 1; LODB_I 1
    FUSED(op_LOAD_S_PRI, 6);
    F_FRAME(OPERAND(1), a);
    const cell index = LOAD_AT(a);
    if (ucell(index) > ucell(OPERAND(3))) goto bail;
    const ucell byte = (ucell(index) + ucell(OPERAND(5))) ^ 3u;
    alt = OPERAND(5);
    pri = data[byte];
    F_NEXT(11);
}
fop_CHAR_S_ADDR : { // ...; ADD; ALIGN_PRI 1
    FUSED(op_LOAD_S_PRI, 5);
    F_FRAME(OPERAND(1), a);
    const cell index = LOAD_AT(a);
    if (ucell(index) > ucell(OPERAND(3))) goto bail;
    alt = OPERAND(5);
    pri = cell((ucell(index) + ucell(alt)) ^ 3u);
    F_NEXT(9);
}
fop_STORE_C_I : { // MOVE_ALT; CONST_PRI v; STOR_I
    FUSED(op_MOVE_ALT, 3);
    F_CELL(pri, element);
    alt = pri;
    pri = OPERAND(2);
    STORE_AT(element, pri);
    F_NEXT(4);
}
fop_STORE_ZERO_I : { // MOVE_ALT; ZERO_PRI; STOR_I
    FUSED(op_MOVE_ALT, 3);
    F_CELL(pri, element);
    alt = pri;
    pri = 0;
    STORE_AT(element, 0);
    F_NEXT(3);
}
fop_STORE_S_I : { // MOVE_ALT; LOAD_S_PRI o; STOR_I
    FUSED(op_MOVE_ALT, 3);
    F_CELL(pri, element);
    F_FRAME(OPERAND(2), a);
    alt = pri;
    pri = LOAD_AT(a);
    STORE_AT(element, pri);
    F_NEXT(4);
}
    // The store's check sees the stack after the pop.
fop_POP_ALT_STOR_I : {
    FUSED(op_POP_ALT, 2);
    if (stk > stp4) goto bail;
    const cell address = LOAD_AT(stk);
    stk += 4;
    if (!VALID(ucell(address), 4)) {
        stk -= 4;
        goto bail;
    }
    alt = address;
    STORE_AT(ucell(address), pri);
    F_NEXT(2);
}
fop_POP_ALT_STRB_I : { // POP_ALT; STRB_I 1
    FUSED(op_POP_ALT, 2);
    if (stk > stp4) goto bail;
    const cell address = LOAD_AT(stk);
    stk += 4;
    if (!VALID(ucell(address), 1)) {
        stk -= 4;
        goto bail;
    }
    alt = address;
    data[ucell(address)] = uint8_t(pri);
    F_NEXT(3);
}

    // Stack traffic and calls.
fop_LOAD_S_PRI_PUSH_PRI : {
    FUSED(op_LOAD_S_PRI, 2);
    F_FRAME(OPERAND(1), a);
    F_ROOM(1);
    pri = LOAD_AT(a);
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(3);
}
fop_CONST_PRI_PUSH_PRI : {
    FUSED(op_CONST_PRI, 2);
    F_ROOM(1);
    pri = OPERAND(1);
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(3);
}
fop_LOAD_S_ADD_C_PUSH : { // LOAD_S_PRI o; ADD_C v; PUSH_PRI
    FUSED(op_LOAD_S_PRI, 3);
    F_FRAME(OPERAND(1), a);
    F_ROOM(1);
    pri = cell(ucell(LOAD_AT(a)) + ucell(OPERAND(3)));
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(5);
}
fop_PUSH_LOAD_S_ADD_C_PUSH : { // PUSH_PRI; LOAD_S_PRI o; ADD_C v; PUSH_PRI
    FUSED(op_PUSH_PRI, 4);
    F_ROOM(2);
    // the load sees the first push
    const ucell a = frm + ucell(OPERAND(2));
    if (!(a >= stk - 4 && a <= stp4) && !IN_HEAP(a, 4)) goto bail;
    stk -= 4;
    STORE_AT(stk, pri);
    pri = cell(ucell(LOAD_AT(a)) + ucell(OPERAND(4)));
    stk -= 4;
    STORE_AT(stk, pri);
    F_NEXT(6);
}
fop_POP_ALT_ADD_RETN : { // POP_ALT; ADD; RETN (the RETN counts itself)
    FUSED(op_POP_ALT, 2);
    if (stk > stp4) goto bail;
    alt = LOAD_AT(stk);
    stk += 4;
    pri = cell(ucell(pri) + ucell(alt));
    ip += 2;
    goto op_RETN;
}
fop_LOAD_S_PRI_MOVE_ALT : {
    FUSED(op_LOAD_S_PRI, 2);
    F_FRAME(OPERAND(1), a);
    pri = alt = LOAD_AT(a);
    F_NEXT(3);
}
fop_LOAD_S_PRI_LOAD_S_ALT : {
    FUSED(op_LOAD_S_PRI, 2);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    pri = LOAD_AT(a);
    alt = LOAD_AT(b);
    F_NEXT(4);
}
fop_LOAD_S_PRI_CONST_ALT : {
    FUSED(op_LOAD_S_PRI, 2);
    F_FRAME(OPERAND(1), a);
    pri = LOAD_AT(a);
    alt = OPERAND(3);
    F_NEXT(4);
}
fop_LOAD_S_PRI_STOR_S_PRI : {
    FUSED(op_LOAD_S_PRI, 2);
    F_FRAME(OPERAND(1), a);
    F_FRAME(OPERAND(3), b);
    pri = LOAD_AT(a);
    STORE_AT(b, pri);
    F_NEXT(4);
}
// CALL t onto PROC: the return address and the old frame pushed, FRM set.
#define F_CALL_PROC(next, target)                                                                            \
    stk -= 4;                                                                                                \
    STORE_AT(stk, cell((next)-codeBase));                                                                    \
    stk -= 4;                                                                                                \
    STORE_AT(stk, cell(frm));                                                                                \
    frm = ucell(stk);                                                                                        \
    ip = (target) + 1
fop_PUSH_C_CALL_PROC : { // PUSH_C v; CALL t; t: PROC
    FUSED(op_PUSH_C, 3);
    F_ROOM(3);
    stk -= 4;
    STORE_AT(stk, OPERAND(1));
    F_CALL_PROC(ip + 4, TARGET(3));
    DISPATCH();
}
fop_PUSH_C_CALL : {
    FUSED(op_PUSH_C, 2);
    F_ROOM(2);
    stk -= 4;
    STORE_AT(stk, OPERAND(1));
    stk -= 4;
    STORE_AT(stk, cell(ip + 4 - codeBase));
    ip = TARGET(3);
    DISPATCH();
}
fop_CALL_PROC : { // CALL t; t: PROC
    FUSED(op_CALL, 2);
    F_ROOM(2);
    F_CALL_PROC(ip + 2, TARGET(1));
    DISPATCH();
}
    // A native call with its byte count pushed: PUSH_C n; SYSREQ i [; STACK v]. The
    // native may fail after the push: then the count is of the push only.
fop_PUSH_C_SYSREQ_STACK : {
    FUSED(op_PUSH_C, 3);
    F_ROOM(1);
    stk -= 4;
    STORE_AT(stk, OPERAND(1));
    ip += 2;
    budget += 2; // each part counts once it has run: a failing native after the push
    CALL_NATIVE(OPERAND(1));
    --budget;
    ip += 2;
    STACK_ADJUST(OPERAND(1));
    --budget;
    F_NEXT(2);
}
fop_PUSH_C_SYSREQ : {
    FUSED(op_PUSH_C, 2);
    F_ROOM(1);
    stk -= 4;
    STORE_AT(stk, OPERAND(1));
    ip += 2;
    budget += 1;
    CALL_NATIVE(OPERAND(1));
    budget -= 1;
    F_NEXT(2);
}
fop_MOVE_ALT_CONST_PRI : {
    FUSED(op_MOVE_ALT, 2);
    alt = pri;
    pri = OPERAND(2);
    F_NEXT(3);
}
fop_PUSH_PRI_PUSH_ALT : {
    FUSED(op_PUSH_PRI, 2);
    F_ROOM(2);
    stk -= 4;
    STORE_AT(stk, pri);
    stk -= 4;
    STORE_AT(stk, alt);
    F_NEXT(2);
}

// Float natives inline. The arguments are pushed as the call would push them, the
// native's result goes to PRI, and STACK leaves ALT at the lowest argument cell.
// F2_CALL: two argument cells `first` (the first argument) and `second` already
// read; pushes second, first and the byte count 8, and drops them again.
#define F2_CALL(fn, first, second)                                                                           \
    do {                                                                                                     \
        const cell x_ = (first), y_ = (second);                                                              \
        STORE_AT(stk - 4, y_);                                                                               \
        STORE_AT(stk - 8, x_);                                                                               \
        STORE_AT(stk - 12, 8);                                                                               \
        alt = cell(stk - 12);                                                                                \
        pri = fn(x_, y_);                                                                                    \
    } while (0)
#define F1_CALL(fn, value)                                                                                   \
    do {                                                                                                     \
        const cell x_ = (value);                                                                             \
        STORE_AT(stk - 4, x_);                                                                               \
        STORE_AT(stk - 8, 4);                                                                                \
        alt = cell(stk - 8);                                                                                 \
        pri = fn(x_);                                                                                        \
    } while (0)
#define BW_F_PA(op, native, fn, ...) /* PUSH_ALT; PUSH_PRI; ... : fn(PRI, ALT) */                            \
    fop_F_PA_##op : {                                                                                        \
        FUSED(op_PUSH_ALT, 5);                                                                               \
        F_ROOM(3);                                                                                           \
        F2_CALL(fn, pri, alt);                                                                               \
        F_NEXT(8);                                                                                           \
    }
    BW_FLOAT2(BW_F_PA, _)
#define BW_F_AP(op, native, fn, ...) /* PUSH_PRI; PUSH_ALT; ... : fn(ALT, PRI) */                            \
    fop_F_AP_##op : {                                                                                        \
        FUSED(op_PUSH_PRI, 5);                                                                               \
        F_ROOM(3);                                                                                           \
        F2_CALL(fn, alt, pri);                                                                               \
        F_NEXT(8);                                                                                           \
    }
    BW_FLOAT2(BW_F_AP, _)
#define BW_F_POP_AP(op, native, fn, ...) /* POP_ALT; PUSH_PRI; PUSH_ALT; ... : fn(popped, PRI) */            \
    fop_F_POP_AP_##op : {                                                                                    \
        FUSED(op_POP_ALT, 6);                                                                                \
        if (stk > stp4) goto bail;                                                                           \
        const cell left = LOAD_AT(stk);                                                                      \
        stk += 4;                                                                                            \
        if (stk < pushFloor + 8) {                                                                           \
            stk -= 4;                                                                                        \
            goto bail;                                                                                       \
        }                                                                                                    \
        F2_CALL(fn, left, pri);                                                                              \
        F_NEXT(9);                                                                                           \
    }
    BW_FLOAT2(BW_F_POP_AP, _)
#define BW_F_S_S(op, native, fn, ...) /* LOAD_S_PRI o; LOAD_S_ALT p; PUSH_ALT; PUSH_PRI; ... */              \
    fop_F_S_S_##op : {                                                                                       \
        FUSED(op_LOAD_S_PRI, 7);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_FRAME(OPERAND(3), b);                                                                              \
        F_ROOM(3);                                                                                           \
        F2_CALL(fn, LOAD_AT(a), LOAD_AT(b));                                                                 \
        F_NEXT(12);                                                                                          \
    }
    BW_FLOAT2(BW_F_S_S, _)
#define BW_F_PUSH_S_S(op, native, fn,                                                                        \
                      ...) /* PUSH_PRI; LOAD_S_PRI o; LOAD_S_ALT p; PUSH_ALT; PUSH_PRI; ... */               \
    fop_F_PUSH_S_S_##op : {                                                                                  \
        FUSED(op_PUSH_PRI, 8);                                                                               \
        F_ROOM(4);                                                                                           \
        /* the loads see the first push */                                                                   \
        const ucell a = frm + ucell(OPERAND(2)), b = frm + ucell(OPERAND(4));                                \
        if (!(a >= stk - 4 && a <= stp4) && !IN_HEAP(a, 4)) goto bail;                                       \
        if (!(b >= stk - 4 && b <= stp4) && !IN_HEAP(b, 4)) goto bail;                                       \
        stk -= 4;                                                                                            \
        STORE_AT(stk, pri);                                                                                  \
        F2_CALL(fn, LOAD_AT(a), LOAD_AT(b));                                                                 \
        F_NEXT(13);                                                                                          \
    }
    BW_FLOAT2(BW_F_PUSH_S_S, _)
    // F_PRODUCTS_ADD, F_PRODUCTS_SUB: [a] * [b] op [c] * [d] as F_S_S, F_PUSH_S_S and
    // F_POP_AP run it, the left product kept in a register instead of going through
    // its stack cell. The loads of c and d are checked against the stricter STK
    // before the push.
#define BW_F_PRODUCTS(op, fn)                                                                                \
    fop_F_PRODUCTS_##op : {                                                                                  \
        FUSED(op_LOAD_S_PRI, 21);                                                                            \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_FRAME(OPERAND(3), b);                                                                              \
        F_FRAME(OPERAND(14), c);                                                                             \
        F_FRAME(OPERAND(16), d);                                                                             \
        F_ROOM(4);                                                                                           \
        const cell x1 = LOAD_AT(a), y1 = LOAD_AT(b);                                                         \
        const cell left = SingleMul(x1, y1);                                                                 \
        const cell x2 = LOAD_AT(c), y2 = LOAD_AT(d); /* the cells end as the last pushes left them */        \
        STORE_AT(stk - 16, 8);                                                                               \
        const cell right = SingleMul(x2, y2);                                                                \
        STORE_AT(stk - 4, right);                                                                            \
        STORE_AT(stk - 8, left);                                                                             \
        STORE_AT(stk - 12, 8);                                                                               \
        alt = cell(stk - 12);                                                                                \
        pri = fn(left, right);                                                                               \
        F_NEXT(34);                                                                                          \
    }
    BW_F_PRODUCTS(ADD, SingleAdd)
    BW_F_PRODUCTS(SUB, SingleSub)
    // A call of a float comparison operator (PUSH_ALT; PUSH_PRI; PUSH_C 8; CALL t) run
    // with the operator's body (ToCompare): PRI = (floatcmp(PRI, ALT) cc 0), ALT = 0,
    // the eight cells the call and the body push written below STK as they would be.
#define F_CMP_CALL(cond, left, right, next)                                                                  \
    do {                                                                                                     \
        F_ROOM(8);                                                                                           \
        /* the return refuses an unaligned frame or one returning past the code */                           \
        if (stk % 4 || ucell((next)-codeBase) >= codeCells) goto bail;                                       \
        const cell x_ = (left), y_ = (right);                                                                \
        const cell r_[8] = {y_, x_, 8, cell((next)-codeBase), cell(frm), y_, x_, 8};                         \
        for (int k_ = 0; k_ < 8; ++k_)                                                                       \
            STORE_AT(stk - 4 * (k_ + 1), r_[k_]);                                                            \
        pri = SingleCmp(x_, y_);                                                                             \
        alt = 0;                                                                                             \
        pri = (cond);                                                                                        \
        ip = (next);                                                                                         \
        DISPATCH();                                                                                          \
    } while (0)
#define BW_F_CMP_CALL(cc, cond, ...) /* PUSH_ALT; PUSH_PRI; PUSH_C 8; CALL t */                              \
    fop_F_CMP_CALL_##cc : {                                                                                  \
        FUSED(op_PUSH_ALT, 13);                                                                              \
        F_CMP_CALL(cond, pri, alt, ip + 6);                                                                  \
    }
    BW_SCC(BW_F_CMP_CALL, _)
#define BW_F_C_CMP_CALL(cc, cond, ...) /* CONST_ALT v; PUSH_ALT; PUSH_PRI; PUSH_C 8; CALL t */               \
    fop_F_C_CMP_CALL_##cc : {                                                                                \
        FUSED(op_CONST_ALT, 14);                                                                             \
        F_CMP_CALL(cond, pri, OPERAND(1), ip + 8);                                                           \
    }
    BW_SCC(BW_F_C_CMP_CALL, _)
#define BW_F_A_PA(op, native, fn, ...) /* LOAD_S_ALT o; PUSH_ALT; PUSH_PRI; ... : fn(PRI, [o]) */            \
    fop_F_A_PA_##op : {                                                                                      \
        FUSED(op_LOAD_S_ALT, 6);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_ROOM(3);                                                                                           \
        F2_CALL(fn, pri, LOAD_AT(a));                                                                        \
        F_NEXT(10);                                                                                          \
    }
    BW_FLOAT2(BW_F_A_PA, _)
#define BW_F_A_AP(op, native, fn, ...) /* LOAD_S_ALT o; PUSH_PRI; PUSH_ALT; ... : fn([o], PRI) */            \
    fop_F_A_AP_##op : {                                                                                      \
        FUSED(op_LOAD_S_ALT, 6);                                                                             \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_ROOM(3);                                                                                           \
        F2_CALL(fn, LOAD_AT(a), pri);                                                                        \
        F_NEXT(10);                                                                                          \
    }
    BW_FLOAT2(BW_F_A_AP, _)
#define BW_F_C_PA(op, native, fn, ...) /* CONST_ALT v; PUSH_ALT; PUSH_PRI; ... : fn(PRI, v) */               \
    fop_F_C_PA_##op : {                                                                                      \
        FUSED(op_CONST_ALT, 6);                                                                              \
        F_ROOM(3);                                                                                           \
        F2_CALL(fn, pri, OPERAND(1));                                                                        \
        F_NEXT(10);                                                                                          \
    }
    BW_FLOAT2(BW_F_C_PA, _)
#define BW_F_ARGS(op, native, fn, ...) /* PUSH_S o; PUSH_S p; ... : fn([p], [o]) */                          \
    fop_F_ARGS_##op : {                                                                                      \
        FUSED(op_PUSH_S, 5);                                                                                 \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_ROOM(3);                                                                                           \
        const cell second = LOAD_AT(a);                                                                      \
        /* the second read sees the first push */                                                            \
        const ucell b = frm + ucell(OPERAND(3));                                                             \
        if (!(b >= stk - 4 && uint64_t(b) + 4 <= stp) && !IN_HEAP(b, 4)) goto bail;                          \
        STORE_AT(stk - 4, second);                                                                           \
        F2_CALL(fn, LOAD_AT(b), second);                                                                     \
        F_NEXT(10);                                                                                          \
    }
    BW_FLOAT2(BW_F_ARGS, _)
#define BW_F_S(op, native, fn, ...) /* PUSH_S o; PUSH_C 4; SYSREQ; STACK 8 : fn([o]) */                      \
    fop_F_S_##op : {                                                                                         \
        FUSED(op_PUSH_S, 4);                                                                                 \
        F_FRAME(OPERAND(1), a);                                                                              \
        F_ROOM(2);                                                                                           \
        F1_CALL(fn, LOAD_AT(a));                                                                             \
        F_NEXT(8);                                                                                           \
    }
    BW_FLOAT1(BW_F_S, _)
#define BW_F_PRI(op, native, fn, ...) /* PUSH_PRI; PUSH_C 4; SYSREQ; STACK 8 : fn(PRI) */                    \
    fop_F_PRI_##op : {                                                                                       \
        FUSED(op_PUSH_PRI, 4);                                                                               \
        F_ROOM(2);                                                                                           \
        F1_CALL(fn, pri);                                                                                    \
        F_NEXT(7);                                                                                           \
    }
    BW_FLOAT1(BW_F_PRI, _)

err_mem:
    rc = ERR_MEMACCESS;
    goto stop;
err_bounds:
    rc = ERR_BOUNDS;
    goto stop;
err_native_missing:
    rc = ERR_NOTFOUND;
    goto stop;
err_params:
    rc = ERR_PARAMS;
    goto stop;
err_native:
    rc = m->error;
    goto stop;
err_stack:
    rc = ERR_STACKERR;
    goto stop;
err_stacklow:
    rc = ERR_STACKLOW;
    goto stop;
err_heaplow:
    rc = ERR_HEAPLOW;
    goto stop;
err_divide:
    rc = ERR_DIVIDE;
    goto stop;
err_instr:
    rc = ERR_INVINSTR;
    goto stop;
stop:
leave:
    SAVE();
    return rc;
suspend:
#ifndef __clang__
    __attribute__((cold)); // GCC places the block out of line; Clang takes no label attribute
#endif
    // Kept apart from the other exits so that the hot handlers carry no set-up for it.
    SAVE();
    return ERR_SLEEP;
}
