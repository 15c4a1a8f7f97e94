#include "cache/records/repair_duplicates.h"

#include "cache/records/repair_order_open.h"
#include "cache/records/values/loaded_zone_time.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/words/word_key.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace nurv {

namespace {

bool isAsciiSpace(unsigned char byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

// Appends normaliseWordKey(text) to `out` and says whether it was not empty.
// A text of ASCII and the basic Cyrillic block, nearly every one, is trimmed,
// lower-cased and its space runs folded in one pass straight into `out`, as
// the normaliser does it; any other text goes through the normaliser.
bool appendWordKey(std::string& out, std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isAsciiSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isAsciiSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    const std::size_t mark = out.size();
    bool inSpace = false;
    for (std::size_t i = begin; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (isAsciiSpace(byte)) {
                if (!inSpace) out += ' ';
                inSpace = true;
                continue;
            }
            inSpace = false;
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
            continue;
        }
        inSpace = false;
        const auto next = i + 1 < end ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xD0 && next >= 0x80 && next <= 0xBF) {
            if (next <= 0x8F) {  // Ѐ..Џ -> ѐ..џ
                out += static_cast<char>(0xD1);
                out += static_cast<char>(next + 0x10);
            } else if (next <= 0x9F) {  // А..П -> а..п
                out += static_cast<char>(0xD0);
                out += static_cast<char>(next + 0x20);
            } else if (next <= 0xAF) {  // Р..Я -> р..я
                out += static_cast<char>(0xD1);
                out += static_cast<char>(next - 0x20);
            } else {
                out += static_cast<char>(0xD0);
                out += static_cast<char>(next);
            }
        } else if (byte == 0xD1 && next >= 0x80 && next <= 0x9F) {
            out += static_cast<char>(0xD1);
            out += static_cast<char>(next);
        } else {
            out.resize(mark);
            const std::string key = normaliseWordKey(text);
            out += key;
            return !key.empty();
        }
        ++i;
    }
    return out.size() > mark;
}

bool isServerKnown(const RepairRecord& repair) { return repair.id >= 1 && isBlank(repair.local_state); }

// The local calendar fields of a time as Qt reads them, in the zone as last
// loaded (Qt reloads it on each of its own local conversions): the check of
// the zone file made every repair list twice as slow. Other years go
// through Qt.
CalendarFields localFieldsOf(const Instant& moment) {
    if (const std::optional<CalendarFields> fields = localFieldsInLoadedZone(moment)) return *fields;
    return moment.toLocal().fields();
}

}  // namespace

std::optional<std::string> repairTimeKey(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string trimmed = trimText(*text);
    if (trimmed.empty()) return std::nullopt;
    if (const std::optional<Instant> moment = Instant::parseIso8601(trimmed)) {
        const CalendarFields f = localFieldsOf(*moment);
        char buffer[64];
        const int length =
            std::snprintf(buffer, sizeof buffer, "%d-%02d-%02dT%02d:%02d", f.year, f.month, f.day, f.hour, f.minute);
        return std::string(buffer, static_cast<std::size_t>(length));
    }
    if (utf16Length(trimmed) < 16) return trimmed;
    return truncateUtf16(trimmed, 16);
}

bool hasRepairAssignee(const RepairRecord& repair) {
    return repair.employee_id.has_value() || !isBlank(repair.admin_name);
}

std::int64_t repairRecordLatestMillis(const RepairRecord& repair) {
    for (const std::optional<std::string>* candidate : {&repair.updated_at, &repair.closed_at, &repair.created_at}) {
        if (!*candidate) continue;
        if (const std::optional<Instant> moment = Instant::parseIso8601(**candidate)) {
            return moment->millisSinceEpoch();
        }
    }
    return 0;
}

std::string repairDedupKey(const RepairRecord& r) {
    std::string key;
    if (!isBlank(r.local_repair_id.value_or("")) && !isBlank(r.local_state)) {
        key = "local:";
        appendWordKey(key, *r.local_repair_id);
        return key;
    }
    std::optional<std::string> time = repairTimeKey(r.created_at);
    if (!time) time = repairTimeKey(r.closed_at);
    if (!time) time = repairTimeKey(r.updated_at);
    // The fields' keys joined by "|" and the price in kopecks, built in one
    // text; `filled` tells whether any field key was not empty.
    key.reserve(160);
    key = "content:";
    bool filled = appendWordKey(key, r.warranty_source_repair_id.value_or(""));
    key += '|';
    if (time) {
        key += *time;
        filled = filled || !time->empty();
    }
    key += '|';
    filled = appendWordKey(key, r.point_name) || filled;
    key += '|';
    for (const char c : r.client_phone) {
        if (c >= '0' && c <= '9') {
            key += c;
            filled = true;
        }
    }
    key += '|';
    filled = appendWordKey(key, r.client_name) || filled;
    key += '|';
    filled = appendWordKey(key, r.bike_name) || filled;
    key += '|';
    if (appendWordKey(key, r.service_ids) || appendWordKey(key, r.service_names)) filled = true;
    key += '|';
    filled = appendWordKey(key, r.description) || filled;
    key += '|';
    filled = appendWordKey(key, r.parts_ids) || filled;
    const std::int64_t kopecks = r.price.kopecks();
    if (!filled && kopecks <= 0 && !r.client_id && !r.point_id) {
        return std::string(isRepairOrderOpen(r) ? "open:" : "closed:") + std::to_string(r.id);
    }
    key += '|';
    key += std::to_string(kopecks);
    return key;
}

namespace {

// preferRepairRecord with the records' latest times read by `latest` only
// when the order comes to them.
template <class Latest>
bool preferRepairRecordBy(const RepairRecord& c, const RepairRecord& e, Latest latest) {
    if (isServerKnown(c) != isServerKnown(e)) return isServerKnown(c);
    if ((c.id > 0) != (e.id > 0)) return c.id > 0;
    if (hasRepairAssignee(c) != hasRepairAssignee(e)) return hasRepairAssignee(c);
    const std::int64_t cTime = latest(c);
    const std::int64_t eTime = latest(e);
    if (cTime != eTime) return cTime > eTime;
    return c.id > e.id;
}

}  // namespace

bool preferRepairRecord(const RepairRecord& c, const RepairRecord& e) {
    return preferRepairRecordBy(c, e, repairRecordLatestMillis);
}

namespace {

// The indices of the records that collapseDuplicateRepairRecords keeps, in
// its order: groups are lists of indices, so no record is copied on the way.
std::vector<std::size_t> keptRepairIndices(const std::vector<RepairRecord>& repairs) {
    std::unordered_map<std::string, std::size_t> groupOfKey;
    groupOfKey.reserve(repairs.size());
    std::vector<std::vector<std::size_t>> groups;
    groups.reserve(repairs.size());
    // Each record's latest time is read once, however often it is compared.
    std::vector<std::optional<std::int64_t>> latestMillis(repairs.size());
    const auto latest = [&](const RepairRecord& r) {
        std::optional<std::int64_t>& known = latestMillis[static_cast<std::size_t>(&r - repairs.data())];
        if (!known) known = repairRecordLatestMillis(r);
        return *known;
    };
    for (std::size_t index = 0; index < repairs.size(); ++index) {
        const RepairRecord& r = repairs[index];
        const auto placed = groupOfKey.try_emplace(repairDedupKey(r), groups.size());
        if (placed.second) groups.emplace_back();
        std::vector<std::size_t>& group = groups[placed.first->second];
        std::size_t* match = nullptr;
        for (std::size_t& kept : group) {
            const RepairRecord& other = repairs[kept];
            const bool bothOpenUnassigned =
                isRepairOrderOpen(r) && isRepairOrderOpen(other) && !hasRepairAssignee(r) && !hasRepairAssignee(other);
            if (bothOpenUnassigned) continue;
            match = &kept;
            break;
        }
        if (match == nullptr) {
            group.push_back(index);
        } else if (preferRepairRecordBy(r, repairs[*match], latest)) {
            *match = index;
        }
    }
    std::vector<std::size_t> kept;
    kept.reserve(repairs.size());
    for (const std::vector<std::size_t>& group : groups) kept.insert(kept.end(), group.begin(), group.end());
    return kept;
}

}  // namespace

std::vector<RepairRecord> collapseDuplicateRepairRecords(const std::vector<RepairRecord>& repairs) {
    std::vector<RepairRecord> result;
    const std::vector<std::size_t> kept = keptRepairIndices(repairs);
    result.reserve(kept.size());
    for (const std::size_t index : kept) result.push_back(repairs[index]);
    return result;
}

std::vector<RepairRecord> collapseDuplicateRepairRecords(std::vector<RepairRecord>&& repairs) {
    std::vector<RepairRecord> result;
    const std::vector<std::size_t> kept = keptRepairIndices(repairs);
    result.reserve(kept.size());
    for (const std::size_t index : kept) result.push_back(std::move(repairs[index]));
    return result;
}

}  // namespace nurv
