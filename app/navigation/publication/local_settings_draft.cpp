#include "navigation/publication/local_settings_draft.h"

#include "core/base/text.h"

#include <map>

namespace nurv {

std::string localSettingsDraftKey(const std::string& profile) { return "nurv.settings.local_draft." + profile + ".v1"; }

std::string localSettingsDraftText(const LocalSettingsDraft& draft) {
    const Json document = Json::object({{"based_on", settingsControlHeadToJson(draft.basedOn)},
                                        {"format", kLocalSettingsDraftFormat},
                                        {"profile", draft.profile},
                                        {"reason", trimText(draft.reason)},
                                        {"saved_at", draft.savedAt.toUtc().toIso8601()},
                                        {"settings", draft.settings},
                                        {"validity_days", draft.validityDays}});
    return document.dump();
}

void saveLocalSettingsDraft(UiPreferenceStore& store, const LocalSettingsDraft& draft) {
    if (!store.boundUser()) return;
    store.saveUserViewPreferences({{localSettingsDraftKey(draft.profile), localSettingsDraftText(draft)}});
}

}  // namespace nurv
