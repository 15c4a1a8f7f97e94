#include "sync/runs/sync_run_request.h"

#include <QString>
#include <QStringList>

namespace nurv {

namespace {

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

std::string mergeSyncReasons(const std::string& first, const std::string& second) {
    const std::string a = trimmed(first);
    const std::string b = trimmed(second);
    if (a.empty()) return b;
    if (b.empty() || b == a) return a;
    return a + "+" + b;
}

SyncRunRequest mergeSyncRunRequests(const SyncRunRequest& a, const SyncRunRequest& b) {
    return SyncRunRequest{a.thorough || b.thorough, a.forceSnapshot || b.forceSnapshot,
                          a.includeOptionalPhases || b.includeOptionalPhases, mergeSyncReasons(a.reason, b.reason)};
}

bool syncRunRequestCovers(const SyncRunRequest& a, const SyncRunRequest& r) {
    return (a.thorough || !r.thorough) && (a.forceSnapshot || !r.forceSnapshot) &&
           (a.includeOptionalPhases || !r.includeOptionalPhases);
}

bool syncReasonHasPartStartingWith(const std::string& reason, const std::string& prefix) {
    const QString wanted = QString::fromStdString(prefix);
    for (const QString& part : QString::fromStdString(reason).split(QLatin1Char('+'))) {
        if (part.trimmed().startsWith(wanted)) return true;
    }
    return false;
}

bool isSupportTriggeredReason(const std::string& reason) { return syncReasonHasPartStartingWith(reason, "support_"); }

bool isSupportSyncRun(const SyncRunRequest& request) { return isSupportTriggeredReason(request.reason); }

bool isBusinessConfirmationRequest(const SyncRunRequest& request) {
    for (const QString& part : QString::fromStdString(request.reason).split(QLatin1Char('+'))) {
        const QString name = part.trimmed();
        if (name == QLatin1String("business_confirmation") || name == QLatin1String("business_auto_confirmation")) {
            return true;
        }
    }
    return false;
}

}  // namespace nurv
