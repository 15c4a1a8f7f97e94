/*
 * Builds cash command intents, turns them into summaries and checks the widgets made from those:
 * their rows, time lines, icons and button answers. The content is an ordinary widget that reports
 * a choice through a callback, so the tests show it without running a modal dialog. The recovery
 * progress dialog is checked apart, since it must stay open until the code ends it. The last test
 * draws both contents on one page in light and dark mode and puts the light mode back.
 */
#include "cash/shifts/screens/pending_cash_operations_dialog.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// The pictures go to a "screenshots" folder four levels above the test program. The folder is made
// first because saving a pixmap does not create missing directories.
QString cashScreenshotPath(const QString& name) {
    QDir build(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up) build.cdUp();
    build.mkpath(QStringLiteral("screenshots"));
    return build.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

std::vector<PendingCashCommandSummary> summaries(const std::vector<CashCommandIntent>& intents) {
    std::vector<PendingCashCommandSummary> rows;
    for (const CashCommandIntent& intent : intents) rows.push_back(pendingCashCommandSummary(intent));
    return rows;
}

// The waiting command has only its creation time and the refused one only its occurrence time, so
// each row's time line comes from a different field.
std::vector<CashCommandIntent> twoIntents() {
    CashCommandIntent waiting;
    waiting.operationId = "c0c0c0c0-0000-4000-8000-000000000001";
    waiting.label = "Закрытие смены · Центр";
    waiting.createdAt = Instant::parseIso8601("2026-05-01T18:05:00");
    CashCommandIntent refused;
    refused.operationId = "c0c0c0c0-0000-4000-8000-000000000002";
    refused.label = "Корректировка кассы · Центр · 50 ₽";
    refused.occurredAt = Instant::parseIso8601("2026-05-01T18:10:00");
    refused.refused = true;
    return {waiting, refused};
}

TEST(PendingCashOperationsDialog, TheButtonsAnswer) {
    std::vector<bool> answers;
    std::unique_ptr<QWidget> view(
        buildPendingCashOperationsContent(summaries(twoIntents()), [&](bool value) { answers.push_back(value); }));
    view->show();
    ASSERT_NE(view->findChild<QWidget*>(QStringLiteral("pending-cash-operation-c0c0c0c0-0000-4000-8000-000000000002")),
              nullptr);
    // The content does not close itself on an answer, so both buttons can be clicked in turn.
    // Closing answers false and synchronising answers true, in the order of the clicks.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pending-cash-operations-close")), Qt::LeftButton);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pending-cash-operations-sync")), Qt::LeftButton);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    bool refusedShown = false;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Сервер отклонил операцию."))) refusedShown = true;
    }
    EXPECT_TRUE(refusedShown);
}

TEST(PendingCashOperationsDialog, TheTimeLineTakesMillisecondsAndMicrosecondsWhenThereAreAny) {
    struct Case {
        const char* occurred;
        const char* created;
        const char* text;
    };
    // The occurrence time wins over the creation time, which is used when the first is absent. The
    // fraction has at least three digits, so ".5" becomes ".500" and a whole second ".000"; six
    // are written only when there are microseconds, as in ".512034".
    const Case cases[] = {
        {"2025-06-01T14:03:27.512", nullptr, "2025-06-01 14:03:27.512"},
        {"2025-06-01T14:03:27.512034", nullptr, "2025-06-01 14:03:27.512034"},
        {"2025-06-01T14:03:27", "2025-06-01T10:00:00", "2025-06-01 14:03:27.000"},
        {nullptr, "2025-06-01T10:00:00.5", "2025-06-01 10:00:00.500"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        PendingCashCommandSummary command;
        if (c.occurred != nullptr) command.occurredAt = Instant::parseIso8601(c.occurred);
        if (c.created != nullptr) command.createdAt = Instant::parseIso8601(c.created);
        EXPECT_EQ(pendingCashCommandTimeText(command), c.text) << (c.occurred ? c.occurred : "none");
    }
}

// A command with no time keeps the empty line between its status and id;
// the waiting and the refused rows keep their order, icons and lines.
TEST(PendingCashOperationsDialog, RowsInTheirOrderWithTheirOwnIconsAndLines) {
    std::vector<CashCommandIntent> intents = twoIntents();
    // This command had no other time, so its time text is now empty. The two line breaks in a row
    // expected below are that empty line.
    intents[0].createdAt.reset();
    std::unique_ptr<QWidget> view(buildPendingCashOperationsContent(summaries(intents), {}, nullptr, 1000));
    const QList<QLabel*> details = view->findChildren<QLabel*>(QStringLiteral("pending-cash-operation-detail"));
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[0]->text(), QStringLiteral("Ожидается проверка серверной квитанции и актуального остатка "
                                                 "кассы.\n\nc0c0c0c0-0000-4000-8000-000000000001"));
    EXPECT_TRUE(details[1]->text().startsWith(QStringLiteral("Сервер отклонил операцию.")));
    const QList<QLabel*> icons = view->findChildren<QLabel*>(QStringLiteral("pending-cash-operation-icon"));
    ASSERT_EQ(icons.size(), 2);
    EXPECT_FALSE(icons[0]->pixmap().isNull()) << "a waiting command shows the clock";
    EXPECT_FALSE(icons[1]->pixmap().isNull()) << "a refused command shows the drawn warning";
    // The warning has to be a picture, not a character in the label's text, which would depend on
    // the fonts installed.
    EXPECT_TRUE(icons[1]->text().isEmpty());
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The list is capped at 600 for the 1000 passed when the content was built, so a long list
    // scrolls instead of growing the dialog.
    EXPECT_EQ(scroll->maximumHeight(), 600);
}

TEST(PendingCashOperationsDialog, TheProgressDialogStaysOpenOnEscape) {
    CashRecoveryProgressDialog dialog(nullptr);
    dialog.show();
    // Escape rejects an ordinary QDialog and hides it. Here it must have no effect; finish is what
    // closes the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Восстановление кассы"));
    dialog.finish();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(PendingCashOperationsDialog, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget page;
        registerAppPalette(&page, dark);
        // A plain QWidget may leave its background unpainted, so filling is turned on and the
        // Window colour is set to the theme's surface for the picture.
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, currentAppColors().surface);
        page.setPalette(palette);
        auto* column = new QVBoxLayout(&page);
        column->addWidget(buildPendingCashOperationsContent(summaries(twoIntents()), {}, &page));
        column->addWidget(buildCashRestoreProgressContent(&page));
        page.resize(560, 420);
        page.show();
        const QString name = dark ? QStringLiteral("pending_cash_commands_dialog_dark")
                                  : QStringLiteral("pending_cash_commands_dialog_light");
        EXPECT_TRUE(page.grab().save(cashScreenshotPath(name)));
    }
    // The dark pass runs last, so the shared mode is reset for the tests that follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
