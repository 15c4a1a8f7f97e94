#include "cash/shifts/screens/pending_cash_operations_dialog.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nurv {
namespace {

QString cashScreenshotPath(const QString& name) {
    QDir build(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up) build.cdUp();
    build.mkpath(QStringLiteral("screenshots"));
    return build.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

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
        buildPendingCashOperationsContent(twoIntents(), [&](bool value) { answers.push_back(value); }));
    view->show();
    ASSERT_NE(view->findChild<QWidget*>(QStringLiteral("pending-cash-operation-c0c0c0c0-0000-4000-8000-000000000002")),
              nullptr);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pending-cash-operations-close")), Qt::LeftButton);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pending-cash-operations-sync")), Qt::LeftButton);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    bool refusedShown = false;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Сервер отклонил операцию."))) refusedShown = true;
    }
    EXPECT_TRUE(refusedShown);
}

TEST(PendingCashOperationsDialog, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget page;
        registerAppPalette(&page, dark);
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, currentAppColors().surface);
        page.setPalette(palette);
        auto* column = new QVBoxLayout(&page);
        column->addWidget(buildPendingCashOperationsContent(twoIntents(), {}, &page));
        column->addWidget(buildCashRestoreProgressContent(&page));
        page.resize(560, 420);
        page.show();
        const QString name =
            dark ? QStringLiteral("pending_cash_operations_dark") : QStringLiteral("pending_cash_operations_light");
        EXPECT_TRUE(page.grab().save(cashScreenshotPath(name)));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
