#include "script/compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/archive.h"
#include "platform/message_box.h"
#include "script/values.h"

namespace kelvor::engine::script {
namespace {

constexpr int32_t kStartupSlots = kCapacity<decltype(ConscriptContext::startupValues)>;
constexpr int32_t kSongsPerList = kCapacity<decltype(MusicEntry::songs)>;
constexpr size_t kBodySize = sizeof(ActorEntry::body);
constexpr size_t kBufferSize = 256;

// Compiler-wide state: the mode set by the host.
struct ScriptCompiler {
    int32_t compilerMode = 0;
};

ScriptCompiler compiler;

// One file being compiled: its name as spelled and what that name found.
struct OpenScript {
    std::string name;
    archive::FileSource source;
};

// One top-level compile and the files it includes: the record, the define
// lookup kept in step with it, the chain of files being compiled and how
// many included files have been opened so far.
struct CompileSession {
    ConscriptContext *context = nullptr;
    CompileObserver *observer = nullptr;
    DefineIndex defines;  // per compile: compiles of different records may run at once
    // A deque keeps the names where they are while nested files are added.
    std::deque<OpenScript> includeChain;
    int32_t includesOpened = 0;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Copies a token or line into a text field: its first bytes, zero-padded when
// shorter, without a terminating zero when as long as the field or longer.
void CopyField(char *field, size_t size, const char *text)
{
    size_t length = strnlen(text, size);
    std::memcpy(field, text, length);
    std::memset(field + length, 0, size - length);
}

// Finds the script the way the extraction to a working copy would have found
// it (second search directory, then the archive), else the file as given.
bool OpenScriptFile(const char *name, archive::GameFile *file, archive::FileSource *source)
{
    return archive::OpenExtractable(name, file, source) || archive::OpenLooseFile(name, file, source);
}

// Reads the whole of an opened script. A file too large for memory is
// refused like one that cannot be read, and never ends the host.
bool ReadScriptFile(const archive::GameFile &file, std::vector<uint8_t> *bytes)
{
    try {
        bytes->resize(file.size);
    } catch (const std::exception &) {
        return false;
    }
    return archive::ReadGameFile(file, 0, bytes->data(), bytes->size());
}

// The tokenizer over one file's bytes, with its own token and line buffers.
class ScriptReader {
public:
    ScriptReader(const uint8_t *data, size_t size, const char *name, CompileObserver *observer)
        : data_(data), size_(size), name_(name), observer_(observer)
    {
    }

    const char *token() const { return token_; }
    size_t tokenLength() const { return tokenLength_; }
    const char *line() const { return line_; }

    // The next word; false at the end of the file. Words end at a space,
    // carriage return, line feed or zero byte; what follows the separator
    // decides how much white space is skipped (see the comments below).
    bool ReadToken()
    {
        tokenLength_ = 0;
        token_[0] = 0;
        tokenStart_ = pos_;
        if (pos_ >= size_) return false;
        bool shortened = false;
        while (pos_ < size_) {
            uint8_t c = data_[pos_++];
            if (!IsWordSeparator(c)) {
                if (tokenLength_ < static_cast<size_t>(kMaxTokenLength))
                    token_[tokenLength_++] = static_cast<char>(c);
                else
                    shortened = true;
                continue;
            }
            if (c == '\n') break;  // the position stays just after it
            if (c == '\r') {
                // The line feed of a CR LF pair; indentation after it is
                // skipped only when the next line starts with a space or zero.
                if (pos_ < size_) ++pos_;
                if (pos_ < size_ && (data_[pos_] == ' ' || data_[pos_] == 0)) SkipWhiteSpace();
                break;
            }
            SkipWhiteSpace();  // space or zero byte
            break;
        }
        token_[tokenLength_] = 0;
        if (shortened) Report("token", tokenStart_);
        return true;
    }

    // Everything from the position to the end of the line, at most a token's
    // length of it; the line end is consumed too.
    void ReadRestOfLine()
    {
        const size_t start = pos_;
        const LineEnd end = FindLineEnd(data_, start, size_);
        const size_t length = std::min(end.contentEnd - start, static_cast<size_t>(kMaxTokenLength));
        std::memcpy(line_, data_ + start, length);
        line_[length] = 0;
        pos_ = end.next;
        if (end.contentEnd - start > length) Report("line", start);
    }

    // The raw text up to the next occurrence of a terminator (letter case
    // ignored, found also inside longer words); the position ends just after
    // it, or at the end of the file when there is none.
    void ReadUntil(const char *terminator, const uint8_t **text, size_t *length)
    {
        size_t n = std::strlen(terminator);
        uint8_t lower = AsciiLower(static_cast<uint8_t>(terminator[0]));
        uint8_t upper = kelvor::common::AsciiUpper(lower);
        size_t start = pos_;
        size_t p = start;
        size_t found = size_;
#if defined(__SSE2__)
        // Sixteen positions at a time: a candidate must match the first two
        // letters of the terminator in either case before it is compared.
        if (n >= 2 && IsLetter(terminator[0]) && IsLetter(terminator[1])) {
            const __m128i caseBit = _mm_set1_epi8(0x20);
            const __m128i first = _mm_set1_epi8(static_cast<char>(lower));
            const __m128i second = _mm_set1_epi8(static_cast<char>(AsciiLower(static_cast<uint8_t>(terminator[1]))));
            while (found == size_ && size_ - p >= 17 + n) {
                __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data_ + p)), caseBit);
                __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data_ + p + 1)), caseBit);
                unsigned mask = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
                while (mask) {
                    size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
                    if (EqualIgnoringCase(reinterpret_cast<const char *>(data_ + at), terminator, n)) {
                        found = at;
                        break;
                    }
                    mask &= mask - 1;
                }
                if (found == size_) p += 16;
            }
        }
#endif
        while (found == size_ && size_ - p >= n) {
            uint8_t c = data_[p];
            if ((c == lower || c == upper) &&
                EqualIgnoringCase(reinterpret_cast<const char *>(data_ + p), terminator, n)) {
                found = p;
                break;
            }
            ++p;
        }
        *text = data_ + start;
        *length = found - start;
        pos_ = found == size_ ? size_ : found + n;
    }

    // Skips to just after the next "*/", or to the end of the file.
    void SkipBlockComment()
    {
        while (pos_ < size_) {
            const void *star = std::memchr(data_ + pos_, '*', size_ - pos_);
            if (!star) break;
            size_t at = static_cast<size_t>(static_cast<const uint8_t *>(star) - data_);
            if (at + 1 < size_ && data_[at + 1] == '/') {
                pos_ = at + 2;
                return;
            }
            pos_ = at + 1;
        }
        pos_ = size_;
    }

    // Line (from 1) of the current token.
    int32_t TokenLine() { return LineAt(tokenStart_); }
    // Line (from 1) of a byte of the file's text.
    int32_t LineOf(const uint8_t *at) { return LineAt(static_cast<size_t>(at - data_)); }

    void Report(const char *what, size_t at)
    {
        if (observer_) observer_->Shortened(name_, LineAt(at), what);
    }

private:
    void SkipWhiteSpace()
    {
        while (pos_ < size_ && IsWordSeparator(data_[pos_])) ++pos_;
    }

    // Counts line feeds incrementally; positions asked for mostly grow.
    int32_t LineAt(size_t offset)
    {
        if (offset < lineCountedTo_) {
            lineCountedTo_ = 0;
            linesBefore_ = 1;
        }
        for (size_t i = lineCountedTo_; i < offset && i < size_; ++i)
            if (data_[i] == '\n') ++linesBefore_;
        lineCountedTo_ = offset;
        return linesBefore_;
    }

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
    const char *name_;
    CompileObserver *observer_;
    char token_[kBufferSize] = {};
    size_t tokenLength_ = 0;
    char line_[kBufferSize] = {};
    size_t tokenStart_ = 0;
    size_t lineCountedTo_ = 0;
    int32_t linesBefore_ = 1;
};

// True when a table with `count` entries of `capacity` has room for one more.
bool HasRoom(int32_t count, int32_t capacity) { return count >= 0 && count < capacity; }

class FileCompiler {
public:
    FileCompiler(CompileSession &session, ScriptReader &reader, const char *name)
        : session_(session), context_(session.context), reader_(reader), name_(name)
    {
    }

    int32_t Run()
    {
        int32_t errors = 0;
        while (reader_.ReadToken()) errors += Dispatch();
        return errors;
    }

private:
    // Runs one top-level command; the result is the errors it adds.
    int32_t Dispatch()
    {
        struct Command {
            const char *word;
            int32_t (FileCompiler::*run)();
        };
        static constexpr Command kCommands[] = {
            {"define", &FileCompiler::Define},
            {"include", &FileCompiler::Include},
            {"//", &FileCompiler::LineComment},
            {"/*", &FileCompiler::BlockComment},
            {"actor", &FileCompiler::PlainActor},
            {"useractor", &FileCompiler::UserActor},
            {"state", &FileCompiler::State},
            {"definequote", &FileCompiler::Quote},
            {"definesound", &FileCompiler::Sound},
            {"definelevelname", &FileCompiler::LevelName},
            {"definevolumename", &FileCompiler::VolumeName},
            {"defineskillname", &FileCompiler::SkillName},
            {"music", &FileCompiler::Music},
            {"gamestartup", &FileCompiler::GameStartup},
        };
        const char *word = reader_.token();
        if (reader_.tokenLength() == 0) return 0;
        for (const Command &command : kCommands)
            if (std::strcmp(word, command.word) == 0) return (this->*command.run)();
        if (session_.observer) session_.observer->UnknownWord(name_, reader_.TokenLine(), word);
        return 1;
    }

    int32_t LineComment()
    {
        reader_.ReadRestOfLine();
        return 0;
    }

    int32_t BlockComment()
    {
        reader_.SkipBlockComment();
        return 0;
    }

    int32_t PlainActor() { return Actor(false); }
    int32_t UserActor() { return Actor(true); }
    int32_t VolumeName() { return Name(context_->volumeNames, &context_->volumeNameCount, "volume names"); }
    int32_t SkillName() { return Name(context_->skillNames, &context_->skillNameCount, "skill names"); }

    // Reads the next token as a value; a missing token is an empty one.
    int32_t Value()
    {
        reader_.ReadToken();
        return EvaluateWord(session_.defines, context_, reader_.token(), reader_.tokenLength());
    }

    void Full(const char *table)
    {
        if (session_.observer) session_.observer->TableFull(name_, reader_.TokenLine(), table);
    }

    int32_t Define()
    {
        reader_.ReadToken();
        char name[kDefineNameSize];
        CopyField(name, sizeof name, reader_.token());
        int32_t value = Value();
        int32_t &count = context_->defineCount;
        if (!HasRoom(count, kMaxDefines)) {
            Full("defines");
            return 0;
        }
        DefineEntry &entry = context_->defines[count];
        std::memcpy(entry.name, name, sizeof name);
        entry.value = value;
        session_.defines.Add(context_, count);
        ++count;
        return 0;
    }

    int32_t Include()
    {
        reader_.ReadToken();
        std::string included(reader_.token());
        int32_t line = session_.observer ? reader_.TokenLine() : 0;  // counted only for an observer
        const char *refusal = nullptr;
        if (static_cast<int32_t>(session_.includeChain.size()) > kMaxIncludeDepth) {
            refusal = "nested too deeply";
        } else if (session_.includesOpened >= kMaxIncludesPerCompile) {
            refusal = "over the limit of includes";
        } else {
            int32_t result = CompileFile(session_, included.c_str(), &refusal);
            if (result >= 0) return result;
        }
        if (session_.observer) session_.observer->IncludeRefused(name_, line, included.c_str(), refusal);
        return 1;
    }

    int32_t Quote()
    {
        QuoteEntry entry;
        entry.number = Value();
        reader_.ReadRestOfLine();
        CopyField(entry.text, sizeof entry.text, reader_.line());
        return Append(context_->quotes, context_->quoteCount, entry, "quotes");
    }

    int32_t Sound()
    {
        SoundEntry entry;
        entry.number = Value();
        reader_.ReadToken();
        CopyField(entry.file, sizeof entry.file, reader_.token());
        for (int32_t &value : entry.values) value = Value();
        return Append(context_->sounds, context_->soundCount, entry, "sounds");
    }

    template <size_t kNames>
    int32_t Name(NameEntry (&table)[kNames], int32_t *count, const char *tableName)
    {
        NameEntry entry;
        entry.number = Value();
        reader_.ReadRestOfLine();
        CopyField(entry.name, sizeof entry.name, reader_.line());
        return Append(table, *count, entry, tableName);
    }

    int32_t LevelName()
    {
        LevelEntry level;
        level.volume = Value();
        level.level = Value();
        reader_.ReadToken();
        CopyField(level.file, sizeof level.file, reader_.token());
        reader_.ReadToken();
        CopyField(level.time1, sizeof level.time1, reader_.token());
        reader_.ReadToken();
        CopyField(level.time2, sizeof level.time2, reader_.token());
        reader_.ReadRestOfLine();
        CopyField(level.name, sizeof level.name, reader_.line());
        return Append(context_->levels, context_->levelCount, level, "levels");
    }

    int32_t Music()
    {
        MusicEntry music;
        std::memset(&music, 0, sizeof music);
        music.volume = Value();
        int32_t songs = music.volume != 0 ? kSongsPerList : 2;
        for (int32_t i = 0; i < songs; ++i) {
            reader_.ReadToken();
            CopyField(music.songs[i], sizeof music.songs[i], reader_.token());
        }
        return Append(context_->musicLists, context_->musicListCount, music, "music lists");
    }

    // Appends an entry to one of the record's tables; a full table keeps what
    // it holds and is reported. No error is counted either way.
    template <typename Entry, size_t kSize>
    int32_t Append(Entry (&table)[kSize], int32_t &count, const Entry &entry, const char *tableName)
    {
        if (!HasRoom(count, static_cast<int32_t>(kSize))) {
            Full(tableName);
            return 0;
        }
        table[count++] = entry;
        return 0;
    }

    // With compiler mode 2 the 30 values fill the slots in order; otherwise
    // 27 values fill slots 0 to 23 and 25 to 27, and 24, 28, 29 become 0.
    int32_t GameStartup()
    {
        int32_t slots[kStartupSlots] = {};
        if (compiler.compilerMode == 2) {
            for (int32_t i = 0; i < kStartupSlots; ++i) slots[i] = Value();
        } else {
            for (int32_t i = 0; i < 24; ++i) slots[i] = Value();
            for (int32_t i = 25; i < 28; ++i) slots[i] = Value();
        }
        std::memcpy(context_->startupValues, slots, sizeof slots);
        context_->startupSet = 1;
        return 0;
    }

    // Stores a body whole: the text (at most 12,287 characters) and zeros up
    // to the end of the field, so the body is always zero-terminated.
    void StoreBody(char *body, const uint8_t *text, size_t length)
    {
        if (length > static_cast<size_t>(kMaxBodyLength)) length = kMaxBodyLength;
        std::memcpy(body, text, length);
        std::memset(body + length, 0, kBodySize - length);
    }

    int32_t Actor(bool user)
    {
        int32_t first = Value();
        int32_t second = Value();
        if (user) {
            first = second;
            second = Value();
        }
        const uint8_t *text;
        size_t length;
        int32_t line = session_.observer ? reader_.TokenLine() : 0;  // counted only for an observer
        reader_.ReadUntil("enda", &text, &length);
        int32_t &count = context_->actorCount;
        if (!HasRoom(count, kMaxActors)) {
            if (session_.observer) session_.observer->TableFull(name_, line, "actors");
            kelvor::platform::ShowMessageBox("BLAH!", "TOO MANY ACTORS!", kelvor::platform::kMessageBoxIconStop);
            return 0;
        }
        if (length > static_cast<size_t>(kMaxBodyLength) && session_.observer)
            session_.observer->Shortened(name_, line, "body");
        ActorEntry &entry = context_->actors[count++];
        entry.tile = first;
        entry.value = second;
        StoreBody(entry.body, text, length);
        if (session_.observer) session_.observer->BodyStored(name_, reader_.LineOf(text), false, count - 1);
        return 0;
    }

    int32_t State()
    {
        reader_.ReadToken();
        char name[kBufferSize] = {};
        std::memcpy(name, reader_.token(), reader_.tokenLength());
        int32_t line = session_.observer ? reader_.TokenLine() : 0;  // counted only for an observer
        const uint8_t *text;
        size_t length;
        reader_.ReadUntil("ends", &text, &length);
        int32_t &count = context_->stateCount;
        if (!HasRoom(count, kMaxStates)) {
            if (session_.observer) session_.observer->TableFull(name_, line, "states");
            return 0;
        }
        if (length > static_cast<size_t>(kMaxBodyLength) && session_.observer)
            session_.observer->Shortened(name_, line, "body");
        StateEntry &entry = context_->states[count++];
        std::memcpy(entry.name, name, sizeof name);
        StoreBody(entry.body, text, length);
        if (session_.observer) session_.observer->BodyStored(name_, reader_.LineOf(text), true, count - 1);
        return 0;
    }

public:
    // Compiles the named file; -1 when it is not compiled, with the reason in
    // `refusal` when one is given.
    static int32_t CompileFile(CompileSession &session, const char *name, const char **refusal = nullptr);
    // Compiles a file's text that has been read already.
    static int32_t CompileText(CompileSession &session, const char *name, const archive::FileSource &source,
                               const uint8_t *text, size_t size);

private:
    CompileSession &session_;
    ConscriptContext *context_;
    ScriptReader &reader_;
    const char *name_;
};

// Reads the script from memory, in the order the extraction to a working copy
// would have found it (second search directory, then the archive), else the
// file as given. No working copy is written, so a name from game data can
// never make the compiler create, replace or delete a file.
//
// A file already in the chain is recognised by what its name found (the same
// loose file, or the same entry of the same archive), not by its spelling:
// "GAME.CON", "game.con" and "./game.con" may all be one file, and including
// it again under any of them would start a cycle.
int32_t FileCompiler::CompileFile(CompileSession &session, const char *name, const char **refusal)
{
    const char *unused;
    if (!refusal) refusal = &unused;
    *refusal = "cannot be opened";
    KELVOR_CONSOLE_PrintFormatted("Compiling '%s'...\r\n", name);
    archive::GameFile file;
    archive::FileSource source;
    if (!OpenScriptFile(name, &file, &source)) return -1;
    if (!session.includeChain.empty()) ++session.includesOpened;
    for (const OpenScript &open : session.includeChain) {
        if (open.source == source) {
            archive::CloseGameFile(&file);
            *refusal = "already being compiled";
            return -1;
        }
    }
    std::vector<uint8_t> bytes;
    bool read = ReadScriptFile(file, &bytes);
    archive::CloseGameFile(&file);
    if (!read) return -1;
    return CompileText(session, name, source, bytes.data(), bytes.size());
}

int32_t FileCompiler::CompileText(CompileSession &session, const char *name, const archive::FileSource &source,
                                  const uint8_t *text, size_t size)
{
    session.includeChain.push_back({name, source});
    const char *fileName = session.includeChain.back().name.c_str();
    ScriptReader reader(text, size, fileName, session.observer);
    FileCompiler script(session, reader, fileName);
    int32_t errors = script.Run();
    session.includeChain.pop_back();
    return errors;
}

void StartSession(CompileSession &session, ConscriptContext *context, CompileObserver *observer)
{
    session.context = context;
    session.observer = observer;
    session.defines.Rebuild(context);
}

}  // namespace

int32_t Compile(const char *name, ConscriptContext *context, CompileObserver *observer)
{
    if (!name || !context) return -1;
    CompileSession session;
    StartSession(session, context, observer);
    return FileCompiler::CompileFile(session, name);
}

int32_t CompileBytes(const char *name, const uint8_t *text, size_t size, ConscriptContext *context,
                     CompileObserver *observer)
{
    if (!name || (!text && size) || !context) return -1;
    CompileSession session;
    StartSession(session, context, observer);
    KELVOR_CONSOLE_PrintFormatted("Compiling '%s'...\r\n", name);
    // No file: its includes cannot be this text again under another name.
    return FileCompiler::CompileText(session, name, archive::FileSource{0, 0, -2}, text, size);
}

}  // namespace kelvor::engine::script

extern "C" {

KELVOR_API int32_t KELVOR_CONSCRIPT_Compile(const char *fileName, ConscriptContext *context)
{
    return kelvor::engine::script::Compile(fileName, context, nullptr);
}

KELVOR_API void KELVOR_CONSCRIPT_SetCompilerMode(int32_t mode)
{
    kelvor::engine::script::compiler.compilerMode = mode;
}

}  // extern "C"
