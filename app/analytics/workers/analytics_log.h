#pragma once
// The diagnostic log channel of the analytics engine: records of the Qt
// logging category "NURV.analytics", which an attached debugging tool (or a
// test's message handler) reads. Not the debug log file.

#include <QLoggingCategory>

#include <string>

namespace nurv {

const QLoggingCategory& analyticsLogCategory();

// One record with the text, at debug level.
void logAnalyticsEvent(const std::string& text);

}  // namespace nurv
