#include "reports/screens/reports_screen.h"

#include "cache/lists/report_cache_refresh.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "navigation/frame/editable_block_group.h"
#include "reports/evening/evening_report_text.h"
#include "reports/screens/cards/evening_report_card.h"
#include "reports/screens/cards/report_control_list.h"
#include "reports/screens/cards/report_tiles.h"
#include "reports/screens/evening/evening_report_run.h"
#include "reports/screens/evening/report_clipboard.h"
#include "reports/screens/period/report_period_recalculation.h"
#include "reports/screens/reports_screen_figures.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/partner_point_summary.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/segmented_choice.h"
#include "ui/fields/date_picker_dialog.h"
#include "ui/kit/row_context_action.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_dropdown.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>

namespace nurv {
namespace {

constexpr int kEveningColumnWidth = 390;

std::optional<long long> boundMicros(const std::optional<Instant>& bound) {
    if (!bound) return std::nullopt;
    return bound->microsSinceEpoch();
}

std::optional<Instant> typedReportBound(const QString& text, const Clock& clock) {
    const std::string typed = text.trimmed().toStdString();
    return parseFlexibleDate(std::string_view(typed), clock);
}

ToolbarActionItem* reportsToolbarAction(const QString& name, const QString& label, bool busy, bool primary,
                                        std::function<void()> action, QWidget* parent) {
    ToolbarActionItemOptions options;
    options.label = label;
    options.primary = primary;
    if (!busy) options.onPressed = std::move(action);
    auto* item = new ToolbarActionItem(std::move(options), parent);
    item->setObjectName(name);
    return item;
}

}  // namespace

ReportsScreen::ReportsScreen(std::shared_ptr<ReportsSectionContext> context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("reports-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("reports-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The section's own background shows through in both modes.
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);
    refreshFromShell();
}

void ReportsScreen::takeShellPeriod() {
    const ReportCacheState& cache = context_->runtime->lists.reportCache();
    const std::optional<long long> from = boundMicros(cache.periodFrom);
    const std::optional<long long> to = boundMicros(cache.periodTo);
    if (!seenFrom_ || *seenFrom_ != from) state_.startField = reportPeriodFieldText(cache.periodFrom);
    if (!seenTo_ || *seenTo_ != to) state_.endField = reportPeriodFieldText(cache.periodTo);
    seenFrom_ = from;
    seenTo_ = to;
}

void ReportsScreen::refreshFromShell() {
    takeShellPeriod();
    rebuildContent();
}

int ReportsScreen::layoutClass(int width) const {
    // The widths at which the metrics, the sections or the evening column
    // change their arrangement.
    return reportMetricColumns(width) * 4 + (width > 1050 ? 2 : 0) + (width > 1180 ? 1 : 0);
}

void ReportsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (layoutClass(event->size().width()) != builtLayoutClass_) rebuildContent();
}

void ReportsScreen::rebuildContent() {
    const int scrolled = scroll_->verticalScrollBar()->value();
    const int width = std::max(320, scroll_->viewport()->width());
    builtLayoutClass_ = layoutClass(width);
    QWidget* content = buildContent(width);
    scroll_->setWidget(content);
    scroll_->verticalScrollBar()->setValue(scrolled);
}

QWidget* ReportsScreen::buildStatusRow() {
    const AppColors& c = currentAppColors();
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("reports-status-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    const std::optional<ReportSnapshot>& report = context_->runtime->lists.reportCache().periodReport;
    if (report && !report->last_cache_at.empty()) {
        line->addWidget(reportText(QString::fromStdString(report->period_title), c.text, 13, true, row));
        line->addWidget(reportText(
            QStringLiteral("касса ") + QString::fromStdString(formatRublesExact(report->cash_closing_balance)),
            c.textSecondary, 13, false, row));
        line->addWidget(reportText(QStringLiteral("кэш ") + QString::fromStdString(formatShortLocalDateTime(
                                                                std::string_view(report->last_cache_at))),
                                   c.textMuted, 13, false, row));
    } else {
        line->addWidget(reportText(QStringLiteral("локальный кэш"), c.textMuted, 13, false, row));
    }
    line->addStretch(1);
    return row;
}

QWidget* ReportsScreen::buildPeriodRow() {
    const bool busy = context_->runtime->state.busy;
    const Clock& clock = context_->runtime->state.clock();
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("reports-period-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    QPointer<ReportsScreen> self(this);
    const QString from = state_.startField.trimmed().isEmpty() ? QStringLiteral("—") : state_.startField;
    const QString to = state_.endField.trimmed().isEmpty() ? QStringLiteral("—") : state_.endField;
    auto* range = new PeriodRangeButtons(
        from, to, busy,
        [self] {
            if (!self.isNull()) self->pickReportPeriodBound(true);
        },
        [self] {
            if (!self.isNull()) self->pickReportPeriodBound(false);
        },
        row);
    range->setObjectName(QStringLiteral("reports-period-range"));
    line->addWidget(range);
    std::vector<SegmentedChoice::Option> options;
    for (const auto& [key, label] : reportPeriodPresets()) options.emplace_back(key, label);
    auto* presets = new SegmentedChoice(
        std::move(options), reportPeriodKey(state_.startField, state_.endField, clock), busy,
        [self](const QString& key) {
            if (!self.isNull()) static_cast<void>(self->applyReportPeriodPreset(key));
        },
        row);
    presets->setObjectName(QStringLiteral("reports-period-presets"));
    line->addWidget(presets);
    line->addStretch(1);
    return row;
}

QWidget* ReportsScreen::buildToolbar() {
    const bool busy = context_->runtime->state.busy;
    QPointer<ReportsScreen> self(this);
    std::vector<QWidget*> items;
    std::vector<ChoiceOption> choices;
    for (const auto& [key, label] : reportSectionChoices()) choices.push_back({key, label});
    auto* section = new ListFilterDropdown(
        state_.selectedSection, choices,
        [self](const QString& key) {
            if (!self.isNull()) self->selectSection(key);
        },
        !busy, 170);
    section->setObjectName(QStringLiteral("reports-section-select"));
    items.push_back(section);
    const auto act = [self](auto run) {
        return [self, run] {
            if (!self.isNull()) run(self.data());
        };
    };
    items.push_back(reportsToolbarAction(
        QStringLiteral("reports-form-and-copy"), QStringLiteral("Сформировать и скопировать"), busy, true,
        act([](ReportsScreen* s) { static_cast<void>(s->formAndCopyReport()); }), nullptr));
    items.push_back(reportsToolbarAction(QStringLiteral("reports-all-sections"), QStringLiteral("Все разделы"), busy,
                                         false, act([](ReportsScreen* s) { s->selectSection(QString()); }), nullptr));
    items.push_back(reportsToolbarAction(QStringLiteral("reports-issues"), QStringLiteral("Проблемы"), busy, false,
                                         act([](ReportsScreen* s) { s->selectSection(QStringLiteral("issues")); }),
                                         nullptr));
    auto* separator = new QFrame();
    separator->setFrameShape(QFrame::VLine);
    separator->setObjectName(QStringLiteral("reports-toolbar-separator"));
    items.push_back(separator);
    const auto copyShown = [](ReportsScreen* s) {
        const std::optional<ReportSnapshot>& report = s->context_->runtime->lists.reportCache().periodReport;
        if (report) static_cast<void>(s->copyReportWithPartnerSummary(*report));
    };
    items.push_back(reportsToolbarAction(QStringLiteral("reports-evening-report"), QStringLiteral("Вечерний отчёт"),
                                         busy, false, act(copyShown), nullptr));
    items.push_back(reportsToolbarAction(QStringLiteral("reports-copy"), QStringLiteral("Скопировать"), busy, false,
                                         act(copyShown), nullptr));
    items.push_back(reportsToolbarAction(
        QStringLiteral("reports-history"), QStringLiteral("История"), busy, false, act([](ReportsScreen* s) {
            AppShellRuntime* runtime = s->context_->runtime;
            if (!runtime->services.syncTransport.isSet()) return;
            static_cast<void>(showRecordLocalChanges(
                QPointer<QWidget>(s), runtime->services.syncTransport.get().database().location(),
                runtime->state.backend, "отчеты", "", "", runtime->state.clock().now()));
        }),
        nullptr));
    items.push_back(reportsToolbarAction(QStringLiteral("reports-refresh"), QStringLiteral("Обновить"), busy, false,
                                         act([](ReportsScreen* s) { static_cast<void>(s->refreshReport()); }),
                                         nullptr));
    return new SectionToolbar(std::move(items), QStringLiteral("reports_toolbar"));
}

QWidget* ReportsScreen::buildReportBody(const ReportSnapshot& report, int width) {
    const bool busy = context_->runtime->state.busy;
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildToolbar());

    const int metricColumns = reportMetricColumns(width);
    std::vector<EditableBlock> metrics;
    for (const ReportBlockFigures& block : reportMetricBlocks(report))
        metrics.push_back({block.key.toStdString(), block.title.toStdString(),
                           new ReportMetricTile(block.key, block.figures.front()), 10000 / metricColumns});
    column->addWidget(new EditableBlockGroup("reports_metrics", std::move(metrics), 8, 8));

    const int sectionWidth = width > 1050 ? 5000 : 10000;
    std::vector<EditableBlock> sections;
    for (const ReportBlockFigures& block : shownReportSections(report, state_.selectedSection))
        sections.push_back({block.key.toStdString(), block.title.toStdString(),
                            new ReportSectionCard(block.key, block.title, block.figures), sectionWidth});
    if (!sections.empty()) column->addWidget(new EditableBlockGroup("reports_sections", std::move(sections), 12, 10));

    if (state_.selectedSection.isEmpty() || state_.selectedSection == QStringLiteral("issues")) {
        std::vector<EditableBlock> issues;
        issues.push_back({"issues", "Проблемы и предупреждения", new ReportControlList(report), 10000});
        column->addWidget(new EditableBlockGroup("reports_issues", std::move(issues), 12, 12));
    }

    QPointer<ReportsScreen> self(this);
    EveningReportCardInputs card;
    card.report = report;
    card.selectedSection = state_.selectedSection;
    card.busy = busy;
    card.chooseSection = [self](const QString& key) {
        if (!self.isNull()) self->selectSection(key);
    };
    card.copy = [self, report] {
        if (!self.isNull()) static_cast<void>(self->copyReportWithPartnerSummary(report));
    };
    card.refresh = [self] {
        if (!self.isNull()) static_cast<void>(self->refreshReport());
    };
    std::vector<EditableBlock> evening;
    evening.push_back({"evening_report", "Вечерний отчёт", new EveningReportCard(std::move(card)), 10000});
    auto* eveningGroup = new EditableBlockGroup("reports_evening", std::move(evening), 12, 12);

    if (width <= 1180) {
        column->insertWidget(0, eveningGroup);
        column->addStretch(1);
        return body;
    }
    column->addStretch(1);
    auto* wide = new QWidget();
    auto* row = new QHBoxLayout(wide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(body, 1);
    auto* side = new QWidget();
    side->setFixedWidth(kEveningColumnWidth);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->addWidget(eveningGroup);
    sideColumn->addStretch(1);
    row->addWidget(side, 0, Qt::AlignTop);
    return wide;
}

QWidget* ReportsScreen::buildContent(int width) {
    const AppColors& c = currentAppColors();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("reports-content"));
    content->setStyleSheet(QStringLiteral("QWidget#reports-content { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    column->addWidget(reportText(QStringLiteral("Отчёты"), c.text, 22, true, content));
    column->addWidget(buildStatusRow());
    column->addWidget(buildPeriodRow());
    const std::optional<ReportSnapshot>& report = context_->runtime->lists.reportCache().periodReport;
    const int inner = std::max(320, width - 40);
    if (report) {
        column->addWidget(buildReportBody(*report, inner), 1);
        return content;
    }
    // The evening report selects this section before its report is built:
    // that run loads as much as a guarded action does.
    if (context_->runtime->state.busy || context_->eveningReportInFlight.inFlight()) {
        auto* progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("reports-loading"));
        progress->setRange(0, 0);
        progress->setMaximumWidth(320);
        column->addWidget(progress);
        column->addWidget(reportText(QStringLiteral("Загружаю отчёт…"), c.textMuted, 13, false, content));
    } else {
        // Only a load that ran and left no report failed.
        const bool failed = context_->runtime->lists.reportCache().periodReportLoadTried;
        column->addWidget(reportText(failed ? QStringLiteral("Не удалось автоматически загрузить отчёт")
                                            : QStringLiteral("Отчёт ещё не загружен"),
                                     c.textMuted, 14, false, content));
        QPushButton* load = makeAppButton(QStringLiteral("Загрузить отчёт"), QStringLiteral("reports-load"),
                                          AppButtonLook::filled, content);
        QPointer<ReportsScreen> self(this);
        connect(load, &QPushButton::clicked, this, [self] {
            if (!self.isNull()) static_cast<void>(self->refreshReport());
        });
        column->addWidget(load, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return content;
}

void ReportsScreen::selectSection(const QString& key) {
    state_.selectedSection = key;
    rebuildContent();
}

void ReportsScreen::showSnack(const QString& text) {
    if (context_->showSnack) context_->showSnack(text.toStdString());
}

QCoro::Task<std::optional<ReportSnapshot>> ReportsScreen::applyTypedReportPeriod() {
    const Clock& clock = context_->runtime->state.clock();
    std::optional<Instant> from = typedReportBound(state_.startField, clock);
    std::optional<Instant> to = typedReportBound(state_.endField, clock);
    if (from && to && *from > *to) {
        std::swap(state_.startField, state_.endField);
        std::swap(from, to);
    }
    std::shared_ptr<ReportsSectionContext> context = context_;
    QCoro::Task<std::optional<ReportSnapshot>> recalculation =
        formatPeriodReportRecalculation(context->runtime, from, to);
    std::optional<ReportSnapshot> report = co_await std::move(recalculation);
    co_return report;
}

QCoro::Task<void> ReportsScreen::applyReportPeriodPreset(QString key) {
    const ReportPresetPeriod preset = reportPresetPeriod(key, context_->runtime->state.clock());
    state_.startField = reportPeriodFieldText(preset.from);
    state_.endField = reportPeriodFieldText(preset.to);
    QCoro::Task<std::optional<ReportSnapshot>> applied = applyTypedReportPeriod();
    co_await std::move(applied);
}

void ReportsScreen::pickReportPeriodBound(bool start) {
    const Clock& clock = context_->runtime->state.clock();
    const std::optional<Instant> typed = typedReportBound(start ? state_.startField : state_.endField, clock);
    const Instant initial = typed.value_or(clock.now()).toLocal();
    const CalendarFields day = initial.fields();
    QDialog* dialog =
        makeDatePickerDialog(QStringLiteral("reports-date-picker"),
                             start ? QStringLiteral("Начало периода") : QStringLiteral("Конец периода"),
                             QDate(2020, 1, 1), QDate(2100, 1, 1), QDate(day.year, day.month, day.day), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ReportsScreen> self(this);
    QPointer<QDialog> shown(dialog);
    connect(dialog, &QDialog::accepted, this, [self, shown, start] {
        if (self.isNull() || shown.isNull() || !self->isVisible()) return;
        auto* calendar = shown->findChild<QCalendarWidget*>();
        if (calendar == nullptr) return;
        const QDate picked = calendar->selectedDate();
        const QString text = picked.toString(QStringLiteral("dd.MM.yyyy"));
        (start ? self->state_.startField : self->state_.endField) = text;
        static_cast<void>(self->applyTypedReportPeriod());
    });
    dialog->open();
}

QCoro::Task<void> ReportsScreen::formAndCopyReport() {
    QPointer<ReportsScreen> self(this);
    std::shared_ptr<ReportsSectionContext> context = context_;
    QCoro::Task<std::optional<ReportSnapshot>> applied = applyTypedReportPeriod();
    const std::optional<ReportSnapshot> report = co_await std::move(applied);
    if (!report) {
        if (context->showSnack) context->showSnack(kReportNotFormedCopyCancelled);
        co_return;
    }
    if (self.isNull()) co_return;
    QCoro::Task<void> copy = self->copyReportWithPartnerSummary(*report);
    co_await std::move(copy);
}

QCoro::Task<void> ReportsScreen::copyReportWithPartnerSummary(ReportSnapshot report) {
    QPointer<ReportsScreen> self(this);
    std::shared_ptr<ReportsSectionContext> context = context_;
    AppShellRuntime* runtime = context->runtime;
    std::optional<std::string> partner;
    try {
        partner = loadPartnerPointSummary(*runtime);
    } catch (const std::exception& error) {
        runtime->state.appendDebugLog(std::string("reports: partner summary skipped: ") + error.what());
    }
    if (self.isNull() || !self->isVisible()) co_return;
    std::string text = buildEveningReportText(report, runtime->state.clock());
    if (partner) text += "\n\n" + *partner;
    const std::string failure = writeReportClipboard(*context->clipboard, text);
    if (!failure.empty()) {
        runtime->state.appendDebugLog("reports: clipboard skipped: " + failure);
        self->showSnack(QString::fromUtf8(kClipboardUnavailableText));
        co_return;
    }
    self->showSnack(QString::fromUtf8(kEveningReportCopiedText));
}

QCoro::Task<void> ReportsScreen::refreshReport() {
    std::shared_ptr<ReportsSectionContext> context = context_;
    const ReportCacheState& cache = context->runtime->lists.reportCache();
    QCoro::Task<std::optional<ReportSnapshot>> recalculation =
        formatPeriodReportRecalculation(context->runtime, cache.periodFrom, cache.periodTo);
    co_await std::move(recalculation);
}

}  // namespace nurv
