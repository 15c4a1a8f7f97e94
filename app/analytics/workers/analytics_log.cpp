/*
 * Sends analytics texts, unquoted, as debug records to one logging category, created on first use
 * and then shared.
 */
#include "analytics/workers/analytics_log.h"

#include <QString>

namespace nurv {

const QLoggingCategory& analyticsLogCategory() {
    static const QLoggingCategory category("NURV.analytics");
    return category;
}

void logAnalyticsEvent(const std::string& text) {
    qCDebug(analyticsLogCategory).noquote() << QString::fromStdString(text);
}

}  // namespace nurv
