#pragma once
// The reports section "Отчёты": the period row (two date fields, four
// presets), the status row, the toolbar, the metrics strip, the section
// cards, the control list and the evening report card of the shell's
// current report. Every period change recalculates through the shell.

#include "cache/lists/report_snapshot.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;

namespace nurv {

struct ReportsSectionContext;

inline constexpr const char* kReportNotFormedCopyCancelled =
    "Отчёт за выбранный период не сформирован — копирование отменено";
inline constexpr const char* kEveningReportCopiedText = "Вечерний отчёт скопирован";

struct ReportsScreenState {
    QString startField;  // DD.MM.YYYY, empty for an open bound
    QString endField;
    QString selectedSection;  // "", cash, rental, service, stock, shifts, issues
};

class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(std::shared_ptr<ReportsSectionContext> context, QWidget* parent = nullptr);

    ReportsScreenState& screenState() { return state_; }
    // Takes the shell's period (a changed bound replaces its field) and
    // builds the content again.
    void refreshFromShell();

    QCoro::Task<std::optional<ReportSnapshot>> applyTypedReportPeriod();
    QCoro::Task<void> applyReportPeriodPreset(QString key);
    // Opens the date picker for the start or the end field.
    void pickReportPeriodBound(bool start);
    QCoro::Task<void> formAndCopyReport();
    QCoro::Task<void> copyReportWithPartnerSummary(ReportSnapshot report);
    void selectSection(const QString& key);
    QCoro::Task<void> refreshReport();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeShellPeriod();
    void rebuildContent();
    QWidget* buildContent(int width);
    QWidget* buildReportBody(const ReportSnapshot& report, int width);
    QWidget* buildPeriodRow();
    QWidget* buildStatusRow();
    QWidget* buildToolbar();
    void showSnack(const QString& text);
    int layoutClass(int width) const;

    std::shared_ptr<ReportsSectionContext> context_;
    ReportsScreenState state_;
    std::optional<std::optional<long long>> seenFrom_;
    std::optional<std::optional<long long>> seenTo_;
    QScrollArea* scroll_ = nullptr;
    int builtLayoutClass_ = -1;
};

}  // namespace nurv
