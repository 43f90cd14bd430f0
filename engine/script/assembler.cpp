#include "script/assembler.h"

#include <array>
#include <cstring>
#include <vector>

#include "script/opcodes.h"
#include "script/values.h"

namespace kelvor::engine::script {
namespace {

constexpr size_t kBodySize = sizeof(StateEntry::body);

// A dependent block noted while compiling and compiled after the main code.
struct PendingBlock {
    int32_t start;       // position in the source text where the block begins
    int32_t end;         // position just after its last byte
    int32_t patch;       // program offset of the operand of the jump into it
    int32_t hasElse;     // 1 when an "else" follows the owning condition
    const char *source;  // the text it lies in; null for the actor's body
};

// A word of the current text: where it starts and how long it is.
struct Word {
    int32_t start = 0;
    int32_t length = 0;
};

// Keywords by their folded first letter, in opcode order, so that a word is
// only compared with the keywords it can match.
struct KeywordIndex {
    std::array<std::vector<uint8_t>, 256> byFirstLetter;
    std::array<int32_t, kOpcodeCount> lengths{};
    KeywordIndex()
    {
        for (int32_t op = 0; op < kOpcodeCount; ++op) {
            const char *keyword = kOpcodes[op].keyword;
            if (!keyword) continue;
            byFirstLetter[AsciiLower(static_cast<uint8_t>(keyword[0]))].push_back(static_cast<uint8_t>(op));
            lengths[op] = static_cast<int32_t>(std::strlen(keyword));
        }
    }
};

const KeywordIndex &Keywords()
{
    static const KeywordIndex index;
    return index;
}

// A word matches a keyword when the keyword begins with it, letter case
// ignored over the word's length.
bool MatchesKeyword(uint8_t op, const char *word, int32_t length)
{
    return length <= Keywords().lengths[op] && EqualIgnoringCase(kOpcodes[op].keyword, word, static_cast<size_t>(length));
}

// The assembler's module state: the named record and the state of the one
// assembly under way.
struct ActorAssembler {
    ConscriptContext *context = nullptr;
    DefineIndex defines;
    uint64_t definesChecksum = 0;

    const char *actorBody = nullptr;
    int32_t actorLength = 0;
    const char *text = nullptr;  // current source text
    int32_t pos = 0;
    int32_t rangeEnd = 0;

    uint8_t *output = nullptr;
    int32_t capacity = 0;
    int32_t outPos = 0;
    bool overflow = false;

    std::vector<PendingBlock> pending;
    size_t lastNoted = 0;

    static bool IsSeparator(char c) { return IsWordSeparator(static_cast<uint8_t>(c)); }
    static bool IsEndMark(char c) { return static_cast<uint8_t>(c) == 0xFF; }

    const char *At(const Word &word) const { return text + word.start; }
    bool Is(const Word &word, const char *control) const
    {
        size_t n = std::strlen(control);
        return static_cast<size_t>(word.length) == n && std::memcmp(At(word), control, n) == 0;
    }

    void Emit(uint8_t byte)
    {
        if (outPos < capacity)
            output[outPos++] = byte;
        else
            overflow = true;
    }
    void Emit16(uint32_t value)
    {
        Emit(static_cast<uint8_t>(value >> 8));
        Emit(static_cast<uint8_t>(value));
    }
    void Patch(int32_t at, uint32_t value)
    {
        if (at >= 0 && at + 1 < outPos) {
            output[at] = static_cast<uint8_t>(value >> 8);
            output[at + 1] = static_cast<uint8_t>(value);
        }
    }

    // Reads the next word of the range, skipping the separators around it.
    // A 0xFF byte ends the text like the end of the range.
    bool NextToken(Word *word)
    {
        while (pos < rangeEnd && IsSeparator(text[pos])) ++pos;
        if (pos >= rangeEnd || IsEndMark(text[pos])) return false;
        word->start = pos;
        while (pos < rangeEnd && !IsSeparator(text[pos]) && !IsEndMark(text[pos])) ++pos;
        word->length = pos - word->start;
        while (pos < rangeEnd && IsSeparator(text[pos])) ++pos;
        return true;
    }

    // Opcode of the first keyword the word matches, or -1.
    int32_t Lookup(const Word &word) const
    {
        if (word.length == 0) return -1;
        const char *w = At(word);
        for (uint8_t op : Keywords().byFirstLetter[AsciiLower(static_cast<uint8_t>(w[0]))])
            if (MatchesKeyword(op, w, word.length)) return op;
        return -1;
    }

    bool IsConditionNext()
    {
        int32_t saved = pos;
        Word word;
        bool condition = NextToken(&word) && Lookup(word) >= kFirstCondition;
        pos = saved;
        return condition;
    }

    size_t Note(int32_t start, int32_t end, const char *source)
    {
        pending.push_back(PendingBlock{start, end, outPos + 1, 0, source});
        lastNoted = pending.size() - 1;
        return lastNoted;
    }

    // Notes the block a condition (or an else) governs: the brace group that
    // follows, or the rest of the line when the next word is not "{".
    void DeferBlock(uint8_t jump, const char *source)
    {
        int32_t start = pos;
        Word word;
        if (NextToken(&word) && Is(word, "{")) {
            int32_t depth = 1;
            while (pos < rangeEnd) {
                char c = text[pos++];
                if (c == '{') {
                    ++depth;
                } else if (c == '}' && --depth == 0) {
                    break;
                }
            }
        } else {
            pos = static_cast<int32_t>(FindLineEnd(text, static_cast<size_t>(start), static_cast<size_t>(rangeEnd)).next);
        }
        Note(start, pos, source);
        Emit(jump);
        Emit16(0);
    }

    void EmitStatement(const Word &word, bool inElseChain, const char *source)
    {
        int32_t op = Lookup(word);
        if (op < 0) return;
        Emit(static_cast<uint8_t>(op));
        for (uint8_t i = 0; i < kOpcodes[op].operands; ++i) {
            Word operand;
            int32_t value = NextToken(&operand)
                                ? EvaluateWord(defines, context, At(operand), static_cast<size_t>(operand.length))
                                : 0;
            Emit16(static_cast<uint32_t>(value) & 0xFFFF);
        }
        if (op >= kFirstCondition && !inElseChain) DeferBlock(kOpJumpIfTrue, source);
    }

    // A jump to a fresh copy of the named state's body; an empty block when
    // no state has the name.
    void CallState(const char *name)
    {
        size_t n = std::strlen(name) + 1;  // the name's terminating zero included
        int32_t count = context->stateCount;
        if (count > kMaxStates) count = kMaxStates;
        const StateEntry *found = nullptr;
        for (int32_t i = 0; i < count && !found; ++i)
            if (std::memcmp(context->states[i].name, name, n) == 0) found = &context->states[i];
        if (found)
            Note(0, static_cast<int32_t>(strnlen(found->body, kBodySize)), found->body);
        else
            Note(0, 0, "");
        Emit(kOpJump);
        Emit16(0);
    }

    // Compiles the main body (block < 0) or one pending block.
    void CompileBlock(int32_t block)
    {
        const char *source = nullptr;
        if (block < 0) {
            text = actorBody;
            pos = 0;
            rangeEnd = actorLength;
        } else {
            const PendingBlock &b = pending[static_cast<size_t>(block)];
            source = b.source;
            text = source ? source : actorBody;
            pos = b.start;
            rangeEnd = b.end;
            Patch(b.patch, static_cast<uint32_t>(outPos));
        }
        Word word;
        while (!overflow && NextToken(&word)) {
            if (Is(word, "else")) {
                if (IsConditionNext()) {
                    do {
                        NextToken(&word);
                        EmitStatement(word, true, source);
                    } while (IsConditionNext());
                    DeferBlock(kOpJumpIfTrue, source);
                } else {
                    if (lastNoted < pending.size()) pending[lastNoted].hasElse = 1;
                    DeferBlock(kOpJumpIfFalse, source);
                }
            } else if (Is(word, "state")) {
                if (!NextToken(&word)) continue;
                for (const char *compiled : {"quikget", "quikweaponget", "randgetweapsnds"})
                    if (Is(word, compiled)) CallState(compiled);
            } else {
                EmitStatement(word, false, source);
            }
        }
        if (block < 0) {
            Emit(kOpEnd);
        } else {
            text = actorBody;
            const PendingBlock &b = pending[static_cast<size_t>(block)];
            Emit(kOpJump);
            Emit16(static_cast<uint32_t>(b.patch + (b.hasElse == 1 ? 5 : 2)) & 0xFFFF);
        }
    }
};

ActorAssembler assembler;

}  // namespace

bool AssembleActor(int32_t actor, uint8_t *program, int32_t capacity, AssembleResult *result)
{
    ActorAssembler &a = assembler;
    *result = AssembleResult{0, 0};
    if (!program || capacity <= 0) return false;
    if (capacity > kMaxProgramLength) capacity = kMaxProgramLength;
    int32_t actorCount = a.context ? a.context->actorCount : 0;
    if (actorCount > kMaxActors) actorCount = kMaxActors;
    if (!a.context || actor < 0 || actor >= actorCount) {
        program[0] = kOpEnd;
        return false;
    }
    // The define index is kept between assemblies while the names stay the
    // same (a record cleared and compiled again gets a fresh index).
    uint64_t checksum = DefineNamesChecksum(a.context);
    if (a.defines.context() != a.context || checksum != a.definesChecksum) {
        a.defines.Rebuild(a.context);
        a.definesChecksum = checksum;
    }
    a.actorBody = a.context->actors[actor].body;
    a.actorLength = static_cast<int32_t>(strnlen(a.actorBody, kBodySize));
    a.output = program;
    a.capacity = capacity;
    a.outPos = 0;
    a.overflow = false;
    a.pending.clear();
    a.lastNoted = 0;

    a.CompileBlock(-1);
    // Blocks noted meanwhile are appended and compiled in their turn. Each
    // block writes at least its closing jump, so the output limit ends even a
    // state that calls itself.
    for (size_t i = 0; i < a.pending.size() && !a.overflow; ++i) a.CompileBlock(static_cast<int32_t>(i));

    if (a.overflow) {
        program[0] = kOpEnd;
        return false;
    }
    result->pendingBlocks = static_cast<int32_t>(a.pending.size());
    result->length = a.outPos;
    return true;
}

}  // namespace kelvor::engine::script

using kelvor::engine::script::AssembleActor;
using kelvor::engine::script::AssembleResult;

extern "C" {

KELVOR_API void KELVOR_CONACTORCOMPILER_SetConscriptContext(ConscriptContext *context)
{
    kelvor::engine::script::assembler.context = context;
}

KELVOR_API int32_t KELVOR_CONACTORCOMPILER_Assemble(int32_t actor, uint8_t *program)
{
    AssembleResult result;
    if (!AssembleActor(actor, program, kelvor::engine::script::kMaxProgramLength, &result)) return -1;
    return result.pendingBlocks;
}

KELVOR_API int32_t KELVOR_CONACTORCOMPILER_AssembleBounded(int32_t actor, uint8_t *program,
                                                          int32_t capacity)
{
    AssembleResult result;
    if (!AssembleActor(actor, program, capacity, &result)) return -1;
    return result.length;
}

}  // extern "C"
