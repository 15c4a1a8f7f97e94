/*
 * Holds the promotion switch and settings revision in memory, backed by one app meta row. A server
 * answer is checked, stored, taken into the members and then announced to listeners; at start the
 * same members are filled from the row instead. The row's key is shared with
 * applyPromotionSettings, so both write the same stored copy. Disposal stops announcements and
 * discards a server answer that arrives later.
 */
#include "rentals/operations/promotions/organization_settings_service.h"

#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/promotions/promotion_settings.h"

#include <cmath>
#include <optional>
#include <utility>

namespace nurv {

namespace {

// Only a JSON true switches promotions on; a missing member, null, or text such as "true" counts
// as off.
bool enabledMember(const Json& settings) {
    const Json* enabled = findMember(settings, "enabled");
    return enabled != nullptr && enabled->is_boolean() && enabled->get<bool>();
}

// The revision as an integer: a JSON number (a fraction is cut); nothing for
// any other value.
std::optional<std::int64_t> numericRevision(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // NaN and infinity have no integer value to convert to.
        if (!std::isfinite(number)) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(number));
    }
    return std::nullopt;
}

}  // namespace

OrganizationSettingsService::OrganizationSettingsService(MainDatabase& database, SettingsRequest request)
    : database_(database), request_(std::move(request)) {}

QCoro::Task<void> OrganizationSettingsService::loadServerOrganizationSettings() {
    const Json answer = co_await request_(std::string("GET"), std::string("/settings"));
    // The service may be disposed while the request runs; its answer then changes neither the row
    // nor the members. The object itself must still exist here, since the coroutine reads its
    // member on resuming.
    if (disposed_) co_return;
    applyOrganizationSettingsDocument(answer);
}

void OrganizationSettingsService::applyOrganizationSettingsDocument(const Json& answer) {
    if (!answer.is_object() || answer.value("contract", Json()) != "rental_promo.v1")
        throw StateError("Сервер не поддерживает текущие промокоды.");
    writeAppMetaValue(database_, kPromotionSettingsKey, answer.dump());
    enabled_ = enabledMember(answer);
    const std::optional<std::int64_t> revision = numericRevision(answer.value("revision", Json()));
    // Leaving here keeps the previous revision_ and skips the listeners, although the row and
    // enabled_ have already been replaced.
    if (!revision) throw FormatError("Ревизия настроек промокодов должна быть числом.");
    revision_ = *revision;
    notifySettingsListeners();
}

void OrganizationSettingsService::loadStoredOrganizationSettings() {
    try {
        const std::optional<std::string> stored = readAppMetaValue(database_, kPromotionSettingsKey);
        // With no row yet, the members keep their values and listeners are not told.
        if (!stored) return;
        const Json settings = Json::parse(*stored);
        if (!settings.is_object()) throw FormatError("stored promotion settings are not a map");
        const Json revisionValue = settings.value("revision", Json());
        std::int64_t revision = 0;
        // A missing or null revision reads as 0, while one of another non-numeric type makes the
        // whole row unreadable.
        if (!revisionValue.is_null()) {
            const std::optional<std::int64_t> number = numericRevision(revisionValue);
            if (!number) throw FormatError("stored promotion settings revision is not a number");
            revision = *number;
        }
        enabled_ = enabledMember(settings);
        revision_ = revision;
    } catch (...) {
        // An unreadable copy switches promotions off; nobody is told.
        enabled_ = false;
        return;
    }
    // Stands outside the try block, so an exception from a listener reaches the caller and is not
    // mistaken for an unreadable row.
    notifySettingsListeners();
}

void OrganizationSettingsService::notifySettingsListeners() {
    if (disposed_) return;
    // A listener may add another while it is told.
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const std::function<void()>& listener : listeners)
        if (listener) listener();
}

}  // namespace nurv
