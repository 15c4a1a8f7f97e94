/*
 * Turns a repair into a row of the list: cells from one shared set of columns, colours and icon
 * from the repair's state, and handlers for taps and the menu. The headings and the cells come
 * from the same table object, so a column is added or moved in one place. A row's look and menu
 * are fixed when it is built, but its handlers ask for the config again when they run. Double taps
 * and menu choices go through the row menu's dispatcher, which tests the entry afresh against that
 * config.
 */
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

// Trimming serves the test only: a text of spaces gives the placeholder, while any other text is
// shown with its spaces kept. The placeholder is read as UTF-8 because callers pass Cyrillic and
// dashes.
QString repairTextOr(const std::string& text, const char* empty) {
    return trimText(text).empty() ? QString::fromUtf8(empty) : repairRowText(text);
}

// The dash stands both for a missing time and for a text the formatter returns nothing for.
QString repairShortTime(const std::optional<std::string>& text) {
    if (!text) return QStringLiteral("-");
    const std::string shown = formatShortLocalDateTime(std::string_view(*text));
    return shown.empty() ? QStringLiteral("-") : repairRowText(shown);
}

// Zero and negative amounts read as a dash, so a cell never shows "0 ₽".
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

QString repairBikeTitle(const RepairRecord& repair) { return repairTextOr(repair.bike_name, "Без велосипеда"); }

CellContent repairTextContent(const QString& text) {
    CellContent content;
    content.text = text;
    return content;
}

// The key alone picks the colour; the text is only shown. Payment and status keys share the two
// lists, and a key in neither, such as "in_progress", leaves the chip neutral. A new payment or
// status code therefore stays neutral until it is added here.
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

using RepairColumn = ListTableColumn<RepairTableRow>;

// The narrowest content of the columns that keep it whole: a phone, a
// point's usual one-word name, a date over its time, a five-figure amount
// and the widest of the default payment and status chips.
int repairTextWidth(const QString& shown, const QFont& font) {
    return dataListCellWidth(repairTextContent(shown), font);
}

// The date and the time are measured apart because the column lets them wrap onto two lines;
// measuring them as one text would ask for about twice the width.
int repairMomentWidth(const QFont& font) {
    return std::max(repairTextWidth(QStringLiteral("00.00"), font), repairTextWidth(QStringLiteral("00:00"), font));
}

// The amounts are drawn in two styles, plain for services and parts and as a title for the sum, so
// the wider of the two serves all three columns.
int repairAmountWidth(const QFont& font) {
    return std::max(repairTextWidth(QStringLiteral("00 000 ₽"), font),
                    dataListCellWidth(cellTitleSubtitle(QStringLiteral("00 000 ₽")), font));
}

// One key does for all labels, since it sets a colour flag and not the text. An empty list gives
// 0, that is, no minimum.
int repairChipsWidth(const std::vector<std::string>& labels, const QFont& font) {
    int widest = 0;
    for (const std::string& label : labels)
        widest = std::max(widest, dataListCellWidth(repairChipContent(repairRowText(label), "unpaid"), font));
    return widest;
}

// Leaves the content unset, so each caller has to supply it before the column is used. A minimum
// width is likewise the caller's to add; a column without one relies on its share.
RepairColumn repairColumn(const char* heading, int share, const char* key, int maxLines = 1) {
    RepairColumn column;
    column.key = QString::fromLatin1(key);
    column.heading = QString::fromUtf8(heading);
    column.share = share;
    column.maxLines = maxLines;
    column.headingRule = ListHeadingRule::twoLines;
    return column;
}

// A column of one plain text from the repair.
RepairColumn repairTextColumn(const char* heading, int share, const char* key, int maxLines,
                              std::function<QString(const RepairRecord&)> text) {
    RepairColumn column = repairColumn(heading, share, key, maxLines);
    // The reader is moved into the lambda, so the column owns it and outlives this call. It sees
    // the repair only; a column that needs the catalogue prices sets its content from the whole
    // row.
    column.content = [text = std::move(text)](const RepairTableRow& row) {
        return repairTextContent(text(row.repair));
    };
    return column;
}

// An amount column, right-aligned and at least a five-figure amount wide.
RepairColumn repairAmountColumn(const char* heading, const char* key,
                                std::function<CellContent(const RepairTableRow&)> content) {
    RepairColumn column = repairColumn(heading, kAmountFlex, key);
    column.alignment = Qt::AlignRight | Qt::AlignVCenter;
    column.contentWidth = repairAmountWidth;
    column.content = std::move(content);
    return column;
}

// The repairs table's twelve columns. «Сумма»'s split gives way first:
// where the columns' minimums do not fit (at 1 280 px beside the menu), the
// services and parts amounts are left out rather than the table scrolling
// sideways; the card shows them. A date and time take two lines in a
// narrow column, the date over the time; two lines hold a short list of
// services, a longer one reads whole in the hint.
std::vector<RepairColumn> repairColumnTable() {
    // The order of the pushes is the order of the columns. Each push copies the column, so its
    // width, hint and other settings must be complete by then.
    std::vector<RepairColumn> columns;
    RepairColumn client = repairColumn("Клиент", kClientFlex, "client", 2);
    // The sample name is short, so in practice the twelve-character phone sets the minimum; a
    // longer name has two lines to wrap into.
    client.contentWidth = [](const QFont& font) {
        return dataListCellWidth(cellTitleSubtitle(QStringLiteral("Клиент"), QStringLiteral("+70000000000")), font);
    };
    client.content = [](const RepairTableRow& row) {
        return cellTitleSubtitle(repairTextOr(row.repair.client_name, "Клиент не указан"),
                                 repairRowText(trimText(row.repair.client_phone)));
    };
    client.hint = [](const RepairTableRow& row) {
        const std::string phone = trimText(row.repair.client_phone);
        // The line break is added only together with a phone, so a client without one gets no
        // empty second line.
        return repairRowText(row.repair.client_name) +
               (phone.empty() ? QString() : QStringLiteral("\n") + repairRowText(phone));
    };
    columns.push_back(client);

    RepairColumn bike = repairColumn("Велосипеды", kBikeFlex, "bike", 2);
    bike.content = [](const RepairTableRow& row) { return cellTitleSubtitle(repairBikeTitle(row.repair)); };
    columns.push_back(bike);

    columns.push_back(repairTextColumn("Сотрудник", kNameFlex, "employee", 2,
                                       [](const RepairRecord& r) { return repairTextOr(r.admin_name, "—"); }));
    RepairColumn point = repairTextColumn("Точка", kShortFlex, "point", 1,
                                          [](const RepairRecord& r) { return repairTextOr(r.point_name, "-"); });
    point.contentWidth = [](const QFont& font) { return repairTextWidth(QStringLiteral("Набережная"), font); };
    columns.push_back(point);

    RepairColumn services = repairTextColumn("Услуги", kServicesFlex, "services", 2, [](const RepairRecord& r) {
        const std::string text = repairServicesText(r);
        return text.empty() ? QStringLiteral("-") : repairRowText(text);
    });
    // The hint stays empty when there are no services, while the cell shows a dash.
    services.hint = [](const RepairTableRow& row) { return repairRowText(repairServicesText(row.repair)); };
    columns.push_back(services);

    RepairColumn accepted = repairTextColumn("Принят", kShortFlex, "accepted", 2,
                                             [](const RepairRecord& r) { return repairShortTime(r.created_at); });
    accepted.contentWidth = repairMomentWidth;
    columns.push_back(accepted);
    RepairColumn issued = repairTextColumn("Дата выдачи", kShortFlex, "issued_at", 2, [](const RepairRecord& r) {
        // A cancelled repair may carry a closing date too, but that is not a handover, so the date
        // is withheld here.
        return isCancelledRepair(r) ? QStringLiteral("-") : repairShortTime(r.closed_at);
    });
    issued.contentWidth = repairMomentWidth;
    columns.push_back(issued);

    // This amount and the parts amount are worked out from the repair and the row's prices, unlike
    // the sum, which is the repair's stored price.
    RepairColumn serviceTotal = repairAmountColumn("Услуги сумма", "service_total", [](const RepairTableRow& row) {
        return repairTextContent(repairMoneyCell(repairServicesAmount(row.repair, row.prices)));
    });
    serviceTotal.givesWay = true;
    columns.push_back(serviceTotal);
    RepairColumn partsTotal = repairAmountColumn("Запчасти сумма", "parts_total", [](const RepairTableRow& row) {
        return repairTextContent(repairMoneyCell(repairPartsAmount(row.repair, row.prices)));
    });
    partsTotal.givesWay = true;
    columns.push_back(partsTotal);
    columns.push_back(repairAmountColumn("Сумма", "sum", [](const RepairTableRow& row) {
        return cellTitleSubtitle(repairMoneyCell(row.repair.price));
    }));

    RepairColumn payment = repairColumn("Оплата", kShortFlex, "payment");
    payment.contentWidth = [](const QFont& font) {
        std::vector<std::string> payments = {"Не оплачено"};
        // The catalogue is read each time the width is measured, not when the column is made, so
        // renamed or added payment methods are counted at the next measuring.
        for (const auto& [code, label] : currentPaymentMethodCatalog().labels) payments.push_back(label);
        return repairChipsWidth(payments, font);
    };
    payment.content = [](const RepairTableRow& row) {
        return repairChipContent(repairRowText(repairPaymentLabel(row.repair)), repairPaymentChipKey(row.repair));
    };
    columns.push_back(payment);
    RepairColumn status = repairColumn("Статус", kShortFlex, "status");
    status.contentWidth = [](const QFont& font) {
        return repairChipsWidth({"в работе", "готов", "выдан", "отменён"}, font);
    };
    status.content = [](const RepairTableRow& row) {
        // The label and the colour key come from separate functions, so the wording can change
        // without affecting the colour.
        return repairChipContent(repairRowText(repairsListStatusLabel(row.repair)), normalizeRepairStatus(row.repair));
    };
    columns.push_back(status);
    return columns;
}

}  // namespace

// The table is created on the first call and shared by all later ones, so its columns must hold
// nothing that belongs to a single list or repair.
ListTable<RepairTableRow>& repairListTable() {
    // Every list build takes the columns: they are measured once for the
    // font and payment methods in use, from the headings and sample texts.
    static ListTable<RepairTableRow> table(repairColumnTable(), [] {
        // The joined labels tell one set of payment methods from another: two labels "A" and "B"
        // give "|A|B". The separator keeps different splits of the same letters apart, so "AB"
        // alone gives "|AB".
        QString methods;
        for (const auto& [code, label] : currentPaymentMethodCatalog().labels)
            methods += u'|' + QString::fromStdString(label);
        return methods;
    });
    return table;
}

std::vector<WindowsTableColumn> repairTableColumns() { return repairListTable().headings(); }

// The handlers take their own copies of the repair and of the config source, so the row does not
// depend on these arguments once it is returned.
DataListRow buildRepairListRow(const RepairsListConfig& config, const RepairRecord& repair,
                               const RepairCataloguePrices& prices, const RepairsListConfigSource& current) {
    const AppColors& colors = currentAppColors();
    const bool open = isRepairOrderOpen(repair);
    // Any text but blanks in the local state counts as queued, whatever it says.
    const bool queued = !trimText(repair.local_state).empty();
    const std::string status = toLowerText(trimText(repair.status));
    // Both spellings of the ready status are accepted, after trimming and lowering the case, so "
    // Ready " matches as well.
    const bool ready = status == "ready" || status == "repair_ready";
    DataListRow row;
    row.key = QStringLiteral("repair-row-") + QString::number(repair.id);
    row.tableKey = QString::fromLatin1(kRepairTableId);
    // Compared by id, so the row stays selected even when the selected copy of the repair holds
    // older values.
    row.selected = config.selectedRepair && config.selectedRepair->id == repair.id;
    // The first match wins: a queued repair keeps the warning colours even if it is closed or
    // ready, and a closed one is muted whatever its status. An open repair in any other state sets
    // an accent but no background.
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
    // Has to follow the chain above, which would otherwise overwrite the accent of the selected
    // row.
    if (row.selected) row.accent = colors.primaryStrong;
    // The icon follows the same precedence but ignores readiness: an open repair that is ready
    // turns green and keeps the pencil.
    row.leading = queued ? rentalGlyphIcon(RentalGlyph::clock, colors.warning)
                  : open ? rentalGlyphIcon(RentalGlyph::pencil, colors.primary)
                         : rentalGlyphIcon(RentalGlyph::checkCircle, colors.textMuted);
    row.title = repairBikeTitle(repair);
    std::vector<std::string> who;
    // Blank parts are skipped before joining, so a client with only a phone gets no stray
    // separator.
    for (const std::string* text : {&repair.client_name, &repair.client_phone})
        if (!trimText(*text).empty()) who.push_back(*text);
    row.subtitle = repairRowText(joinTexts(who, " · "));

    row.cells = repairListTable().cells(RepairTableRow{repair, prices});

    // The handlers read the config of the moment, kept alive while they run.
    row.onTap = [current, repair] {
        // Selecting works while the list is busy; a config that is gone or has no select operation
        // makes the tap do nothing.
        if (const auto c = current(); c && c->select) c->select(repair);
    };
    row.onDoubleTap = [current, repair] {
        // The dispatcher would refuse "open" on a busy list anyway; testing it first spares
        // building the menu.
        if (const auto c = current(); c && !c->busy) dispatchRepairRowAction(*c, repair, QStringLiteral("open"));
    };
    row.contextActions = buildRepairRowActions(config, repair);
    row.onContextAction = [current, repair](const QString& id) {
        // The entries above were fixed with the row, so one shown enabled may be refused here if
        // the config has changed since. There is no busy test, because "new" and "refresh" must
        // still work then.
        if (const auto c = current()) dispatchRepairRowAction(*c, repair, id);
    };
    return row;
}

}  // namespace nurv
