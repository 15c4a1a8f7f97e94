// The CSV export card and the export button: one export at a time, the busy
// look while it runs, a disabled one that starts nothing, a failure that
// leaves them ready (the card reports it, the button writes it out), and a
// view gone before its export ends.

#include "ui/exports/async_export_button.h"
#include "ui/exports/csv_export_card.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace nurv {
namespace {

// An export that ends when the test says so.
struct HeldExport {
    // Counts the runs that really began, which is how the tests notice a press that should have
    // been ignored.
    int started = 0;
    std::optional<Completion<void>> running;
    // The lambda passes a pointer to a static coroutine, whose frame holds that pointer as a
    // parameter and does not depend on the lambda staying alive. The HeldExport itself must
    // outlive the run.
    std::function<QCoro::Task<void>()> action() {
        return [this]() -> QCoro::Task<void> { return run(this); };
    }
    static QCoro::Task<void> run(HeldExport* held) {
        ++held->started;
        // Each run gets a fresh completion in place of the earlier one, so finish and fail act on
        // the latest run. A test with two runs open has to copy the first completion before
        // starting the second.
        held->running.emplace();
        // The local copy shares its state with the stored one, so it can still be ended after the
        // stored one has been replaced.
        Completion<void> waiting = *held->running;
        co_await waiting;
    }
    // Needs a run to have started, since the optional is empty until then. Events are processed
    // before returning, so the view's own reaction to the end can be checked straight away.
    void finish() {
        running->setValue();
        QCoreApplication::processEvents();
    }
    void fail(const char* text) {
        running->setError(std::make_exception_ptr(StateError(text)));
        QCoreApplication::processEvents();
    }
};

TEST(CsvExportCard, OneExportAtATimeAndAFailureGoesToTheReport) {
    HeldExport held;
    std::vector<std::string> reported;
    CsvExportCardInputs in{QStringLiteral("Клиенты"), QStringLiteral("Все клиенты с телефонами"), true, held.action(),
                           [&reported](std::exception_ptr failure) {
                               // The failure arrives as an exception pointer, so it is thrown
                               // again to read its message.
                               try {
                                   std::rethrow_exception(failure);
                               } catch (const std::exception& error) {
                                   reported.push_back(error.what());
                               }
                           }};
    CsvExportCard card(in);
    card.show();
    QPushButton* button = card.button();
    EXPECT_EQ(button->text(), QStringLiteral("Скачать CSV"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(card.busy());
    // Just the end of the label is compared, which leaves room for something in front of the word
    // while the export runs.
    EXPECT_TRUE(button->text().endsWith(QStringLiteral("Подготовка…")));
    EXPECT_FALSE(button->isEnabled());
    static_cast<void>(card.runCsvExport());  // a second press while it runs
    EXPECT_EQ(held.started, 1);
    held.fail("Не удалось записать файл");
    EXPECT_FALSE(card.busy());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(reported, std::vector<std::string>{"Не удалось записать файл"});
    // After a failure the card must accept a new press; this run succeeds, so the report list
    // keeps its single entry.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(held.started, 2);
    held.finish();
    EXPECT_FALSE(card.busy());
    EXPECT_EQ(reported.size(), 1u);

    in.enabled = false;
    card.setInputs(in);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Скачать CSV"));
    // A direct call goes past the disabled button, which would swallow a click by itself. The card
    // therefore has to refuse on its own.
    static_cast<void>(card.runCsvExport());
    EXPECT_EQ(held.started, 2) << "a disabled card never starts its export";
}

TEST(AsyncExportButton, AFailureIsWrittenOutAndTheButtonIsReadyAgain) {
    HeldExport held;
    AsyncExportButton button(AsyncExportButtonInputs{QStringLiteral("PDF"), appDownloadIcon(), true, held.action()});
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.busy());
    // The button is still busy, so this second click must not raise the count above one.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(held.started, 1);
    ::testing::internal::CaptureStderr();
    // The failure is raised while the error stream is captured, so the line written for it can be
    // read back. This button has no report callback, and the stream is where its failure shows.
    held.fail("нет места на диске");
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Async action failed: нет места на диске"), std::string::npos) << written;
    EXPECT_FALSE(button.busy());
    EXPECT_EQ(button.text(), QStringLiteral("PDF"));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(held.started, 2);
    held.finish();
}

// Both views are destroyed while their exports still wait, and then the exports end. Their
// continuations run without a view and must not touch it.
TEST(AsyncExportButton, AViewGoneBeforeItsExportEndsIsLeftAlone) {
    HeldExport held;
    auto card = std::make_unique<CsvExportCard>(
        CsvExportCardInputs{QStringLiteral("Услуги"), QString(), true, held.action(), {}});
    auto button = std::make_unique<AsyncExportButton>(
        AsyncExportButtonInputs{QStringLiteral("XLSX"), appDownloadIcon(), true, held.action()});
    static_cast<void>(card->runCsvExport());
    // Starting the button's export replaces held.running, so the card's completion is copied
    // first; otherwise that run could no longer be ended.
    Completion<void> first = *held.running;
    static_cast<void>(button->runExportAction());
    card.reset();
    button.reset();
    first.setValue();
    // Ends the second run and processes events, which also lets anything queued by the first one
    // run while both views are gone.
    held.finish();
    EXPECT_EQ(held.started, 2);
}

TEST(CsvExportCard, ScreenshotsIdleAndBusyLightAndDark) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const bool busy : {false, true}) {
            // Declared before the page, so it is destroyed after the card whose action points to
            // it.
            HeldExport held;
            QWidget page;
            testing::fillWithPageBackground(page);
            auto* card = new CsvExportCard(
                CsvExportCardInputs{QStringLiteral("Инвентарь"),
                                    QStringLiteral("Велосипеды и оборудование всех точек с их статусами"),
                                    true,
                                    held.action(),
                                    {}},
                &page);
            card->setGeometry(16, 16, 360, 130);
            // The page is the card plus a margin of 16 on every side: 360 + 32 = 392 wide and 130
            // + 32 = 162 high.
            page.resize(392, 162);
            page.show();
            if (busy) static_cast<void>(card->runCsvExport());
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("csv_export_card_%1_%2")
                                     .arg(busy ? QStringLiteral("busy") : QStringLiteral("idle"),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            EXPECT_TRUE(testing::saveScreenshot(page, name));
            // Ends the held export while its card still exists, so the run is not left waiting
            // when the page goes away.
            if (busy) held.finish();
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
