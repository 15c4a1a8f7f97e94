// Dialogs built over a themed window and checked in their pixels in the
// light and dark themes (support/legibility_check.h): the advance dialog with
// its date field, whose drop-down is the field's own, not a platform button;
// the knowledge base; the refund receipt question; the drawer adjustment
// after a refusal.

#include "cash/shifts/screens/dialogs/drawer_adjustment_dialogs.h"
#include "cash/shifts/screens/dialogs/encashment_dialog.h"
#include "rentals/changes/screens/refund_receipt_prompt_dialog.h"
#include "rentals/operations/category_registry_fixture.h"
#include "rentals/tariffs/screens/tariff_scheme_editor_dialog.h"
#include "settings/screens/knowledge_base_body.h"
#include "staff/screens/payroll/payroll_advance_dialog.h"
#include "staff/screens/points/point_hours_editor.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/fields/form_drop_down.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/dialog_edge.h"

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/legibility_check.h"
#include "ui/ui_screenshots.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace nurv::testing {
namespace {

using DialogMaker = std::function<std::unique_ptr<QDialog>(QWidget* window)>;

// Every date field with a calendar in the dialog has its drop-down drawn by
// a style sheet (else the platform's square button sits in the rounded field,
// with a black edge in the dark theme).
void expectDateDropDownsStyled(const QDialog& dialog) {
    for (const QDateEdit* date : dialog.findChildren<QDateEdit*>())
        if (date->calendarPopup()) {
            EXPECT_TRUE(legibility::styledBySheet(
                date, {QStringLiteral("QDateEdit::drop-down"), QStringLiteral("QDateTimeEdit::drop-down")}))
                << legibility::nameOf(date).toStdString() << ": the platform's drop-down";
        }
}

// The dialog built over a themed window in either theme, shown, `act` done
// on it (a person's step in the open dialog), written as
// legibility_views_NAME_THEME and checked; the findings, one a line.
std::string findingsOfDialog(const DialogMaker& make, const QString& name,
                             const std::function<void(QDialog&, const QImage&)>& measure = {},
                             const std::function<void(QDialog&)>& act = {}) {
    std::ostringstream report;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        // The application's content gives every dialog its edge.
        DialogEdgeWatch edges(&window);
        registerAppPalette(&window, dark);
        window.resize(1280, 800);
        std::unique_ptr<QDialog> dialog = make(&window);
        dialog->adjustSize();
        dialog->show();
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        spinPending();
        if (act) {
            act(*dialog);
            spinPending();
        }
        const QImage image = renderedAsShown(*dialog);
        const QString where =
            QStringLiteral("legibility_views_%1_%2").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(saveScreenshot(image, where));
        for (const LegibilityFinding& finding : legibilityFindings(*dialog, image))
            report << "\n  " << where.toStdString() << " | " << finding;
        if (measure) {
            SCOPED_TRACE(where.toStdString());
            measure(*dialog, image);
        }
        dialog->reject();
    }
    setAppDarkMode(false);
    return report.str();
}

QCoro::Task<std::string> payableLine(EmployeeRecord, Instant) {
    co_return std::string(
        "К выплате за октябрь 2026: 12\u00a0500\u00a0₽ — аванс не больше этой "
        "суммы.");
}

QCoro::Task<std::string> pointCashLine(RentalPoint point) {
    co_return "В кассе точки «" + point.name + "» по данным сервера: 7\u00a0000\u00a0₽";
}

TEST(LegibilityViewsDialogsTest, TheAdvanceDialogAndItsDateFieldReadInBothThemes) {
    const std::string findings = findingsOfDialog(
        [](QWidget* window) {
            EmployeeRecord employee;
            employee.id = 41;
            employee.name = "Сидоров Пётр";
            const RentalPoint point{3, "Набережная", std::string("5c0f6d2a-8a41-4d3e-9b7f-2e6a1c3d4b5e")};
            PayrollAdvanceDialogInputs in;
            in.employees = {employee};
            in.points = {point};
            in.preselected = point;
            in.today = *Instant::parseIso8601("2026-10-20T12:00:00");
            in.payableLine = payableLine;
            in.pointCashLine = pointCashLine;
            in.confirm = [](PayrollAdvanceRequest) -> QCoro::Task<bool> { co_return true; };
            in.statusText = [] { return std::string(); };
            in.guardedActionRunning = [] { return false; };
            std::unique_ptr<QDialog> dialog = buildPayrollAdvanceDialog(std::move(in), window);
            dialog->findChild<QComboBox*>(QStringLiteral("advance-employee"))->setCurrentIndex(1);
            spinPending();
            dialog->findChild<QLineEdit*>(QStringLiteral("advance-amount"))->setText(QStringLiteral("1500"));
            return dialog;
        },
        QStringLiteral("advance_dialog"),
        [](QDialog& dialog, const QImage&) {
            ASSERT_NE(dialog.findChild<QDateEdit*>(QStringLiteral("advance-date")), nullptr);
            expectDateDropDownsStyled(dialog);
        });
    EXPECT_TRUE(findings.empty()) << findings;
}

// The knowledge base's list and an article: its search field in the theme,
// and its category pictures drawn by the interface fonts.
TEST(LegibilityViewsDialogsTest, TheKnowledgeBaseReadsInBothThemes) {
    const auto knowledgeBase = [](QWidget* window) {
        window->resize(1280, 860);
        return buildKnowledgeBaseDialog(buildKnowledgeBaseBody, KnowledgeBaseStart{}, window);
    };
    // Each article card is as high as its wrapped lines need.
    const auto cardsWhole = [](QDialog& dialog, const QImage&) {
        int cards = 0;
        for (const QPushButton* card : dialog.findChildren<QPushButton*>()) {
            if (!card->objectName().startsWith(QStringLiteral("nurv_kb_")) || !card->isVisibleTo(&dialog)) continue;
            ++cards;
            for (const QLabel* label : card->findChildren<QLabel*>()) {
                if (!label->wordWrap()) continue;
                EXPECT_GE(label->height() + 1, label->heightForWidth(label->width()))
                    << card->objectName().toStdString() << ": \"" << label->text().toStdString() << "\"";
            }
        }
        EXPECT_GT(cards, 3);
    };
    std::string findings = findingsOfDialog(knowledgeBase, QStringLiteral("knowledge_list"), cardsWhole);
    findings += findingsOfDialog(
        [&knowledgeBase](QWidget* window) {
            std::unique_ptr<QDialog> dialog = knowledgeBase(window);
            dialog->show();
            auto* article = dialog->findChild<QPushButton*>(QStringLiteral("nurv_kb_workday_quick_start"));
            if (article != nullptr) QTest::mouseClick(article, Qt::LeftButton);
            spinPending();
            return dialog;
        },
        QStringLiteral("knowledge_article"));
    EXPECT_TRUE(findings.empty()) << findings;
}

// The encashment dialog in the action dialog's frame: its header, and its
// two buttons at the end of the footer, 8 apart; the point and the two
// people are the program's own drop-downs, as in the other forms, and the
// amount field is as high as they are.
TEST(LegibilityViewsDialogsTest, TheEncashmentDialogIsInTheActionDialogFrame) {
    const std::string findings = findingsOfDialog(
        [](QWidget* window) {
            EncashmentDialogInputs in;
            in.points = {RentalPoint{1, "Набережная", "p-1"}, RentalPoint{2, "Заречье", "p-2"}};
            in.point = in.points.front();
            EmployeeRecord vera;
            vera.id = 3;
            vera.name = "Соколова Вера";
            in.employees = {vera};
            in.ownEmployeeId = 3;
            in.shiftNotice = [](const RentalPoint&) { return std::string("Смена открыта: Соколова Вера"); };
            return buildEncashmentDialog(
                in, [](EncashmentChoice) -> QCoro::Task<bool> { co_return false; }, window);
        },
        QStringLiteral("encashment_dialog"),
        [](QDialog& dialog, const QImage&) {
            EXPECT_NE(qobject_cast<ActionDialog*>(&dialog), nullptr);
            const QWidget* footer = dialog.findChild<QWidget*>(QStringLiteral("actionDialogFooter"));
            ASSERT_NE(footer, nullptr);
            ASSERT_NE(dialog.findChild<QWidget*>(QStringLiteral("actionDialogHeader")), nullptr);
            const auto* cancel = footer->findChild<QPushButton*>(QStringLiteral("encashment-cancel"));
            const auto* confirm = footer->findChild<QPushButton*>(QStringLiteral("encashment-confirm"));
            ASSERT_NE(cancel, nullptr);
            ASSERT_NE(confirm, nullptr);
            const QRect left(cancel->mapTo(footer, QPoint(0, 0)), cancel->size());
            const QRect right(confirm->mapTo(footer, QPoint(0, 0)), confirm->size());
            EXPECT_EQ(right.left() - left.right() - 1, 8);
            // The buttons stand at the end of the row, after the room left.
            EXPECT_EQ(footer->width() - 1 - right.right(), 14) << "the footer's own margin";
            EXPECT_GT(left.left(), 14 + 8);
            EXPECT_TRUE(dialog.findChildren<QComboBox*>().isEmpty()) << "a system drop-down";
            const std::vector<std::pair<const char*, QString>> fields = {
                {"encashment-point", QStringLiteral("Набережная")},
                {"encashment-conductor", QStringLiteral("Соколова Вера")},
                {"encashment-taker", QString()}};
            for (const auto& [name, shown] : fields) {
                const auto* field = dialog.findChild<SelectField*>(QString::fromUtf8(name));
                ASSERT_NE(field, nullptr) << name;
                EXPECT_EQ(field->height(), kFormDropDownHeight) << name;
                EXPECT_TRUE(field->isEnabled()) << name;
                EXPECT_EQ(field->shownText(), shown) << name;
            }
            // The amount is as high as the drop-downs beside it (it was 28 px).
            const auto* amount = dialog.findChild<QLineEdit*>(QStringLiteral("encashment-amount"));
            ASSERT_NE(amount, nullptr);
            EXPECT_EQ(amount->height(), kFormDropDownHeight);
        });
    EXPECT_TRUE(findings.empty()) << findings;
}

// The question after a cash refund: its text, narrower than the dialog,
// shows all its lines.
// The tariff's form lies on the dialog's own surface in both themes, its
// units clear of the scroll bar, in a dialog lower than the form.
TEST(LegibilityViewsDialogsTest, TheTariffDialogReadsInBothThemes) {
    const std::string findings = findingsOfDialog(
        [](QWidget* window) {
            // Opened over the application's content, whose theme it takes.
            applyActiveTheme(window);
            auto dialog = std::make_unique<TariffSchemeEditorDialog>(
                categoryTariff("ct_adult_hourly", 60, 30000, 27000, 60, 25000, 22500), true, window);
            return std::unique_ptr<QDialog>(std::move(dialog));
        },
        QStringLiteral("tariff_dialog"), {},
        [](QDialog& dialog) {
            dialog.resize(560, 420);
            spinPending();
        });
    EXPECT_TRUE(findings.empty()) << findings;
}

// The point's hours and site editor: its scrolled column lies on the
// dialog's own surface, so its words read in both themes.
TEST(LegibilityViewsDialogsTest, ThePointHoursEditorReadsInBothThemes) {
    static const testing::FakeClock clock;
    const std::string findings = findingsOfDialog(
        [](QWidget* window) {
            applyActiveTheme(window);
            CatalogEntry entry;
            entry.title = "Заречье";
            entry.properties = Json{{"timezone", "Europe/Moscow"},
                                    {"weekly", Json{{"mon", Json{{"open", "10:00"}, {"close", "21:00"}}}}},
                                    {"exceptions", Json::array()},
                                    {"address", "ул. Набережная, 12"}};
            return std::unique_ptr<QDialog>(new PointHoursEditor(entry, clock, window));
        },
        QStringLiteral("point_hours_editor"), {},
        [](QDialog& dialog) {
            dialog.resize(800, 720);
            spinPending();
        });
    EXPECT_TRUE(findings.empty()) << findings;
}

TEST(LegibilityViewsDialogsTest, TheRefundReceiptQuestionShowsItsWholeText) {
    std::string findings;
    for (const bool unknown : {false, true})
        findings += findingsOfDialog(
            [unknown](QWidget* window) {
                return std::make_unique<RefundReceiptPromptDialog>(Money::fromRoubles(1250.5), unknown, window);
            },
            unknown ? QStringLiteral("refund_receipt_unknown") : QStringLiteral("refund_receipt"),
            [](QDialog& dialog, const QImage&) {
                const auto* text = dialog.findChild<QLabel*>(QStringLiteral("kassa-cash-refund-receipt-text"));
                ASSERT_NE(text, nullptr);
                EXPECT_LE(text->width(), kRefundReceiptTextWidth);
                EXPECT_GE(text->height() + 1, text->heightForWidth(text->width()));
            });
    EXPECT_TRUE(findings.empty()) << findings;
}

// The drawer adjustment refusing an amount: the dialog grows by the
// refusal's line, and its fields keep their height.
TEST(LegibilityViewsDialogsTest, TheDrawerAdjustmentGrowsByItsRefusal) {
    const std::string findings = findingsOfDialog(
        [](QWidget* window) {
            return std::move(buildCashDrawerAdjustmentDialog("Набережная", Money::fromRoubles(4000), window).dialog);
        },
        QStringLiteral("drawer_adjustment_refused"),
        [](QDialog& dialog, const QImage&) {
            const auto* error = dialog.findChild<QLabel*>(QStringLiteral("cash-adjust-error"));
            const auto* reason = dialog.findChild<QPlainTextEdit*>(QStringLiteral("cash-adjust-reason"));
            ASSERT_TRUE(error != nullptr && reason != nullptr);
            EXPECT_TRUE(error->isVisible());
            EXPECT_EQ(reason->height(), reason->maximumHeight());
            EXPECT_GE(dialog.height(), dialog.layout()->totalHeightForWidth(dialog.width()));
        },
        [](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("cash-adjust-counted"))->setText(QStringLiteral("много"));
            dialog.findChild<QPushButton*>(QStringLiteral("cash-adjust-confirm"))->click();
        });
    EXPECT_TRUE(findings.empty()) << findings;
}

}  // namespace
}  // namespace nurv::testing
