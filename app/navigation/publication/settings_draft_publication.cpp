#include "navigation/publication/settings_draft_publication.h"

#include "core/base/errors.h"
#include "navigation/publication/settings_control_head.h"

#include <utility>

namespace nurv {

namespace {

std::string textField(const Json& answer, const char* key) {
    return answer.is_object() && answer.contains(key) && answer[key].is_string() ? answer[key].get<std::string>()
                                                                                 : std::string();
}

}  // namespace

QCoro::Task<std::int64_t> runSettingsDraftPublication(SettingsControlClient* client, MainDatabase* database,
                                                      SettingsControlCredentials credentials, SettingsDraftAsk draft,
                                                      std::int64_t expectedRevision, std::string publishOperationId) {
    if (expectedRevision <= 0) throw ArgumentError("expectedRevision: must be above 0");
    const std::string profile = draft.profile;
    const Json created = co_await createKeptSettingsDraft(client, database, credentials, std::move(draft));
    if (textField(created, "profile") != profile) throw FormatError("NURV settings draft profile mismatch");
    const std::string draftId = textField(created, "draft_id");
    const std::string requestSha256 = textField(created, "request_sha256");

    const Json reviewed = co_await client->reviewSettingsControlDraft(credentials, draftId, requestSha256);
    if (textField(reviewed, "draft_id") != draftId) throw FormatError("NURV settings review identity mismatch");

    const Json published =
        co_await client->publishSettingsControlDraft(credentials, draftId, requestSha256, publishOperationId);
    const bool revisionMatches = published.is_object() && published.contains("revision") &&
                                 published["revision"].is_number_integer() &&
                                 published["revision"].get<std::int64_t>() == expectedRevision;
    if (textField(published, "profile") != profile || !revisionMatches ||
        !isLowerSha256Hex(textField(published, "delivery_sha256"))) {
        throw FormatError("NURV settings publication mismatch");
    }
    co_return expectedRevision;
}

}  // namespace nurv
