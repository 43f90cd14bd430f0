/*
 * Reports what the assembler silently skips in compiled actor and state bodies. CheckBodies passes
 * each body that has a recorded source place to one BodyChecker. The checker splits the body into
 * words the way the assembler does and sorts each word as a brace, else, a state call, an opcode
 * with its operands, a header value or an unknown word. Each finding becomes a Warning whose line
 * is the body's first line plus the newlines that come before the word. The define index is built
 * once, in the constructor, and serves every body.
 */
#include "script_lint.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"
#include "script/opcodes.h"
#include "script/values.h"

namespace kelvor::tools::con {
namespace {

using kelvor::engine::script::kOpcodeCount;
using kelvor::engine::script::kOpcodes;

// The state names whose calls the assembler compiles; a call to any other
// name writes nothing.
const char *const kCompiledStates[] = {"quikget", "quikweaponget", "randgetweapsnds"};

// start is the byte offset in the body; Warn counts newlines up to it to find the line.
struct Word {
    size_t start;
    std::string text;
};

// The words of a body as the assembler separates them: by space, carriage
// return, line feed and zero bytes (not tabs); a 0xFF byte ends the text.
std::vector<Word> Words(const char *body, size_t length)
{
    // A tab is not a separator, so it stays inside a word; Check reports such words in a special
    // way.
    auto separator = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == 0; };
    std::vector<Word> words;
    size_t i = 0;
    while (i < length) {
        while (i < length && separator(body[i])) ++i;
        // A 0xFF byte ends the text whether it begins a word or stops one in the middle (the inner
        // loop). In the second case the word before the 0xFF is still kept.
        if (i >= length || static_cast<uint8_t>(body[i]) == 0xFF) break;
        size_t start = i;
        while (i < length && !separator(body[i]) && static_cast<uint8_t>(body[i]) != 0xFF) ++i;
        words.push_back({start, std::string(body + start, i - start)});
    }
    return words;
}

// The first opcode whose keyword begins with the word, letter case ignored.
int Opcode(const std::string &word)
{
    // The match is by prefix, so a word shorter than a keyword matches it. The first keyword in
    // table order wins. A word longer than every keyword matches none.
    for (int op = 0; op < kOpcodeCount; ++op) {
        const char *keyword = kOpcodes[op].keyword;
        if (keyword && word.size() <= std::strlen(keyword) &&
            kelvor::engine::script::EqualIgnoringCase(keyword, word.c_str(), word.size()))
            return op;
    }
    return -1;
}

bool IsNumber(const std::string &word)
{
    // Words never hands over empty text, so word[0] exists. Only the first character after an
    // optional sign is checked: "12abc" and "-3x" count as numbers, while "-" alone does not.
    size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
    return i < word.size() && word[i] >= '0' && word[i] <= '9';
}

size_t EditDistance(const std::string &a, const std::string &b)
{
    // Levenshtein distance kept in one row. After pass i, row[j] is the distance between the first
    // i characters of a and the first j of b. diagonal holds the previous pass's row[j-1]. For
    // example, "stat" against "state" gives 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The command a misspelt word was probably meant to be, or "".
std::string Suggestion(const std::string &word)
{
    std::string lower = kelvor::common::AsciiLowered(word), best;
    // A candidate must be at most 2 edits away and closer than half its length plus one. A
    // 3-letter candidate (3/2+1 = 2) allows only 1 edit; "state" (5/2+1 = 3) allows 2. The
    // comparison is strict, so on a tie the earlier candidate is kept.
    size_t bestDistance = 3;
    std::vector<std::string> candidates = {"else", "state"};
    for (int op = 0; op < kOpcodeCount; ++op)
        if (kOpcodes[op].keyword) candidates.push_back(kOpcodes[op].keyword);
    for (const std::string &candidate : candidates) {
        size_t distance = EditDistance(lower, candidate);
        if (distance < bestDistance && distance < candidate.size() / 2 + 1) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

class BodyChecker {
public:
    BodyChecker(const ConscriptContext &context, std::vector<Warning> *warnings) : context_(context), warnings_(warnings)
    {
        defines_.Rebuild(&context);
    }

    void Check(const char *body, const BodyPlace &place, bool actor)
    {
        body_ = body;
        place_ = &place;
        // The scan is bounded by the size of a state body. Actor bodies are read with the same
        // bound.
        size_t length = strnlen(body, sizeof(StateEntry::body));
        std::vector<Word> words = Words(body, length);
        std::vector<size_t> open;  // positions of the braces not yet closed
        // In an actor body, numbers and defines before the first command are header values and are
        // passed over. A state body has no header, so it starts as if a command had already been
        // seen.
        bool commandSeen = !actor;
        for (size_t i = 0; i < words.size(); ++i) {
            const Word &word = words[i];
            const std::string &w = word.text;
            if (w == "{") {
                open.push_back(word.start);
            } else if (w == "}") {
                if (open.empty())
                    Warn(word.start, "'}' closes no '{'");
                else
                    open.pop_back();
            } else if (w == "else") {
                commandSeen = true;
            } else if (w == "state") {
                commandSeen = true;
                if (i + 1 == words.size()) {
                    Warn(word.start, "'state' without a state name at the end of the body");
                } else {
                    // The name is used up here, so it is not read again as a word of its own.
                    CheckStateCall(words[++i]);
                }
            } else if (int op = Opcode(w); op >= 0) {
                commandSeen = true;
                std::string keyword = kOpcodes[op].keyword;
                // A prefix match or a different letter case still assembles, but as the full
                // keyword; the warning names that keyword.
                if (kelvor::common::AsciiLowered(w) != keyword)
                    Warn(word.start, "'" + w + "' is read as '" + keyword + "'");
                // Each operand takes the next word whatever it is, even a brace or a keyword.
                for (int k = 0; k < kOpcodes[op].operands; ++k) {
                    if (i + 1 == words.size()) {
                        Warn(word.start, "'" + keyword + "' lacks an operand at the end of the body (it reads as 0)");
                        break;
                    }
                    CheckOperand(keyword, words[++i]);
                }
            } else if (!commandSeen && (IsNumber(w) || defines_.Find(w.data(), w.size()) >= 0)) {
                // Values left over from the actor's header line.
            } else {
                commandSeen = true;
                std::string message = "unknown word '" + w + "' is passed over";
                std::string suggestion = Suggestion(w);
                if (w.find('\t') != std::string::npos) message += " (a tab does not separate words)";
                else if (!suggestion.empty()) message += " (did you mean '" + suggestion + "'?)";
                Warn(word.start, message);
            }
        }
        // Each '{' left open is reported at its own position, outermost first.
        for (size_t at : open) Warn(at, "'{' is never closed");
    }

private:
    void CheckOperand(const std::string &keyword, const Word &operand)
    {
        const std::string &w = operand.text;
        if (IsNumber(w) || defines_.Find(w.data(), w.size()) >= 0) return;
        Warn(operand.start, "operand '" + w + "' of '" + keyword + "' is neither a define nor a number (it reads as 0)");
    }

    void CheckStateCall(const Word &name)
    {
        bool defined = false;
        // Names are compared only within the fixed name field, and the search stops at the first
        // match.
        for (int32_t s = 0; s < context_.stateCount && !defined; ++s)
            defined = std::strncmp(context_.states[s].name, name.text.c_str(), sizeof context_.states[s].name) == 0;
        bool compiled = std::any_of(std::begin(kCompiledStates), std::end(kCompiledStates),
                                    [&](const char *n) { return name.text == n; });
        if (!defined)
            Warn(name.start, "state '" + name.text + "' is called but never defined");
        else if (!compiled)
            Warn(name.start, "state '" + name.text +
                                 "' is defined, but only calls to quikget, quikweaponget and randgetweapsnds are "
                                 "assembled; this call does nothing");
    }

    void Warn(size_t at, const std::string &message)
    {
        int32_t line = place_->line + static_cast<int32_t>(std::count(body_, body_ + at, '\n'));
        warnings_->push_back({place_->file, line, message});
    }

    const ConscriptContext &context_;
    std::vector<Warning> *warnings_;
    kelvor::engine::script::DefineIndex defines_;
    const char *body_ = nullptr;
    const BodyPlace *place_ = nullptr;
};

}  // namespace

std::vector<Warning> CheckBodies(const ConscriptContext &context, const std::vector<BodyPlace> &actors,
                                 const std::vector<BodyPlace> &states)
{
    std::vector<Warning> warnings;
    BodyChecker checker(context, &warnings);
    // Only bodies with a positive recorded line are checked. The loop stops at the shorter of the
    // table count and the list of places.
    for (int32_t a = 0; a < context.actorCount && static_cast<size_t>(a) < actors.size(); ++a)
        if (actors[a].line > 0) checker.Check(context.actors[a].body, actors[a], true);
    for (int32_t s = 0; s < context.stateCount && static_cast<size_t>(s) < states.size(); ++s)
        if (states[s].line > 0) checker.Check(context.states[s].body, states[s], false);
    return warnings;
}

}  // namespace kelvor::tools::con
