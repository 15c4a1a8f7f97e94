/*
 * Turns a group of rental records, or an occupied bike without a rental, into the DataListRow the
 * list shows. The cells come from one shared column table whose functions read a RentalTableRow,
 * which carries either a group with its cash index or a bike. The two build functions then add
 * colours, icon and height, and for a rental its callbacks. The order of the columns is a contract
 * with the list's delegate, which paints into the card and status cells by index.
 */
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

// 7 gives "07"; a longer number stays whole, since rightJustified pads but does not cut here.
QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

// Has to hold the same words that rentalPaymentStateText returns, because the payment column's
// width is measured from this list.
const QStringList& rentalPaymentStateTexts() {
    static const QStringList texts = {QStringLiteral("Частично оплачен"), QStringLiteral("Оплачен"),
                                      QStringLiteral("Не оплачен")};
    return texts;
}

using RentalColumn = ListTableColumn<RentalTableRow>;

CellContent dashCell() {
    CellContent content;
    content.text = QStringLiteral("-");
    return content;
}

CellContent pointCell(const std::string& name) {
    const std::string point = trimText(name);
    CellContent content;
    content.text = point.empty() ? QStringLiteral("-") : toQString(point);
    return content;
}

// The record a rental row shows in most columns; none in a busy bike's row.
const RentalRecord* shownRecord(const RentalTableRow& row) {
    // The pointer leads into the caller's group and is valid no longer than that group.
    return row.group ? &primaryRentalRecord(*row.group) : nullptr;
}

// Narrower than the test behind rentalRowTint: an annulled record or one with a local state does
// not count here, even when isRentalRecordOverdue says yes.
bool statusIsOverdue(const RentalRecord& record, const Instant& now) {
    return !isRentalAnnulled(record) && !hasLocalState(record) && isRentalRecordOverdue(record, now);
}

// A held cash deposit shows as a line under the status, which is then in
// the danger colour when overdue; otherwise the status is a chip.
CellContent statusCell(const RentalRecord& record, const Instant& now) {
    const QString text = toQString(rentalStatusText(record, now));
    CellContent content;
    content.text = text;
    if (hasHeldCashDeposit(record)) {
        content.subtitle = QStringLiteral("Залог ") + toQString(formatRublesExact(record.deposit_amount));
        return content;
    }
    const bool overdue = statusIsOverdue(record, now);
    RowValueChip chip{text};
    chip.alert = overdue;
    // A record with a local state gets neither flag, since statusIsOverdue is false for it as
    // well.
    chip.accent = !overdue && !hasLocalState(record);
    content.chip = chip;
    return content;
}

RentalColumn column(const char* heading, int share, const char* key) {
    RentalColumn column;
    column.key = QString::fromLatin1(key);
    column.heading = QString::fromUtf8(heading);
    column.share = share;
    return column;
}

// A record's time column: its cell from the stored time, a dash in a busy
// bike's row.
RentalColumn dateColumn(const char* heading, const char* key, std::optional<std::string> RentalRecord::*time) {
    RentalColumn date = column(heading, 2, key);
    // The member pointer is captured by value because the function lives on in the column table
    // after this call returns.
    date.content = [time](const RentalTableRow& row) {
        const RentalRecord* p = shownRecord(row);
        return p ? rentalDateCellContent(p->*time) : dashCell();
    };
    return date;
}

// The narrowest «Точка» and «Оплата» go: a point's usual one-word name and
// the widest payment method over its payment state (at 1 280 px
// «Наличные» had 66 of the 71 px it needs).
int pointContentWidth(const QFont& font) {
    CellContent point;
    point.text = QStringLiteral("Набережная");
    return dataListCellWidth(point, font);
}

int paymentContentWidth(const QFont& font) {
    // Tries each method with each state, as either line of the cell may be the wider one. An empty
    // catalogue gives 0.
    int payment = 0;
    for (const auto& [code, label] : currentPaymentMethodCatalog().labels)
        for (const QString& state : rentalPaymentStateTexts())
            payment = std::max(payment, dataListCellWidth(cellTitleSubtitle(toQString(label), state), font));
    return payment;
}

// The rentals table's columns; the card column's share (2 of 22) holds its
// title and sort arrow, its icon is painted by the list's delegate.
std::vector<RentalColumn> rentalColumnTable() {
    // Positions count: card is 0 and status is 8, as kRentalCardCell and kRentalStatusCell say. A
    // column added before status needs that constant moved too, or the contract button lands in
    // another cell.
    std::vector<RentalColumn> columns;
    RentalColumn card = column("Карта", 2, "card");
    card.content = [](const RentalTableRow&) { return CellContent{}; };
    card.hint = [](const RentalTableRow& row) {
        const RentalRecord* p = shownRecord(row);
        return p && p->has_card ? QStringLiteral("Клубная карта есть") : QStringLiteral("Клубной карты нет");
    };
    columns.push_back(card);

    RentalColumn client = column("Клиент", 3, "client");
    client.content = [](const RentalTableRow& row) {
        const RentalRecord* p = shownRecord(row);
        if (!p) return dashCell();
        const std::string name = trimText(p->client_name);
        return cellTitleSubtitle(name.empty() ? QStringLiteral("Клиент не указан") : toQString(name),
                                 toQString(p->client_phone));
    };
    columns.push_back(client);

    RentalColumn bike = column("Велосипед", 4, "bike");
    bike.content = [](const RentalTableRow& row) {
        if (row.group)
            return cellTitleSubtitle(toQString(rentalGroupItemsTitle(*row.group)),
                                     toQString(rentalGroupItemsSubtitle(*row.group)));
        // A row without a group must have its bike: the pointer is followed unchecked here and in
        // the point column.
        const InventoryItemRecord& item = *row.busyBike;
        const std::string name = trimText(item.name);
        return cellTitleSubtitle(
            name.empty() ? QStringLiteral("Велосипед #") + QString::number(item.id) : toQString(name),
            toQString(inventoryCategoryKeyOfItem(item)));
    };
    columns.push_back(bike);

    RentalColumn point = column("Точка", 2, "point");
    point.contentWidth = pointContentWidth;
    point.content = [](const RentalTableRow& row) {
        return pointCell(row.group ? shownRecord(row)->point_name : row.busyBike->point_name);
    };
    columns.push_back(point);

    columns.push_back(dateColumn("Старт", "start", &RentalRecord::start_time));
    columns.push_back(dateColumn("Финиш", "finish", &RentalRecord::end_time));

    // The surcharge line under the amount is the one in the warning colour.
    RentalColumn sum = column("Сумма", 2, "sum");
    sum.alignment = Qt::AlignRight | Qt::AlignVCenter;
    sum.content = [](const RentalTableRow& row) {
        if (!row.group) return dashCell();
        // The cash index is followed unchecked from here on, so a row with a group has to bring
        // one; a busy bike's row has already left with a dash.
        const Money total = rentalGroupKeptAmount(*row.group);
        const Money surcharge = rentalGroupSurchargeTotal(*row.cash, *row.group);
        CellContent content =
            cellTitleSubtitle(total.isPositive() ? toQString(formatRublesExact(total)) : QStringLiteral("-"));
        if (surcharge.isPositive())
            content.subtitle = QStringLiteral("доплата ") + toQString(formatRublesExact(surcharge));
        return content;
    };
    sum.colour = [](const RentalTableRow& row) -> std::optional<AppColorRole> {
        // The same test that sets the subtitle, so the warning colour is given when there is a
        // surcharge line to carry it.
        if (row.group && rentalGroupSurchargeTotal(*row.cash, *row.group).isPositive()) return &AppColors::warning;
        return std::nullopt;
    };
    sum.colourPart = CellColourPart::subtitle;
    columns.push_back(sum);

    RentalColumn payment = column("Оплата", 2, "payment");
    payment.contentWidth = paymentContentWidth;
    payment.content = [](const RentalTableRow& row) {
        const RentalRecord* p = shownRecord(row);
        if (!p) return dashCell();
        // The methods are worked out for the whole group from the cash index; the shown record's
        // own payment type stands in when that gives nothing.
        std::string methods = rentalPaymentMethodsText(*row.cash, *row.group);
        if (methods.empty()) methods = paymentMethodShownLabel(p->payment_type);
        return cellTitleSubtitle(toQString(methods), rentalPaymentStateText(*p));
    };
    payment.colour = [](const RentalTableRow& row) -> std::optional<AppColorRole> {
        const RentalRecord* p = shownRecord(row);
        if (!p) return std::nullopt;
        const QString state = rentalPaymentStateText(*p);
        // Compares the visible words. If a state were reworded in rentalPaymentStateText alone, it
        // would fall to the last branch and take the warning colour of a partial payment.
        if (state == u"Оплачен") return &AppColors::success;
        return state == u"Не оплачен" ? &AppColors::danger : &AppColors::warning;
    };
    columns.push_back(payment);

    RentalColumn status = column("Статус", 3, "status");
    status.content = [](const RentalTableRow& row) {
        if (row.group) return statusCell(rentalGroupStatusRecord(*row.group), row.now);
        CellContent content;
        // The delegate paints these words again over this chip in the light theme, so both texts
        // have to change together.
        content.text = QStringLiteral("нет проката");
        content.chip = RowValueChip{content.text};
        return content;
    };
    status.hint = [](const RentalTableRow& row) {
        const RentalRecord* p = shownRecord(row);
        if (!p || !hasHeldCashDeposit(*p)) return QString();
        return QStringLiteral("Денежный залог получен: ") + toQString(formatRublesExact(p->deposit_amount)) +
               QStringLiteral(" · ") + toQString(paymentMethodLabel(p->deposit_method));
    };
    status.colour = [](const RentalTableRow& row) -> std::optional<AppColorRole> {
        if (!row.group) return std::nullopt;
        const RentalRecord& record = rentalGroupStatusRecord(*row.group);
        // Without a held deposit the status is a chip whose alert flag already marks an overdue
        // record, so the colour is left to the plain text form.
        if (hasHeldCashDeposit(record) && statusIsOverdue(record, row.now)) return &AppColors::danger;
        return std::nullopt;
    };
    columns.push_back(status);
    return columns;
}

}  // namespace

// Built on the first call and shared from then on, so the column functions must not keep anything
// that belongs to a single row.
ListTable<RentalTableRow>& rentalListTable() {
    // Every row takes the columns: they are measured once for the font and
    // payment methods in use, not once a row.
    static ListTable<RentalTableRow> table(rentalColumnTable(), [] {
        // A catalogue with the one label "Наличные" gives "|Наличные". Adding, renaming or
        // reordering methods changes this text, which is the sign that the measured widths no
        // longer fit.
        QString methods;
        for (const auto& [code, label] : currentPaymentMethodCatalog().labels) methods += u'|' + toQString(label);
        return methods;
    });
    return table;
}

std::vector<WindowsTableColumn> rentalTableColumns() { return rentalListTable().headings(); }

// The first match wins, so the order is the ranking: one overdue record among finished ones tints
// the whole row as overdue, and an unpaid one outranks a local state.
RentalRowTint rentalRowTint(const RentalGroup& group, const Instant& now) {
    if (anyRecord(group, [&](const RentalRecord& r) { return isRentalRecordOverdue(r, now); })) {
        return RentalRowTint::overdue;
    }
    if (anyRecord(group, isRentalUnpaid)) return RentalRowTint::unpaid;
    if (anyRecord(group, hasLocalState)) return RentalRowTint::savedLocally;
    // Needs each record finished, unlike the tests above, which one record can meet. A group
    // without records would also end here, as all_of is true for an empty range.
    if (std::all_of(group.records.begin(), group.records.end(), isRentalFinished)) return RentalRowTint::finished;
    return RentalRowTint::running;
}

RentalTintColors rentalTintColors(RentalRowTint tint) {
    const AppColors& c = currentAppColors();
    const auto pick = [&](unsigned light, unsigned lightSelected, QColor dark, QColor border) {
        // The dark theme has no separate selected shade; it is derived by raising the brightness
        // to 135 percent, so a value of 100 becomes 135.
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
            // Shares its dark base and border with the unpaid tint; darkening it keeps the two
            // backgrounds apart.
            return pick(0xFFF7E6, 0xFFE8BF, c.warningTint.darker(110), c.warning);
        case RentalRowTint::finished:
            return pick(0xDDF8E7, 0xC6F2D8, c.successTint, c.success);
        case RentalRowTint::running:
            // Leaves the switch for the return below, which would also answer for a value outside
            // the enum.
            break;
    }
    return pick(0xE8F5FF, 0xD1EBFF, c.primaryTint, c.primary);
}

// Time over day and month, in local time: hour 9, minute 5, day 7 and month 3 give "09:05" over
// "07.03". The year is not shown. A missing or unreadable time gives dashes of the same shape
// instead of an error.
CellContent rentalDateCellContent(const std::optional<std::string>& text) {
    std::optional<Instant> moment;
    if (text && !trimText(*text).empty()) moment = parseFlexibleDate(*text);
    // Second try, for text the flexible parser did not take; blank text arrives here as well,
    // having skipped the first.
    if (!moment && text) moment = Instant::parseIso8601(trimText(*text));
    if (!moment) return cellTitleSubtitle(QStringLiteral("--:--"), QStringLiteral("--.--"));
    const CalendarFields f = moment->toLocal().fields();
    return cellTitleSubtitle(twoDigits(f.hour) + QLatin1Char(':') + twoDigits(f.minute),
                             twoDigits(f.day) + QLatin1Char('.') + twoDigits(f.month));
}

QString rentalPaymentStateText(const RentalRecord& record) {
    const std::string status = normalizedKey(record.payment_status);
    // Checked before isRentalUnpaid, so a partial status keeps its own label whatever that test
    // would say.
    if (status == "partial" || status == "partially_paid") return QStringLiteral("Частично оплачен");
    const bool paidWord =
        status.empty() || status == "paid" || status == "closed" || status == "оплачен" || status == "оплачено";
    // Both must agree: an empty status counts as a paid word and leaves the answer to
    // isRentalUnpaid, while an unknown word reads as not paid even if that test is false.
    if (!isRentalUnpaid(record) && paidWord) return QStringLiteral("Оплачен");
    return QStringLiteral("Не оплачен");
}

// The delegate's tall callback has to give the same answer as this test, which also sets the
// height in buildRentalListRow; otherwise the space laid out and the row's own height differ.
bool rentalListRowIsTall(const RentalGroup& group) { return hasHeldCashDeposit(primaryRentalRecord(group)); }

DataListRow buildRentalListRow(const std::shared_ptr<const RentalsScreenConfig>& shared, const RentalGroup& group,
                               const RentalCashIndex& cash, const Instant& now) {
    const RentalsScreenConfig& config = *shared;
    const AppColors& colors = currentAppColors();
    const RentalRecord& p = primaryRentalRecord(group);
    DataListRow row;
    // The prefix keeps rental keys apart from the "busy_bike_" keys in the same table.
    row.key = QStringLiteral("rental_row_") + toQString(rentalGroupingKey(p));
    row.tableKey = QString::fromLatin1(kRentalTableId);
    row.selected = isRentalGroupSelected(config.selectedRental ? &*config.selectedRental : nullptr, group);
    row.dense = true;
    if (rentalListRowIsTall(group)) row.height = kRentalTallRowHeight;

    const RentalTintColors tint = rentalTintColors(rentalRowTint(group, now));
    row.background = tint.background;
    row.selectedBackground = tint.selected;
    row.accent = tint.border;

    // The icon ranks differently from the tint: a local state comes first, then finished, then
    // overdue. A group with both an overdue record and a local state therefore has the overdue
    // background and the clock icon.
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

    // Carries bare pointers to the caller's group and cash index, so both must be alive during
    // this call.
    row.cells = rentalListTable().cells(RentalTableRow{&group, &cash, now, nullptr});

    // The callbacks run long after this function returns, when the caller's group may be gone.
    // They share this one copy and hold the config through its shared pointer.
    const auto kept = std::make_shared<const RentalGroup>(group);
    if (config.selectRental) {
        row.onTap = [shared, kept] { shared->selectRental(primaryRentalRecord(*kept)); };
    }
    // The busy flag is read while the row is built, so a change of it reaches double taps once the
    // row is built again.
    if (!config.busy && config.openRental) {
        row.onDoubleTap = [shared, kept] { shared->openRental(kept->records); };
    }
    row.contextActions = buildRentalRowActions(config, group);
    // Set without a condition; the id is passed on to dispatchRentalRowAction with the same config
    // and group copy.
    row.onContextAction = [shared, kept](const QString& id) { dispatchRentalRowAction(*shared, *kept, id); };
    return row;
}

// Sets no callbacks, so this row brings no tap, double tap or menu action of its own.
DataListRow buildBusyBikeRow(const InventoryItemRecord& bike) {
    const AppColors& colors = currentAppColors();
    DataListRow row;
    row.key = QStringLiteral("busy_bike_") + QString::number(bike.id);
    row.tableKey = QString::fromLatin1(kRentalTableId);
    row.dense = true;
    row.background = pickLightOrDarkColor(rgb(0xFFFBEB), colors.warningTint);
    // The same colour twice, so selecting the row does not change its background.
    row.selectedBackground = row.background;
    row.accent = colors.warning;
    row.leading = rentalGlyphIcon(RentalGlyph::warning, colors.warning);
    // No group, no cash index and a default time: the column functions branch on the missing group
    // before they would use the other two.
    row.cells = rentalListTable().cells(RentalTableRow{nullptr, nullptr, Instant(), &bike});
    return row;
}

}  // namespace nurv
