/*
 * Finds the register of a point by turning the point's id into a catalogue key and reading the
 * matching entry. The catalogue comes from a fetch with a deadline, or from the stored copy when
 * the deadline passes. A point without a usable entry and a failed fetch both end as no binding;
 * only the failure is logged.
 */
#include "fiscal/api/kassa_binding.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/failure_log_text.h"

#include <exception>
#include <utility>

namespace nurv {

std::string kassaPointKey(const std::optional<std::string>& externalId) {
    const std::string id = trimText(externalId.value_or(""));
    // The blank case is settled before the key is built, so callers can take an empty key as "no
    // point".
    if (id.empty()) return {};
    return kassaConnectionKey(id);
}

std::optional<KassaRegisterBinding> kassaDeviceFromConnections(const KassaCatalogue& entries,
                                                               const std::optional<std::string>& externalId) {
    const std::string key = kassaPointKey(externalId);
    if (key.empty()) return std::nullopt;
    for (const KassaCatalogueEntry& entry : entries) {
        if (entry.id != key) continue;
        const Json* device = findMember(entry.properties, "device");
        const Json* taxSystem = findMember(entry.properties, "tax_system");
        // A matching entry that is disabled or incomplete ends the search: a later entry with the
        // same key is not tried.
        if (!entry.enabled || device == nullptr || !device->is_object() || taxSystem == nullptr ||
            !taxSystem->is_number_integer()) {
            return std::nullopt;
        }
        const Json* serial = findMember(*device, "serial");
        // The serial is optional. A string is used as it is, a number such as 1234 becomes "1234",
        // and a missing or null serial leaves the text empty while the binding is still returned.
        std::string serialText;
        if (serial != nullptr && serial->is_string()) {
            serialText = serial->get<std::string>();
        } else if (serial != nullptr && !serial->is_null()) {
            serialText = serial->dump();
        }
        return KassaRegisterBinding{entry.id, serialText};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<KassaRegisterBinding>> findKassaBinding(KassaCatalogueSources sources,
                                                                  std::optional<std::string> externalId) {
    std::string failure;
    try {
        // Calling an empty std::function would throw, and a blank id could match nothing, so
        // neither case starts a fetch.
        if (!sources.fetch || kassaPointKey(externalId).empty()) co_return std::nullopt;
        std::optional<KassaCatalogue> catalogue;
        bool late = false;
        try {
            // Only a missed deadline leads to the stored copy; any other exception goes to the
            // outer handler and gives no binding.
            catalogue = co_await withDeadline(sources.clock, kKassaCatalogueWait, sources.fetch());
        } catch (const DeadlineExceededError&) {
            late = true;
        }
        // A fetch that finishes in time with no catalogue does not consult `stored` here.
        if (late) catalogue = sources.stored ? sources.stored() : std::nullopt;
        if (!catalogue) co_return std::nullopt;
        co_return kassaDeviceFromConnections(*catalogue, externalId);
    } catch (const std::exception&) {
        // The log keeps the failure's own text; nobody reads it on a screen.
        failure = failureLogText(std::current_exception());
    }
    if (sources.log) sources.log("kassa binding unavailable: " + failure);
    co_return std::nullopt;
}

}  // namespace nurv
