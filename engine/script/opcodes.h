// The actor bytecode's opcode table, shared by the assembler and the machine.
#pragma once
#include <cstdint>

namespace kelvor::engine::script {

enum Opcode : uint8_t {
    kOpNullOp = 0,
    kOpJumpIfTrue = 1,
    kOpJumpIfFalse = 2,
    kOpJump = 3,
    kOpEnd = 4,
    kOpAddInventory = 16,
    kOpAddPHealthL = 17,
    kOpFall = 18,
    kOpQuote = 19,
    kOpSound = 20,
    kOpPalFrom = 21,
    kOpKillIt = 22,
    kOpAddWeapon = 23,
    kOpAction = 24,
    kOpSpawn = 25,
    kOpDebris = 26,
    kOpMove = 27,
    kOpAddKills = 28,
    kOpGlobalSound = 29,
    kOpAddAmmo = 30,
    kOpIfAction = 48,
    kOpIfActionCount = 49,
    kOpIfRnd = 50,
    kOpIfP = 51,
    kOpIfCount = 52,
    kOpIfPDistL = 53,
    kOpIfPInventory = 54,
    kOpIfSpawnedBy = 55,
    kOpIfPHealthL = 56,
    kOpIfMove = 57,
    kOpIfHitWeapon = 58,
    kOpIfDead = 59,
    kOpIfActor = 60,
    kOpIfCanSeeTarget = 61,
};

constexpr int32_t kOpcodeCount = 64;
constexpr uint8_t kFirstCondition = 48;

struct OpcodeInfo {
    const char *keyword;  // null for the slots without one
    uint8_t operands;     // 16-bit operands after the opcode
};

// Indexed by opcode 0 to 63.
extern const OpcodeInfo kOpcodes[kOpcodeCount];

// Operand count of any byte: opcodes 64 to 255 have none.
inline uint8_t OperandCount(uint8_t opcode)
{
    return opcode < kOpcodeCount ? kOpcodes[opcode].operands : 0;
}

}  // namespace kelvor::engine::script
