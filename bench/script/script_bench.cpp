// Script subsystem speed: compiling a 1 MB generated script against reading
// its bytes, assembling a 12 kB actor body, and machine instructions per
// second on a realistic actor program.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kelvor.h"

namespace {

const char kScriptName[] = "kelvor-bench-script.con";

// A statement-language body of roughly the given size, in the shape real actor
// code has: conditions with brace blocks and else branches, nested conditions,
// actions with named and numeric operands, compiled state calls.
std::string ActorBody(size_t size, int seed)
{
    static const char *const kFragments[] = {
        "  ifcanseetarget\n  {\n    ifpdistl PLAYER_NEAR\n    {\n      ifrnd 64 quote QUOTE_GREETING\n"
        "      palfrom 16 32 0\n    }\n    else\n    {\n      move WALK_VELOCITY\n      action ACTION_WALK\n    }\n  }\n",
        "  ifhitweapon\n  {\n    ifdead\n    {\n      addkills 1\n      spawn TILE_BLOOD\n      debris TILE_GIB 8\n"
        "      killit\n    }\n    else { sound SOUND_PAIN addphealthl -5 }\n  }\n",
        "  ifcount 30 { move STOP_MOVING action ACTION_STAND } else ifp 4 ifspawnedby TILE_SPAWNER { fall }\n",
        "  ifactor TILE_GUARD ifmove WALK_VELOCITY { state quikget }\n",
        "  ifphealthl 25 { addammo 3 50 addweapon 2 1 addinventory 4 100 globalsound SOUND_ALARM }\n",
        "  ifaction ACTION_WALK ifactioncount 4 { action ACTION_STAND }\n  // a remark about the above\n",
    };
    std::string body;
    size_t k = static_cast<size_t>(seed);
    while (body.size() < size) body += kFragments[k++ % (sizeof kFragments / sizeof kFragments[0])];
    body.resize(size);
    // Cut at a line end so no word is split.
    size_t end = body.rfind('\n');
    body.resize(end == std::string::npos ? 0 : end + 1);
    return body;
}

std::string GenerateScript(size_t size)
{
    std::string script =
        "// generated benchmark script\r\n"
        "define PLAYER_NEAR 2048\r\ndefine QUOTE_GREETING 12\r\ndefine WALK_VELOCITY 120\r\n"
        "define ACTION_WALK 3\r\ndefine ACTION_STAND 4\r\ndefine STOP_MOVING 0\r\ndefine TILE_BLOOD 1620\r\n"
        "define TILE_GIB 1630\r\ndefine SOUND_PAIN 27\r\ndefine TILE_SPAWNER 1405\r\ndefine TILE_GUARD 1680\r\n"
        "define SOUND_ALARM 44\r\n";
    for (int i = 0; i < 900; ++i)
        script += "define NAMED_CONSTANT_" + std::to_string(i) + " " + std::to_string(i * 7) + "\r\n";
    for (int i = 0; i < 120; ++i)
        script += "definequote " + std::to_string(i) + " This is quote number " + std::to_string(i) + " of the game\r\n";
    for (int i = 0; i < 350; ++i)
        script += "definesound NAMED_CONSTANT_" + std::to_string(i) + " sound" + std::to_string(i) +
                  ".voc 0 0 2 0 0\r\n";
    for (int v = 0; v < 4; ++v) {
        script += "definevolumename " + std::to_string(v) + " Episode " + std::to_string(v + 1) + "\r\n";
        for (int l = 0; l < 11; ++l)
            script += "definelevelname " + std::to_string(v) + " " + std::to_string(l) + " e" + std::to_string(v) +
                      "l" + std::to_string(l) + ".map 01:00 02:30 Some Level Name\r\n";
        script += "music " + std::to_string(v + 1) + " a.mid b.mid c.mid d.mid e.mid f.mid g.mid h.mid i.mid j.mid k.mid\r\n";
    }
    script += "gamestartup";
    for (int i = 0; i < 27; ++i) script += " " + std::to_string(i);
    script += "\r\n/* states and actors follow */\r\n";
    // The rest is bodies, as in real scripts: states first, then actors.
    size_t remaining = size > script.size() ? size - script.size() : 0;
    const int entries = 190 + 240;
    size_t each = remaining / entries;
    for (int i = 0; i < 190 && script.size() < size; ++i)
        script += "state st" + std::to_string(i) + "\r\n" + ActorBody(each > 32 ? each - 32 : 0, i) + "ends\r\n\r\n";
    for (int i = 0; i < 240 && script.size() < size; ++i)
        script += "actor " + std::to_string(1000 + i) + " 20\r\n" + ActorBody(each > 32 ? each - 32 : 0, i) +
                  "enda\r\n\r\n";
    return script;
}

void WriteScript(const std::string &text)
{
    FILE *file = std::fopen(kScriptName, "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void BM_ReadScriptBytes(benchmark::State &state)
{
    std::string script = GenerateScript(1 << 20);
    WriteScript(script);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        FILE *file = std::fopen(kScriptName, "rb");
        std::fseek(file, 0, SEEK_END);
        long length = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        bytes.resize(static_cast<size_t>(length));
        size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
    std::remove(kScriptName);
}
BENCHMARK(BM_ReadScriptBytes)->Unit(benchmark::kMicrosecond);

void BM_CompileScript(benchmark::State &state)
{
    std::string script = GenerateScript(1 << 20);
    WriteScript(script);
    auto context = std::make_unique<ConscriptContext>();
    int32_t errors = 0;
    for (auto _ : state) {
        // A fresh record for every compile: the tables are only appended to.
        context->defineCount = context->quoteCount = context->soundCount = 0;
        context->volumeNameCount = context->levelCount = context->skillNameCount = 0;
        context->musicListCount = context->actorCount = context->stateCount = 0;
        errors = KELVOR_CONSCRIPT_Compile(kScriptName, context.get());
        benchmark::DoNotOptimize(errors);
    }
    if (errors != 0 || context->actorCount == 0) state.SkipWithError("the generated script did not compile cleanly");
    state.counters["actors"] = context->actorCount;
    state.counters["states"] = context->stateCount;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
    std::remove(kScriptName);
}
BENCHMARK(BM_CompileScript)->Unit(benchmark::kMicrosecond);

// The floor under compiling that script: every actor and state entry is
// written whole (12,288 body bytes each, the text and then zeros), which is
// 430 entries, 5.3 MB of stores, for the generated script.
void BM_WriteEntriesOnly(benchmark::State &state)
{
    std::string script = GenerateScript(1 << 20);
    size_t bodyLength = (script.size() - 60000) / 430;
    auto context = std::make_unique<ConscriptContext>();
    for (auto _ : state) {
        for (int i = 0; i < 240; ++i) {
            std::memcpy(context->actors[i].body, script.data() + 50000, bodyLength);
            std::memset(context->actors[i].body + bodyLength, 0, sizeof context->actors[i].body - bodyLength);
        }
        for (int i = 0; i < 190; ++i) {
            std::memcpy(context->states[i].body, script.data() + 50000, bodyLength);
            std::memset(context->states[i].body + bodyLength, 0, sizeof context->states[i].body - bodyLength);
        }
        benchmark::DoNotOptimize(context.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteEntriesOnly)->Unit(benchmark::kMicrosecond);

// A record with the benchmark's defines, one compiled state and one actor.
std::unique_ptr<ConscriptContext> ContextWithActor(const std::string &body)
{
    auto context = std::make_unique<ConscriptContext>();
    std::string script = GenerateScript(0);  // the defines and tables only
    script += "state quikget\r\n  addinventory 1 2 action ACTION_STAND\r\nends\r\n";
    script += "actor 1000 20\r\n" + body + "enda\r\n";
    WriteScript(script);
    KELVOR_CONSCRIPT_Compile(kScriptName, context.get());
    std::remove(kScriptName);
    return context;
}

void BM_AssembleActorBody12k(benchmark::State &state)
{
    auto context = ContextWithActor(ActorBody(12 * 1024, 0));
    KELVOR_CONACTORCOMPILER_SetConscriptContext(context.get());
    int32_t actor = context->actorCount - 1;
    std::vector<uint8_t> program(65536);
    int32_t length = 0;
    for (auto _ : state) {
        length = KELVOR_CONACTORCOMPILER_AssembleBounded(actor, program.data(), 65536);
        benchmark::DoNotOptimize(program.data());
    }
    if (length <= 0) state.SkipWithError("the body did not assemble");
    state.counters["program_bytes"] = length;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::strlen(context->actors[actor].body)));
    KELVOR_CONACTORCOMPILER_SetConscriptContext(nullptr);
}
BENCHMARK(BM_AssembleActorBody12k)->Unit(benchmark::kMicrosecond);

int32_t HostCallback(int32_t request, int32_t, SpriteRecord *)
{
    switch (request) {
    case KELVOR_REQUEST_PLAYER_HEALTH: return 60;
    case KELVOR_REQUEST_PLAYER_DISTANCE: return 1500;
    case KELVOR_REQUEST_CAN_SEE_TARGET: return 1;
    default: return 0;
    }
}

// One think of an actor whose program was assembled from a body of a few
// hundred lines; the machine's instructions per second are reported.
void BM_MachineInstructions(benchmark::State &state)
{
    auto context = ContextWithActor(ActorBody(2 * 1024, 0));
    KELVOR_CONACTORCOMPILER_SetConscriptContext(context.get());
    std::vector<uint8_t> storage(offsetof(ActorState, code) + 65536 + 8, 0);
    ActorState *actor = reinterpret_cast<ActorState *>(storage.data());
    int32_t length = KELVOR_CONACTORCOMPILER_AssembleBounded(context->actorCount - 1, actor->code, 65536);
    SpriteRecord sprite{};
    sprite.tile = 1680;
    KELVOR_CONVM_SetFunctionCallback(HostCallback);
    auto reset = [&] {
        actor->sprite = &sprite;
        actor->life = 100;
        actor->move = 120;
        actor->playerFlags = 4;
        actor->count = 40;
        actor->spawnedBy = 1405;
        actor->wasHit = 1;
    };
    // The number of instructions one think runs: the smallest step limit that
    // lets the bounded run reach its end (ifrnd makes it vary a little).
    int32_t low = 1, high = 1 << 20;
    while (low < high) {
        int32_t mid = low + (high - low) / 2;
        reset();
        if (KELVOR_CONVM_ExecuteBounded(actor, length, mid) == 1)
            high = mid;
        else
            low = mid + 1;
    }
    for (auto _ : state) {
        reset();
        KELVOR_CONVM_Execute(actor);
        benchmark::DoNotOptimize(actor->life);
    }
    state.counters["instructions_per_think"] = low;
    state.counters["instructions_per_second"] =
        benchmark::Counter(static_cast<double>(low) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    KELVOR_CONVM_SetFunctionCallback(nullptr);
    KELVOR_CONACTORCOMPILER_SetConscriptContext(nullptr);
}
BENCHMARK(BM_MachineInstructions);

}  // namespace

BENCHMARK_MAIN();
