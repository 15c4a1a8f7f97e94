/*
 * Builds the analytics section: a toolbar of filters and exports, a status line, optional progress
 * and notices, and a scrolling group of report panels. The screen holds its inputs and a small
 * view state, and rebuild() discards the views and makes them anew from both. Choices of point and
 * period go out through callbacks in the inputs and show once setInputs is called, while the
 * category stays in the screen's own state and rebuilds it directly. analyticsBlockKeys decides
 * which panels appear and in what order, and buildBlocks turns those keys into widgets.
 */
#include "analytics/screens/section/analytics_screen.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/screens/panels/expense_categories_panel.h"
#include "analytics/screens/panels/financial_overview_panel.h"
#include "analytics/screens/panels/indicator_cards_panel.h"
#include "analytics/screens/panels/operational_overview_panel.h"
#include "analytics/screens/panels/period_comparison_panel.h"
#include "analytics/screens/panels/point_comparison_panel.h"
#include "analytics/screens/values/analytics_period.h"
#include "analytics/screens/values/expense_category_totals.h"
#include "cash/shifts/screens/company_accounts_note.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "navigation/frame/editable_block_group.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/segmented_choice.h"
#include "ui/controls/wrap_layout.h"
#include "ui/exports/async_export_button.h"
#include "ui/fields/date_picker_dialog.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace nurv {

namespace {

// The presence of the P&L data switches the whole screen between two sets of blocks; several
// panels below are left out when it is there.
bool hasFinancial(const AnalyticsScreenInputs& in) { return in.financial.has_value(); }

// Comparing points makes sense while all of them are shown, so a selected point turns the block
// off, as does an empty list of snapshots.
bool showsPointComparison(const AnalyticsScreenInputs& in) {
    return !hasFinancial(in) && !in.selectedPoint && !in.pointSnapshots.empty();
}

// An open end of the period is shown as a dash; a set one is converted to local time before it is
// formatted.
QString chipText(const std::optional<Instant>& date) {
    return date ? analyticsText(formatDateDayMonthYear(date->toLocal())) : QStringLiteral("—");
}

// A scroll area that shows the page behind it.
QScrollArea* transparentScrollArea(const QString& name, QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    // The scroll area takes ownership of the content, so deleting the area deletes the panels too.
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The selector names this one area, which keeps the transparent background from being
    // inherited by scroll areas nested in the content.
    scroll->setStyleSheet(QStringLiteral("QScrollArea#%1 { background: transparent; border: none; }").arg(name));
    scroll->viewport()->setAutoFillBackground(false);
    // Viewport and content each paint a background of their own, so both are switched off besides
    // the frame's style.
    content->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    return scroll;
}

// The toolbar's first block: the title, pickers, period and refresh in
// one line 48 high while the toolbar is wide enough for them, in further
// lines when it is narrower, so that nothing is cut or scrolled sideways.
class ToolbarRow : public QWidget {
public:
    ToolbarRow() : line_(new WrapLayout(this, 10)) {
        setObjectName(QStringLiteral("analytics_toolbar_row"));
        line_->setContentsMargins(0, 0, 0, 0);
        line_->setRowsCentred(true);
    }
    void add(QWidget* item) { line_->addWidget(item); }
    // Reports the one-line width with at least the row height: items 32 high still give 48, while
    // anything taller than 48 keeps its own height.
    QSize sizeHint() const override {
        const QSize one = line_->sizeHint();
        return {one.width(), std::max(kRowHeight, one.height())};
    }
    QSize minimumSizeHint() const override { return line_->minimumSize().expandedTo(QSize(0, kRowHeight)); }
    bool hasHeightForWidth() const override { return true; }
    // Passes the wrapped height up to the parent layout. If the items need 74 in two lines at the
    // given width, the row asks for 74; if they fit in one line of 32, it asks for 48.
    int heightForWidth(int width) const override { return std::max(kRowHeight, line_->heightForWidth(width)); }

private:
    static constexpr int kRowHeight = 48;
    WrapLayout* line_;
};

// Uses the local calendar day, so the date picker opens on the same day that the period chip
// shows.
QDate qdateOf(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

}  // namespace

// The order of the keys is the order on the screen, and buildBlocks needs a branch for every key.
// With P&L data there are six blocks, from the financial overview to the operational one. Without
// it, and with a previous period and point snapshots but no selected point, there are nine: both
// comparisons, the alerts and the expense categories come in.
std::vector<std::string> analyticsBlockKeys(const AnalyticsScreenInputs& in) {
    if (!in.current) return {};
    std::vector<std::string> keys;
    const bool financial = hasFinancial(in);
    if (financial) keys.push_back("financial_overview");
    keys.insert(keys.end(), {"bank_explanation", "sber_accounts", "tbank_accounts", "infographics"});
    // buildBlocks dereferences the previous snapshot for this key without checking again, so the
    // condition here has to keep testing for it.
    if (!financial && in.previous) keys.push_back("period_comparison");
    if (showsPointComparison(in)) keys.push_back("point_comparison");
    keys.push_back("operational_overview");
    if (!financial) keys.insert(keys.end(), {"alerts", "expense_categories"});
    return keys;
}

std::string analyticsStatusLine(const AnalyticsScreenInputs& in) {
    // Loaded data wins over the busy state: during a refresh the line keeps describing the report
    // on screen, and the progress bar alone shows the loading. A blank point name stands for all
    // points.
    if (in.current) {
        const std::string point = trimText(in.current->point_name);
        return "Период: " + reportPeriodText(*in.current) + " · " + (point.empty() ? "Все точки" : point);
    }
    return in.busy ? "Загружаю данные…" : "Нет данных. Нажмите «Обновить».";
}

AnalyticsScreen::AnalyticsScreen(AnalyticsScreenInputs inputs, const Clock& clock, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), clock_(clock), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("analytics_screen"));
    // Inset from the sidebar as the section's tabs are (the content keeps 8
    // of its own at the right, beside its scroll bar).
    layout_->setContentsMargins(16, 12, 8, 0);
    layout_->setSpacing(8);
    rebuild();
}

// Replaces the inputs as a whole but leaves the category and the pressed preset alone, so both
// choices outlive a refresh of the data.
void AnalyticsScreen::setInputs(AnalyticsScreenInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

// The category is a filter inside the screen: no callback is told, and the panels are rebuilt from
// the data already held. An empty value means all categories.
void AnalyticsScreen::selectCategory(std::optional<std::string> category) {
    state_.category = std::move(category);
    rebuild();
}

void AnalyticsScreen::selectAnalyticsPeriodPreset(const std::string& key) {
    // Stored before the callback, because the owner may answer it with setInputs at once, and the
    // rebuild then reads the pressed preset to decide which button to mark. There is no rebuild
    // here, so the marking changes when new inputs arrive.
    state_.pressedPreset = key;
    const auto [from, to] = analyticsPresetPeriod(key, clock_);
    if (inputs_.periodChanged) inputs_.periodChanged(from, to);
}

// Opens the picker for one end of the period; the flag chooses the start or the end. A missing
// date starts the calendar at the clock's current day.
void AnalyticsScreen::openDatePicker(bool from) {
    if (inputs_.busy) return;
    const std::optional<Instant>& current = from ? inputs_.from : inputs_.to;
    const QDate initial = qdateOf(current.value_or(clock_.now()));
    QDialog* dialog = makeDatePickerDialog(QStringLiteral("analytics_date_picker"),
                                           from ? QStringLiteral("Начало периода") : QStringLiteral("Конец периода"),
                                           QDate(2020, 1, 1), QDate(2100, 1, 1), initial, this);
    picker_ = dialog;
    QPointer<AnalyticsScreen> self(this);
    // The handler can run long after this method has returned, so it checks that the screen still
    // exists and reads the inputs as they are at that time.
    connect(dialog, &QDialog::finished, this, [self, dialog, from](int result) {
        // Comes before the early returns, so the dialog is also deleted when it was cancelled or
        // no day could be read.
        dialog->deleteLater();
        if (self.isNull()) return;
        // Cleared only when it still points to this dialog; a picker opened later keeps its entry.
        if (self->picker_ == dialog) self->picker_ = nullptr;
        if (result != QDialog::Accepted) return;
        auto* calendar = dialog->findChild<QCalendarWidget*>();
        if (!calendar) return;
        const QDate picked = calendar->selectedDate();
        const std::optional<Instant> day = Instant::fromLocalFields({picked.year(), picked.month(), picked.day()});
        if (!day || !self->inputs_.periodChanged) return;
        // Just the picked end changes and the other is passed on as it stands. Picking 5 March as
        // the start while the end is 31 March reports 5 March and 31 March; an open end stays
        // open.
        if (from) {
            self->inputs_.periodChanged(day, self->inputs_.to);
        } else {
            self->inputs_.periodChanged(self->inputs_.from, day);
        }
    });
    // Shows the dialog without blocking; the outcome arrives through the finished handler above.
    dialog->open();
}

// Makes a new toolbar from the current inputs. The widgets are not updated afterwards, so every
// handler looks at the screen's inputs again when it runs, and checks there whether the screen has
// become busy.
QWidget* AnalyticsScreen::buildToolbar() {
    const AppColors& c = currentAppColors();
    const bool busy = inputs_.busy;
    auto* row = new ToolbarRow;
    QLabel* title = analyticsLabel(QStringLiteral("Аналитика"), c.text, 18, 800);
    title->setObjectName(QStringLiteral("analytics_toolbar_title"));
    title->setWordWrap(false);
    row->add(title);

    auto* pointPicker = new QComboBox;
    pointPicker->setObjectName(QStringLiteral("analytics_point_picker"));
    pointPicker->setFixedWidth(190);
    // The value -1 marks the entry for all points; real points carry their index in the inputs. A
    // user without access to all points still gets this entry while no point is selected, so that
    // the picker does not show a point as chosen.
    if (inputs_.allPointsAllowed || !inputs_.selectedPoint) pointPicker->addItem(QStringLiteral("Все точки"), -1);
    int selectedIndex = 0;
    for (std::size_t i = 0; i < inputs_.points.size(); ++i) {
        const RentalPoint& point = inputs_.points[i];
        pointPicker->addItem(analyticsText(point.name), static_cast<int>(i));
        // Takes the position in the picker, which is one more than the point's index when the
        // entry for all points is there: the second point, index 1, then sits at position 2. A
        // selected id that is not in the list leaves position 0.
        if (inputs_.selectedPoint && inputs_.selectedPoint->id == point.id) selectedIndex = pointPicker->count() - 1;
    }
    pointPicker->setCurrentIndex(selectedIndex);
    pointPicker->setEnabled(!busy);
    QPointer<AnalyticsScreen> self(this);
    // The activated signal is sent for the user's choices and not for setCurrentIndex, so
    // preselecting a point does not report a change.
    connect(pointPicker, &QComboBox::activated, this, [self, pointPicker](int index) {
        if (self.isNull() || self->inputs_.busy || !self->inputs_.pointChanged) return;
        const int at = pointPicker->itemData(index).toInt();
        std::optional<RentalPoint> chosen;
        // The index stays valid because setInputs rebuilds the picker together with the list of
        // points. The point is copied before it is passed to the callback.
        if (at >= 0) chosen = self->inputs_.points[static_cast<std::size_t>(at)];
        self->inputs_.pointChanged(chosen);
    });
    row->add(pointPicker);

    const std::vector<std::string> categories =
        analyticsCategoryList(inputs_.inventory, inputs_.selectedPoint, inputs_.current ? &*inputs_.current : nullptr);
    // The stored category is checked against the categories of the present point and report. The
    // picker marks the result, and the stored choice itself is not changed here.
    const std::optional<std::string> effective = effectiveAnalyticsCategory(state_.category, categories);
    auto* categoryPicker = new QComboBox;
    categoryPicker->setObjectName(QStringLiteral("analytics_category_picker"));
    categoryPicker->setFixedWidth(190);
    // Added without item data, so its data is an invalid QVariant. The handler turns that into an
    // empty choice, which a category name cannot be mistaken for.
    categoryPicker->addItem(QStringLiteral("Все категории"));
    for (const std::string& name : categories) {
        categoryPicker->addItem(analyticsText(name), analyticsText(name));
        if (effective && *effective == name) categoryPicker->setCurrentIndex(categoryPicker->count() - 1);
    }
    categoryPicker->setEnabled(!busy);
    connect(categoryPicker, &QComboBox::activated, this, [self, categoryPicker](int index) {
        if (self.isNull() || self->inputs_.busy) return;
        const QVariant data = categoryPicker->itemData(index);
        std::optional<std::string> chosen;
        if (data.isValid()) chosen = toStdString(data.toString());
        QPointer<AnalyticsScreen> target = self;
        // Selecting a category rebuilds the screen and removes this picker, so the call is queued
        // until the picker's own signal handling has returned. The screen may be gone by then,
        // hence the second check.
        QMetaObject::invokeMethod(
            target,
            [target, chosen] {
                if (!target.isNull()) target->selectCategory(chosen);
            },
            Qt::QueuedConnection);
    });
    row->add(categoryPicker);

    auto* chips = new PeriodRangeButtons(
        chipText(inputs_.from), chipText(inputs_.to), busy,
        [self] {
            if (!self.isNull()) self->openDatePicker(true);
        },
        [self] {
            if (!self.isNull()) self->openDatePicker(false);
        });
    chips->setObjectName(QStringLiteral("analytics_period_chips"));
    row->add(chips);

    // Works out which preset matches the dates, with the last pressed one as a hint. Without a
    // match the key is empty and the choice gets an empty string.
    const std::optional<std::string> key = analyticsPeriodKey(inputs_.from, inputs_.to, clock_, state_.pressedPreset);
    auto* presets = new SegmentedChoice({{QStringLiteral("today"), QStringLiteral("Сегодня")},
                                         {QStringLiteral("week"), QStringLiteral("Неделя")},
                                         {QStringLiteral("month"), QStringLiteral("Месяц")}},
                                        key ? analyticsText(*key) : QString(), busy, [self](const QString& chosen) {
                                            if (self.isNull() || self->inputs_.busy) return;
                                            const std::string preset = toStdString(chosen);
                                            QPointer<AnalyticsScreen> target = self;
                                            // Queued for the same reason as the category: the
                                            // period callback may bring new inputs and replace
                                            // these buttons while they are still handling the
                                            // press.
                                            QMetaObject::invokeMethod(
                                                target,
                                                [target, preset] {
                                                    if (!target.isNull()) target->selectAnalyticsPeriodPreset(preset);
                                                },
                                                Qt::QueuedConnection);
                                        });
    presets->setObjectName(QStringLiteral("analytics_period_presets"));
    row->add(presets);

    auto* refresh = new QPushButton(appRefreshIcon(), QStringLiteral("Обновить"));
    refresh->setObjectName(QStringLiteral("analytics_refresh"));
    refresh->setEnabled(!busy && inputs_.refresh != nullptr);
    connect(refresh, &QPushButton::clicked, this, [self] {
        if (!self.isNull() && self->inputs_.refresh && !self->inputs_.busy) self->inputs_.refresh();
    });
    row->add(refresh);

    std::vector<QWidget*> items{row};
    // One copy of the P&L for both exports of this toolbar.
    std::shared_ptr<const FinancialWorkbookData> financial;
    // Copied once and shared as const, so both export actions can hold the figures without keeping
    // the screen or its inputs alive.
    if (inputs_.financial) financial = std::make_shared<const FinancialWorkbookData>(*inputs_.financial);
    if (financial) {
        AsyncExportButtonInputs xlsx;
        xlsx.label = QStringLiteral("Подробная выгрузка XLSX");
        xlsx.icon = appDownloadIcon();
        xlsx.enabled = !busy && inputs_.exportWorkbook != nullptr;
        auto exporter = inputs_.exportWorkbook;
        // Captures the exporter and the data but not the screen, so the action works on the
        // figures shown when the button was made. Without an exporter the action stays empty and
        // the button is disabled.
        if (exporter) xlsx.action = [exporter, financial] { return exporter(*financial); };
        auto* button = new AsyncExportButton(std::move(xlsx));
        button->setObjectName(QStringLiteral("analytics_export_xlsx"));
        items.push_back(button);
    }
    // The PDF needs a loaded report, whereas the XLSX above needs the P&L data; either button can
    // appear without the other.
    if (inputs_.current) {
        AsyncExportButtonInputs pdf;
        pdf.label = QStringLiteral("PDF");
        pdf.icon = appSaveIcon();
        pdf.enabled = !busy && inputs_.exportPdf != nullptr;
        auto exporter = inputs_.exportPdf;
        // The point snapshots and the report are copied into the action, so inputs that arrive
        // later do not change what this button exports.
        auto points = inputs_.pointSnapshots;
        ReportSnapshot snapshot = *inputs_.current;
        if (exporter) {
            pdf.action = [exporter, points, snapshot, financial] {
                std::optional<FinancialWorkbookData> shown;
                if (financial) shown = *financial;
                return exporter(points, snapshot, std::move(shown));
            };
        }
        auto* button = new AsyncExportButton(std::move(pdf));
        button->setObjectName(QStringLiteral("analytics_export_pdf"));
        items.push_back(button);
    }
    // The filter row comes first and the export buttons follow it as separate items, so the
    // toolbar places them apart from the wrapping row.
    return new SectionToolbar(std::move(items), QStringLiteral("analytics_toolbar"));
}

// Needs a loaded report: the snapshot is dereferenced at once, and rebuild() returns before
// calling this when there is none.
QWidget* AnalyticsScreen::buildBlocks() {
    const AnalyticsScreenInputs& in = inputs_;
    const ReportSnapshot& current = *in.current;
    const bool financial = hasFinancial(in);
    std::vector<EditableBlock> blocks;
    // Both banks use the same panel and differ in the title, the metrics group and the link. The
    // link's callbacks are copied into the panel, so connecting and refreshing go straight to the
    // owner.
    const auto bank = [](const char* title, const char* group, const AnalyticsBankLink& link) {
        BankAccountsPanelInputs panel;
        panel.title = QString::fromUtf8(title);
        panel.metricsGroupId = QString::fromUtf8(group);
        panel.state = link.state;
        panel.busy = link.busy;
        panel.connect = link.connect;
        panel.refresh = link.refresh;
        return new BankAccountsPanel(std::move(panel));
    };
    // The key is also handed to the block group as the block's identity, next to its title. A key
    // without a branch here would simply produce no block.
    for (const std::string& key : analyticsBlockKeys(in)) {
        if (key == "financial_overview") {
            blocks.push_back({key, "P&L и Cash Flow", new FinancialOverviewPanel(*in.financial), 10000});
        } else if (key == "bank_explanation") {
            blocks.push_back({key, "Пояснение по счетам", new CompanyAccountsNote, 10000});
        } else if (key == "sber_accounts") {
            QWidget* panel = bank("СберБизнес", "analytics_sber_metrics", in.sber);
            panel->setObjectName(QStringLiteral("sber_accounts"));
            blocks.push_back({key, "Счета СберБизнес", panel, 5000});
        } else if (key == "tbank_accounts") {
            QWidget* panel = bank("Т-Бизнес", "analytics_tbank_metrics", in.tbank);
            panel->setObjectName(QStringLiteral("tbank_accounts"));
            blocks.push_back({key, "Счета Т-Бизнес", panel, 5000});
        } else if (key == "infographics") {
            IndicatorCardsInputs cards;
            cards.snapshot = current;
            // The financial overview block replaces this card, so the two are not shown together.
            cards.financeCard = !financial;
            cards.encashmentTotal = encashmentTotal(in.periodExpenses);
            // Clients are counted for the same point and period as the toolbar shows.
            cards.acquisition = countClientsByAcquisitionSource(in.clients, in.selectedPoint, in.from, in.to);
            blocks.push_back({key, "Карточки показателей", new IndicatorCardsPanel(std::move(cards)), 10000});
        } else if (key == "period_comparison") {
            blocks.push_back({key, "Сравнение периодов", new PeriodComparisonPanel(current, *in.previous), 10000});
        } else if (key == "point_comparison") {
            PointComparisonInputs comparison;
            comparison.current = current;
            comparison.points = in.pointSnapshots;
            // The drilldown rows are copied into a shared source that belongs to the panel's
            // inputs, so the panel does not reach back into the screen for them.
            auto source = std::make_shared<AnalyticsDrilldownSource>();
            source->rentals = in.rentals;
            source->repairs = in.repairs;
            source->expenses = in.periodExpenses;
            source->period = {in.from, in.to};
            source->paymentMethods = in.paymentMethods;
            comparison.source = std::move(source);
            QWidget* panel = new PointComparisonPanel(std::move(comparison));
            panel->setObjectName(QStringLiteral("point_comparison"));
            blocks.push_back({key, "Сравнение точек", panel, 10000});
        } else if (key == "operational_overview") {
            OperationalInputs op;
            // Passes addresses into the screen's inputs instead of copies, unlike the comparison
            // source above. The snapshot and lists therefore have to be in place while they are
            // read through these pointers.
            op.snapshot = &current;
            op.rentals = &in.rentals;
            op.inventory = &in.inventory;
            op.point = in.selectedPoint;
            // Same calculation as for the category picker, so the panel is filtered by the
            // category that the toolbar marks, even where the stored choice differs.
            op.category = effectiveAnalyticsCategory(state_.category,
                                                     analyticsCategoryList(in.inventory, in.selectedPoint, &current));
            op.from = in.from;
            op.to = in.to;
            op.now = clock_.now();
            blocks.push_back(
                {key, "Эффективность проката, клиентов и ремонта", new OperationalOverviewPanel(op), 10000});
        } else if (key == "alerts") {
            // A null pointer tells the panel that there is no earlier period; unlike the period
            // comparison, the alerts are shown without one.
            const ReportSnapshot* previous = in.previous ? &*in.previous : nullptr;
            blocks.push_back({key, "Контроль и предупреждения", new DeviationAlertsPanel(current, previous), 10000});
        } else if (key == "expense_categories") {
            blocks.push_back({key, "Расходы по категориям",
                              new ExpenseCategoriesPanel(computeExpenseCategoryTotals(in.periodExpenses)), 10000});
        }
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(0);
    auto* group = new EditableBlockGroup("analytics_sections", std::move(blocks), 12, 20);
    column->addWidget(group);
    column->addSpacing(16);
    // Takes up the spare height, so a short set of blocks stays at the top of the page.
    column->addStretch(1);
    QScrollArea* scroll = transparentScrollArea(QStringLiteral("analytics_content"), content);
    // There is no sideways scrolling, so the panels have to fit the width they are given.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Makes all views again in their order from top to bottom. The constructor, setInputs and
// selectCategory end here, so a view that depends on the inputs or the view state needs no update
// code of its own.
void AnalyticsScreen::rebuild() {
    // The old views may be inside the handler that asked for this rebuild:
    // they leave the screen at once and are deleted later.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        // An item need not hold a widget; the layout item itself is deleted in either case,
        // because takeAt gives up ownership of it.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const AppColors& c = currentAppColors();
    layout_->addWidget(buildToolbar());
    QLabel* status = analyticsLabel(analyticsText(analyticsStatusLine(inputs_)), c.textSecondary, 13);
    status->setObjectName(QStringLiteral("analytics_status"));
    layout_->addWidget(status);
    if (inputs_.busy) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("analytics_progress"));
        // Equal bounds of 0 make Qt show a running bar without a percentage, as the progress of
        // the load is not known here.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(2);
        layout_->addWidget(progress);
    }
    // Notices made of blanks alone count as none and leave no empty line behind.
    if (!trimText(inputs_.notices).empty()) {
        QLabel* notices = analyticsLabel(analyticsText(inputs_.notices), c.warning, 13, 600);
        notices->setObjectName(QStringLiteral("analytics_notices"));
        layout_->addWidget(notices);
    }
    // Ends the rebuild without blocks. The toolbar and status line are already in place, so the
    // period can still be changed or a refresh started from here; the label takes the remaining
    // height.
    if (!inputs_.current) {
        QLabel* empty = analyticsLabel(QStringLiteral("Аналитика ещё не загружена"), c.textMuted, 15);
        empty->setObjectName(QStringLiteral("analytics_not_loaded"));
        empty->setAlignment(Qt::AlignCenter);
        layout_->addWidget(empty, 1);
        return;
    }
    layout_->addWidget(buildBlocks(), 1);
}

}  // namespace nurv
