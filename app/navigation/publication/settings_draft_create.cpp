#include "navigation/publication/settings_draft_create.h"

#include "core/crypto/identifiers.h"
#include "core/database/kept_create.h"

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

namespace nurv {

QCoro::Task<Json> createKeptSettingsDraft(SettingsControlClient* client, MainDatabase* database,
                                          SettingsControlCredentials credentials, SettingsDraftAsk ask) {
    std::optional<KeptCreate> create;
    Instant firstAt = ask.at;
    std::string operationId = generateUuidV4();
    if (database != nullptr) {
        // An hour on, the same settings are a new proposal.
        create = KeptCreate{"settings_draft:" + ask.profile, ask.asked, ask.at, std::chrono::hours(1)};
        const KeptCreateIds kept = keepCreateIds(*database, *create, [&operationId] {
            return Json{{"operation_id", operationId}};
        });
        firstAt = kept.firstAt;
        operationId = kept.ids.value("operation_id", operationId);
    }
    Json answer;
    std::exception_ptr failure;
    try {
        answer = co_await client->createSettingsControlDraft(std::move(credentials), ask.body(firstAt, operationId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (create) settleKeptCreate(*database, create->name, failure, kSettingsDraftUnconfirmedText);
    if (failure) std::rethrow_exception(failure);
    co_return answer;
}

}  // namespace nurv
