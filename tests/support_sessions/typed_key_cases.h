#pragma once
// What the super-administrator types on the remote screen and what the
// point computer's window must receive, for both capture scopes: capitals
// and small letters of both alphabets, digits, punctuation, the listed
// keys, and combinations that travel as a key, as a text or not at all.
// The keys that arrive as keys are written as ⏎, ⌫, ← and ⇥.

#include "support/controller/remote_screen_pointer.h"

#include <string>
#include <vector>

namespace nurv::testing {

struct TypedKeyCase {
    const char* what;
    RemoteKeyEventFacts press;  // released afterwards with the same facts
    std::string arrives;
};

inline RemoteKeyEventFacts typedKey(int key, Qt::KeyboardModifiers modifiers, std::string text) {
    return RemoteKeyEventFacts{true, false, key, modifiers, std::move(text)};
}

inline std::vector<TypedKeyCase> typedKeyCases() {
    const Qt::KeyboardModifiers none;
    return {
        {"Latin capital with Shift", typedKey(Qt::Key_A, Qt::ShiftModifier, "A"), "A"},
        {"Latin small", typedKey(Qt::Key_A, none, "a"), "a"},
        {"Latin capital under Caps Lock", typedKey(Qt::Key_Z, none, "Z"), "Z"},
        {"Cyrillic capital", typedKey(0x0416, Qt::ShiftModifier, "Ж"), "Ж"},
        {"Cyrillic small", typedKey(0x0416, none, "ж"), "ж"},
        {"Cyrillic yo capital", typedKey(0x0401, Qt::ShiftModifier, "Ё"), "Ё"},
        {"digit", typedKey(Qt::Key_7, none, "7"), "7"},
        {"digit zero", typedKey(Qt::Key_0, none, "0"), "0"},
        {"comma", typedKey(Qt::Key_Comma, none, ","), ","},
        {"exclamation mark with Shift", typedKey(Qt::Key_Exclam, Qt::ShiftModifier, "!"), "!"},
        {"number sign of the Russian layout", typedKey(Qt::Key_NumberSign, Qt::ShiftModifier, "№"), "№"},
        {"double quote", typedKey(Qt::Key_QuoteDbl, Qt::ShiftModifier, "\""), "\""},
        {"at sign", typedKey(Qt::Key_At, Qt::ShiftModifier, "@"), "@"},
        {"space", typedKey(Qt::Key_Space, none, " "), " "},
        {"Latin-1 letter", typedKey(0x00C9, Qt::ShiftModifier, "É"), "É"},
        {"several characters of one input", typedKey(0, none, "ABC Def ЖЗи xY"), "ABC Def ЖЗи xY"},
        {"Enter", typedKey(Qt::Key_Return, none, "\r"), "⏎"},
        {"Shift+Enter goes as Enter", typedKey(Qt::Key_Return, Qt::ShiftModifier, "\r"), "⏎"},
        {"Backspace", typedKey(Qt::Key_Backspace, none, "\b"), "⌫"},
        {"Shift+Left goes as Left", typedKey(Qt::Key_Left, Qt::ShiftModifier, ""), "←"},
        {"Control+C stays on this computer", typedKey(Qt::Key_C, Qt::ControlModifier, "\x03"), ""},
        {"Control+Shift+V stays on this computer", typedKey(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16"),
         ""},
        {"Alt+F stays on this computer", typedKey(Qt::Key_F, Qt::AltModifier, "f"), ""},
        {"Shift+Tab goes as Tab", typedKey(Qt::Key_Backtab, Qt::ShiftModifier, ""), "⇥"},
        {"Control+A stays on this computer", typedKey(Qt::Key_A, Qt::ControlModifier, "\x01"), ""},
        {"Russian small letter of the A key", typedKey(0x0424, none, "ф"), "ф"},
        {"Cyrillic yo small, the backquote key of the Russian layout", typedKey(0x0401, none, "ё"), "ё"},
        {"backquote", typedKey(Qt::Key_QuoteLeft, none, "`"), "`"},
    };
}

// The commands of one case: the press's, then the release's.
inline std::vector<RemoteInputCommand> typedKeyCommands(const TypedKeyCase& c) {
    std::vector<RemoteInputCommand> commands;
    RemoteKeyEventFacts release = c.press;
    release.press = false;
    SentRemoteKeys sent;
    for (const RemoteKeyEventFacts& facts : {c.press, release}) {
        const std::optional<RemoteInputCommand> command = remoteKeyCommand(facts, sent);
        if (!command) continue;
        if (const auto* key = std::get_if<RemoteKeyInput>(&*command)) sent.insert(key->key());
        commands.push_back(*command);
    }
    return commands;
}

}  // namespace nurv::testing
