// The cards and figures of the reports screen: when the day needs a look,
// the card's rows and notices, the control list, the section grid widths,
// the quick buttons, the presets and the period key, and the export cards.

#include "reports/screens/cards/evening_report_card.h"
#include "reports/screens/cards/report_control_list.h"
#include "reports/screens/cards/report_tiles.h"
#include "reports/screens/export/csv_export_panel.h"
#include "reports/screens/reports_screen_figures.h"

#include "core/async/async_completion.h"
#include "core/text/money_format.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "ui/exports/csv_export_card.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace nurv {
namespace {

QString rub(double amount) { return QString::fromStdString(formatRublesExact(Money::fromRoubles(amount))); }

std::vector<QString> rowLabels(const ReportSnapshot& report) {
    std::vector<QString> labels;
    for (const auto& [label, value] : eveningReportCardRows(report)) labels.push_back(label);
    return labels;
}

QString rowValue(const ReportSnapshot& report, const QString& label) {
    for (const auto& [name, value] : eveningReportCardRows(report))
        if (name == label) return value;
    return QStringLiteral("<none>");
}

TEST(ReportCards, WhatMakesTheDayNeedALook) {
    struct Case {
        const char* name;
        ReportSnapshot report;
        bool attention;
        std::vector<QString> notices;
    };
    ReportSnapshot shift;
    shift.active_shifts = 1;
    ReportSnapshot photos;
    photos.pending_photos = 2;
    ReportSnapshot unpaid;
    unpaid.repair_unpaid = Money::fromRoubles(1250);
    unpaid.parts_low = 3;
    const std::vector<Case> table = {
        {"nothing pending",
         ReportSnapshot{},
         false,
         {QStringLiteral("Критичных стоп-факторов для вечернего отчёта нет.")}},
        {"one active shift", shift, true, {QStringLiteral("Активные смены: 1. Перед закрытием дня проверьте кассу.")}},
        {"two photos queued",
         photos,
         true,
         {QStringLiteral("В очереди синхронизации: 2. Отчёт можно смотреть, но день лучше закрывать после синха.")}},
        {"unpaid repairs and low stock",
         unpaid,
         true,
         {QStringLiteral("Неоплаченные ремонты: %1.").arg(rub(1250)), QStringLiteral("Низкие остатки запчастей: 3.")}},
    };
    for (const Case& c : table) {
        EXPECT_EQ(reportNeedsAttention(c.report), c.attention) << c.name;
        EXPECT_EQ(eveningReportCardNotices(c.report), c.notices) << c.name;
        EveningReportCard card(EveningReportCardInputs{c.report, QString(), false, {}, {}, {}});
        auto* state = card.findChild<QLabel*>(QStringLiteral("evening-report-state"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->text(), c.attention ? QStringLiteral("проверить") : QStringLiteral("готов")) << c.name;
    }
}

TEST(ReportCards, ControlListOfTheQueueStockAndRepairs) {
    ReportSnapshot photos;
    photos.pending_photos = 2;
    const std::vector<ReportControlCheck> checks = reportControlChecks(photos);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_FALSE(checks[0].fine);
    EXPECT_EQ(checks[0].title, QStringLiteral("Есть несинхронизированные операции"));
    EXPECT_EQ(checks[0].detail, QStringLiteral("операции: 0, фото: 2"));
    EXPECT_TRUE(checks[1].fine);
    EXPECT_EQ(checks[1].title, QStringLiteral("Критичных остатков нет"));
    EXPECT_EQ(checks[1].detail, QStringLiteral("позиций с остатком 0-1: 0"));
    EXPECT_TRUE(checks[2].fine);
    EXPECT_EQ(checks[2].title, QStringLiteral("Неоплаченных ремонтов по кэшу нет"));
    ReportControlList list(photos);
    EXPECT_EQ(list.findChild<QLabel*>(QStringLiteral("report-control-queue-status"))->text(),
              QStringLiteral("Внимание"));
    EXPECT_EQ(list.findChild<QLabel*>(QStringLiteral("report-control-stock-status"))->text(),
              QStringLiteral("В порядке"));
}

TEST(ReportCards, DepositRowsComeTogether) {
    ReportSnapshot none;
    for (const QString& label : rowLabels(none))
        EXPECT_FALSE(label.startsWith(QStringLiteral("Залоги"))) << label.toStdString();
    ReportSnapshot returned;
    returned.deposit_returned = Money::fromRoubles(500);
    EXPECT_EQ(rowValue(returned, QStringLiteral("Залоги получено")), rub(0));
    EXPECT_EQ(rowValue(returned, QStringLiteral("Залоги возвращено")), rub(500));
    EXPECT_EQ(rowValue(returned, QStringLiteral("Залоги удержано")), rub(0));
    EXPECT_EQ(rowValue(returned, QStringLiteral("Залоги сейчас на руках")), rub(0));
    // "Выручка" is the income total, as the evening report's text and the
    // «Доходы» tile give it: the directions, forfeited deposits and the money
    // held on repairs not paid or booked by hand alike.
    ReportSnapshot revenue;
    revenue.income_total = Money::fromRoubles(1734 + 500.5);
    revenue.rental_revenue = Money::fromRoubles(1000);
    revenue.repair_paid = Money::fromRoubles(200);
    revenue.part_sales = Money::fromRoubles(30);
    revenue.shop_bike_sales = Money::fromRoubles(4);
    revenue.deposit_forfeited = Money::fromRoubles(500);
    revenue.pending_operations = 1;
    revenue.pending_photos = 2;
    EXPECT_EQ(rowValue(revenue, QStringLiteral("Выручка")), rub(2234.5));
    EXPECT_EQ(rowValue(revenue, QStringLiteral("Очередь")), QStringLiteral("операции 3"));
    EXPECT_EQ(rowValue(revenue, QStringLiteral("Велосипеды магазина")), rub(4));
    EXPECT_EQ(rowValue(none, QStringLiteral("Велосипеды магазина")), QStringLiteral("<none>"));
    EXPECT_EQ(rowValue(none, QStringLiteral("Авансы")), QStringLiteral("<none>"));
}

TEST(ReportCards, SectionGridColumnsAndWidths) {
    const std::vector<std::tuple<int, int, int>> table = {{1000, 4, 244}, {150, 1, 150}, {2000, 6, 326}, {418, 2, 205}};
    for (const auto& [width, columns, tile] : table) {
        EXPECT_EQ(reportSectionColumns(width), columns) << width;
        EXPECT_EQ(reportSectionTileWidth(width), tile) << width;
    }
    // A card lays its tiles out at those widths (inner width = card − 28).
    ReportSectionCard card(QStringLiteral("cash"), QStringLiteral("Касса"),
                           {{QStringLiteral("Доходы"), QStringLiteral("1 ₽"), ReportTone::positive, QIcon()},
                            {QStringLiteral("Расходы"), QStringLiteral("2 ₽"), ReportTone::negative, QIcon()}});
    card.resize(1028, card.heightForWidth(1028));
    card.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(card.tiles().size(), 2u);
    EXPECT_EQ(card.tiles()[0]->width(), 244);
    EXPECT_EQ(card.tiles()[1]->x() - card.tiles()[0]->x(), 252);
    EXPECT_EQ(card.tiles()[0]->objectName(), QStringLiteral("report-summary-Доходы"));
}

TEST(ReportCards, OnlyTheSelectedQuickSectionIsFilled) {
    EveningReportCard card(
        EveningReportCardInputs{ReportSnapshot{}, QStringLiteral("stock"), false, [](const QString&) {}, [] {}, [] {}});
    for (const char* key : {"all", "cash", "rental", "service", "stock", "issues"}) {
        auto* button = card.findChild<ReportQuickActionButton*>(QStringLiteral("evening-report-section-") + key);
        ASSERT_NE(button, nullptr) << key;
        EXPECT_EQ(button->selected(), std::string(key) == "stock") << key;
        EXPECT_TRUE(button->isEnabled()) << key;
        EXPECT_EQ(button->width(), kReportQuickButtonWidth);
    }
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("evening-report-cache"))->text(),
              QStringLiteral("по локальному кэшу"));
    EveningReportCard busy(
        EveningReportCardInputs{ReportSnapshot{}, QString(), true, [](const QString&) {}, [] {}, [] {}});
    EXPECT_FALSE(busy.findChild<ReportQuickActionButton*>(QStringLiteral("evening-report-copy"))->isEnabled());
    EXPECT_FALSE(busy.findChild<ReportQuickActionButton*>(QStringLiteral("evening-report-section-all"))->isEnabled());
}

TEST(ReportFigures, PresetsAndThePeriodKey) {
    // Wednesday 11 June 2025, 15:00 in Moscow.
    testing::FakeClock clock(*Instant::parseIso8601("2025-06-11T12:00:00Z"));
    const auto fields = [&](const char* key) {
        const ReportPresetPeriod period = reportPresetPeriod(QString::fromLatin1(key), clock);
        return std::pair(reportPeriodFieldText(period.from), reportPeriodFieldText(period.to));
    };
    EXPECT_EQ(fields("today"), std::pair(QStringLiteral("11.06.2025"), QStringLiteral("11.06.2025")));
    EXPECT_EQ(fields("week"), std::pair(QStringLiteral("05.06.2025"), QStringLiteral("11.06.2025")));
    EXPECT_EQ(fields("month"), std::pair(QStringLiteral("01.06.2025"), QStringLiteral("11.06.2025")));
    EXPECT_EQ(fields("all"), std::pair(QString(), QString()));
    const std::vector<std::tuple<const char*, const char*, const char*>> keys = {
        {"", "", "all"},
        {"", "11.06.2025", ""},
        {"11.06.2025", "11.06.2025", "today"},
        {"5.6.2025", "11.06.2025", "week"},
        {"01.06.2025", "2025-06-11", "month"},
        {"01.06.2025", "10.06.2025", ""},
        {"вчера", "", ""},
    };
    for (const auto& [from, to, key] : keys)
        EXPECT_EQ(reportPeriodKey(QString::fromUtf8(from), QString::fromUtf8(to), clock), QString::fromLatin1(key))
            << from << " .. " << to;
}

TEST(ReportFigures, SectionsShownForTheSelectedKey) {
    ReportSnapshot report;
    EXPECT_EQ(shownReportSections(report, QString()).size(), 5u);
    EXPECT_TRUE(shownReportSections(report, QStringLiteral("issues")).empty());
    ASSERT_EQ(shownReportSections(report, QStringLiteral("stock")).size(), 1u);
    EXPECT_EQ(shownReportSections(report, QStringLiteral("stock")).front().title, QStringLiteral("Склад"));
    // Encashment and advances tiles only above zero; the net's tone follows its sign.
    report.income_total = Money::fromRoubles(100);
    report.expense_total = Money::fromRoubles(300);
    std::vector<QString> captions;
    const std::vector<ReportBlockFigures> blocks = reportSectionBlocks(report);
    for (const ReportFigure& f : blocks.front().figures) captions.push_back(f.caption);
    EXPECT_EQ(captions,
              (std::vector<QString>{QStringLiteral("Доходы"), QStringLiteral("Расходы"),
                                    QStringLiteral("Итог за период"), QStringLiteral("Движение наличных за период"),
                                    QStringLiteral("Текущий остаток наличных")}));
    EXPECT_EQ(blocks.front().figures[2].tone, ReportTone::negative);
    EXPECT_EQ(reportMetricColumns(1281), 5);
    EXPECT_EQ(reportMetricColumns(1280), 3);
    EXPECT_EQ(reportMetricColumns(901), 3);
    EXPECT_EQ(reportMetricColumns(521), 2);
    EXPECT_EQ(reportMetricColumns(520), 1);
}

TEST(CsvExportCards, TextsAndEnabling) {
    CsvExportPanelInputs in;
    in.clients.resize(3);
    in.inventory.resize(2);
    in.services.resize(1);
    const auto texts = [](const CsvExportPanelInputs& inputs) {
        std::vector<std::pair<QString, bool>> shown;
        for (const CsvExportCardRow& row : csvExportCardRows(inputs)) shown.emplace_back(row.text, row.enabled);
        return shown;
    };
    std::vector<std::pair<QString, bool>> shown = texts(in);
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], std::pair(QStringLiteral("3 строки · контакты, карта и дата создания."), true));
    EXPECT_EQ(shown[1], std::pair(QStringLiteral("2 строки · категории, точки и статусы."), true));
    EXPECT_EQ(shown[2], std::pair(QStringLiteral("1 строка · работы, цены и длительность."), true));
    EXPECT_EQ(shown[3], std::pair(QStringLiteral("0 строк · цены и остатки по складу."), true));
    EXPECT_EQ(shown[4], std::pair(QStringLiteral("0 строк · точка, оплата и сотрудник."), true));
    in.allPointsInventory = []() -> QCoro::Task<std::vector<InventoryItemRecord>> { co_return {}; };
    in.historyIncomplete = true;
    shown = texts(in);
    EXPECT_EQ(shown[1].first, QStringLiteral("Все точки · категории, точки и статусы."));
    EXPECT_EQ(shown[4], std::pair(QString::fromUtf8(kExportHistoryIncompleteText), false));
    EXPECT_EQ(shown[5], std::pair(QString::fromUtf8(kExportHistoryIncompleteText), false));
    EXPECT_TRUE(shown[0].second);
    in.busy = true;
    for (const auto& [text, enabled] : texts(in)) EXPECT_FALSE(enabled) << text.toStdString();
    EXPECT_EQ(csvExportCardsPerLine(1420), 3);
    EXPECT_EQ(csvExportCardsPerLine(1419), 2);
    EXPECT_EQ(csvExportCardsPerLine(760), 2);
    EXPECT_EQ(csvExportCardsPerLine(759), 1);
}

// An export runs while the window is resized across a cards-per-line step:
// the same card keeps "Подготовка…" (a second export cannot start) and shows
// the export's end when it comes after the new arrangement; a failure alike.
TEST(CsvExportCards, ARunningExportKeepsItsCardAcrossAResizeAndShowsItsEnd) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failure" : "success");
        QTemporaryDir temp;
        const std::filesystem::path dir = temp.path().toStdString();
        Completion<std::string> encoded;
        std::vector<std::string> notices;
        int encodings = 0;
        CsvExportPanelInputs in;
        in.clients.resize(2);
        in.hooks.choosePath = [&dir](const std::string&, const std::string& name, const std::string&) {
            return std::optional<std::string>((dir / name).string());
        };
        in.hooks.encodeCsvRows = [&encoded, &encodings](Json) -> QCoro::Task<std::string> {
            ++encodings;
            co_return co_await encoded;
        };
        in.hooks.showNotice = [&notices](const std::string& text) { notices.push_back(text); };
        // In a scroll area as the section's frame shows it, in a window
        // taller than the cards.
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto* shown = new CsvExportPanel(in);
        scroll.setWidget(shown);
        CsvExportPanel& panel = *shown;
        scroll.resize(1500, 900);
        scroll.show();
        testing::spinPending();
        const QPointer<CsvExportCard> card =
            panel.findChild<QWidget*>(QStringLiteral("csv-export-clients"))->findChild<CsvExportCard*>();
        ASSERT_FALSE(card.isNull());
        static_cast<void>(card->runCsvExport());
        testing::spinPending();
        ASSERT_TRUE(card->busy());
        scroll.resize(800, 900);
        testing::spinPending();
        ASSERT_FALSE(card.isNull()) << "the card was built anew";
        EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("csv-export-clients"))->findChild<CsvExportCard*>(),
                  card.data());
        EXPECT_TRUE(card->busy());
        static_cast<void>(card->runCsvExport());
        testing::spinPending();
        EXPECT_EQ(encodings, 1);
        if (fails)
            encoded.setError(std::make_exception_ptr(std::runtime_error("disk full")));
        else
            encoded.setValue(std::string("id;name\n"));
        testing::spinPending();
        EXPECT_FALSE(card->busy());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], fails ? std::string("Не удалось сохранить CSV. Попробуйте ещё раз.")
                                    : "CSV сохранен: " + (dir / "nurv_clients.csv").string());
    }
}

}  // namespace
}  // namespace nurv
