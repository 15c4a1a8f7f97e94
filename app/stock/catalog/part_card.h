#pragma once
// The spare-part card: the editor's inputs and how a part fills them, the
// category choices offered for parts, the test that a part is the one a
// catalog reference names, and the card's writes on the next backend (the
// `parts` entity with its outbox event, and the card of a shop item).

#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"
#include "repairs/operations/catalog/catalog_card_repository.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The part editor's inputs, held by the shell between openings.
struct PartCardInputs {
    std::optional<PartStockRecord> selectedPart;  // none for a new card
    std::string name;
    std::string article;
    std::string category;
    std::string description;
    std::string quantity = "0";
    std::string purchasePrice = "0";
    std::string sellingPrice = "0";
    std::optional<RentalPoint> selectedPoint;

    bool operator==(const PartCardInputs&) const = default;
};

// A part's card: its texts, its displayed category, its quantity and its
// prices to the kopeck in the field form (formatFieldAmount: 149.6 gives
// "149,60", 1500 "1 500"), at `point`. Whole roubles would let a card saved
// unchanged rewrite a price with kopecks.
PartCardInputs partCardInputsOf(const PartStockRecord& part, std::optional<RentalPoint> point);
// An empty card at `point`: no part, empty texts, "0" in the numbers.
PartCardInputs emptyPartCardInputs(std::optional<RentalPoint> point);

// The delivered catalogue's list as it is, "Без категории" appended when it
// lacks it; else the workspace's list, then the parts' displayed
// categories sorted by their lower-cased text, blanks collapsed, empty and
// repeated names (case and "ё" ignored) left out, the first form kept.
std::vector<std::string> categoryChoicesWithDefault(const std::vector<PartStockRecord>& parts,
                                                    const std::vector<std::string>& workspaceList, bool fromCatalog);

// A reference of the next catalog engine names the part whose trimmed
// `local_ref` is the record id; any other the part whose local id in
// decimals is.
bool findPartByCatalogReference(const PartStockRecord& part, const std::string& recordId, bool fromNextEngine);

// Writes the card as a `parts` entity: the cached payload (without
// `_stock_change`) with the card's texts, prices and point, the quantity
// left as cached; answers the entity id. A new entity must come with
// quantity 0 and an existing one with its cached quantity (StateErrors).
std::string savePartCardOnNext(CatalogCardRepository& store, const std::string& category, const std::string& name,
                               const std::optional<RentalPoint>& point, std::int64_t quantity,
                               const std::optional<PartStockRecord>& part, Money purchasePrice, Money sellingPrice,
                               const std::string& sku, const std::string& description);

// The card of a part or shop item the shop creates (no part) or edits,
// with the part's own quantity kept; answers the entity id.
std::string saveShopPartCard(CatalogCardRepository& store, const std::string& category, const std::string& name,
                             const std::string& sku, const std::optional<RentalPoint>& point, Money purchasePrice,
                             Money sellingPrice, const std::string& description,
                             const std::optional<PartStockRecord>& part = std::nullopt);

}  // namespace nurv
