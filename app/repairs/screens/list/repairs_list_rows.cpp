#include "repairs/screens/list/repairs_list_rows.h"

#include "cache/records/repair_order_open.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "repairs/screens/list/repair_row_actions.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/windows_table_columns.h"
#include "ui/theme/app_colors.h"

#include <QFont>

namespace nurv {

namespace {

QString repairRowText(const std::string& text) { return QString::fromStdString(text); }

QString repairTextOr(const std::string& text, const char* empty) {
    return trimText(text).empty() ? QString::fromUtf8(empty) : repairRowText(text);
}

QString repairShortTime(const std::optional<std::string>& text) {
    if (!text) return QStringLiteral("-");
    const std::string shown = formatShortLocalDateTime(std::string_view(*text));
    return shown.empty() ? QStringLiteral("-") : repairRowText(shown);
}

QString repairMoneyCell(Money amount) {
    return amount.isPositive() ? repairRowText(formatRublesExact(amount)) : QStringLiteral("-");
}

// The columns' shares of the row, the headings' and the cells' alike (the
// minimums below keep a phone and the amounts whole): at 1 600 px a bike's
// model name shows whole on two lines.
constexpr int kClientFlex = 6;
constexpr int kBikeFlex = 6;
constexpr int kNameFlex = 5;
constexpr int kServicesFlex = 6;
constexpr int kAmountFlex = 5;
constexpr int kShortFlex = 4;

CellContent repairTextContent(const QString& text) {
    CellContent content;
    content.text = text;
    return content;
}

CellContent repairChipContent(const QString& text, const std::string& key) {
    CellContent content;
    content.text = text;
    RowValueChip chip{text};
    chip.accent = key == "ready" || key == "issued" || key == "cash" || key == "card" || key == "transfer" ||
                  key == "client_balance" || key == "online";
    chip.alert = key == "unpaid" || key == "cancelled";
    content.chip = chip;
    return content;
}

// The narrowest each column goes, from what it shows: its heading in two
// lines at most, a phone, a point's usual one-word name, a date over its
// time, a five-figure amount and the widest of the default payment and
// status chips.
std::vector<int> repairColumnMinimums(const std::vector<WindowsTableColumn>& columns) {
    const QFont base;
    const auto text = [&](const QString& shown) { return dataListCellWidth(repairTextContent(shown), base); };
    const auto chips = [&](const std::vector<std::string>& labels) {
        int widest = 0;
        for (const std::string& label : labels)
            widest = std::max(widest, dataListCellWidth(repairChipContent(repairRowText(label), "unpaid"), base));
        return widest;
    };
    const PaymentMethodCatalog& catalog = currentPaymentMethodCatalog();
    std::vector<std::string> payments = {"Не оплачено"};
    for (const auto& [code, label] : catalog.labels) payments.push_back(label);
    const int moment = std::max(text(QStringLiteral("00.00")), text(QStringLiteral("00:00")));
    const int amount = std::max(text(QStringLiteral("00 000 ₽")),
                                dataListCellWidth(cellTitleSubtitle(QStringLiteral("00 000 ₽")), base));
    const std::vector<int> content = {
        dataListCellWidth(cellTitleSubtitle(QStringLiteral("Клиент"), QStringLiteral("+70000000000")), base),
        0,
        0,
        text(QStringLiteral("Набережная")),
        0,
        moment,
        moment,
        amount,
        amount,
        amount,
        chips(payments),
        chips({"в работе", "готов", "выдан", "отменён"})};
    std::vector<int> minimums;
    for (std::size_t i = 0; i < columns.size(); ++i)
        minimums.push_back(std::max(windowsTableNarrowHeadingWidth(columns[i]), i < content.size() ? content[i] : 0));
    return minimums;
}

}  // namespace

std::vector<WindowsTableColumn> repairTableColumns() {
    // Every list build takes the columns: they are measured once for the
    // font and payment methods in use, from the headings and sample texts.
    // The header and the rows share the table's default widths.
    static MeasuredTableColumns measured(
        [] {
            const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
            const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
            // «Сумма»'s split gives way first: where the columns' minimums do not
            // fit (at 1 280 px beside the menu), the services and parts amounts are
            // left out rather than the table scrolling sideways; the card shows them.
            return std::vector<WindowsTableColumn>{
                {QStringLiteral("Клиент"), kClientFlex, QStringLiteral("client"), left},
                {QStringLiteral("Велосипеды"), kBikeFlex, QStringLiteral("bike"), left},
                {QStringLiteral("Сотрудник"), kNameFlex, QStringLiteral("employee"), left},
                {QStringLiteral("Точка"), kShortFlex, QStringLiteral("point"), left},
                {QStringLiteral("Услуги"), kServicesFlex, QStringLiteral("services"), left},
                {QStringLiteral("Принят"), kShortFlex, QStringLiteral("accepted"), left},
                {QStringLiteral("Дата выдачи"), kShortFlex, QStringLiteral("issued_at"), left},
                {QStringLiteral("Услуги сумма"), kAmountFlex, QStringLiteral("service_total"), right, 0, true},
                {QStringLiteral("Запчасти сумма"), kAmountFlex, QStringLiteral("parts_total"), right, 0, true},
                {QStringLiteral("Сумма"), kAmountFlex, QStringLiteral("sum"), right},
                {QStringLiteral("Оплата"), kShortFlex, QStringLiteral("payment"), left},
                {QStringLiteral("Статус"), kShortFlex, QStringLiteral("status"), left}};
        },
        repairColumnMinimums);
    QString methods;
    for (const auto& [code, label] : currentPaymentMethodCatalog().labels)
        methods += u'|' + QString::fromStdString(label);
    return measured.columns(methods);
}

DataListRow buildRepairListRow(const RepairsListConfig& config, const RepairRecord& repair,
                               const RepairCataloguePrices& prices, const RepairsListConfigSource& current) {
    const AppColors& colors = currentAppColors();
    const bool open = isRepairOrderOpen(repair);
    const bool queued = !trimText(repair.local_state).empty();
    const std::string status = toLowerText(trimText(repair.status));
    const bool ready = status == "ready" || status == "repair_ready";
    DataListRow row;
    row.key = QStringLiteral("repair-row-") + QString::number(repair.id);
    row.tableKey = QString::fromLatin1(kRepairTableId);
    row.selected = config.selectedRepair && config.selectedRepair->id == repair.id;
    if (queued) {
        row.background = colors.warningTint;
        row.accent = colors.warning;
    } else if (!open) {
        row.background = colors.surfaceMuted;
        row.accent = colors.textMuted;
    } else if (ready) {
        row.background = colors.successTint;
        row.accent = colors.success;
    } else {
        row.accent = colors.primary;
    }
    row.selectedBackground = colors.primaryTint;
    if (row.selected) row.accent = colors.primaryStrong;
    row.leading = queued ? rentalGlyphIcon(RentalGlyph::clock, colors.warning)
                  : open ? rentalGlyphIcon(RentalGlyph::pencil, colors.primary)
                         : rentalGlyphIcon(RentalGlyph::checkCircle, colors.textMuted);
    row.title = repairTextOr(repair.bike_name, "Без велосипеда");
    std::vector<std::string> who;
    for (const std::string* text : {&repair.client_name, &repair.client_phone})
        if (!trimText(*text).empty()) who.push_back(*text);
    row.subtitle = repairRowText(joinTexts(who, " · "));

    // Each cell as wide as its heading, measured for the font in use.
    const std::vector<WindowsTableColumn> headings = repairTableColumns();
    const auto add = [&](CellContent content, int lines = 1, QString hover = {}) {
        row.cells.push_back(tableColumnCell(headings[row.cells.size()], std::move(content), std::move(hover), lines));
    };
    const std::string phone = trimText(repair.client_phone);
    add(cellTitleSubtitle(repairTextOr(repair.client_name, "Клиент не указан"), repairRowText(phone)), 2,
        repairRowText(repair.client_name) + (phone.empty() ? QString() : QStringLiteral("\n") + repairRowText(phone)));
    add(cellTitleSubtitle(row.title), 2);
    add(repairTextContent(repairTextOr(repair.admin_name, "—")), 2);
    add(repairTextContent(repairTextOr(repair.point_name, "-")));
    // Two lines hold a short list; a longer one reads whole in the hint.
    const std::string services = repairServicesText(repair);
    add(repairTextContent(services.empty() ? QStringLiteral("-") : repairRowText(services)), 2,
        services.empty() ? QString() : repairRowText(services));
    // A date and time take two lines in a narrow column, the date over the time.
    add(repairTextContent(repairShortTime(repair.created_at)), 2);
    add(repairTextContent(isCancelledRepair(repair) ? QStringLiteral("-") : repairShortTime(repair.closed_at)), 2);
    add(repairTextContent(repairMoneyCell(repairServicesAmount(repair, prices))));
    add(repairTextContent(repairMoneyCell(repairPartsAmount(repair, prices))));
    add(cellTitleSubtitle(repairMoneyCell(Money::fromRoubles(repair.price))));
    add(repairChipContent(repairRowText(repairPaymentLabel(repair)), repairPaymentChipKey(repair)));
    add(repairChipContent(repairRowText(repairsListStatusLabel(repair)), normalizeRepairStatus(repair)));

    // The handlers read the config of the moment, kept alive while they run.
    row.onTap = [current, repair] {
        if (const auto c = current(); c && c->select) c->select(repair);
    };
    row.onDoubleTap = [current, repair] {
        if (const auto c = current(); c && !c->busy) dispatchRepairRowAction(*c, repair, QStringLiteral("open"));
    };
    row.contextActions = buildRepairRowActions(config, repair);
    row.onContextAction = [current, repair](const QString& id) {
        if (const auto c = current()) dispatchRepairRowAction(*c, repair, id);
    };
    return row;
}

}  // namespace nurv
