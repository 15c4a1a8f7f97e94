// Every key Qt can deliver to the remote screen, with and without Shift,
// Control, Alt and Meta, in the English and the Russian layout: what the
// screen's input makes of its press and release goes through the control
// channel's encoder and decoder to the point computer's window injector,
// which accepts every command, and nothing stays held on either side.

#include "support/controller/remote_screen_input.h"
#include "support/fake_clock.h"
#include "support/input/app_window_input_injector.h"
#include "support/memory_win32_window_api.h"
#include "typed_key_cases.h"

#include <QChar>
#include <QMetaEnum>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "NURV Демо";
constexpr const char* kSessionId = "key-table-session";

// The keys of Qt's key list, read from Qt itself, the letters of the
// Russian layout (Qt names them by their capital's code) and one made up.
std::vector<int> everyKey() {
    std::vector<int> keys;
    const QMetaEnum list = QMetaEnum::fromType<Qt::Key>();
    for (int i = 0; i < list.keyCount(); ++i) keys.push_back(list.value(i));
    for (int letter = 0x0410; letter <= 0x042F; ++letter) keys.push_back(letter);
    keys.push_back(0x0401);  // Ё
    keys.push_back(0);       // a text that no key of its own typed
    keys.push_back(0x01ABCDEF);
    return keys;
}

// The texts a press of `key` may carry: none, the key's own character in
// both cases, the control character of a Control press, and the text Qt
// gives the keys that type one.
std::vector<std::string> textsOf(int key) {
    std::vector<std::string> texts = {"", "\x01"};
    if (key > 0 && key < 0x110000 && QChar::isPrint(static_cast<char32_t>(key))) {
        const QString own = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1);
        texts.push_back(own.toLower().toStdString());
        texts.push_back(own.toUpper().toStdString());
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            texts.push_back("\r");
            break;
        case Qt::Key_Tab:
            texts.push_back("\t");
            break;
        case Qt::Key_Backspace:
            texts.push_back("\b");
            break;
        case Qt::Key_Escape:
            texts.push_back("\x1b");
            break;
        case Qt::Key_Delete:
            texts.push_back("\x7f");
            break;
        default:
            break;
    }
    return texts;
}

const std::vector<Qt::KeyboardModifiers> kModifiers = {
    Qt::NoModifier,
    Qt::ShiftModifier,
    Qt::ControlModifier,
    Qt::AltModifier,
    Qt::MetaModifier,
    Qt::KeypadModifier,
    Qt::ControlModifier | Qt::ShiftModifier,
    Qt::AltModifier | Qt::ShiftModifier,
    Qt::ControlModifier | Qt::AltModifier,
};

bool holdsControlAltOrMeta(Qt::KeyboardModifiers modifiers) {
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::KeyboardModifiers();
}

// How the press and the release of one key may come: held with repeats;
// a modifier pressed or let go in between; Shift let go before the key, so
// that the release of Shift+Tab (Backtab) comes as Tab.
enum class Stroke { plain, repeated, modifiersChanged, shiftLetGoFirst };

std::vector<RemoteKeyEventFacts> eventsOf(Stroke stroke, int key, Qt::KeyboardModifiers modifiers,
                                          const std::string& text) {
    const RemoteKeyEventFacts press{true, false, key, modifiers, text};
    RemoteKeyEventFacts release{false, false, key, modifiers, text};
    switch (stroke) {
        case Stroke::plain:
            return {press, release};
        case Stroke::repeated:
            return {press,
                    {false, true, key, modifiers, text},
                    {true, true, key, modifiers, text},
                    {false, true, key, modifiers, text},
                    {true, true, key, modifiers, text},
                    release};
        case Stroke::modifiersChanged:
            release.modifiers = holdsControlAltOrMeta(modifiers) ? Qt::NoModifier : Qt::ControlModifier;
            return {press, release};
        case Stroke::shiftLetGoFirst:
            release.modifiers = modifiers & ~Qt::ShiftModifier;
            if (key == Qt::Key_Backtab) release.key = Qt::Key_Tab;
            return {press, release};
    }
    return {};
}

struct RemoteKeyTableTest : ::testing::Test {
    FakeClock clock;
    std::vector<RemoteInputCommand> sent;
    RemoteScreenInput input{
        clock, RemoteScreenInput::Hooks{[] { return true; }, [] { return true; },
                                        [this](RemoteInputCommand command) { sent.push_back(std::move(command)); }}};
    std::shared_ptr<MemoryDesktop> desktop = memoryAppDesktop(kTitle);
    std::shared_ptr<RemoteInputInjector> bound = bindAppWindowInjector(
        100, [this]() -> std::unique_ptr<Win32WindowApi> { return std::make_unique<MemoryWin32WindowApi>(desktop); },
        kTitle);
    ControlChannelDecoder decoder{kSessionId, clock};
    std::int64_t seq = 0;

    // Each command as the point computer receives and applies it.
    ::testing::AssertionResult applied(const RemoteInputCommand& command) {
        clock.advance(50ms);
        try {
            const RemoteInputCommand received =
                decoder.decodeControlMessage(encodeControlMessage(command, ++seq, kSessionId));
            if (!(received == command)) return ::testing::AssertionFailure() << "changed on the way";
            const InjectionResult result = bound->inject(received);
            if (!result.accepted) return ::testing::AssertionFailure() << "refused: " << result.reason.value_or("");
        } catch (const std::exception& error) {
            return ::testing::AssertionFailure() << error.what();
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(RemoteKeyTableTest, EveryKeyIsForwardedAsItsKeyOrTextOrDroppedAndThePointAcceptsAll) {
    auto* injector = dynamic_cast<AppWindowInputInjector*>(bound.get());
    ASSERT_NE(injector, nullptr);
    const std::vector<int> keys = everyKey();
    ASSERT_GT(keys.size(), 400u);
    std::size_t strokes = 0;
    for (const int key : keys) {
        const std::optional<RemoteApplicationKey> listed = remoteApplicationKeyOf(key);
        for (const Qt::KeyboardModifiers modifiers : kModifiers) {
            for (const std::string& text : textsOf(key)) {
                for (const Stroke stroke :
                     {Stroke::plain, Stroke::repeated, Stroke::modifiersChanged, Stroke::shiftLetGoFirst}) {
                    const std::string what = "key 0x" + QString::number(key, 16).toStdString() + " modifiers 0x" +
                                             QString::number(modifiers.toInt(), 16).toStdString() + " text \"" + text +
                                             "\" stroke " + std::to_string(static_cast<int>(stroke));
                    sent.clear();
                    for (const RemoteKeyEventFacts& event : eventsOf(stroke, key, modifiers, text)) input.key(event);
                    for (const RemoteInputCommand& command : sent) ASSERT_TRUE(applied(command)) << what;
                    ++strokes;
                    // Nothing stays down on either side.
                    ASSERT_TRUE(input.sentKeys().empty()) << what;
                    ASSERT_TRUE(injector->heldKeys().empty()) << what;

                    std::vector<RemoteInputCommand> expected;
                    if (holdsControlAltOrMeta(modifiers)) {
                        // Stays on this computer.
                    } else if (listed) {
                        expected = {RemoteKeyInput(RemoteKeyAction::down, *listed),
                                    RemoteKeyInput(RemoteKeyAction::up, *listed)};
                    } else if (!sanitizeRemoteText(text).empty()) {
                        expected = {RemoteTextInput(text)};
                    }
                    EXPECT_EQ(sent, expected) << what;
                }
            }
        }
    }
    EXPECT_GT(strokes, 10000u);

    // The typed cases: what each sends, the point accepts.
    for (const TypedKeyCase& c : typedKeyCases()) {
        for (const RemoteInputCommand& command : typedKeyCommands(c)) EXPECT_TRUE(applied(command)) << c.what;
        EXPECT_TRUE(injector->heldKeys().empty()) << c.what;
    }
}

// The keys of the Parts' list, Shift+Tab among them, travel as keys; Tab's
// down and up stay a pair whichever of Shift and Tab is let go first.
TEST_F(RemoteKeyTableTest, ShiftTabGoesAsTabAndAReleaseWhosePressWasNotSentIsDropped) {
    EXPECT_EQ(remoteApplicationKeyOf(Qt::Key_Backtab), RemoteApplicationKey::tab);
    const RemoteKeyInput tabDown(RemoteKeyAction::down, RemoteApplicationKey::tab);
    const RemoteKeyInput tabUp(RemoteKeyAction::up, RemoteApplicationKey::tab);
    // Shift+Tab, Shift let go first: the release comes as Tab.
    input.key({true, false, Qt::Key_Shift, Qt::ShiftModifier, ""});
    input.key({true, false, Qt::Key_Backtab, Qt::ShiftModifier, ""});
    input.key({false, false, Qt::Key_Shift, Qt::NoModifier, ""});
    input.key({false, false, Qt::Key_Tab, Qt::NoModifier, ""});
    EXPECT_EQ(sent, (std::vector<RemoteInputCommand>{tabDown, tabUp}));

    // Delete pressed with Control stays here, and so does its release once
    // Control is let go; Left pressed alone and released with Control held
    // is released on the point.
    sent.clear();
    input.key({true, false, Qt::Key_Delete, Qt::ControlModifier, "\x7f"});
    input.key({false, false, Qt::Key_Delete, Qt::NoModifier, "\x7f"});
    input.key({true, false, Qt::Key_Left, Qt::NoModifier, ""});
    input.key({false, false, Qt::Key_Left, Qt::ControlModifier, ""});
    EXPECT_EQ(sent, (std::vector<RemoteInputCommand>{RemoteKeyInput(RemoteKeyAction::down, RemoteAppKey::arrowLeft),
                                                     RemoteKeyInput(RemoteKeyAction::up, RemoteAppKey::arrowLeft)}));
    for (const RemoteInputCommand& command : sent) EXPECT_TRUE(applied(command));
}

}  // namespace
}  // namespace nurv::testing
