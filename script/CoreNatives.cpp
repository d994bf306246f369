// CoreNatives.cpp — the core native table: argument access, heap space, string
// length and conversion, the script's own random generator, min/max/clamp and
// printing to the console. Needs AmxMachine (address checks) and GLConsole.
#include "script/CoreNatives.h"
#include "script/GLConsole.h"

#include <ctime>
#include <vector>

using amx::cell;
using amx::ucell;

uint32_t scriptRandomSeed = 0;

namespace {

// A native called with fewer arguments than it reads stops the script.
bool HasArgs(AmxMachine* amx, const cell* params, int count) {
    // params[0] holds the size of the passed arguments in bytes, so two arguments need at least 8;
    // extra ones are accepted.
    if (params[0] >= 4 * count) return true;
    amx->RaiseError(amx::ERR_PARAMS);
    return false;
}

// The address of argument `arg` of the calling script function, which holds the
// address of the variable passed by reference.
bool ArgAddress(AmxMachine* amx, cell arg, cell index, cell* address) {
    cell ref;
    // In the calling function's frame the argument byte count sits at frm + 8 and the arguments
    // follow from frm + 12: with frm 1000, argument 1 is read at 1016. Unsigned arithmetic lets
    // odd values wrap instead of overflowing a signed cell.
    if (!amx->ReadCell(cell(ucell(amx->frm) + 12u + ucell(arg) * 4u), &ref)) return false;
    *address = cell(ucell(ref) + ucell(index) * 4u);
    return true;
}

// Divides the byte count in the calling function's frame by the cell size, so 12 bytes give 3
// arguments.
cell n_numargs(AmxMachine* amx, const cell*) {
    cell bytes = 0;
    amx->ReadCell(cell(ucell(amx->frm) + 8u), &bytes);
    return bytes / 4;
}

cell n_getarg(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 2)) return 0;
    cell address, value;
    if (!ArgAddress(amx, params[1], params[2], &address) || !amx->ReadCell(address, &value)) {
        amx->RaiseError(amx::ERR_MEMACCESS);
        return 0;
    }
    return value;
}

// Returns 1 once the cell is stored and 0 when an address does not resolve; unlike getarg, it
// raises no error itself for a bad address.
cell n_setarg(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 3)) return 0;
    cell address;
    if (!ArgAddress(amx, params[1], params[2], &address)) return 0;
    return amx->WriteCell(address, params[3]) ? 1 : 0;
}

cell n_heapspace(AmxMachine* amx, const cell*) {
    return cell(amx->stk - amx->hea);
}

cell n_strlen(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    cell* str;
    int length = 0;
    if (amx->GetAddress(params[1], &str) != 0 || amx->StringLength(str, &length) != 0) {
        amx->RaiseError(amx::ERR_MEMACCESS);
        return 0;
    }
    return length;
}

// The characters of a packed or unpacked script string, read before any write so
// that source and destination may overlap.
bool ReadString(AmxMachine* amx, cell address, std::vector<cell>* chars, bool* packed) {
    cell* str;
    int length = 0;
    if (amx->GetAddress(address, &str) != 0 || amx->StringLength(str, &length) != 0) return false;
    *packed = ucell(str[0]) >= 256;
    chars->resize(size_t(length));
    // A packed string keeps four characters per cell, the first in the highest byte: character 5
    // lies in cell 1 and is shifted down by 24 - 8 * 1 = 16 bits.
    for (int i = 0; i < length; ++i)
        (*chars)[size_t(i)] = *packed ? cell((ucell(str[i / 4]) >> (24 - 8 * (i % 4))) & 0xFF) : str[i];
    return true;
}

cell n_strpack(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 2)) return 0;
    std::vector<cell> chars;
    bool packed;
    if (!ReadString(amx, params[2], &chars, &packed)) {
        amx->RaiseError(amx::ERR_NATIVE);
        return 0;
    }
    const size_t length = chars.size();
    // The added cell leaves room for a closing zero byte: 5 characters take 2 cells, and 4
    // characters also take 2, the second being all zero.
    const size_t cells = length / 4 + 1;
    cell* dest;
    if (amx->GetRange(params[1], int64_t(cells), &dest) != 0) {
        amx->RaiseError(amx::ERR_NATIVE);
        return 0;
    }
    for (size_t c = 0; c < cells; ++c) {
        ucell v = 0;
        for (size_t k = 0; k < 4; ++k) {
            size_t i = 4 * c + k;
            // Places past the end become zero bytes, and a wide character keeps only its low byte.
            // "abcde" is stored as 0x61626364, 0x65000000.
            ucell ch = i < length ? ucell(chars[i]) & 0xFF : 0;
            v |= ch << (24 - 8 * k);
        }
        dest[c] = cell(v);
    }
    return cell(length);
}

cell n_strunpack(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 2)) return 0;
    std::vector<cell> chars;
    bool packed;
    if (!ReadString(amx, params[2], &chars, &packed)) {
        amx->RaiseError(amx::ERR_NATIVE);
        return 0;
    }
    const size_t length = chars.size();
    cell* dest;
    if (amx->GetRange(params[1], int64_t(length) + 1, &dest) != 0) {
        amx->RaiseError(amx::ERR_NATIVE);
        return 0;
    }
    for (size_t i = 0; i < length; ++i)
        dest[i] = chars[i];
    dest[length] = 0;
    return cell(length);
}

cell n_random(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    if (scriptRandomSeed == 0) scriptRandomSeed = uint32_t(std::time(nullptr));
    // The 64-bit product keeps the bits above 32 that the result draws on, while only the low 32
    // go back into the seed. Seed 1 gives 1103527590, which shifted right by 16 is 16838; a limit
    // of 10 then returns 8.
    const uint64_t product = uint64_t(scriptRandomSeed) * 1103515245u + 12345u;
    scriptRandomSeed = uint32_t(product);
    int64_t value = int64_t((product >> 16) & 0x7FFFFFFF);
    // A limit of 0 would divide by zero, so it selects the full range, 0 to 0x7FFFFFFF.
    if (params[1] != 0) value %= params[1];
    return cell(value);
}

cell n_min(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 2)) return 0;
    return params[1] < params[2] ? params[1] : params[2];
}

cell n_max(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 2)) return 0;
    return params[1] > params[2] ? params[1] : params[2];
}

cell n_clamp(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 3)) return 0;
    const cell value = params[1], low = params[2], high = params[3];
    // Crossed bounds have no valid answer and raise an error; equal bounds are allowed and return
    // that bound.
    if (high < low) {
        amx->RaiseError(amx::ERR_NATIVE);
        return 0;
    }
    return value < low ? low : value > high ? high : value;
}

// Strings longer than 80 cells are cut; a first cell below 256 marks an unpacked one.
cell n_print(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    constexpr int kMaxCells = 80;
    cell first;
    if (!amx->ReadCell(params[1], &first)) {
        amx->RaiseError(amx::ERR_MEMACCESS);
        return 0;
    }
    const bool unpacked = first < 256;
    for (int i = 0; i < kMaxCells; ++i) {
        cell c;
        // Only an unreadable first cell raises an error; meeting one later just ends the output.
        if (!amx->ReadCell(cell(ucell(params[1]) + 4u * ucell(i)), &c)) break;
        if (unpacked) {
            if (c == 0) break;
            console->Printf("%c", int(char(c)));
            continue;
        }
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char ch = char((ucell(c) >> shift) & 0xFF);
            // A zero byte ends a packed string even in the middle of a cell, so this return leaves
            // both loops at once.
            if (ch == 0) return 0;
            console->Printf("%c", int(ch));
        }
    }
    return 0;
}

cell n_printint(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    return console->Printf("%d", int(params[1]));
}

cell n_printflt(AmxMachine* amx, const cell* params) {
    if (!HasArgs(amx, params, 1)) return 0;
    float f;
    static_assert(sizeof f == sizeof(cell));
    // The cell carries the bit pattern of a float, so it is copied, not converted: 0x3F800000
    // prints as 1.000000.
    __builtin_memcpy(&f, &params[1], sizeof f);
    return console->Printf("%f", double(f));
}

} // namespace

// SLInterpreter::Load registers this table with a count of -1, so new natives must go above the
// null entry.
const AmxNativeInfo coreNatives[] = {
    {"numargs", n_numargs},
    {"getarg", n_getarg},
    {"setarg", n_setarg},
    {"heapspace", n_heapspace},
    {"strlen", n_strlen},
    {"strpack", n_strpack},
    {"strunpack", n_strunpack},
    {"random", n_random},
    {"min", n_min},
    {"max", n_max},
    {"clamp", n_clamp},
    {"print", n_print},
    {"printint", n_printint},
    {"printflt", n_printflt},
    {nullptr, nullptr},
};
