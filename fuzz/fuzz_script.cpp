// Compiles arbitrary bytes as an actor script (from memory), then assembles
// every actor, runs each program for a bounded number of steps and lists it.
// The input's first byte picks the compiler mode; when the text includes
// files, FUZZ.CON and OTHER.CON hold the same text.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "fuzz_common.h"
#include "script/compiler.h"

namespace {

uint32_t callbackState = 0;

// Room for each actor's program. A state that calls itself is copied into the
// program until the room runs out, and every copy is read again from its
// text: with the engine's 64 KiB such an input took half a second, a thousand
// times the others. 8 KiB holds what any input of up to 4 KiB makes otherwise,
// and still runs out the same way.
constexpr int32_t kProgramRoom = 8192;
// Actors assembled and run for each input. A text that includes itself fills
// the table of 240 with copies of its few actors; assembling every copy again
// found nothing new and took most of the time.
constexpr int32_t kActorsRun = 32;

// Answers every request from a running counter so conditions go both ways.
int32_t Answer(int32_t request, int32_t value, SpriteRecord *)
{
    callbackState = callbackState * 1103515245u + 12345u + static_cast<uint32_t>(request + value);
    return static_cast<int32_t>(callbackState >> 16) % 4096;
}

// Puts the record back to all zeros: the small tables in front of the bodies
// whole, the bodies only as far as the counts reach (the compiler never
// writes an entry past its count), then the counts.
void ClearRecord(ConscriptContext *context)
{
    auto *bytes = reinterpret_cast<unsigned char *>(context);
    std::memset(bytes, 0, offsetof(ConscriptContext, actors));
    size_t actors = static_cast<size_t>(std::clamp(context->actorCount, 0, 240));
    size_t states = static_cast<size_t>(std::clamp(context->stateCount, 0, 190));
    std::memset(static_cast<void *>(context->actors), 0, actors * sizeof(ActorEntry));
    std::memset(static_cast<void *>(context->states), 0, states * sizeof(StateEntry));
    std::memset(bytes + offsetof(ConscriptContext, defineCount), 0,
                sizeof(ConscriptContext) - offsetof(ConscriptContext, defineCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::EnterWorkDir();
    if (size == 0) return 0;
    KELVOR_CONSCRIPT_SetCompilerMode(data[0] & 1);
    const uint8_t *text = data + 1;
    size_t length = size - 1;
    // The files are written only for a text that may include them: writing
    // them for every input took as long as the rest of the work.
    static const char kInclude[] = "include";
    if (memmem(text, length, kInclude, sizeof kInclude - 1)) {
        fuzz::WriteInput("FUZZ.CON", text, length);
        fuzz::WriteInput("OTHER.CON", text, length);
    }

    // One record of several megabytes, made once: it is cleared back to zeros
    // after each input, which needs only the entries the input filled.
    static std::unique_ptr<ConscriptContext> context(new ConscriptContext());
    kelvor::engine::script::CompileBytes("FUZZ.CON", text, length, context.get(), nullptr);
    KELVOR_CONSOLE_Clear();

    KELVOR_CONACTORCOMPILER_SetConscriptContext(context.get());
    KELVOR_CONVM_SetFunctionCallback(Answer);
    callbackState = 0;
    static std::vector<uint8_t> storage(offsetof(ActorState, code) + kProgramRoom + 8);
    static std::vector<char> listing(kProgramRoom * 19 + 1);
    SpriteRecord sprite{};
    int32_t actors = context->actorCount;
    for (int32_t actor = 0; actor < actors && actor < kActorsRun; ++actor) {
        // The assembler writes the program's bytes and nothing reads past
        // them, so only the state in front of the code needs clearing.
        std::fill(storage.begin(), storage.begin() + offsetof(ActorState, code), 0);
        ActorState *state = reinterpret_cast<ActorState *>(storage.data());
        state->sprite = &sprite;
        int32_t length = KELVOR_CONACTORCOMPILER_AssembleBounded(actor, state->code, kProgramRoom);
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
    ClearRecord(context.get());
    return 0;
}
