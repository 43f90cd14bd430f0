// The actor code assembler: turns one actor's body text into bytecode.
#pragma once
#include <cstdint>

#include "kelvor.h"

namespace kelvor::engine::script {

// No program is longer: jump operands are 16-bit offsets.
constexpr int32_t kMaxProgramLength = 65536;

struct AssembleResult {
    int32_t pendingBlocks;  // blocks compiled after the main code
    int32_t length;         // bytes of the program
};

// Assembles the actor into `program`, writing at most `capacity` bytes (and
// never more than 65,536). Returns false when there is no record, the actor
// index is outside the record's actors, or the program does not fit; the
// program is then the single end instruction (when capacity allows a byte).
bool AssembleActor(int32_t actor, uint8_t *program, int32_t capacity, AssembleResult *result);

}  // namespace kelvor::engine::script
