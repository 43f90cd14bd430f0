/*
 * Reads chord text into a KeyChord and tests input events against one. ParseKeyChord lowercases
 * the text and drops its spaces, peels off modifier prefixes, then tries the named keys, space, F1
 * to F12 and a single printable character, in that order. ChordMatches compares the key, the
 * character for character keys, and the modifiers.
 */
#include "key_chord.h"

#include <charconv>

namespace kelvor::tools {

using kelvor::platform::InputEvent;
using kelvor::platform::Key;

namespace {

bool TakePrefix(std::string *name, std::string_view prefix)
{
    // A prefix with nothing after it is not taken, so "ctrl++" is Ctrl with '+', and a bare
    // "ctrl+" names no key.
    if (name->rfind(prefix, 0) != 0 || name->size() == prefix.size()) return false;
    name->erase(0, prefix.size());
    return true;
}

}  // namespace

bool ParseKeyChord(std::string_view text, KeyChord *chord)
{
    std::string name;
    for (char c : text)
        if (c != ' ') name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    *chord = KeyChord{};
    for (;;) {
        if (TakePrefix(&name, "ctrl+")) chord->ctrl = true;
        else if (TakePrefix(&name, "shift+")) chord->shift = true;
        else if (TakePrefix(&name, "alt+")) chord->alt = true;
        else break;
    }
    static const struct {
        const char *name;
        Key key;
    } kNamed[] = {
        {"escape", Key::kEscape}, {"enter", Key::kEnter},   {"tab", Key::kTab},     {"backspace", Key::kBackspace},
        {"delete", Key::kDelete}, {"insert", Key::kInsert}, {"home", Key::kHome},   {"end", Key::kEnd},
        {"pageup", Key::kPageUp}, {"pagedown", Key::kPageDown}, {"left", Key::kLeft}, {"right", Key::kRight},
        {"up", Key::kUp},         {"down", Key::kDown},
    };
    for (const auto &named : kNamed)
        if (name == named.name) {
            chord->key = named.key;
            return true;
        }
    if (name == "space") {
        chord->key = Key::kCharacter;
        chord->character = ' ';
        return true;
    }
    int32_t n = 0;
    if (name.size() >= 2 && name[0] == 'f') {
        const char *end = name.data() + name.size();
        // The digits must run to the end and give 1 to 12; the key is counted on from Key::kF1, so
        // F1 to F12 must be consecutive Key values.
        const auto [ptr, ec] = std::from_chars(name.data() + 1, end, n);
        if (ec == std::errc() && ptr == end && n >= 1 && n <= 12) {
            chord->key = static_cast<Key>(static_cast<int32_t>(Key::kF1) + n - 1);
            return true;
        }
    }
    // Printable ASCII other than space, which has its own name.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
        chord->key = Key::kCharacter;
        chord->character = name[0];
        return true;
    }
    return false;
}

bool ChordMatches(const KeyChord &chord, const InputEvent &event, bool anyShift)
{
    // The character is compared only for character keys.
    if (event.key != chord.key || (chord.key == Key::kCharacter && event.character != chord.character)) return false;
    return event.ctrl == chord.ctrl && event.alt == chord.alt && (anyShift || event.shift == chord.shift);
}

}  // namespace kelvor::tools
