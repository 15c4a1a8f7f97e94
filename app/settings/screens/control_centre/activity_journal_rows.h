#pragma once
// The activity journal's table: the header of five sortable columns and the
// row of one entry (time with the late-receipt note, employee, point, the
// description that opens its record, the result's mark).

#include "settings/control_centre/activity_journal_rules.h"

#include <QFrame>

#include <functional>
#include <string>

class QPushButton;

namespace nurv {

using ActivityJournalEntryOpener = std::function<void(ActivityJournalEntry)>;

class ActivityAuditHeader : public QFrame {
    Q_OBJECT
public:
    ActivityAuditHeader(const ActivityJournalSort& sort, std::function<void(std::string)> chooseSort,
                        QWidget* parent = nullptr);
};

class ActivityAuditRow : public QFrame {
    Q_OBJECT
public:
    ActivityAuditRow(ActivityJournalEntry entry, ActivityJournalEntryOpener open, QWidget* parent = nullptr);
    bool linked() const { return link_ != nullptr; }

private:
    QPushButton* link_ = nullptr;
};

}  // namespace nurv
