// The staff review rows: the level label, colour and tint ("CRITICAL" is no
// level the rows know), the bold rules (0 / 3), money as whole roubles, the
// journal data line, the rows' keys and opening, the cancellation's entry,
// and a screenshot of the rows.

#include "settings/screens/control_centre/employee_review_rows.h"

#include "ui/kit/hover_hint_wrapper.h"
#include "ui/theme/app_colors.h"

#include "dialog_screenshots.h"
#include "support/drawn_icon.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Takes the same reader the server's answer goes through, so a field a test leaves out shows up as
// that reader's default and not as a value chosen here.
EmployeeReviewSummary summaryOf(const Json& value) { return readEmployeeReviewSummary(value); }

TEST(EmployeeReviewRowsTest, LevelsAndCells) {
    // Only the id and the name are given. The missing level must read as the normal one and the
    // missing score as 0, which together make "Норма · 0"; the missing reasons give the hint its
    // fallback sentence instead of an empty string.
    const EmployeeReviewSummary bare = summaryOf(Json{{"employee_id", "e-1"}, {"employee_name", "Вера"}});
    EXPECT_EQ(reviewControlText(bare), "Норма · 0");
    EXPECT_EQ(reviewControlHint(bare), "Подозрительных отклонений не найдено");
    // The level match is case-sensitive: in capitals the word falls back to the normal label and
    // the success colour, while the lower-case "critical" further down reads "Проверить".
    const EmployeeReviewSummary capitals = summaryOf(Json{{"employee_id", "e-2"}, {"risk_level", "CRITICAL"}});
    EXPECT_EQ(reviewLevelLabel(capitals.riskLevel), "Норма");
    EXPECT_EQ(reviewLevelColor(capitals.riskLevel), currentAppColors().success);
    // Label and colour agree for these two rows, but the tint does not: about 0.025 for a row with
    // no level and 0.08 for one with an unknown level. The tint therefore cannot be worked out
    // from the label or the colour. The tolerance of 0.005 absorbs rounding in QColor and still
    // keeps the two values apart. Both rows are built with an empty callback.
    EmployeeReviewTableRow normal(bare, {});
    EmployeeReviewTableRow shouting(capitals, {});
    EXPECT_NEAR(normal.tint().alphaF(), 0.025, 0.005);
    EXPECT_NEAR(shouting.tint().alphaF(), 0.08, 0.005);
    // Refunds are left out on purpose of the cells below: with 3 cancellations, none of them in
    // cash, and 1 payment correction, both pair cells start with 0 and differ only in their second
    // number.
    const EmployeeReviewSummary critical = summaryOf(Json{{"employee_id", "e-3"},
                                                          {"risk_level", "critical"},
                                                          {"risk_score", 87},
                                                          {"risk_reasons", Json::array({"Отмены", "Возвраты"})},
                                                          {"cash_cancellations", 0},
                                                          {"cancellations", 3},
                                                          {"cash_cancellation_amount", -1500.6},
                                                          {"payment_corrections", 1}});
    EXPECT_EQ(reviewControlText(critical), "Проверить · 87");
    EXPECT_EQ(reviewControlHint(critical), "Отмены\nВозвраты");
    const auto cells = reviewRowCells(critical);
    // The pair is cash cancellations over all cancellations. Three cancellations without a cash
    // one do not make it bold, so the total must not be what decides.
    EXPECT_EQ(cells[4], (std::pair<std::string, bool>{"0 / 3", false}));
    // A fraction is kept with two digits after a comma: -1500.6 gives "-1 500,60 ₽", whereas the
    // whole 2500 in the next test shows none. The thousands gap and the gap before the sign are
    // both no-break spaces, so an ordinary space in either place fails the comparison. A negative
    // amount is not bold.
    EXPECT_EQ(cells[5], (std::pair<std::string, bool>{"-1\u00a0500,60\u00a0₽", false}));
    // This cell also starts with 0 and is bold all the same, because of the single correction. The
    // bold rule belongs to the column and is not shared with the cancellations cell.
    EXPECT_EQ(cells[7], (std::pair<std::string, bool>{"0 / 1", true}));
    int opened = 0;
    // The row reports through its callback, and the counter shows that one click calls it exactly
    // once. The button's object name ends in the employee id, which is how the window tests find
    // it too.
    EmployeeReviewTableRow row(critical, [&] { ++opened; });
    auto* control = row.findChild<QPushButton*>(QStringLiteral("employee-review-control-e-3"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(), QStringLiteral("Проверить · 87"));
    // The reasons as the hover hint above the button, not a plain tooltip.
    const auto* hint = control->findChild<HoverHintWrapper*>();
    // Stops here when the hint is missing, since the next line reads through the pointer.
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->message(), QStringLiteral("Отмены\nВозвраты"));
    control->click();
    EXPECT_EQ(opened, 1);
}

TEST(EmployeeReviewRowsTest, AuditAndCancellationRows) {
    // No actor, action or object label is set, so the heading further down has nothing but its
    // fallbacks to show.
    ActivityJournalEntry entry;
    entry.idText = "41";
    entry.description = "Отмена проката";
    entry.searchText = "Отмена проката №12";
    entry.reason = "Клиент передумал";
    entry.entityType = "rentals";
    entry.entityId = "r-12";
    // The search text begins with the description word for word, so a journal data line would tell
    // nothing new and is dropped. The text set next has the same words in lower case after the
    // number; that no longer counts as a repeat, and the line appears first of two.
    EXPECT_EQ(auditRowDetails(entry).size(), 1u);  // no journal data line
    entry.searchText = "№12 отмена проката";
    const std::vector<AuditDetailLine> lines = auditRowDetails(entry);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Данные журнала: №12 отмена проката");
    EXPECT_EQ(auditRowHeading(entry), "Операция · —");
    std::vector<std::string> openedIds;
    // The list is shared by both kinds of row in this test: this one adds an entity id, the
    // cancellation row later adds an action, and so the last check looks at the back of the list.
    EmployeeAuditEntryRow row(entry, [&](EmployeeAuditEntry e) { openedIds.push_back(e.entityId); });
    EXPECT_EQ(row.objectName(), QStringLiteral("employee-audit-41"));
    ASSERT_NE(row.findChild<QLabel*>(QStringLiteral("employee-audit-reason-41")), nullptr);
    row.findChild<QPushButton*>(QStringLiteral("employee-audit-open-41"))->click();
    EXPECT_EQ(openedIds, std::vector<std::string>{"r-12"});
    // The entry still has its entity type and id, yet without a callback the row is not openable:
    // having a target is not enough.
    EXPECT_FALSE(EmployeeAuditEntryRow(entry).openable());

    const EmployeeReviewSummary summary =
        summaryOf(Json{{"employee_id", "e-1"}, {"employee_name", "Вера"}, {"point_name", "Центральная"}});
    const EmployeeCancellationItem cash = readEmployeeCancellationItem(Json{{"operation_id", "op-9"},
                                                                            {"kind", "repair_cancel"},
                                                                            {"entity_type", "repairs"},
                                                                            {"entity_id", "rp-9"},
                                                                            {"is_cash", true},
                                                                            {"amount", 2500}});
    // The dash is the part the JSON gives no value for; a missing part keeps its place in the line
    // instead of being skipped.
    EXPECT_EQ(cancellationLineText(cash), "Ремонт · — · наличные · 2\u00a0500\u00a0₽");
    // The entry is put together from two sources, the employee's summary and the cancelled
    // operation. With no role in the summary the actor becomes "Сотрудник", and the search text is
    // the operation id, not the entity id.
    const EmployeeAuditEntry opened = cancellationAuditEntry(summary, cash);
    EXPECT_EQ(opened.action, "Отменил ремонт");
    EXPECT_EQ(opened.description, "Ремонт: отмена, наличные, 2\u00a0500\u00a0₽");
    EXPECT_EQ(opened.actorRole, "Сотрудник");
    EXPECT_EQ(opened.searchText, "op-9");
    EXPECT_EQ(opened.entityId, "rp-9");
    // A missing is_cash is its own case: it must not be read as cash or as any other way of
    // paying.
    EXPECT_EQ(cancellationPaymentText(readEmployeeCancellationItem(Json{{"kind", "rental_cancel"}})),
              "способ не указан");
    // Here the click goes to the row itself and not to a button inside it, unlike the journal row
    // above.
    EmployeeAuditCancellationRow cancelRow(summary, cash, [&](EmployeeAuditEntry e) { openedIds.push_back(e.action); });
    EXPECT_EQ(cancelRow.objectName(), QStringLiteral("employee-cancel-op-9"));
    QTest::mouseClick(&cancelRow, Qt::LeftButton);
    EXPECT_EQ(openedIds.back(), "Отменил ремонт");
}

// "Открыть операцию" carries the drawn arrow, not a desktop's icon.
TEST(EmployeeReviewRowsTest, TheOpenButtonShowsADrawnIconInBothThemes) {
    ActivityJournalEntry entry;
    entry.idText = "41";
    entry.description = "Отмена проката";
    entry.entityType = "rentals";
    entry.entityId = "r-12";
    // The row is built inside the loop, after the theme is switched, so each pass checks an icon
    // made under that theme.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        EmployeeAuditEntryRow row(entry, [](EmployeeAuditEntry) {});
        EXPECT_TRUE(testing::showsDrawnIcon(row.findChild<QPushButton*>(QStringLiteral("employee-audit-open-41"))));
    }
    // The theme is global to the process, so it is put back to light for the tests that run after
    // this one. The check in the loop is not fatal and cannot skip this line.
    setAppDarkMode(false);
}

TEST(EmployeeReviewRowsTest, Screenshots) {
    testing::saveDialogScreenshots(
        [](QWidget* window) {
            // The dialog is held by a unique_ptr until it is returned, and everything created with
            // a bare new below is handed to one of its layouts, through which the dialog becomes
            // the owner.
            auto dialog = std::make_unique<QDialog>(window);
            auto* column = new QVBoxLayout(dialog.get());
            auto* chips = new QHBoxLayout;
            chips->addWidget(
                new ReviewSummaryChip(QStringLiteral("Сотрудников"), QStringLiteral("3"), currentAppColors().primary));
            chips->addWidget(new ReviewSummaryChip(QStringLiteral("Требуют внимания"), QStringLiteral("2"),
                                                   currentAppColors().danger));
            chips->addStretch(1);
            column->addLayout(chips);
            column->addWidget(new EmployeeReviewTableHeader);
            // One row for each look: critical, warning, and an employee with no level or score at
            // all.
            const Json rows[] = {
                Json{{"employee_id", "e-1"},
                     {"employee_name", "Соколова Вера"},
                     {"point_name", "Центральная"},
                     {"operations", 42},
                     {"cancellations", 5},
                     {"cash_cancellations", 3},
                     {"cash_cancellation_amount", 4500},
                     {"risk_level", "critical"},
                     {"risk_score", 87}},
                Json{{"employee_id", "e-2"},
                     {"employee_name", "Егоров Павел"},
                     {"point_name", "Парк Горького"},
                     {"operations", 17},
                     {"refunds", 2},
                     {"risk_level", "warning"},
                     {"risk_score", 41}},
                Json{{"employee_id", "e-3"},
                     {"employee_name", "Ким Анна"},
                     {"point_name", "Набережная"},
                     {"operations", 8}},
            };
            for (const Json& value : rows) column->addWidget(new EmployeeReviewTableRow(summaryOf(value), [] {}));
            ActivityJournalEntry entry;
            entry.idText = "41";
            entry.action = "Отменил прокат";
            entry.description = "Отмена проката №12";
            entry.reason = "Клиент передумал";
            entry.objectLabel = "Прокат №12";
            entry.entityType = "rentals";
            entry.entityId = "r-12";
            column->addWidget(new EmployeeAuditEntryRow(entry, [](EmployeeAuditEntry) {}));
            // Uses the first employee's summary again, so the cancellation belongs to a person
            // already in the picture.
            column->addWidget(
                new EmployeeAuditCancellationRow(summaryOf(rows[0]),
                                                 readEmployeeCancellationItem(Json{{"operation_id", "op-9"},
                                                                                   {"kind", "rental_cancel"},
                                                                                   {"entity_id", "r-9"},
                                                                                   {"is_cash", true},
                                                                                   {"amount", 1500}}),
                                                 [](EmployeeAuditEntry) {}));
            dialog->setMinimumSize(1200, 520);
            return dialog;
        },
        QStringLiteral("employee_review_rows"));
}

}  // namespace
}  // namespace nurv
