// The actor bytecode listing: one line per instruction, "$offset<TAB>text".
#include <cstdio>
#include <cstring>

#include "kelvor.h"

namespace kelvor::engine::script {
namespace {

struct ListingEntry {
    const char *format;  // null: listed as an illegal one-byte instruction
    int shown;           // operands the text shows
};

// The listing's own view of the instructions; its lengths follow this table
// alone, which is why opcodes without a text here list as one-byte lines.
ListingEntry ListingFor(uint8_t opcode)
{
    switch (opcode) {
    case 0: return {"NOP", 0};
    case 1: return {"JTR $%.4X", 1};
    case 2: return {"JFS $%.4X", 1};
    case 3: return {"JMP $%.4X", 1};
    case 4: return {"END", 0};
    case 16: return {"ADDINVENTORY $%.4X, $%.4X", 2};
    case 17: return {"ADDPHEALTHL $%.4X", 1};
    case 19: return {"QUOTE $%.4X", 1};
    case 21: return {"PALFROM $%.4X, $%.4X, $%.4X", 3};
    case 22: return {"KILLIT", 0};
    case 23: return {"ADDWEAPON $%.4X, $%.4X", 2};
    case 29: return {"GLOBALSOUND $%.4X", 1};
    case 30: return {"ADDAMMO $%.4X, $%.4X", 2};
    case 50: return {"IFRND $%.4X", 1};
    case 51: return {"IFP $%.4X", 1};
    case 52: return {"IFCOUNT $%.4X", 1};
    case 53: return {"IFPDISTL $%.4X", 1};
    case 54: return {"IFPINVENTORY $%.4X, $%.4X", 2};
    case 55: return {"IFSPAWNEDBY $%.4X", 1};
    case 56: return {"IFPHEALTHL $%.4X", 1};
    case 57: return {"IFMOVE $%.4X", 1};
    case 60: return {"IFACTOR $%.4X", 1};
    case 61: return {"IFCANSEETARGET", 0};
    case 62: return {"ADDPAMMOL $%.4X", 1};
    default: return {nullptr, 0};
    }
}

}  // namespace
}  // namespace kelvor::engine::script

extern "C" {

KELVOR_API void KELVOR_CONVM_Disassemble(char *text, const uint8_t *program, int32_t start,
                                         int32_t end)
{
    if (!text) return;
    text[0] = 0;
    if (!program) return;
    // The offsets are 16-bit; counting in 32 bits lets the listing stop at
    // the end instead of wrapping round to offset 0 for ever.
    uint32_t offset = static_cast<uint32_t>(start) & 0xFFFF;
    const uint32_t last = static_cast<uint32_t>(end) & 0xFFFF;
    size_t length = 0;
    while (offset < last) {
        const uint8_t opcode = program[offset];
        kelvor::engine::script::ListingEntry entry = kelvor::engine::script::ListingFor(opcode);
        unsigned operands[3] = {};
        for (int i = 0; i < entry.shown; ++i)
            operands[i] = (program[offset + 1 + 2 * i] << 8) | program[offset + 2 + 2 * i];
        char instruction[32];
        if (entry.format) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(instruction, sizeof instruction, entry.format, operands[0], operands[1], operands[2]);
#pragma GCC diagnostic pop
        } else {
            std::snprintf(instruction, sizeof instruction, "ILLEGAL $%.2X", opcode);
        }
        char line[48];
        int n = std::snprintf(line, sizeof line, "$%.4X\t%s\r\n", offset, instruction);
        std::memcpy(text + length, line, static_cast<size_t>(n) + 1);
        length += static_cast<size_t>(n);
        offset += 1 + 2 * static_cast<uint32_t>(entry.shown);
    }
}

}  // extern "C"
