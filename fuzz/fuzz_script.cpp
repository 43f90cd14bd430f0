// Compiles arbitrary bytes as an actor script, then assembles every actor,
// runs each program for a bounded number of steps and lists it. The input's
// first byte picks the compiler mode; a second file it may include holds the
// same text.
#include <cstddef>
#include <cstring>
#include <memory>

#include "fuzz_common.h"

namespace {

uint32_t callbackState = 0;

// Answers every request from a running counter so conditions go both ways.
int32_t Answer(int32_t request, int32_t value, SpriteRecord *)
{
    callbackState = callbackState * 1103515245u + 12345u + static_cast<uint32_t>(request + value);
    return static_cast<int32_t>(callbackState >> 16) % 4096;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::EnterWorkDir();
    if (size == 0) return 0;
    KELVOR_CONSCRIPT_SetCompilerMode(data[0] & 1);
    fuzz::WriteInput("FUZZ.CON", data + 1, size - 1);
    fuzz::WriteInput("OTHER.CON", data + 1, size - 1);

    // One record of several megabytes, cleared for each input: allocating a
    // fresh one each time (new pages, faulted in again) cost most of the run.
    static std::unique_ptr<ConscriptContext> context(new ConscriptContext());
    std::memset(static_cast<void *>(context.get()), 0, sizeof(ConscriptContext));
    KELVOR_CONSCRIPT_Compile("FUZZ.CON", context.get());
    KELVOR_CONSOLE_Clear();

    KELVOR_CONACTORCOMPILER_SetConscriptContext(context.get());
    KELVOR_CONVM_SetFunctionCallback(Answer);
    callbackState = 0;
    static std::vector<uint8_t> storage(offsetof(ActorState, code) + 65536 + 8);
    static std::vector<char> listing(65536 * 19 + 1);
    SpriteRecord sprite{};
    int32_t actors = context->actorCount;
    for (int32_t actor = 0; actor < actors && actor < 240; ++actor) {
        // The assembler writes the program's bytes and nothing reads past
        // them, so only the state in front of the code needs clearing.
        std::fill(storage.begin(), storage.begin() + offsetof(ActorState, code), 0);
        ActorState *state = reinterpret_cast<ActorState *>(storage.data());
        state->sprite = &sprite;
        int32_t length = KELVOR_CONACTORCOMPILER_AssembleBounded(actor, state->code, 65536);
        if (length < 0) continue;
        KELVOR_CONVM_ExecuteBounded(state, length, 20000);
        KELVOR_CONVM_Disassemble(listing.data(), state->code, 0, length);
    }
    // The out-of-range actors are refused.
    uint8_t small[16];
    KELVOR_CONACTORCOMPILER_AssembleBounded(actors, small, sizeof small);
    KELVOR_CONACTORCOMPILER_AssembleBounded(-1, small, sizeof small);
    KELVOR_CONACTORCOMPILER_SetConscriptContext(nullptr);
    KELVOR_CONVM_SetFunctionCallback(nullptr);
    return 0;
}
