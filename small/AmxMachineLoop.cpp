// AmxMachineLoop.cpp — the interpreter loop of the abstract machine (small/AMX.md). The
// loop uses threaded dispatch (computed goto): the loader (AmxFuse.cpp) turns every opcode
// cell into the address of its handler and every jump target into a pointer to its slot,
// so one instruction costs one indirect jump. A fused instruction runs a frequent
// sequence of instructions in one handler, with the exact effect, errors and instruction
// count of the sequence. The handlers live in the AmxLoop*.inc files, one per family,
// included into the body of Interpret: the loop stays one function, so that the compiler
// keeps the machine's registers in processor registers across all handlers.
// Needs small/AmxFusedForms.h, small/AmxFloat.h (the float natives run inline),
// small/AmxNatives.h and a compiler with labels as values and local labels (GCC,
// Clang).
#include "small/AmxFloat.h"
#include "small/AmxFusedForms.h"
#include "small/AmxNatives.h"

#include <cstring>

using namespace amx;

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

// The handlers, one file per family, in the order of the opcodes (each file ends where
// the next begins; the includes are kept apart so that no tool sorts them).
#include "small/AmxLoopMemory.inc"

#include "small/AmxLoopCalls.inc"

#include "small/AmxLoopArith.inc"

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
#include "small/AmxLoopFusedTests.inc"

#include "small/AmxLoopFusedArith.inc"

#include "small/AmxLoopFusedArrays.inc"

#include "small/AmxLoopFusedCalls.inc"

#include "small/AmxLoopFusedFloat.inc"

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
