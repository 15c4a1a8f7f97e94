#include "core/screens/startup_failure_view.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include "support/async_test.h"
#include "support/screenshot_path.h"

#include <cstdlib>

namespace nurv {
namespace {

// The window of a failed start shows the failure's text, readable and
// selectable, on the light and the dark window background.
TEST(StartupFailureViewTest, ShowsTheSelectableTextOnLightAndDarkWindows) {
    const std::string text =
        "Не удалось запустить приложение: файл /home/user/.config/nurv/backend.txt не читается как текст UTF-8.";
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget host;
        host.resize(640, 400);
        if (dark) {
            QPalette palette = host.palette();
            palette.setColor(QPalette::Window, QColor(0x0F, 0x16, 0x1D));
            palette.setColor(QPalette::WindowText, QColor(0xE6, 0xED, 0xF3));
            host.setPalette(palette);
        }
        host.setAutoFillBackground(true);
        auto* view = new StartupFailureView(text, &host);
        view->resize(host.size());
        host.show();

        auto* label = host.findChild<QLabel*>(QStringLiteral("startupFailureText"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), text);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_EQ(host.findChild<StartupFailureView*>(QStringLiteral("startupFailure")), view);
        EXPECT_TRUE(host.grab().save(testing::screenshotPath(dark ? QStringLiteral("startup_failure_dark")
                                                                  : QStringLiteral("startup_failure_light"))));
    }
}

// The frameless window of a failed start can be closed from the view: its
// close button closes the window that holds it.
TEST(StartupFailureViewTest, TheCloseButtonClosesTheWindow) {
    QWidget host;
    host.resize(640, 400);
    auto* view = new StartupFailureView("Не удалось запустить приложение.", &host);
    view->resize(host.size());
    host.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&host));
    QPushButton* close = view->closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(close->isVisible());
    // No font sign: the cross is drawn, in the window's text colour where its
    // strokes meet, over the background just beside them.
    EXPECT_TRUE(close->text().isEmpty());
    const QColor ink = view->palette().color(QPalette::WindowText);
    QImage shown(close->size(), QImage::Format_ARGB32);
    shown.fill(ink.lightness() > 127 ? Qt::black : Qt::white);
    QPainter onTop(&shown);
    close->render(&onTop, QPoint(), QRegion(), QWidget::DrawChildren);
    onTop.end();
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    const QColor beside = shown.pixelColor(shown.width() / 2 + 3, shown.height() / 2);
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    EXPECT_LT(distance(centre, ink), distance(beside, ink))
        << centre.name().toStdString() << " " << beside.name().toStdString() << " " << ink.name().toStdString();
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(host.isVisible());
}

}  // namespace
}  // namespace nurv
