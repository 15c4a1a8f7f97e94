#pragma once
// What the bike card editor and the bike card show and allow: the point and
// category choices, when a save may run, the hint and button texts, the
// card's rows (price line, owner, height, sync state), the last rental with
// its duration, and which quick actions are offered and enabled.

#include "cache/records/inventory_item_record.h"
#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/rental_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "rentals/operations/rules/bike_card_facts.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr const char* kAddInventoryTitle = "Добавить инвентарь";
inline constexpr const char* kEditBikeTitle = "Редактирование велосипеда";
inline constexpr const char* kChoosePointOption = "Выберите точку";
inline constexpr const char* kSaveChangesText = "Сохранить изменения";
inline constexpr const char* kRememberToSaveText = "Не забудьте сохранить изменения";
inline constexpr const char* kCategoryNotLoadedText = "Категория не загружена";
inline constexpr const char* kHeightUnknownText = "уточнить";
inline constexpr const char* kNumberAfterSyncText = "назначается после синхронизации";
inline constexpr const char* kNeverRiddenText = "Ещё не катался";
inline constexpr const char* kBusyBikeNoticeText =
    "Занятый велосипед не удаляем из карточки, чтобы не ломать активный прокат или бронь.";
inline constexpr const char* kWebDescriptionNote = "До 1500 символов";
inline constexpr const char* kWebDescriptionHint = "Что увидит клиент в карточке велосипеда на сайте";

// One choice of a select: the value it stands for and its label.
struct BikeCardOption {
    std::string value;
    std::string label;
    bool operator==(const BikeCardOption&) const = default;
};

// "Выберите точку" with an empty value, then every point by name with its
// integer id as value.
std::vector<BikeCardOption> bikeCardPointOptions(const std::vector<RentalPoint>& points);
// The point of an option's value; none for the empty one or an unknown id.
std::optional<RentalPoint> bikeCardPointOfValue(const std::vector<RentalPoint>& points, const std::string& value);
// The point list is empty, or a point is chosen.
bool bikeCardCanSave(const std::vector<RentalPoint>& points, const std::optional<RentalPoint>& chosen);

// The category select's options for the form's current value: the three
// built-in kinds only when the registry holds no category; the enabled
// categories (and the current one when disabled), accessories as
// "<parent> → <name>"; an id the registry lacks as one more option labelled
// with the edited item's category name (its id when blank), or "Категория
// не загружена" while adding.
std::vector<BikeCardOption> bikeCardCategoryOptions(const std::optional<InventoryCategoryCatalog>& registry,
                                                    const std::string& currentValue,
                                                    const InventoryItemRecord* editedItem);

// The read-only "Рост" of the form: the height range, "уточнить" when none.
std::string bikeCardHeightText(const std::string& category, const std::string& name, const std::string& size);

// The edit dialog's hint beside its buttons.
std::string bikeCardActionHint(bool editing, bool canSave);
// The panel's own save button (add dialog): "Добавить инвентарь" or
// "Сохранить изменения".
std::string bikeCardPanelSaveText(bool editing);

// The price line of the card; none when the category is not a kind word or
// a category id.
std::optional<std::string> bikePriceText(const InventoryItemRecord& item,
                                         const std::optional<InventoryCategoryCatalog>& registry);
// The card's rows (label, value), top to bottom.
std::vector<std::pair<std::string, std::string>> bikeCardRows(const InventoryItemRecord& item,
                                                              const std::optional<InventoryCategoryCatalog>& registry);
// "3 дн." for more than one day, else "2,5 ч." or "3 ч.", empty for none.
std::string bikeCardRentalDuration(const RentalRecord& rental);
// The duration and the point joined with " · ", empty parts left out.
std::string bikeCardLastRentalLine(const RentalRecord& rental);

// The quick actions of the card and the owner change.
struct BikeCardActions {
    bool deleteEnabled = false;
    bool photosEnabled = false;
    bool transferShown = false;
    bool transferEnabled = false;
    bool refreshEnabled = false;
    bool ownerChangeShown = false;
    bool ownerChangeEnabled = false;
    // The item is not free: the lock notice is shown.
    bool busyNotice = false;
    bool operator==(const BikeCardActions&) const = default;
};

// A card the number and QR may move to: nothing queued, a server id, a
// positive revision and the status exactly "free" or "available".
bool bikeCardTransferTarget(const InventoryItemRecord& item);

struct BikeCardActionInputs {
    bool busy = false;
    // An administrator signed in on the current backend.
    bool nextAdministrator = false;
    // A super-administrator on the current backend with an owner change.
    bool ownerChangeOffered = false;
};

BikeCardActions bikeCardActions(const InventoryItemRecord& item, const BikeCardActionInputs& inputs);

// The item of a found catalog record among `items`: from the current engine
// the first whose trimmed local_ref is the record id, else the first whose
// id as text is.
std::optional<InventoryItemRecord> findInventoryItemForFoundRecord(const std::vector<InventoryItemRecord>& items,
                                                                   const std::string& recordId, bool fromNextEngine);

}  // namespace nurv
