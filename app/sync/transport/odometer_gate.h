#pragma once
// Holds back a batch with odometer readings until the server confirms that
// it supports them (GET /api/sync/business-features, odometer_version 1).

#include "sync/outbox/outbox_submission.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class ApiClient;

// Returns when no submission carries odometer readings or the server
// confirms version 1; otherwise raises OdometerSupportError, also when the
// request fails in any way. Nothing is cached.
QCoro::Task<void> requireOdometerSupport(ApiClient& api, std::vector<OutboxSubmission> submissions,
                                         std::string deviceId, std::string deviceKey);

}  // namespace nurv
