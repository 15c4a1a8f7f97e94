#pragma once
// The rows the control centre's staff pages are made of: the employee
// review table's header and rows with the server's risk level and score,
// the summary chip, an audited change's row and a cancellation's row. The
// level, score and reasons are shown as the server sent them.

#include "settings/control_centre/control_centre_records.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPushButton;

namespace nurv {

// Opens the record an entry names (its entity type and id).
using AuditRecordOpener = std::function<void(EmployeeAuditEntry)>;

// "Проверить", "Внимание" or "Норма" for "critical", "warning" or any other
// level (the letter case counts).
std::string reviewLevelLabel(const std::string& level);
QColor reviewLevelColor(const std::string& level);
// The level label, " · " and the score.
std::string reviewControlText(const EmployeeReviewSummary& summary);
// The reasons one per line, or "Подозрительных отклонений не найдено".
std::string reviewControlHint(const EmployeeReviewSummary& summary);
// The ten figure cells of a row (the control button is the eleventh): the
// text and whether it is bold.
std::vector<std::pair<std::string, bool>> reviewRowCells(const EmployeeReviewSummary& summary);

// The row id: the text id, else the number (the row is keyed
// "employee-audit-" and it).
std::string auditRowId(const EmployeeAuditEntry& entry);
// The action, else the kind, else "Операция"; " · " and the time.
std::string auditRowHeading(const EmployeeAuditEntry& entry);
// The description, else the search text, else the entry's summary.
std::string auditRowDescription(const EmployeeAuditEntry& entry);
struct AuditDetailLine {
    std::string keyPrefix;  // empty: no key
    std::string text;
    bool bold = false;
    bool warning = false;
};
// The object, name, journal data, reasons, comment and explanation lines
// that are not empty, in order.
std::vector<AuditDetailLine> auditRowDetails(const EmployeeAuditEntry& entry);

// "Прокат", "Ремонт" or "Операция".
std::string cancellationLabel(const EmployeeCancellationItem& item);
// "наличные", the payment method, or "способ не указан".
std::string cancellationPaymentText(const EmployeeCancellationItem& item);
// Label · time · payment · amount.
std::string cancellationLineText(const EmployeeCancellationItem& item);
// The entry a cancellation row opens its record through.
EmployeeAuditEntry cancellationAuditEntry(const EmployeeReviewSummary& summary, const EmployeeCancellationItem& item);

// The header and each row share the columns' weights above one minimum per
// column (its heading's longest word; for the control, the widest button
// text), so a 1 280 px window cuts no heading and the cells stay under them.
class EmployeeReviewTableHeader : public QFrame {
    Q_OBJECT
public:
    explicit EmployeeReviewTableHeader(QWidget* parent = nullptr);
};

// One employee's row, tinted in the level's colour (2.5 % for a normal
// level, else 8 %).
class EmployeeReviewTableRow : public QFrame {
    Q_OBJECT
public:
    EmployeeReviewTableRow(EmployeeReviewSummary summary, std::function<void()> open, QWidget* parent = nullptr);
    QPushButton* controlButton() const { return control_; }
    QColor tint() const { return tint_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> open_;
    QPushButton* control_ = nullptr;
    QColor tint_;
};

class ReviewSummaryChip : public QFrame {
    Q_OBJECT
public:
    ReviewSummaryChip(const QString& label, const QString& value, const QColor& color, QWidget* parent = nullptr);
};

class EmployeeAuditEntryRow : public QFrame {
    Q_OBJECT
public:
    EmployeeAuditEntryRow(EmployeeAuditEntry entry, AuditRecordOpener open = {}, QWidget* parent = nullptr);
    bool openable() const { return openable_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EmployeeAuditEntry entry_;
    AuditRecordOpener open_;
    bool openable_ = false;
};

class EmployeeAuditCancellationRow : public QFrame {
    Q_OBJECT
public:
    EmployeeAuditCancellationRow(EmployeeReviewSummary summary, EmployeeCancellationItem item,
                                 AuditRecordOpener open = {}, QWidget* parent = nullptr);
    bool openable() const { return openable_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EmployeeAuditEntry entry_;
    AuditRecordOpener open_;
    bool openable_ = false;
};

}  // namespace nurv
