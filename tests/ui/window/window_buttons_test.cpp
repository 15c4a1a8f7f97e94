/*
 * Sends clicks, double clicks, hover and drags to the window control buttons and the drag area,
 * with a recording window manager and a scripted host channel behind them. The tests compare whole
 * call lists, so order and surplus calls count too. Maximising asks isMaximized first and then
 * calls maximize or restore, while a drag is requested from the channel and leaves the manager
 * alone. A separate test checks the button colours without showing a window.
 */
#include "app_window_channel.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/window/top_bar_chip_face.h"
#include "ui/window/window_control_buttons.h"
#include "ui/window/window_drag_area.h"
#include "ui_screenshots.h"

#include "support/recording_window_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

// A host channel that records calls and answers as told.
class ScriptedWindowChannel final : public AppWindowChannel {
public:
    // Answers inside the call, so the caller has its result before the mouse event returns. A
    // caller that wants no answer may pass an empty callback.
    void invokeMethod(const std::string& method, const std::string&, ResultCallback onResult) override {
        methods.push_back(method);
        AppWindowCallResult result;
        result.ok = answerOk;
        result.resultJson = answerOk ? "false" : "null";
        result.errorCode = answerOk ? "" : "failed";
        if (onResult) onResult(result);
    }
    // No content widget, and the handler below is dropped: this channel takes calls but can't
    // start one.
    QWidget* contentHost() override { return nullptr; }
    void setMethodCallHandler(MethodCallHandler) override {}

    std::vector<std::string> methods;
    // Read at each call, so it has to be set before the event that triggers the request.
    bool answerOk = true;
};

class WindowButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(600, 200);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        setAppDarkMode(false);
    }
    // Declared before the window, so it outlives the buttons that call it.
    testing::RecordingWindowManager manager;
    std::unique_ptr<QWidget> window;
};

// Close keeps its red and white for all four pairings of theme and palette flag, while the other
// buttons follow the theme.
TEST(WindowButtonColors, CloseHoverIsRedWithAWhiteIconInEveryMode) {
    for (const bool dark : {false, true}) {
        QWidget host;
        registerAppPalette(&host, dark);
        for (const bool palette : {false, true}) {
            const WindowButtonColors close = windowButtonColors(true, palette, &host);
            EXPECT_EQ(close.hoverBackground, QColor(0xE5, 0x48, 0x4D));
            EXPECT_EQ(close.hoverIcon, QColor(Qt::white));
        }
        // The expected colours are looked up through the same host, so the checks follow the
        // registered palette and not fixed numbers.
        const AppPalette& p = appPaletteOf(&host);
        const WindowButtonColors plain = windowButtonColors(false, true, &host);
        EXPECT_EQ(plain.icon, p.textMuted);
        EXPECT_EQ(plain.hoverBackground, p.border);
        EXPECT_EQ(plain.hoverIcon, p.text);
    }
}

TEST_F(WindowButtonsTest, ButtonsCallTheWindowManagerAndHoverTurnsCloseRed) {
    auto* buttons = new WindowControlButtons(manager, true, window.get());
    buttons->show();
    auto* close = buttons->findChild<WindowControlButton*>(QStringLiteral("window-close-button"));
    auto* maximize = buttons->findChild<WindowControlButton*>(QStringLiteral("window-maximize-button"));
    auto* minimize = buttons->findChild<WindowControlButton*>(QStringLiteral("window-minimize-button"));
    ASSERT_TRUE(close && maximize && minimize);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Закрыть"));
    EXPECT_EQ(close->size(), QSize(46, 40));
    EXPECT_EQ(close->currentBackground(), QColor(Qt::transparent));
    // Sending the enter event directly makes the hover independent of where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), close->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(close, &enter);
    EXPECT_EQ(close->currentBackground(), QColor(0xE5, 0x48, 0x4D));
    EXPECT_EQ(close->currentIconColor(), QColor(Qt::white));

    QTest::mouseClick(minimize, Qt::LeftButton);
    QTest::mouseClick(maximize, Qt::LeftButton);
    QTest::mouseClick(maximize, Qt::LeftButton);
    QTest::mouseClick(close, Qt::LeftButton);
    // The manager remembers its state between clicks: the first maximise click finds it normal and
    // maximises, the second finds it maximised and restores. Two clicks thus give four calls, six
    // with minimise and close.
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"minimize", "isMaximized", "maximize", "isMaximized", "restore", "close"}));
}

// A call named in failOn is still recorded. After a failed isMaximized neither maximize nor
// restore may follow, and the close button must go on working.
TEST_F(WindowButtonsTest, FailuresOfTheWindowManagerAreIgnored) {
    auto* buttons = new WindowControlButtons(manager, false, window.get());
    buttons->show();
    manager.failOn = "isMaximized";
    QTest::mouseClick(buttons->findChild<WindowControlButton*>(QStringLiteral("window-maximize-button")),
                      Qt::LeftButton);
    manager.failOn = "close";
    QTest::mouseClick(buttons->findChild<WindowControlButton*>(QStringLiteral("window-close-button")), Qt::LeftButton);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"isMaximized", "close"}));
}

TEST_F(WindowButtonsTest, DoubleClickOnTheDragAreaMaximisesThenRestores) {
    ScriptedWindowChannel channel;
    auto* title = new QLabel(QStringLiteral("NURV"));
    auto* area = new WindowDragArea(title, &channel, manager, window.get());
    area->resize(400, 40);
    area->show();
    // Aimed at the label, not the area, because a double click on the area's content has to count
    // as well.
    QTest::mouseDClick(title, Qt::LeftButton);
    EXPECT_TRUE(manager.maximized);
    QTest::mouseDClick(title, Qt::LeftButton);
    EXPECT_FALSE(manager.maximized);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"isMaximized", "maximize", "isMaximized", "restore"}));
}

TEST_F(WindowButtonsTest, ADragAsksTheHostAndARefusalChangesNothing) {
    ScriptedWindowChannel channel;
    channel.answerOk = false;
    auto* area = new WindowDragArea(new QLabel(QStringLiteral("NURV")), &channel, manager, window.get());
    area->resize(400, 40);
    area->show();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand to look like a real drag: no button changed in this event, but the left one is
    // held. It moves 50 px to the right of the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 12), area->mapToGlobal(QPointF(60, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(60, 12));
    // One gesture makes one request, and a refusal is neither repeated nor passed on to the
    // manager.
    EXPECT_EQ(channel.methods, std::vector<std::string>{"beginWindowDrag"});
    EXPECT_TRUE(manager.calls.empty());
    // Without a channel a drag changes nothing either.
    auto* lone = new WindowDragArea(nullptr, nullptr, manager, window.get());
    lone->resize(100, 40);
    lone->show();
    QTest::mousePress(lone, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent drag(QEvent::MouseMove, QPointF(60, 12), lone->mapToGlobal(QPointF(60, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lone, &drag);
    // The attempt is counted even though there is no channel to send it to.
    EXPECT_EQ(lone->dragRequests(), 1);
    EXPECT_TRUE(manager.calls.empty());
}

}  // namespace
}  // namespace nurv
