// ScDisasm.h — a readable listing of a compiled script: header, public functions,
// natives and every instruction with its operands. Tolerates damaged files: what does
// not fit is reported in the listing, never read out of bounds.
// Needs small/AmxFormat.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string ScDisassemble(const std::vector<uint8_t>& file);
