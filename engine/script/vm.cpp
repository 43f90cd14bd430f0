// The actor virtual machine: runs one actor's bytecode once per think.
#include <cstdint>

#include "kelvor.h"
#include "script/opcodes.h"
#include "script/vm.h"

namespace kelvor::engine::script {

// The library's random generator: one state per thread, starting at 1 and
// never reseeded, so a thread's first numbers are 41, 18467, 6334, 26500...
static thread_local uint32_t randomState = 1;

// A linear congruential step of the thread's state. The result is bits 16 to 30 of the new state,
// which keeps it within 0 to 32767.
int32_t NextRandom()
{
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

namespace {

// The pc value that ends the loop. kOpEnd sets 0xFFFE, so the step past the opcode at the loop's
// end lands on it.
constexpr uint16_t kStopped = 0xFFFF;

// The machine's module state: the running actor, the operand registers and
// the host's callback.
struct ActorMachine {
    // Set at the start of every run and never cleared afterwards.
    ActorState *current = nullptr;
    // Operand registers shared by all instructions. An opcode with fewer operands leaves the
    // higher registers holding earlier values; op2 is read for every instruction, but only
    // kOpAddAmmo, which has two operands, uses it.
    uint16_t operands[3] = {};
    ActorFunctionCallback callback = nullptr;
};

// Unlike randomState this is not thread_local, so the callback is one for all threads.
ActorMachine machine;

int32_t Request(int32_t code, int32_t value, SpriteRecord *sprite)
{
    // With no callback every request answers 0: ifpdistl and ifphealthl then hold for any operand
    // above 0, and ifcanseetarget never holds.
    return machine.callback ? machine.callback(code, value, sprite) : 0;
}

enum class RunEnd { Ended, StepLimit, OutsideProgram };

// Runs the current actor's program from offset 0. The bounded form fetches
// only inside `length` bytes (operand bytes beyond it read as 0) and stops
// after `maxSteps` instructions; the plain form trusts the program.
template <bool kBounded>
RunEnd Run(ActorState *actor, int32_t length, int32_t maxSteps)
{
    machine.current = actor;
    const uint8_t *code = actor->code;
    uint16_t pc = 0;
    int32_t steps = 0;
    RunEnd end = RunEnd::Ended;
    // Only operand bytes go through this reader. The opcode byte is read directly, which the
    // bounded form allows because it has already checked pc < length.
    auto byteAt = [&](uint32_t offset) -> uint8_t {
        if constexpr (kBounded) return offset < static_cast<uint32_t>(length) ? code[offset] : 0;
        return code[offset];
    };
    // Tests accumulate until the next conditional jump: each if-opcode counts one test, and one
    // truth when it holds. The jump then reads both counts and resets them.
    auto condition = [&](bool holds) {
        actor->conditionCount = static_cast<uint16_t>(actor->conditionCount + 1);
        if (holds) actor->trueCount = static_cast<uint16_t>(actor->trueCount + 1);
    };
    auto request = [&](int32_t requestCode, int32_t value, SpriteRecord *sprite) {
        // Records the pc before calling out, so the host sees the actor's position during the
        // request; at this point pc is on the instruction's last byte.
        actor->pc = pc;
        return Request(requestCode, value, sprite);
    };
    while (pc != kStopped) {
        if constexpr (kBounded) {
            if (steps >= maxSteps) {
                end = RunEnd::StepLimit;
                break;
            }
            if (pc >= length) {
                end = RunEnd::OutsideProgram;
                break;
            }
            ++steps;
        }
        uint8_t op = code[pc];
        uint8_t count = OperandCount(op);
        for (uint8_t i = 0; i < count; ++i)
            machine.operands[i] = static_cast<uint16_t>((byteAt(pc + 1u + 2u * i) << 8) | byteAt(pc + 2u + 2u * i));
        const uint16_t op1 = machine.operands[0];
        const uint16_t op2 = machine.operands[1];
        // Steps over the operands now; the +1 at the loop's end then moves past the opcode. So a
        // jump target is stored as op1 - 1. For example, at pc 10 an opcode with one operand moves
        // pc to 12, then to 13, where the next opcode starts.
        pc = static_cast<uint16_t>(pc + 2 * count);
        switch (op) {
        case kOpJumpIfTrue:
            // Jumps when every test since the last jump held; with no tests (0 == 0) it jumps as
            // well.
            if (actor->trueCount == actor->conditionCount) pc = static_cast<uint16_t>(op1 - 1);
            actor->trueCount = actor->conditionCount = 0;
            break;
        case kOpJumpIfFalse:
            // Jumps when any test failed, and also when there were no tests, so both conditional
            // jumps jump after zero tests.
            if (actor->trueCount != actor->conditionCount || actor->conditionCount == 0)
                pc = static_cast<uint16_t>(op1 - 1);
            actor->trueCount = actor->conditionCount = 0;
            break;
        case kOpJump: pc = static_cast<uint16_t>(op1 - 1); break;
        case kOpEnd: pc = 0xFFFE; break;
        case kOpAddPHealthL: request(KELVOR_REQUEST_ADD_PLAYER_HEALTH, op1, actor->sprite); break;
        case kOpQuote: request(KELVOR_REQUEST_QUOTE, op1, nullptr); break;
        case kOpKillIt: actor->life = 0xFFFF; break;
        case kOpGlobalSound: request(KELVOR_REQUEST_GLOBAL_SOUND, op1, nullptr); break;
        case kOpAddAmmo:
            // The second operand fills the high 16 bits of the value and the first operand the low
            // 16.
            request(KELVOR_REQUEST_ADD_AMMO, static_cast<int32_t>((static_cast<uint32_t>(op2) << 16) | op1), nullptr);
            break;
        // op1 masks the 15-bit random number. For example, 255 holds unless the low 8 bits are all
        // 0.
        case kOpIfRnd: condition((NextRandom() & op1) != 0); break;
        case kOpIfP: condition((actor->playerFlags & op1) != 0); break;
        case kOpIfCount: condition(actor->count >= op1); break;
        case kOpIfPDistL:
            condition(request(KELVOR_REQUEST_PLAYER_DISTANCE, 0, actor->sprite) < static_cast<int32_t>(op1));
            break;
        // Always counts as a held test, whatever the operands are.
        case kOpIfPInventory: condition(true); break;
        case kOpIfSpawnedBy: condition(actor->spawnedBy == op1); break;
        case kOpIfPHealthL:
            condition(request(KELVOR_REQUEST_PLAYER_HEALTH, 0, actor->sprite) < static_cast<int32_t>(op1));
            break;
        case kOpIfMove: condition(actor->move == op1); break;
        case kOpIfHitWeapon:
            condition(actor->wasHit != 0);
            // Reading the hit flag clears it, so a second ifhitweapon in the same run sees no hit.
            actor->wasHit = 0;
            break;
        case kOpIfDead: condition(actor->life == 0); break;
        case kOpIfActor:
            // Only the low 16 bits of the tile are compared, and a missing sprite counts as a
            // failed test.
            condition(actor->sprite && static_cast<uint16_t>(actor->sprite->tile) == op1);
            break;
        case kOpIfCanSeeTarget: condition(request(KELVOR_REQUEST_CAN_SEE_TARGET, 0, actor->sprite) != 0); break;
        default: break;  // no handler (ifaction, ifactioncount and the no-op statements)
        }
        pc = static_cast<uint16_t>(pc + 1);
    }
    // However the run ended, the actor is marked stopped and its count rises by one, so ifcount
    // compares against the number of runs counted.
    actor->pc = kStopped;
    actor->count = static_cast<uint16_t>(actor->count + 1);
    return end;
}

}  // namespace

}  // namespace kelvor::engine::script

using namespace kelvor::engine::script;

extern "C" {

KELVOR_API void KELVOR_CONVM_SetFunctionCallback(ActorFunctionCallback callback)
{
    machine.callback = callback;
}

KELVOR_API void KELVOR_CONVM_Execute(ActorState *actor)
{
    if (!actor) return;
    // The plain form ignores the length and step arguments.
    Run<false>(actor, 0, 0);
}

KELVOR_API int32_t KELVOR_CONVM_ExecuteBounded(ActorState *actor, int32_t length, int32_t maxSteps)
{
    if (!actor) return -1;
    // Gives 1 for a normal end, 0 when the steps ran out, and -1 when pc left the program or the
    // actor is null.
    switch (Run<true>(actor, length, maxSteps)) {
    case RunEnd::Ended: return 1;
    case RunEnd::StepLimit: return 0;
    case RunEnd::OutsideProgram: break;
    }
    return -1;
}

}  // extern "C"
