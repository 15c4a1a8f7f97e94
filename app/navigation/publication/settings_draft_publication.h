#pragma once
// One settings change from draft to published version: create the draft,
// review it and publish it, checking each answer against what was sent.

#include "core/base/json.h"
#include "navigation/publication/settings_control_client.h"
#include "navigation/publication/settings_draft_create.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace nurv {

// The published revision. An expected revision of 0 or less is an
// ArgumentError; answers that do not match are FormatErrors ("NURV settings
// draft profile mismatch", "NURV settings review identity mismatch",
// "NURV settings publication mismatch"). The draft is created under its kept
// ids (settings_draft_create.h).
QCoro::Task<std::int64_t> runSettingsDraftPublication(SettingsControlClient* client, MainDatabase* database,
                                                      SettingsControlCredentials credentials, SettingsDraftAsk draft,
                                                      std::int64_t expectedRevision, std::string publishOperationId);

}  // namespace nurv
