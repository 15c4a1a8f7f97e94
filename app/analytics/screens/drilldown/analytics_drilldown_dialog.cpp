/*
 * Turns one figure of a report into a scrollable dialog that explains it. openAnalyticsDrilldown
 * filters the source rows once, then hands the dialog a builder that calls
 * buildAnalyticsDrilldownContent, which picks the sections for the kind. The add helpers append to
 * one shared vertical layout, so the order of calls is the order on screen. Headers can mix
 * numbers from the snapshot with sizes of the filtered lists, while the rows below them come from
 * the lists alone and are cut at kDrilldownRowLimit.
 */
#include "analytics/screens/drilldown/analytics_drilldown_dialog.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Each line becomes a horizontal layout whose title takes the spare width, which pushes the amount
// to the right edge. An empty vector adds nothing.
void addMetricLines(QVBoxLayout* column, const std::vector<MetricLine>& lines) {
    const AppColors& c = currentAppColors();
    for (const MetricLine& line : lines) {
        auto* row = new QHBoxLayout;
        row->addWidget(analyticsLabel(analyticsText(line.first), c.text, 13), 1);
        QLabel* value = analyticsLabel(analyticsMoney(line.second), c.text, 13, 800);
        value->setObjectName(QStringLiteral("analytics_drilldown_metric"));
        // Every value label here has the same object name, so the property carries the line's
        // title to tell one amount from another.
        value->setProperty("label", analyticsText(line.first));
        // The amount stays on one line; a long title beside it has to give way instead.
        value->setWordWrap(false);
        row->addWidget(value);
        // Adding the layout passes it to the column, and its labels become children of the widget
        // that the column lays out.
        column->addLayout(row);
    }
}

// A dialog may hold several headers under this one object name: the revenue kind adds two.
void addHeader(QVBoxLayout* column, const QString& text) {
    QLabel* header = analyticsLabel(text, currentAppColors().text, 14, 800);
    header->setObjectName(QStringLiteral("analytics_drilldown_header"));
    column->addWidget(header);
}

void addNote(QVBoxLayout* column, const QString& text) {
    QLabel* note = analyticsLabel(text, currentAppColors().textMuted, 13);
    note->setObjectName(QStringLiteral("analytics_drilldown_note"));
    column->addWidget(note);
}

// A row of the drill-down: its mark (a drawn icon, else the sign of the
// text), title, subtitle and amount.
void addEntry(QVBoxLayout* column, const QIcon& icon, const QString& sign, const QString& title,
              const QString& subtitle, Money value) {
    const AppColors& c = currentAppColors();
    // The row is a widget and not a bare layout, so it can carry an object name. It has no parent
    // until the addWidget at the end hands it to the column's widget.
    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("analytics_drilldown_row"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 2, 0, 2);
    // A null icon is what selects the text sign. Rentals and repairs pass an icon with an empty
    // sign, expenses pass QIcon() with "₽"; when an icon is given the sign is ignored.
    row->addWidget(icon.isNull()
                       ? analyticsLabel(sign, c.primary, 16)
                       : drawnIconLabel(icon, c.primary, 16, nullptr, QStringLiteral("analytics_drilldown_row_icon")),
                   0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(analyticsLabel(title, c.text, 13, 600));
    lines->addWidget(analyticsLabel(subtitle, c.textMuted, 12));
    // Stretch 1 gives the title and subtitle the width left over by the mark and the amount.
    row->addLayout(lines, 1);
    QLabel* amount = analyticsLabel(analyticsMoney(value), c.text, 13, 700);
    amount->setWordWrap(false);
    row->addWidget(amount);
    column->addWidget(entry);
}

std::string paymentTypeText(const PaymentMethodCatalog& methods, const std::string& type) {
    return paymentMethodDisplayName(methods, type);
}

// Stops at the end of the list or at kDrilldownRowLimit, whichever comes first, and keeps the
// list's own order. The caller's header counts the whole list, so it can name more operations than
// there are rows below it.
void addRentals(QVBoxLayout* column, const std::vector<RentalRecord>& rentals, const PaymentMethodCatalog& methods) {
    for (std::size_t i = 0; i < rentals.size() && i < kDrilldownRowLimit; ++i) {
        const RentalRecord& r = rentals[i];
        addEntry(column, appBikeIcon(), {}, analyticsText(rentalDrilldownTitle(r)),
                 analyticsText(rentalDrilldownDate(r) + " · " + paymentTypeText(methods, r.payment_type)), r.price);
    }
}

void addRepairs(QVBoxLayout* column, const std::vector<RepairRecord>& repairs) {
    for (std::size_t i = 0; i < repairs.size() && i < kDrilldownRowLimit; ++i) {
        const RepairRecord& r = repairs[i];
        addEntry(column, appToolsIcon(), {}, analyticsText(repairDrilldownTitle(r)),
                 analyticsText(repairDrilldownSubtitle(r)), r.price);
    }
}

// Expenses have no drawn icon, so the null QIcon makes addEntry show the rouble sign. The row
// limit works as it does for rentals and repairs.
void addExpenses(QVBoxLayout* column, const std::vector<CashOperationRecord>& expenses) {
    for (std::size_t i = 0; i < expenses.size() && i < kDrilldownRowLimit; ++i) {
        const CashOperationRecord& e = expenses[i];
        addEntry(column, QIcon(), QStringLiteral("₽"), analyticsText(expenseDrilldownTitle(e)),
                 analyticsText(drilldownMomentText(e.date) + " · " + e.comment), e.amount);
    }
}

}  // namespace

// Returns a widget without a parent, so the caller must give it an owner; the dialog's builder
// does that through QScrollArea::setWidget. The lists are expected to be filtered already, as
// nothing here looks at the point or the period.
QWidget* buildAnalyticsDrilldownContent(AnalyticsDrilldownKind kind, const ReportSnapshot& s,
                                        const DrilldownLists& lists, const PaymentMethodCatalog& methods) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("analytics_drilldown_body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 12, 4);
    column->setSpacing(8);
    const QString none = QStringLiteral("В локальном кеше нет строк для выбранного среза.");
    // There is no default branch: a kind added to the enum without a case here would produce a
    // body with nothing but the trailing stretch.
    switch (kind) {
        case AnalyticsDrilldownKind::summary:
            addMetricLines(column, drilldownRevenueLines(s));
            column->addSpacing(12);
            addMetricLines(column, drilldownResultLines(s));
            break;
        case AnalyticsDrilldownKind::revenue:
            addMetricLines(column, drilldownRevenueLines(s));
            column->addSpacing(12);
            addHeader(column, QStringLiteral("Операции проката · %1").arg(lists.rentals.size()));
            addRentals(column, lists.rentals, methods);
            column->addSpacing(12);
            addHeader(column, QStringLiteral("Операции ремонта · %1").arg(lists.repairs.size()));
            addRepairs(column, lists.repairs);
            // The note needs both lists to be empty. With 0 rentals and some repairs, the first
            // header ends in "· 0", the repair rows follow and no note appears.
            if (lists.rentals.empty() && lists.repairs.empty()) {
                addNote(column, QStringLiteral("В локальном кеше нет операций проката и ремонта для этого среза."));
            }
            break;
        case AnalyticsDrilldownKind::expenses:
            // The count is the size of the filtered list, but the total is the snapshot's
            // expense_total, not a sum of the rows shown.
            addHeader(column, QStringLiteral("Операции: %1 · итог отчёта %2")
                                  .arg(lists.expenses.size())
                                  .arg(analyticsMoney(s.expense_total)));
            addExpenses(column, lists.expenses);
            if (lists.expenses.empty()) addNote(column, none);
            break;
        case AnalyticsDrilldownKind::rentals:
            // The first number is the snapshot's count and the second the size of the filtered
            // list: a report with 12 rentals of which 9 are in the list reads 12 and 9. The
            // repairs case pairs its numbers in the same way.
            addHeader(column, QStringLiteral("Операции в отчёте: %1 · доступно в локальном списке: %2")
                                  .arg(s.rental_count)
                                  .arg(lists.rentals.size()));
            addRentals(column, lists.rentals, methods);
            if (lists.rentals.empty()) addNote(column, none);
            break;
        case AnalyticsDrilldownKind::repairs:
            addHeader(column, QStringLiteral("Операции в отчёте: %1 · доступно в локальном списке: %2")
                                  .arg(s.repair_count)
                                  .arg(lists.repairs.size()));
            addRepairs(column, lists.repairs);
            if (lists.repairs.empty()) addNote(column, none);
            break;
    }
    // The resizable scroll area stretches a short body to the viewport height; this stretch takes
    // the spare space, so the rows stay packed at the top.
    column->addStretch(1);
    return body;
}

// The parameters are taken by value because the coroutine suspends while the dialog is open, and
// references to a caller's temporaries could dangle by then. The QPointer becomes null by itself
// if the context widget is destroyed.
QCoro::Task<void> openAnalyticsDrilldown(AnalyticsDrilldownSource source, QPointer<QWidget> context,
                                         AnalyticsDrilldownKind kind, std::optional<RentalPoint> point,
                                         ReportSnapshot snapshot, QString title) {
    // Filtering happens once, before the dialog opens. The shared pointer lets the builder, and
    // any copy of it, refer to the same lists without copying the row vectors.
    auto lists = std::make_shared<DrilldownLists>(
        filterDrilldownLists(source.rentals, source.repairs, source.expenses, point, source.period));
    const PaymentMethodCatalog methods = source.paymentMethods;
    // Each call makes a new scroll area and body from the captured values and keeps no widget
    // between calls. The captures are copies or shared, so the builder does not depend on this
    // function's locals.
    DialogContentBuilder content = [lists, kind, snapshot, methods](DialogRebuild) -> QWidget* {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("analytics_drilldown_scroll"));
        // Makes the body follow the viewport's width, so the stretching titles and right-hand
        // amounts use all of it.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMinimumSize(760, 520);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
        scroll->viewport()->setAutoFillBackground(false);
        QWidget* body = buildAnalyticsDrilldownContent(kind, snapshot, *lists, methods);
        // Takes ownership of the body. It has to run before the body's fill is switched off,
        // because setWidget switches it on.
        scroll->setWidget(body);
        // The scroll area fills its content by default; the dialog's surface shows instead.
        body->setAutoFillBackground(false);
        return scroll;
    };
    ActionDialogOptions options;
    options.width = 760;
    options.maxWidth = 800;
    options.footerBuilder = [](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        auto* button = new QPushButton(QStringLiteral("Закрыть"));
        button->setObjectName(QStringLiteral("analytics_drilldown_close"));
        // The close callback is copied into the slot, since the builder's parameter is gone by the
        // time of a click. With the button as context, the connection ends when the button is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, button, [close] { close(); });
        row->addWidget(button);
        return footer;
    };
    // The builder, title and options are moved from here and must not be used below. Awaiting the
    // task keeps this coroutine suspended until the dialog's own task completes.
    QCoro::Task<void> shown = showActionDialog(context, std::move(content), std::move(title), std::move(options));
    co_await std::move(shown);
}

}  // namespace nurv
