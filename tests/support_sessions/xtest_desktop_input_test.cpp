// The desktop injector on a real X display: an Xvfb server of 1024×768
// plays the primary screen, the injector's records move its pointer and
// press its buttons through XTest, and without a display the injector is
// not made. The wait for the X server is bounded in real time only to end
// a broken run. Compiles on its own: the X headers define common words.
#include "core/platform/app_window_functions.h"
#include "support/child_process.h"
#include "support/input/desktop_input_injector.h"
#include "support/input/unavailable_injector.h"
#include "support/xvfb_server.h"
#include "typed_key_cases.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <QString>

namespace nurv {
namespace {

struct PointerState {
    int x = -1;
    int y = -1;
    unsigned int mask = 0;
};

PointerState pointerOf(const QByteArray& display) {
    PointerState state;
    Display* connection = XOpenDisplay(display.constData());
    if (connection == nullptr) return state;
    Window root = 0;
    Window child = 0;
    int windowX = 0;
    int windowY = 0;
    XQueryPointer(connection, DefaultRootWindow(connection), &root, &child, &state.x, &state.y, &windowX, &windowY,
                  &state.mask);
    XCloseDisplay(connection);
    return state;
}

class XTestDesktopInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb is installed by scripts/setup";
        display = xvfb.display();
        previousDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display);
    }
    void TearDown() override {
        if (previousDisplay.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", previousDisplay);
    }

    testing::XvfbServer xvfb{QStringLiteral("1024x768x24")};
    QByteArray display;
    QByteArray previousDisplay;
};

TEST_F(XTestDesktopInputTest, RecordsMoveAndPressTheDisplaysPointer) {
    EXPECT_EQ(primaryDisplayExtent(), (ScreenExtent{1024, 768}));
    // A server just started on a loaded machine may refuse its first
    // connections for a moment: the injector is made again until it opens,
    // or the server has ended.
    std::shared_ptr<RemoteInputInjector> injector;
    ASSERT_TRUE(testing::turnUntilOrEnded(xvfb.process(), [&] {
        injector = createDesktopInputInjector();
        return injector->isAvailable();
    }));

    ASSERT_TRUE(injector->inject(RemotePointerInput(RemotePointerAction::move, NormalizedPoint(1.0, 1.0), std::nullopt))
                    .accepted);
    PointerState state = pointerOf(display);
    EXPECT_EQ(state.x, 1023);
    EXPECT_EQ(state.y, 767);

    ASSERT_TRUE(injector
                    ->inject(RemotePointerInput(RemotePointerAction::down, NormalizedPoint(0.5, 0.25),
                                                RemotePointerButton::primary))
                    .accepted);
    state = pointerOf(display);
    EXPECT_EQ(state.x, 512);
    EXPECT_EQ(state.y, 192);
    EXPECT_NE(state.mask & Button1Mask, 0u);

    // Keys and characters are played too; releasing lets go of the button.
    EXPECT_TRUE(injector->inject(RemoteKeyInput(RemoteKeyAction::down, RemoteAppKey::arrowLeft)).accepted);
    EXPECT_TRUE(injector->inject(RemoteKeyInput(RemoteKeyAction::up, RemoteAppKey::arrowLeft)).accepted);
    EXPECT_TRUE(injector->inject(RemoteTextInput("aЯ😀")).accepted);
    injector->releaseHeldInput();
    EXPECT_EQ(pointerOf(display).mask & Button1Mask, 0u);
}

// A window of another program on the display that has the keyboard focus
// and reads what it is typed, as the keyboard map of the moment gives it.
class TypedTextReader {
public:
    explicit TypedTextReader(const QByteArray& display) : connection_(XOpenDisplay(display.constData())) {
        if (connection_ == nullptr) return;
        window_ = XCreateSimpleWindow(connection_, DefaultRootWindow(connection_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(connection_, window_, KeyPressMask | StructureNotifyMask);
        XMapWindow(connection_, window_);
        for (XEvent event; XNextEvent(connection_, &event) == 0 && event.type != MapNotify;) {
        }
        XSetInputFocus(connection_, window_, RevertToParent, CurrentTime);
        XSync(connection_, False);
    }
    ~TypedTextReader() {
        if (connection_ != nullptr) XCloseDisplay(connection_);
    }
    bool ready() const { return connection_ != nullptr; }

    // What has been typed since the last reading: characters, and ⏎, ⌫, ←,
    // ⇥ for those keys.
    std::string typed() {
        XSync(connection_, False);
        std::string text;
        while (XPending(connection_) > 0) {
            XEvent event;
            XNextEvent(connection_, &event);
            if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
            if (event.type != KeyPress) continue;
            KeySym symbol = NoSymbol;
            char bytes[8];
            XLookupString(&event.xkey, bytes, sizeof bytes, &symbol, nullptr);
            text += nameOf(symbol);
        }
        return text;
    }

private:
    static std::string nameOf(KeySym symbol) {
        if (symbol == XK_Return) return "⏎";
        if (symbol == XK_BackSpace) return "⌫";
        if (symbol == XK_Left) return "←";
        if (symbol == XK_Tab) return "⇥";
        char32_t codePoint = 0;
        if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff))
            codePoint = static_cast<char32_t>(symbol);
        else if ((symbol & 0xff000000) == 0x01000000)
            codePoint = static_cast<char32_t>(symbol & 0x00ffffff);
        else
            return "<" + std::to_string(symbol) + ">";
        return QString::fromUcs4(&codePoint, 1).toStdString();
    }

    Display* connection_ = nullptr;
    Window window_ = 0;
};

TEST_F(XTestDesktopInputTest, TypedKeysArriveAsTheSuperAdministratorTypedThem) {
    std::shared_ptr<RemoteInputInjector> injector;
    ASSERT_TRUE(testing::turnUntilOrEnded(xvfb.process(), [&] {
        injector = createDesktopInputInjector();
        return injector->isAvailable();
    }));
    TypedTextReader reader(display);
    ASSERT_TRUE(reader.ready());
    for (const testing::TypedKeyCase& c : testing::typedKeyCases()) {
        for (const RemoteInputCommand& command : testing::typedKeyCommands(c)) {
            const InjectionResult result = injector->inject(command);
            EXPECT_TRUE(result.accepted) << c.what << ": " << result.reason.value_or("");
        }
        EXPECT_EQ(reader.typed(), c.arrives) << c.what;
    }
    injector->releaseHeldInput();
}

TEST(XTestDesktopInputAbsentTest, WithoutADisplayNothingIsMade) {
    const QByteArray previousDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9999");
    EXPECT_FALSE(primaryDisplayExtent().has_value());
    const std::shared_ptr<RemoteInputInjector> injector = createDesktopInputInjector();
    if (previousDisplay.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", previousDisplay);
    auto* unavailable = dynamic_cast<UnavailableInjector*>(injector.get());
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->reason(), "safe Windows desktop input initialization failed");
}

}  // namespace
}  // namespace nurv
