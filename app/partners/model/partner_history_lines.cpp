/*
 * Builds journal lines by comparing an entry's "result" with the "previous" state nested inside
 * it. Bike assignments take a separate path that returns early, while other actions go through the
 * table of tracked fields and then the requisites.
 */
#include "partners/model/partner_history_lines.h"

#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <array>
#include <charconv>
#include <utility>

namespace nurv {

namespace {

// The table order is the order of the lines, and the first text of each pair is the JSON key
// looked up in both states.
constexpr std::array<std::pair<const char*, const char*>, 7> kTrackedPartnerFields{{{"name", "Название"},
                                                                                    {"phone", "Телефон"},
                                                                                    {"contact_details", "Контакты"},
                                                                                    {"admin_comment", "Комментарий"},
                                                                                    {"share_bps", "Доля партнёра"},
                                                                                    {"is_active", "Активен"},
                                                                                    {"user_id", "Аккаунт"}}};

std::string historyValueText(const std::string& key, const Json& value) {
    if (value.is_null()) return "—";
    // partnerHistoryShareText reads a number, so a share of another type is written in its plain
    // text form.
    if (key == "share_bps" && value.is_number()) return partnerHistoryShareText(value);
    return jsonTextForm(value);
}

std::string historyEntryText(const Json& object, const char* key, const std::string& fallback) {
    const Json value = object.value(key, Json());
    if (value.is_null()) return fallback;
    return jsonTextForm(value);
}

}  // namespace

std::string partnerHistoryActionLabel(const std::string& action) {
    if (action == "partner_create") return "Партнёр создан";
    if (action == "partner_patch") return "Данные изменены";
    if (action == "bike_assignment") return "Изменён владелец велосипеда";
    return action;
}

std::string partnerHistoryShareText(const Json& shareBps) {
    const double percent = shareBps.get<double>() / 100.0;
    char buffer[64];
    // std::to_chars writes the shortest text that reads back as the same double, with a point in
    // any locale: 3333 gives "33.33".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, percent);
    std::string text(buffer, written.ptr);
    // A whole percent comes out as "50" and gets ".0"; text with a point or an exponent is left
    // alone.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text + "%";
}

std::vector<std::string> partnerHistoryChangeLines(const Json& entry, const std::string& partnerId) {
    const Json result = decodeServerJsonObject(entry.is_object() ? entry.value("result", Json()) : Json());
    const Json before = result.value("previous", Json());
    // Without a previous state the comparison runs against an empty object, so each tracked field
    // with a non-null value is listed.
    const Json previous = before.is_object() ? before : Json::object();
    const Json action = entry.value("action", Json());
    std::vector<std::string> lines;
    if (action == Json("bike_assignment")) {
        lines.push_back("Велосипед № " + historyEntryText(result, "inventory_number", "—") + " · " +
                        historyEntryText(result, "name", ""));
        // The ids are compared as JSON values, so a missing or non-text partner_id counts as
        // another owner.
        lines.push_back(result.value("partner_id", Json()) == Json(partnerId) ? "Закреплён за этим партнёром"
                                                                              : "Передан другому владельцу");
        return lines;
    }
    for (const auto& [key, label] : kTrackedPartnerFields) {
        // A field absent from the result is skipped, not reported as cleared.
        if (!result.contains(key)) continue;
        const Json& value = result.at(key);
        // A field that is null now and was absent before compares equal and gives no line.
        if (value == previous.value(key, Json())) continue;
        lines.push_back(std::string(label) + ": " + historyValueText(key, value));
    }
    // Sorting the keys keeps a mere change of key order from counting as a change. The line says
    // only that the requisites changed and shows none of their values.
    if (encodeJsonWithSortedKeys(result.value("requisites", Json())) !=
        encodeJsonWithSortedKeys(previous.value("requisites", Json())))
        lines.emplace_back("Изменены платёжные реквизиты");
    return lines;
}

}  // namespace nurv
