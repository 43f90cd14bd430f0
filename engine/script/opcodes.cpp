/*
 * Fills the opcode table declared in opcodes.h: for each of the 64 opcode values, the keyword
 * (null where there is none) and how many 16-bit operands follow the opcode byte. Slots without a
 * keyword still carry operand counts, so the jumps (one operand) and end (none) are sized by
 * OperandCount like any other opcode. The machine adds twice this count to its pc, so these counts
 * decide where every following instruction starts.
 */
#include "script/opcodes.h"

namespace kelvor::engine::script {

// The position of an entry is its opcode value, so each gap must be padded with a slot to keep
// later entries in place; the trailing numbers mark the index. Changing a count here changes how
// the machine steps over that opcode.
const OpcodeInfo kOpcodes[kOpcodeCount] = {
    {"nullop", 0},        // 0
    {nullptr, 1},         // 1 jump if true
    {nullptr, 1},         // 2 jump if false
    {nullptr, 1},         // 3 jump
    {nullptr, 0},         // 4 end
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},  // 5-9
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},  // 10-14
    {nullptr, 0},         // 15
    {"addinventory", 2},  // 16
    {"addphealthl", 1},   // 17
    {"fall", 0},          // 18
    {"quote", 1},         // 19
    {"sound", 1},         // 20
    {"palfrom", 3},       // 21
    {"killit", 0},        // 22
    {"addweapon", 2},     // 23
    {"action", 1},        // 24
    {"spawn", 1},         // 25
    {"debris", 2},        // 26
    {"move", 1},          // 27
    {"addkills", 1},      // 28
    {"globalsound", 1},   // 29
    {"addammo", 2},       // 30
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},  // 31-35
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},  // 36-40
    {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},  // 41-45
    {nullptr, 0}, {nullptr, 0},                                            // 46-47
    {"ifaction", 1},        // 48
    {"ifactioncount", 1},   // 49
    {"ifrnd", 1},           // 50
    {"ifp", 1},             // 51
    {"ifcount", 1},         // 52
    {"ifpdistl", 1},        // 53
    {"ifpinventory", 2},    // 54
    {"ifspawnedby", 1},     // 55
    {"ifphealthl", 1},      // 56
    {"ifmove", 1},          // 57
    {"ifhitweapon", 0},     // 58
    {"ifdead", 0},          // 59
    {"ifactor", 1},         // 60
    {"ifcanseetarget", 0},  // 61
    {nullptr, 0},           // 62
    {nullptr, 0},           // 63
};

}  // namespace kelvor::engine::script
