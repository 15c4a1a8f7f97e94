/*
 * Builds part stock records from cached rows and folds duplicates of one part into a single
 * record. Projection reads the payload through a fixed key table and lets a local override replace
 * name, sku and category. Merging groups candidates by point, category and sku or name, then keeps
 * the better one of each group. The group key comes from the record's own texts, so an override
 * applied during projection can change which parts merge.
 */
#include "cache/records/projections/part_stock_projection.h"

#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"
#include "core/words/word_key.h"

#include <map>
#include <unordered_map>

namespace nurv {

namespace {

// The payload keys the part record reads, found in one walk.
enum PartKey : std::size_t {
    // These values index the table in partKeys, so both lists must keep the same order; a key
    // inserted in only one shifts the fields after it.
    kPartName,
    kPartSku,
    kPartCategory,
    kPartPointId,
    kPartQty,
    kPartQuantity,
    kPartPurchasePrice,
    kPartPrice,
    kPartDescription,
    kPartCreatedAt,
    kPartStockRevision,
};

const PayloadKeyTable& partKeys() {
    static const PayloadKeyTable keys{"name",        "sku",        "category",       "point_id",
                                      "qty",         "quantity",   "purchase_price", "price",
                                      "description", "created_at", "stock_revision"};
    return keys;
}

// The override's value when it carries the key, else the payload's.
std::string overriddenText(PayloadFields& fields, std::size_t index, const std::optional<Json>& override,
                           std::string_view key) {
    // A null member falls back to the payload just like a missing one, while any other value
    // replaces it, blank text included.
    if (override) {
        const Json* value = findMember(*override, key);
        if (value != nullptr && !value->is_null()) return valueTextForm(*value);
    }
    return fields.takeText(index);
}

// Gives 1 when the first flag holds, -1 when only the second does, and 0 for a tie, which passes
// the decision to the next test.
int compareWhen(bool newer, bool older) { return newer ? 1 : (older ? -1 : 0); }

}  // namespace

namespace {

// The texts are taken from the fields: copied from a kept row, moved out of
// a dropped one.
PartStockRecord projectPartFields(const CachedEntityRecord& row, PayloadFields& fields,
                                  const RentalPointsByExternalId& points, const std::optional<Json>& override) {
    PartStockRecord part;
    part.id = entityNumber(row.entity_id);
    part.local_ref = row.entity_id;
    part.local_state.clear();
    part.name = overriddenText(fields, kPartName, override, "name");
    part.sku = overriddenText(fields, kPartSku, override, "sku");
    part.category = overriddenText(fields, kPartCategory, override, "category");

    // Without a matching point both point fields keep the record's defaults, and the merge key is
    // then built from that default name.
    if (const RentalPoint* point = findReferencedPoint(points, fields[kPartPointId])) {
        part.point_id = point->id;
        part.point_name = point->name;
    }

    const Json& qty = fields[kPartQty];
    // The "quantity" key is read only when "qty" is null: a "qty" of 0 beside a "quantity" of 5
    // gives 0.
    part.quantity = readRoundedWholeNumber(qty.is_null() ? fields[kPartQuantity] : qty);
    part.purchase_price = lenientMoneyOf(fields[kPartPurchasePrice]);
    part.selling_price = lenientMoneyOf(fields[kPartPrice]);
    part.description = fields.takeText(kPartDescription);
    part.created_at = fields.takeOptionalText(kPartCreatedAt);
    part.stock_revision = readRoundedWholeNumber(fields[kPartStockRevision]);
    return part;
}

}  // namespace

PartStockRecord projectPartStockRecord(const CachedEntityRecord& row, const RentalPointsByExternalId& points,
                                       const std::optional<Json>& override) {
    PayloadFields fields(row, partKeys());
    return projectPartFields(row, fields, points, override);
}

PartStockRecord projectPartStockRecord(CachedEntityRecord&& row, const RentalPointsByExternalId& points,
                                       const std::optional<Json>& override) {
    // The entity id is still read from the row after this line, so PayloadFields may take the
    // payload but has to leave the id in place.
    PayloadFields fields(std::move(row), partKeys());
    return projectPartFields(row, fields, points, override);
}

namespace {

// The word keys of texts that repeat from part to part (point names,
// categories), each made once.
class RepeatedWordKeys {
public:
    const std::string& of(const std::string& text) {
        // One lookup both finds and reserves the entry; the key is computed only for a new text.
        // The returned reference stays valid as more texts are added, because the map does not
        // move its elements when it grows.
        const auto [at, added] = keys_.try_emplace(text);
        if (added) at->second = normaliseWordKey(text);
        return at->second;
    }

private:
    std::unordered_map<std::string, std::string> keys_;
};

// The name's key is made only when there is no sku: a sku decides alone.
std::string mergeKeyOf(const PartStockRecord& part, RepeatedWordKeys* repeated) {
    const std::string sku = normaliseWordKey(part.sku);
    const std::string name = sku.empty() ? normaliseWordKey(part.name) : std::string();
    // An empty key means the part has nothing to be matched by, and keptPartCandidates then falls
    // back to the entity id.
    if (sku.empty() && name.empty()) return {};
    std::string key = repeated != nullptr ? repeated->of(part.point_name) : normaliseWordKey(part.point_name);
    key += '|';
    key += repeated != nullptr ? repeated->of(part.category) : normaliseWordKey(part.category);
    key += '|';
    // The prefixes keep a part whose name equals another part's sku from merging with it. The full
    // key has the form point|category|sku:… or point|category|name:….
    key += sku.empty() ? "name:" + name : "sku:" + sku;
    return key;
}

}  // namespace

std::string partMergeKey(const PartStockRecord& part) { return mergeKeyOf(part, nullptr); }

namespace {

Instant changeTimeOf(const std::optional<std::string>& changedAt, Instant cachedAt) {
    if (changedAt) {
        // A change time that does not parse counts as missing, so the caching time stands in for
        // it.
        if (std::optional<Instant> changed = Instant::parseIso8601(*changedAt)) return *changed;
    }
    return cachedAt;
}

}  // namespace

Instant rowChangeTime(const CachedEntityRecord& row) { return changeTimeOf(row.changed_at, row.cached_at); }

int partCompletenessScore(const PartStockRecord& part) {
    // The score runs from 0 to 7: four texts and three amounts. Any non-zero quantity counts, even
    // a negative one, but prices must be positive; a part with only a name, a category and
    // quantity -2 scores 3.
    int score = 0;
    for (const std::string* text : {&part.name, &part.sku, &part.category, &part.point_name}) {
        if (!isBlank(*text)) ++score;
    }
    if (part.quantity != 0) ++score;
    if (part.purchase_price.isPositive()) ++score;
    if (part.selling_price.isPositive()) ++score;
    return score;
}

bool isBetterPartCandidate(const PartCandidate& candidate, const PartCandidate& kept) {
    const Instant newTime = changeTimeOf(candidate.changed_at, candidate.cached_at);
    const Instant keptTime = changeTimeOf(kept.changed_at, kept.cached_at);
    const int newScore = partCompletenessScore(candidate.part);
    const int keptScore = partCompletenessScore(kept.part);
    // The order of this list is the precedence: change time, then revision, then completeness. At
    // equal times revision 4 beats revision 3 even if it scores 2 against 7.
    const int tests[] = {
        compareWhen(newTime > keptTime, newTime < keptTime),
        compareWhen(candidate.revision > kept.revision, candidate.revision < kept.revision),
        compareWhen(newScore > keptScore, newScore < keptScore),
    };
    for (int verdict : tests) {
        if (verdict != 0) return verdict > 0;
    }
    // The entity id settles full ties, so the winner among different ids does not depend on input
    // order. Equal ids give false, and the one already kept stays.
    return compareUtf16(candidate.entity_id, kept.entity_id) > 0;
}

namespace {

// The positions of the kept candidates, one per key, in the order the keys
// were first met.
std::vector<std::size_t> keptPartCandidates(const std::vector<PartCandidate>& candidates,
                                            const std::function<bool(const PartCandidate&)>& include = nullptr) {
    std::vector<std::size_t> kept;
    std::unordered_map<std::string, std::size_t> slotOfKey;
    slotOfKey.reserve(candidates.size());
    RepeatedWordKeys repeated;
    for (std::size_t at = 0; at < candidates.size(); ++at) {
        const PartCandidate& candidate = candidates[at];
        if (include && !include(candidate)) continue;
        std::string key = mergeKeyOf(candidate.part, &repeated);
        // A candidate with neither sku nor name can merge only with another of the same entity id.
        if (key.empty()) key = "id:" + candidate.entity_id;
        // The map stores a slot in kept, not a candidate position; kept.size() is the slot that
        // the push below will fill.
        const auto [found, added] = slotOfKey.try_emplace(std::move(key), kept.size());
        if (added) {
            kept.push_back(at);
        } else if (isBetterPartCandidate(candidate, candidates[kept[found->second]])) {
            // The winner takes over the loser's slot, so list order follows first appearance. If
            // candidates 0 and 2 share a key and 2 is better, kept goes from 0, 1 to 2, 1.
            kept[found->second] = at;
        }
    }
    return kept;
}

}  // namespace

std::vector<PartStockRecord> mergePartStockRecords(const std::vector<PartCandidate>& candidates) {
    std::vector<PartStockRecord> parts;
    const std::vector<std::size_t> kept = keptPartCandidates(candidates);
    parts.reserve(kept.size());
    for (const std::size_t at : kept) parts.push_back(candidates[at].part);
    return parts;
}

std::vector<PartStockRecord> mergePartStockRecords(std::vector<PartCandidate>&& candidates) {
    std::vector<PartStockRecord> parts;
    // All winners are chosen before any part is moved, since the comparison reads the parts' texts
    // and amounts.
    const std::vector<std::size_t> kept = keptPartCandidates(candidates);
    parts.reserve(kept.size());
    // Each position occurs in kept at most once, so no part is moved from twice.
    for (const std::size_t at : kept) parts.push_back(std::move(candidates[at].part));
    return parts;
}

std::vector<PartStockRecord> mergePartStockRecords(const std::vector<PartCandidate>& candidates,
                                                   const std::function<bool(const PartCandidate&)>& include) {
    std::vector<PartStockRecord> parts;
    // The filter runs before the merge: a refused candidate takes no slot and cannot win, so a
    // weaker duplicate that passes is returned in its place.
    const std::vector<std::size_t> kept = keptPartCandidates(candidates, include);
    parts.reserve(kept.size());
    for (const std::size_t at : kept) parts.push_back(candidates[at].part);
    return parts;
}

}  // namespace nurv
