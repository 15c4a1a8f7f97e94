#include "rentals/screens/list/rental_list_rows.h"

#include "cache/lists/cached_rental_tests.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/rules/rental_row_texts.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "rentals/screens/list/rental_row_actions.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/windows_table_columns.h"
#include "ui/theme/app_colors.h"

#include <QFont>

#include <algorithm>
#include <memory>

namespace nurv {
namespace {

QColor rgb(unsigned value) { return QColor::fromRgb(value); }

bool anyRecord(const RentalGroup& group, auto test) {
    return std::any_of(group.records.begin(), group.records.end(), test);
}

bool hasLocalState(const RentalRecord& record) { return !trimText(record.local_state).empty(); }

QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

CellContent statusCell(const RentalRecord& record, const Instant& now) {
    const QString text = toQString(rentalStatusText(record, now));
    const bool overdue = !isRentalAnnulled(record) && !hasLocalState(record) && isRentalRecordOverdue(record, now);
    if (hasHeldCashDeposit(record)) {
        CellContent content;
        content.text = text;
        content.subtitle = QStringLiteral("Залог ") + toQString(formatRublesExact(record.deposit_amount));
        if (overdue) content.color = currentAppColors().danger;
        return content;
    }
    CellContent content;
    RowValueChip chip{text};
    chip.alert = overdue;
    chip.accent = !overdue && !hasLocalState(record);
    content.text = text;
    content.chip = chip;
    return content;
}

const QStringList& rentalPaymentStateTexts() {
    static const QStringList texts = {QStringLiteral("Частично оплачен"), QStringLiteral("Оплачен"),
                                      QStringLiteral("Не оплачен")};
    return texts;
}

// The narrowest each column goes, from what it shows: a heading's longest
// word, a point's usual one-word name and the widest payment method over
// its payment state (at 1 280 px «Наличные» had 66 of the 71 px it needs).
std::vector<int> rentalColumnMinimums(const std::vector<WindowsTableColumn>& columns) {
    const QFont base;
    CellContent point;
    point.text = QStringLiteral("Набережная");
    int payment = 0;
    for (const auto& [code, label] : currentPaymentMethodCatalog().labels)
        for (const QString& state : rentalPaymentStateTexts())
            payment = std::max(payment, dataListCellWidth(cellTitleSubtitle(toQString(label), state), base));
    std::vector<int> minimums;
    for (const WindowsTableColumn& column : columns) {
        int content = 0;
        if (column.sortKey == QStringLiteral("point")) content = dataListCellWidth(point, base);
        if (column.sortKey == QStringLiteral("payment")) content = payment;
        minimums.push_back(std::max(windowsTableHeadingWidth(column, column.sortKey.has_value()), content));
    }
    return minimums;
}

}  // namespace

std::vector<WindowsTableColumn> rentalTableColumns() {
    // Every row takes the columns: they are measured once for the font and
    // payment methods in use, not once a row. The header and the rows share
    // the table's default widths; the card column's share (2 of 22) holds
    // its title and sort arrow.
    static MeasuredTableColumns measured(
        [] {
            const auto column = [](const char* title, int flex, const char* key,
                                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
                return WindowsTableColumn{QString::fromUtf8(title), flex, QString::fromLatin1(key), alignment};
            };
            return std::vector<WindowsTableColumn>{column("Карта", 2, "card"),
                                                   column("Клиент", 3, "client"),
                                                   column("Велосипед", 4, "bike"),
                                                   column("Точка", 2, "point"),
                                                   column("Старт", 2, "start"),
                                                   column("Финиш", 2, "finish"),
                                                   column("Сумма", 2, "sum", Qt::AlignRight | Qt::AlignVCenter),
                                                   column("Оплата", 2, "payment"),
                                                   column("Статус", 3, "status")};
        },
        rentalColumnMinimums);
    QString methods;
    for (const auto& [code, label] : currentPaymentMethodCatalog().labels) methods += u'|' + toQString(label);
    return measured.columns(methods);
}

RentalRowTint rentalRowTint(const RentalGroup& group, const Instant& now) {
    if (anyRecord(group, [&](const RentalRecord& r) { return isRentalRecordOverdue(r, now); })) {
        return RentalRowTint::overdue;
    }
    if (anyRecord(group, isRentalUnpaid)) return RentalRowTint::unpaid;
    if (anyRecord(group, hasLocalState)) return RentalRowTint::savedLocally;
    if (std::all_of(group.records.begin(), group.records.end(), isRentalFinished)) return RentalRowTint::finished;
    return RentalRowTint::running;
}

RentalTintColors rentalTintColors(RentalRowTint tint) {
    const AppColors& c = currentAppColors();
    const auto pick = [&](unsigned light, unsigned lightSelected, QColor dark, QColor border) {
        QColor darkSelected = dark.lighter(135);
        return RentalTintColors{pickLightOrDarkColor(rgb(light), dark),
                                pickLightOrDarkColor(rgb(lightSelected), darkSelected), border};
    };
    switch (tint) {
        case RentalRowTint::overdue:
            return pick(0xFFE7E7, 0xFFD2D2, c.dangerTint, c.danger);
        case RentalRowTint::unpaid:
            return pick(0xFFF8D8, 0xFFEEA8, c.warningTint, c.warning);
        case RentalRowTint::savedLocally:
            return pick(0xFFF7E6, 0xFFE8BF, c.warningTint.darker(110), c.warning);
        case RentalRowTint::finished:
            return pick(0xDDF8E7, 0xC6F2D8, c.successTint, c.success);
        case RentalRowTint::running:
            break;
    }
    return pick(0xE8F5FF, 0xD1EBFF, c.primaryTint, c.primary);
}

CellContent rentalDateCellContent(const std::optional<std::string>& text) {
    std::optional<Instant> moment;
    if (text && !trimText(*text).empty()) moment = parseFlexibleDate(*text);
    if (!moment && text) moment = Instant::parseIso8601(trimText(*text));
    if (!moment) return cellTitleSubtitle(QStringLiteral("--:--"), QStringLiteral("--.--"));
    const CalendarFields f = moment->toLocal().fields();
    return cellTitleSubtitle(twoDigits(f.hour) + QLatin1Char(':') + twoDigits(f.minute),
                             twoDigits(f.day) + QLatin1Char('.') + twoDigits(f.month));
}

QString rentalPaymentStateText(const RentalRecord& record) {
    const std::string status = normalizedKey(record.payment_status);
    if (status == "partial" || status == "partially_paid") return QStringLiteral("Частично оплачен");
    const bool paidWord =
        status.empty() || status == "paid" || status == "closed" || status == "оплачен" || status == "оплачено";
    if (!isRentalUnpaid(record) && paidWord) return QStringLiteral("Оплачен");
    return QStringLiteral("Не оплачен");
}

bool rentalListRowIsTall(const RentalGroup& group) { return hasHeldCashDeposit(primaryRentalRecord(group)); }

DataListRow buildRentalListRow(const std::shared_ptr<const RentalsScreenConfig>& shared, const RentalGroup& group,
                               const RentalCashIndex& cash, const Instant& now) {
    const RentalsScreenConfig& config = *shared;
    const AppColors& colors = currentAppColors();
    const RentalRecord& p = primaryRentalRecord(group);
    DataListRow row;
    row.key = QStringLiteral("rental_row_") + toQString(rentalGroupingKey(p));
    row.tableKey = QString::fromLatin1(kRentalTableId);
    row.selected = isRentalGroupSelected(config.selectedRental ? &*config.selectedRental : nullptr, group);
    row.dense = true;
    if (rentalListRowIsTall(group)) row.height = kRentalTallRowHeight;

    const RentalTintColors tint = rentalTintColors(rentalRowTint(group, now));
    row.background = tint.background;
    row.selectedBackground = tint.selected;
    row.accent = tint.border;

    const bool allFinished = std::all_of(group.records.begin(), group.records.end(), isRentalFinished);
    if (anyRecord(group, hasLocalState))
        row.leading = rentalGlyphIcon(RentalGlyph::clock, colors.warning);
    else if (allFinished)
        row.leading = rentalGlyphIcon(RentalGlyph::checkCircle, colors.success);
    else if (anyRecord(group, [&](const RentalRecord& r) { return isRentalRecordOverdue(r, now); })) {
        row.leading = rentalGlyphIcon(RentalGlyph::warning, colors.danger);
    } else {
        row.leading = rentalGlyphIcon(RentalGlyph::bike, colors.primary);
    }

    const std::vector<WindowsTableColumn> columns = rentalTableColumns();
    const auto add = [&](CellContent content, QString hover = {}) {
        row.cells.push_back(tableColumnCell(columns[row.cells.size()], std::move(content), std::move(hover)));
    };
    // The card icon itself is painted by the list's delegate.
    add(CellContent{}, p.has_card ? QStringLiteral("Клубная карта есть") : QStringLiteral("Клубной карты нет"));
    const std::string client = trimText(p.client_name);
    add(cellTitleSubtitle(client.empty() ? QStringLiteral("Клиент не указан") : toQString(client),
                          toQString(p.client_phone)));
    add(cellTitleSubtitle(toQString(rentalGroupItemsTitle(group)), toQString(rentalGroupItemsSubtitle(group))));
    const std::string point = trimText(p.point_name);
    CellContent pointCell;
    pointCell.text = point.empty() ? QStringLiteral("-") : toQString(point);
    add(pointCell);
    add(rentalDateCellContent(p.start_time));
    add(rentalDateCellContent(p.end_time));
    const Money total = rentalGroupKeptAmount(group);
    const Money surcharge = rentalGroupSurchargeTotal(cash, group);
    CellContent sum = cellTitleSubtitle(total.isPositive() ? toQString(formatRublesExact(total)) : QStringLiteral("-"));
    if (surcharge.isPositive()) {
        // The surcharge line is the one in the warning colour.
        sum.subtitle = QStringLiteral("доплата ") + toQString(formatRublesExact(surcharge));
        sum.subtitleColor = colors.warning;
    }
    add(sum);
    std::string methods = rentalPaymentMethodsText(cash, group);
    if (methods.empty()) methods = paymentMethodShownLabel(p.payment_type);
    const QString state = rentalPaymentStateText(p);
    add(cellTitleSubtitle(
        toQString(methods), state,
        state == u"Оплачен" ? colors.success : (state == u"Не оплачен" ? colors.danger : colors.warning)));
    QString depositHint;
    if (hasHeldCashDeposit(p)) {
        depositHint = QStringLiteral("Денежный залог получен: ") + toQString(formatRublesExact(p.deposit_amount)) +
                      QStringLiteral(" · ") + toQString(paymentMethodLabel(p.deposit_method));
    }
    add(statusCell(rentalGroupStatusRecord(group), now), depositHint);

    const auto kept = std::make_shared<const RentalGroup>(group);
    if (config.selectRental) {
        row.onTap = [shared, kept] { shared->selectRental(primaryRentalRecord(*kept)); };
    }
    if (!config.busy && config.openRental) {
        row.onDoubleTap = [shared, kept] { shared->openRental(kept->records); };
    }
    row.contextActions = buildRentalRowActions(config, group);
    row.onContextAction = [shared, kept](const QString& id) { dispatchRentalRowAction(*shared, *kept, id); };
    return row;
}

DataListRow buildBusyBikeRow(const InventoryItemRecord& bike) {
    const AppColors& colors = currentAppColors();
    DataListRow row;
    row.key = QStringLiteral("busy_bike_") + QString::number(bike.id);
    row.tableKey = QString::fromLatin1(kRentalTableId);
    row.dense = true;
    row.background = pickLightOrDarkColor(rgb(0xFFFBEB), colors.warningTint);
    row.selectedBackground = row.background;
    row.accent = colors.warning;
    row.leading = rentalGlyphIcon(RentalGlyph::warning, colors.warning);
    const std::vector<WindowsTableColumn> columns = rentalTableColumns();
    const auto add = [&](CellContent content, QString hover = {}) {
        row.cells.push_back(tableColumnCell(columns[row.cells.size()], std::move(content), std::move(hover)));
    };
    const auto dash = [] {
        CellContent c;
        c.text = QStringLiteral("-");
        return c;
    };
    add(CellContent{}, QStringLiteral("Клубной карты нет"));
    add(dash());
    const std::string name = trimText(bike.name);
    add(cellTitleSubtitle(name.empty() ? QStringLiteral("Велосипед #") + QString::number(bike.id) : toQString(name),
                          toQString(inventoryCategoryKeyOfItem(bike))));
    const std::string point = trimText(bike.point_name);
    CellContent pointCell;
    pointCell.text = point.empty() ? QStringLiteral("-") : toQString(point);
    add(pointCell);
    for (int i = 0; i < 4; ++i) add(dash());
    CellContent chip;
    chip.text = QStringLiteral("нет проката");
    chip.chip = RowValueChip{chip.text};
    add(chip);
    return row;
}

}  // namespace nurv
