// AmxFloat.h — the arithmetic of the standard float natives, shared by the natives
// themselves and by the abstract machine, which runs the most frequent of them inline
// (script/AMX.md, fast paths): floats travel as the bit pattern of an IEEE single in
// a cell, results are computed in double and rounded to float. Needs AmxFormat.h.
#pragma once

#include "script/AmxFormat.h"

#include <cmath>
#include <cstring>

namespace amx {

inline double FloatOf(cell c) {
    float f;
    std::memcpy(&f, &c, sizeof f);
    return double(f);
}

// A not-a-number result is always the same quiet NaN: which operand's NaN an
// operation passes on depends on the order the compiler picks for commutative
// operations, and the natives and the machine's inline copies must agree.
inline cell CellOf(double d) {
    if (d != d) return 0x7FC00000;
    const float f = float(d);
    cell c;
    std::memcpy(&c, &f, sizeof c);
    return c;
}

inline cell FloatFromInt(cell v) {
    return CellOf(double(v));
}
inline cell FloatMul(cell a, cell b) {
    return CellOf(FloatOf(a) * FloatOf(b));
}
inline cell FloatDiv(cell a, cell b) {
    return CellOf(FloatOf(a) / FloatOf(b));
}
inline cell FloatAdd(cell a, cell b) {
    return CellOf(FloatOf(a) + FloatOf(b));
}
inline cell FloatSub(cell a, cell b) {
    return CellOf(FloatOf(a) - FloatOf(b));
}
inline cell FloatSqrt(cell a) {
    return CellOf(std::sqrt(FloatOf(a)));
}
// 0 when equal or either is not a number, 1 when a > b, -1 otherwise.
inline cell FloatCmp(cell a, cell b) {
    const double x = FloatOf(a), y = FloatOf(b);
    if (x == y || std::isnan(x) || std::isnan(y)) return 0;
    return x > y ? 1 : -1;
}

} // namespace amx
