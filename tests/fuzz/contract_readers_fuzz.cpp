// The strict contract readers and the contract timestamps over any JSON
// value: each gives its value or a ContractFormatError, a read timestamp
// writes back to a text that reads as the same instant, and a read UUID or
// money text has the documented form.

#include "core/base/errors.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include "fuzz_support.h"

#include <functional>

namespace nurv {
namespace {

// Runs a reader; its documented refusal is the only accepted failure.
template <typename Reader>
auto readOrNothing(Reader&& reader) -> std::optional<decltype(reader())> {
    // Any other exception type leaves this function, and since no caller catches it, it ends the
    // run as a crash. The result is present whenever the reader returned, even if it returned
    // false or an empty string, so callers test for presence and not for the value.
    try {
        return reader();
    } catch (const ContractFormatError&) {
        return std::nullopt;
    }
}

void checkTimestamps(const Json& value, const std::string& field) {
    if (const auto utc = readOrNothing([&] { return readUtcTimestampField(value, field); })) {
        fuzz::require(utc->isUtc(), "UTC timestamp reader gave a local instant");
        const std::string written = formatServerUtcTimestamp(*utc);
        // The text is wrapped as a JSON string so that it goes back through the reader that took
        // the original value.
        const auto reread = readOrNothing([&] { return readUtcTimestampField(Json(written), field); });
        fuzz::require(reread && *reread == *utc, "server timestamp does not read back: " + written);
        const std::string iso = formatUtcIsoTimestamp(*utc);
        const auto isoRead = readOrNothing([&] { return readUtcTimestampField(Json(iso), field); });
        fuzz::require(isoRead && *isoRead == *utc, "ISO timestamp does not read back: " + iso);
        // Called outside readOrNothing on purpose: an instant the UTC reader accepted has to pass
        // the range check, and a throw here ends the run.
        requireServerDateTimeRange(*utc, field);
    }
    if (const auto zoned = readOrNothing([&] { return readZonedTimestampField(value, field); })) {
        fuzz::require(zoned->isUtc(), "zoned timestamp reader gave a local instant");
        const int year = zoned->fields().year;
        // An offset can carry the instant out of the four-digit years: 9999-12-31T23:00:00-02:00
        // is already in year 10000 in UTC. Such instants are not held to the read-back.
        if (year >= 1 && year <= 9999) {
            const std::string written = formatServerUtcTimestamp(*zoned);
            const auto reread = readOrNothing([&] { return readUtcTimestampField(Json(written), field); });
            fuzz::require(reread && *reread == *zoned, "zoned timestamp does not read back: " + written);
        }
    }
}

void checkReaders(const Json& value, const std::string& field) {
    // The result is dropped here and in the similar calls below; the call alone checks that the
    // reader ends with a value or its documented refusal.
    readOrNothing([&] { return readStringField(value, field); });
    readOrNothing([&] { return readOptionalContractValue(value, field); });
    if (const auto integer = readOrNothing([&] { return readIntegerField(value, field); })) {
        // The check returns nothing, and std::optional cannot hold void, so the lambda returns
        // true to mark that it passed. Both outcomes are fine here: 1000 is within the limits,
        // 1001 may be refused.
        readOrNothing([&] {
            requireIntegerInRange(*integer, -1000, 1000, field);
            return true;
        });
    }
    readOrNothing([&] { return readBoolField(value, field); });
    if (const auto object = readOrNothing([&] { return readJsonObjectField(value, field); })) {
        std::vector<std::string> keys;
        for (const auto& [key, member] : object->items()) keys.push_back(key);
        // These views point into the strings of keys, so keys has to be complete before this line
        // and must stay unchanged while contract and shorter are in use.
        const std::vector<std::string_view> contract(keys.begin(), keys.end());
        // An object must match the list of its own keys, so this call is unguarded and a refusal
        // ends the run.
        requireExactObjectKeys(*object, contract);
        if (!contract.empty()) {
            // Dropping the first key makes it one too many: {"a":1,"b":2} is checked against b
            // alone and must be refused because of a. An empty object has no key to drop, hence
            // the test above.
            const std::vector<std::string_view> shorter(contract.begin() + 1, contract.end());
            const bool refused = !readOrNothing([&] {
                requireExactObjectKeys(*object, shorter);
                return true;
            });
            fuzz::require(refused, "an object with a key beyond the contract passed");
        }
    }
    for (const auto& reader : {readLowercaseUuidField, readCanonicalUuidField}) {
        if (const auto uuid = readOrNothing([&] { return reader(value, field); })) {
            fuzz::require(isLowercaseUuidText(*uuid) && uuid->size() == 36, "UUID reader passed " + *uuid);
        }
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const bool money = readOrNothing([&] {
                               requireMoneyText(text, field);
                               return true;
                           }).has_value();
        if (money) {
            const std::size_t point = text.find('.');
            // Exactly two characters must follow the first point: in "12.50" the point is at 2 and
            // the size is 5. The npos test comes first because npos + 3 wraps round to 2, which
            // would let a two-character text without a point through.
            fuzz::require(point != std::string::npos && point + 3 == text.size() && text.size() <= 32,
                          "money text passed: " + text);
        }
        readOrNothing([&] {
            requireMaxCodePoints(text, 8, field);
            return true;
        });
        readOrNothing([&] {
            requireOptionalMaxCodePoints(text, 8, field);
            return true;
        });
    }
    checkTimestamps(value, field);
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    // The bytes as one text value, then as a JSON document and its members.
    checkReaders(Json(std::string(fuzz::inputText(data, size))), "text");
    const std::optional<Json> value = fuzz::inputJson(data, size);
    if (!value) return 0;
    checkReaders(*value, "value");
    if (value->is_object() || value->is_array()) {
        // For an array, items() gives the index as the key, so the field names are "0", "1" and so
        // on. Only direct members are visited, not deeper ones.
        for (const auto& [key, member] : value->items()) checkReaders(member, key);
    }
    return 0;
}
