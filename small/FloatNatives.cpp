// FloatNatives.cpp — the float native table: floats travel as the bit pattern of an
// IEEE single in a cell; every result is computed in double and rounded to float,
// except the integers of floatround and floatcmp. Needs AmxMachine and AmxFloat.h
// (the arithmetic the machine also runs inline).
#include "small/AmxFloat.h"
#include "small/AmxNatives.h"

#include <cmath>
#include <cstdlib>

using amx::cell;

namespace {

// In the parameter block params[0] holds the size of the arguments in bytes, four per cell, so a
// native that needs two arguments wants at least 8 there. Extra arguments are accepted. On false
// the error is already raised, and the caller must return before it reads params[1] or beyond.
bool HasArgs(AmxMachine* amx, const cell* params, int count) {
    if (params[0] >= 4 * count) return true;
    amx->RaiseError(amx::ERR_PARAMS);
    return false;
}

double F(cell c) {
    return amx::FloatOf(c);
}

cell C(double d) {
    return amx::CellOf(d);
}

// Out-of-range and not-a-number values saturate instead of converting undefinedly.
cell ToCell(double d) {
    // NaN compares false against both bounds below, so without this test it would reach the cast.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit in an int, and the minus sign is
    // applied only after the literal is read.
    if (d <= -2147483648.0) return -2147483647 - 1;
    return cell(d);
}

// The expression is pasted in where v is in scope, so it must use that name. Domain errors raise
// nothing: acos of 2 simply hands the script a NaN.
#define BW_UNARY(name, expr)                                                                                 \
    cell name(AmxMachine* amx, const cell* params) {                                                         \
        if (!HasArgs(amx, params, 1)) return 0;                                                              \
        const double v = F(params[1]);                                                                       \
        return C(expr);                                                                                      \
    }
// Here a is the first script argument and b the second, which matters for mod and pow.
#define BW_BINARY(name, expr)                                                                                \
    cell name(AmxMachine* amx, const cell* params) {                                                         \
        if (!HasArgs(amx, params, 2)) return 0;                                                              \
        const double a = F(params[1]), b = F(params[2]);                                                     \
        return C(expr);                                                                                      \
    }

cell n_float(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    return amx::FloatFromInt(params[1]);
}

cell n_floatstr(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    cell* str;
    char text[64];
    // The order matters: str is only set once GetAddress succeeds, and the short circuit keeps
    // GetString from using it otherwise.
    if (amx->GetAddress(params[1], &str) != 0 || amx->GetString(text, str, sizeof text) != 0) {
        amx->RaiseError(amx::ERR_MEMACCESS);
        return 0;
    }
    // strtod converts the longest numeric prefix: "12abc" gives 12, and text with no number gives
    // 0.
    return C(std::strtod(text, nullptr));
}

// Passes the raw cells straight through, with no F or C around them, so the native and the
// machine's inline path share one implementation.
#define BW_INLINE_BINARY(name, op)                                                                           \
    cell name(AmxMachine* amx, const cell* params) {                                                         \
        if (!HasArgs(amx, params, 2)) return 0;                                                              \
        return op(params[1], params[2]);                                                                     \
    }
// At the end of this run, n_floatfract subtracts the floor, so -1.25 gives 0.75; n_frac further
// down truncates and gives -0.25.
BW_INLINE_BINARY(n_floatmul, amx::FloatMul)
BW_INLINE_BINARY(n_floatdiv, amx::FloatDiv)
BW_INLINE_BINARY(n_floatadd, amx::FloatAdd)
BW_INLINE_BINARY(n_floatsub, amx::FloatSub)
BW_INLINE_BINARY(n_floatcmp, amx::FloatCmp)
#undef BW_INLINE_BINARY
BW_UNARY(n_floatfract, v - std::floor(v))

cell n_floatround(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 2)) return 0;
    const double v = F(params[1]);
    switch (params[2]) {
    case 1:
        return ToCell(std::floor(v));
    case 2:
        // Rounds away from zero: 2.3 becomes 3, while -2.3 stays at its floor, -3.
        return ToCell(std::floor(v) + (v >= 0 && v != std::floor(v) ? 1 : 0));
    default:
        // Any other mode rounds to nearest with halves going up: 2.5 gives 3 and -2.5 gives -2.
        return ToCell(std::floor(v + 0.5));
    }
}

// Angles are in radians throughout, and n_mod takes the sign of its first argument: -5 mod 3 is
// -2.
BW_UNARY(n_abs, std::fabs(v))
BW_UNARY(n_acos, std::acos(v))
BW_UNARY(n_asin, std::asin(v))
BW_UNARY(n_atan, std::atan(v))
BW_UNARY(n_cos, std::cos(v))
BW_UNARY(n_exp, std::exp(v))
BW_UNARY(n_log, std::log(v))
BW_BINARY(n_mod, std::fmod(a, b))
BW_UNARY(n_frac, v - std::trunc(v))
BW_BINARY(n_pow, std::pow(a, b))
BW_UNARY(n_sin, std::sin(v))
cell n_sqrt(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    return amx::FloatSqrt(params[1]);
}
BW_UNARY(n_tan, std::tan(v))

#undef BW_UNARY
#undef BW_BINARY

} // namespace

// New entries go before the null pair, since a reader of the table stops there.
const AmxNativeInfo floatNatives[] = {
    {"float", n_float},
    {"floatstr", n_floatstr},
    {"floatmul", n_floatmul},
    {"floatdiv", n_floatdiv},
    {"floatadd", n_floatadd},
    {"floatsub", n_floatsub},
    {"floatfract", n_floatfract},
    {"floatround", n_floatround},
    {"floatcmp", n_floatcmp},
    {"abs", n_abs},
    {"acos", n_acos},
    {"asin", n_asin},
    {"atan", n_atan},
    {"cos", n_cos},
    {"exp", n_exp},
    {"log", n_log},
    {"mod", n_mod},
    {"frac", n_frac},
    {"pow", n_pow},
    {"sin", n_sin},
    {"sqrt", n_sqrt},
    {"tan", n_tan},
    {nullptr, nullptr},
};
