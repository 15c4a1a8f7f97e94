#pragma once
// The passport change notices dialog: the notices panel (a view of the
// client screens, handed in) over the shell's unread notices, each with an
// acknowledge action that marks it read on the server.

#include "core/base/json.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

// True when the notice was marked read and left the shell's list.
using PassportNoticeAcknowledge = std::function<QCoro::Task<bool>(std::string noticeId)>;

struct PassportNoticesShell {
    // The shell's current unread notices (server objects with an "id").
    std::function<std::vector<Json>()> notices;
    std::function<bool()> mounted;
    std::function<void(const std::string& noticeId)> removeNotice;
    // Registers the device when needed and posts the read mark; a failure
    // throws.
    std::function<QCoro::Task<void>(std::string noticeId)> markRead;
    std::function<void(const std::string& line)> appendDebugLog;
    std::function<QWidget*(std::vector<Json> notices, PassportNoticeAcknowledge acknowledge)> panel;
};

// Marks the notice read; on success drops it from the shell's list (while
// the shell is mounted) and answers true; on a failure writes "passport
// notice read failed: " and the error (secrets redacted) to the debug log and
// answers false, the notice staying in place.
PassportNoticeAcknowledge acknowledgePassportChangeNotice(PassportNoticesShell shell);

std::unique_ptr<QDialog> buildPassportNoticesDialog(const PassportNoticesShell& shell, QWidget* parent);

// A press outside closes it; completes when it closes.
QCoro::Task<void> showPassportNoticesDialog(QPointer<QWidget> context, PassportNoticesShell shell);

}  // namespace nurv
