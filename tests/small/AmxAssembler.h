// AmxAssembler.h — a tiny assembler for tests: builds compiled-script files from
// instructions, labels, data, natives and publics, so the machine can be tested
// without the compiler. Needs small/AmxFormat.h.
#pragma once

#include "small/AmxFormat.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class AmxAssembler {
  public:
    using cell = amx::cell;

    // An instruction with constant operands.
    AmxAssembler& Op(amx::Opcode op, std::initializer_list<cell> operands = {}) {
        code.push_back(op);
        for (cell v : operands)
            code.push_back(v);
        return *this;
    }
    // An instruction whose one operand is the code address of a label.
    AmxAssembler& Jump(amx::Opcode op, const std::string& label) {
        code.push_back(op);
        fixups.emplace_back(code.size(), label);
        code.push_back(0);
        return *this;
    }
    AmxAssembler& Label(const std::string& name) {
        labels[name] = cell(code.size());
        return *this;
    }
    // A case table: default label, then (value, label) pairs.
    AmxAssembler& CaseTable(const std::string& fallback, std::vector<std::pair<cell, std::string>> cases) {
        code.push_back(amx::OP_CASETBL);
        code.push_back(cell(cases.size()));
        fixups.emplace_back(code.size(), fallback);
        code.push_back(0);
        for (auto& [value, label] : cases) {
            code.push_back(value);
            fixups.emplace_back(code.size(), label);
            code.push_back(0);
        }
        return *this;
    }
    // Calls native `name` with constant arguments; the result stays in PRI.
    AmxAssembler& CallNative(const std::string& name, std::vector<cell> args) {
        for (size_t i = args.size(); i-- > 0;)
            Op(amx::OP_PUSH_C, {args[i]});
        Op(amx::OP_PUSH_C, {cell(4 * args.size())});
        Op(amx::OP_SYSREQ, {Native(name)});
        return Op(amx::OP_STACK, {cell(4 * args.size() + 4)});
    }
    cell Native(const std::string& name) {
        for (size_t i = 0; i < natives.size(); ++i)
            if (natives[i] == name) return cell(i);
        natives.push_back(name);
        return cell(natives.size() - 1);
    }
    // Data: returns the address of the appended cells.
    cell Data(const std::vector<cell>& cells) {
        cell at = cell(4 * data.size());
        data.insert(data.end(), cells.begin(), cells.end());
        return at;
    }
    cell String(const std::string& text) { // unpacked
        std::vector<cell> cells(text.begin(), text.end());
        cells.push_back(0);
        return Data(cells);
    }
    cell PackedString(const std::string& text) {
        std::vector<cell> cells(text.size() / 4 + 1, 0);
        for (size_t i = 0; i < text.size(); ++i)
            cells[i / 4] |= cell(uint32_t(uint8_t(text[i])) << (24 - 8 * (i % 4)));
        return Data(cells);
    }

    std::vector<uint8_t> Build(const std::string& mainLabel = "main") const {
        std::vector<cell> resolved = code;
        for (auto& [at, label] : fixups)
            resolved[at] = labels.at(label);
        std::string names;
        std::vector<uint32_t> nativeNames;
        for (auto& n : natives) {
            nativeNames.push_back(uint32_t(names.size()));
            names += n + '\0';
        }
        std::vector<std::pair<uint32_t, uint32_t>> pubs;
        for (auto& [name, label] : publics) {
            pubs.emplace_back(uint32_t(labels.at(label)), uint32_t(names.size()));
            names += name + '\0';
        }
        while (names.size() % 4)
            names += '\0';
        const uint32_t pubOff = amx::kHeaderSize, natOff = pubOff + 8 * uint32_t(pubs.size());
        const uint32_t namOff = natOff + 4 * uint32_t(natives.size()),
                       codeOff = namOff + uint32_t(names.size());
        const uint32_t dataOff = codeOff + 4 * uint32_t(resolved.size());
        const uint32_t fileSize = dataOff + 4 * uint32_t(data.size());
        std::vector<uint8_t> out;
        auto u32 = [&](uint32_t v) {
            for (int k = 0; k < 4; ++k)
                out.push_back(uint8_t(v >> (8 * k)));
        };
        for (uint8_t b : amx::kMagic)
            out.push_back(b);
        out.push_back(uint8_t(amx::kVersion));
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
        u32(amx::kHeaderSize);
        u32(fileSize);
        u32(codeOff);
        u32(4 * uint32_t(resolved.size()));
        u32(dataOff);
        u32(4 * uint32_t(data.size()));
        u32(stackHeap);
        u32(pubOff);
        u32(uint32_t(pubs.size()));
        u32(natOff);
        u32(uint32_t(natives.size()));
        u32(namOff);
        u32(uint32_t(names.size()));
        u32(labels.count(mainLabel) ? uint32_t(labels.at(mainLabel)) : amx::kNoEntry);
        for (auto& [address, name] : pubs) {
            u32(address);
            u32(name);
        }
        for (uint32_t n : nativeNames)
            u32(n);
        out.insert(out.end(), names.begin(), names.end());
        for (cell c : resolved)
            u32(uint32_t(c));
        for (cell c : data)
            u32(uint32_t(c));
        return out;
    }

    std::vector<cell> code;
    std::vector<cell> data;
    std::vector<std::string> natives;
    std::vector<std::pair<std::string, std::string>> publics; // name, label
    std::map<std::string, cell> labels;
    std::vector<std::pair<size_t, std::string>> fixups;
    uint32_t stackHeap = 1024;
};
