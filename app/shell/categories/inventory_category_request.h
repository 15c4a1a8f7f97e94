#pragma once
// The category requests the inventory category registry sends through the
// shell: signed-in staff only, with the session token and the stored device
// identity, to "/api/inventory-categories?equipment_version=<n>". A server
// that knows only catalogue version 2 refuses 3 with a 422; the request is
// then repeated once with version 2 unless the body uses price variants.

#include "core/base/json.h"
#include "core/net/http_types.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class SyncDeviceRegistrar;

inline constexpr const char* kInventoryCategoryPath = "/api/inventory-categories";
inline constexpr const char* kCategoriesNeedStaffSignInText = "Категории доступны сотрудникам после входа.";
inline constexpr const char* kCategoryAccountOrDeviceChangedText = "Учётная запись или устройство изменились.";
inline constexpr const char* kUnsupportedCategoryMethodText = "Unsupported inventory category method";
inline constexpr int kCurrentEquipmentVersion = 3;
inline constexpr int kFallbackEquipmentVersion = 2;
inline constexpr int kCompatibilityEquipmentVersion = 1;

struct InventoryCategoryRequestInputs {
    SyncDeviceRegistrar* registrar = nullptr;
    // The signed-in server user id, none while nobody is signed in.
    std::function<std::optional<std::string>()> actorUserId;
    // The signed-in user's role code, none while nobody is signed in.
    std::function<std::optional<std::string>()> signedInRole;
};

// One request of signed-in staff to `path` with the session token and the
// stored device identity (6 s), the token refreshed once after a 401.
QCoro::Task<Json> requestAsSignedInStaff(InventoryCategoryRequestInputs inputs, std::string method, std::string path,
                                         std::optional<Json> body, QueryParameters query = {});

// One request with the given catalogue version; GET and PUT only.
QCoro::Task<Json> requestInventoryCategories(InventoryCategoryRequestInputs inputs, std::string method,
                                             std::optional<Json> body, int equipmentVersion);

// The current version (3 unless given), with the one retry at version 2.
QCoro::Task<Json> requestCurrentInventoryCategories(InventoryCategoryRequestInputs inputs, std::string method,
                                                    std::optional<Json> body,
                                                    std::optional<int> equipmentVersion = std::nullopt);

// A 422 body that refuses "equipment_version" in the query with le = 2.
bool refusesEquipmentVersionAboveTwo(const std::string& errorBody);
// A 422 body of a server that knows only the first equipment version: a
// "less_than_equal" refusal of "equipment_version" in the query with le = 1.
bool refusesEquipmentVersionAboveOne(const std::string& errorBody);
// Some category of the body (a list, or the list under "categories") has
// "price_variants".
bool categoryBodyUsesPriceVariants(const std::optional<Json>& body);

}  // namespace nurv
