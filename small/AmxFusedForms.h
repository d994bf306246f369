// AmxFusedForms.h — the fused instructions of the machine (small/AMX.md, fast paths):
// the families of conditions and float natives, the table of forms (name and the parts
// it fuses) and their numbers after the plain opcodes. Internal to the machine:
// AmxFuse.cpp matches the forms at load, AmxMachineLoop.cpp holds their handlers.
// Needs small/AmxMachine.h (AmxFusedPart, AmxFusedForm).
#pragma once

#include "small/AmxMachine.h"

#include <iterator>

namespace amx {
namespace {

using Part = AmxFusedPart;
// Matches the opcode whatever its operand is. The matcher still records that operand under the
// part's index, so a later PS part can refer to it. The value 0 and the null native are fillers
// that the Any rule does not read.
constexpr Part P(cell op) {
    return {op, Part::Any, 0, nullptr};
}
// The operand must equal value, for a sequence that is only equivalent with one particular number.
// PV(OP_PUSH_C, 8) accepts PUSH_C 8 and refuses PUSH_C 12; after a refusal the loader goes on to
// the next shorter form, and in the end to the plain instruction.
constexpr Part PV(cell op, cell value) {
    return {op, Part::Operand, value, nullptr};
}
// The operand must repeat that of an earlier part, for example the same local loaded after it was
// incremented: INC_S -4, LOAD_S_PRI -4 matches, INC_S -4, LOAD_S_PRI -8 does not. The part is
// counted from 0 at the start of the form, not back from here, so putting a part in front shifts
// the numbers: INC_DEC_STACK_J_S_S refers to 0 and 1, STACK_INC_DEC_J_S_S to 1 and 2.
constexpr Part PS(cell op, int part) {
    // The index travels in the value field, which the Operand rule would read as a number to
    // compare with. It has to be lower than this part's own index, because the matcher has filled
    // in only the operands of the parts before it.
    return {op, Part::SameCell, part, nullptr};
}
// The operand must be a constant divisor of at least 2, since Fuse stores its reciprocal in aux
// beside the operand. For 10 that is ceil(2^64 / 10) = 1844674407370955162. For 1 it would be
// 2^64, which does not fit in 64 bits, and 0 and negative divisors have no usable value.
// LOAD_S_PRI, CONST_ALT 0, SDIV therefore fuses only its first two instructions, as
// LOAD_S_PRI_CONST_ALT, and the division stays a plain SDIV.
constexpr Part PD(cell op) {
    return {op, Part::Divisor, 0, nullptr};
}
// Matches a SYSREQ by the name of the native it calls. The operand is looked up in intrinsics,
// where 0 means the native has no inline version and k stands for floatNatives[k - 1], whose name
// is then compared. A misspelled name still compiles, but its form does not match. Only the
// pointer is kept, so pass a string literal.
constexpr Part PN(const char* native) {
    return {OP_SYSREQ, Part::Native, 0, native};
}
// The operand is a cell index into the code, and the cell there must be PROC. The target is read
// directly, so call targets have to be valid before Fuse runs. PUSH_C_CALL_PROC and PUSH_C_CALL
// both have two parts and the sort by length is stable, so the one with this stricter rule must
// stay first in the table, or it would not be chosen.
constexpr Part PP(cell op) {
    return {op, Part::ToProc, 0, nullptr};
}
// The jump must lead to a RETN. In JUMP_RETN the following P(OP_RETN) is a separate condition on
// the instruction right after the jump in code order, not on the target. With JUMP 40 in cells 30
// and 31, both cell 32 and cell 40 have to hold RETN.
constexpr Part PR(cell op) {
    return {op, Part::ToReturn, 0, nullptr};
}
// Matches a call by the body of the function it leads to: 14 cells that push the two arguments
// again, call floatcmp, drop 12 bytes, clear ALT, run compare and return. The native's number is
// left open in the cell comparison and checked by name afterwards. For 1.5 < 2.0 floatcmp gives
// -1, and SLESS against the 0 in ALT gives true. A body that differs anywhere else is not fused by
// this rule.
constexpr Part PC(cell compare) {
    // The comparison opcode goes into value and is expected as a single cell just before RETN, so
    // compare has to be an opcode without operands, as the six of BW_SCC are.
    return {OP_CALL, Part::ToCompare, compare, nullptr};
}
// The constant is the data address of an array, and the form is taken only if the elements that
// the bound lets through lie inside the data section. The limit comes from the previous part's
// operand, so this part must directly follow BOUNDS. With BOUNDS 9 and CONST_ALT 100, DataCells
// needs 100 + 4 * 10 = 140 bytes of data. DataBytes needs 100 + 9 + 4 = 113, which leaves room for
// the whole cell around the last byte.
constexpr Part PA(Part::Rule data) {
    // Pass DataCells or DataBytes here. Forms that only compute an address, such as INDEX_S_ADDR,
    // use P(OP_CONST_ALT) instead and so match without this range check.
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
// One use of a family gives six rows: SET_Z becomes SET_Z_SLESS to SET_Z_NEQ, each a ZERO_ALT
// followed by its comparison. The condition is dropped because a pattern needs only opcodes; it is
// a parameter so that the same family list can also be expanded with macros that use it.
#define BW_SCC_ENTRY(cc, cond, X, name, ...) X(name##_##cc, __VA_ARGS__, P(OP_##cc))
// Here the comparison is not the next instruction but sits in the body of the called function,
// hence PC instead of P. F_CMP_CALL_SLESS has four parts: PUSH_ALT, PUSH_PRI, PUSH_C 8 and a CALL
// of a matching function that contains SLESS.
#define BW_CMP_CALL_ENTRY(cc, cond, X, name, ...) X(name##_##cc, __VA_ARGS__, PC(OP_##cc))
// Appends the fixed end of a call with two arguments. Two pushed cells take 8 bytes, the number
// PUSH_C pushes; with that cell itself, STACK has 12 to drop. The caller's parts must push exactly
// two cells for the call. Their order matters, since it decides which value is which argument of a
// division, subtraction or comparison, so F_PA and F_AP are separate families.
#define BW_FLOAT2_ENTRY(op, native, fn, X, name, ...)                                                        \
    X(name##_##op, __VA_ARGS__, PV(OP_PUSH_C, 8), PN(native), PV(OP_STACK, 12))
// The same ending for one argument: 4 bytes pushed, 8 dropped with the count. F_S_SQRT is PUSH_S,
// PUSH_C 4, SYSREQ of sqrt, STACK 8.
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

// Numbers the forms in table order, continuing after the plain opcodes, so one handler table
// serves both: form f is handlers[OP_COUNT + f] and its description is kForms[f]. The handlers
// must follow the same order. These numbers are assigned at load and do not occur in script files,
// so rows can be moved without recompiling scripts, as long as forms of equal length keep their
// precedence.
enum FusedOp : int {
    // An enumerator without a value is one more than the previous, so starting one lower gives the
    // first form, J_S_C_JSLESS, exactly OP_COUNT, and FOP_COUNT - OP_COUNT is the number of forms.
    FOP_FIRST_ = OP_COUNT - 1,
#define BW_FUSED_ENUM(name, ...) FOP_##name,
    BW_AMX_FUSED(BW_FUSED_ENUM)
#undef BW_FUSED_ENUM
        FOP_COUNT
};

// The forms differ in length, so each gets an array of its own, and kForms keeps a pointer and the
// size taken from it. Being at namespace scope, the arrays last as long as the program, which the
// pointers in kForms rely on.
#define BW_FUSED_PARTS(name, ...) constexpr Part kParts_##name[] = {__VA_ARGS__};
// Length counts parts, not cells: DIV_C has 2 parts although it covers three cells. Fuse replaces
// only the first cell of a match and then moves on by one plain instruction, so the instructions
// inside a fused sequence get handlers of their own and a jump into the middle still finds a
// working one.
BW_AMX_FUSED(BW_FUSED_PARTS)
#undef BW_FUSED_PARTS

constexpr AmxFusedForm kForms[] = {
#define BW_FUSED_FORM(name, ...) {#name, int(std::size(kParts_##name)), kParts_##name},
    BW_AMX_FUSED(BW_FUSED_FORM)
#undef BW_FUSED_FORM
};
// The matcher stores the operand of each matched part in an array of kMaxParts cells without
// testing the index, so a longer form would write past its end. The longest at present is
// SWAP_DATA with 23 parts.
constexpr bool FitsMatcher() {
    for (const AmxFusedForm& form : kForms)
        if (form.length > AmxFusedForm::kMaxParts) return false;
    return true;
}
// If this fails after adding a form, raise AmxFusedForm::kMaxParts or shorten the form.
static_assert(FitsMatcher());
// Fuse runs f from 0 to FOP_COUNT - OP_COUNT and indexes kForms with it, so the enumeration and
// the table must have the same number of entries. This compares only the counts; the matching
// order comes from expanding the same list for both.
static_assert(sizeof kForms / sizeof kForms[0] == size_t(FOP_COUNT) - size_t(OP_COUNT));

} // namespace
} // namespace amx
