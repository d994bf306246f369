// AmxFloat.h — the arithmetic of the standard float natives, shared by the natives
// themselves and by the abstract machine, which runs the most frequent of them inline
// (small/AMX.md, fast paths): floats travel as the bit pattern of an IEEE single in
// a cell, results are computed in double and rounded to float. Needs AmxFormat.h.
#pragma once

#include "small/AmxFormat.h"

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

// The same operations in single precision, for the machine's inline copies: for
// +, -, ×, ÷, √, comparisons and conversions of floats, rounding the exact double
// result to float gives exactly the single-precision result (double carries more
// than twice float's precision), so these agree bit for bit with the natives and
// skip the conversions on the machine's dependency chains.
inline float SingleOf(cell c) {
    float f;
    std::memcpy(&f, &c, sizeof f);
    return f;
}
inline cell CellOfSingle(float f) {
    if (f != f) return 0x7FC00000;
    cell c;
    std::memcpy(&c, &f, sizeof c);
    return c;
}
inline cell SingleFromInt(cell v) {
    return CellOfSingle(float(v));
}
inline cell SingleMul(cell a, cell b) {
    return CellOfSingle(SingleOf(a) * SingleOf(b));
}
inline cell SingleDiv(cell a, cell b) {
    return CellOfSingle(SingleOf(a) / SingleOf(b));
}
inline cell SingleAdd(cell a, cell b) {
    return CellOfSingle(SingleOf(a) + SingleOf(b));
}
inline cell SingleSub(cell a, cell b) {
    return CellOfSingle(SingleOf(a) - SingleOf(b));
}
inline cell SingleSqrt(cell a) {
    return CellOfSingle(std::sqrt(SingleOf(a)));
}
inline cell SingleCmp(cell a, cell b) {
    const float x = SingleOf(a), y = SingleOf(b);
    if (x == y || x != x || y != y) return 0;
    return x > y ? 1 : -1;
}

} // namespace amx
