#pragma once
// Saving one category: the whole new category list is sent with the revision
// it was based on and counts only when the server answers with exactly that
// list at the next revision. The request is kept in the settings table until
// it is confirmed, so a save cut off by a lost connection is sent again
// first; a request the server refuses moves to the refused saves.

#include "cache/records/projections/inventory_category_registry.h"
#include "shell/categories/inventory_category_server.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;
class StoredInventoryCategoryRegistry;

inline constexpr const char* kPendingCategorySaveKeyV1 = "inventory_categories.pending.v1.";
inline constexpr const char* kPendingCategorySaveKeyV2 = "inventory_categories.pending.v2.";
inline constexpr const char* kRejectedCategorySaveKey = "inventory_categories.rejected.v1.";

inline constexpr const char* kCategorySaveRunningText = "Дождись завершения сохранения.";
inline constexpr const char* kCategoryServerTooOldText =
    "Сервер пока не поддерживает новые настройки оборудования. Изменения будут доступны после обновления сервера.";
inline constexpr const char* kCategorySaveNeedsSignInText = "Войди под учётной записью суперадминистратора.";
inline constexpr const char* kCategoriesNotLoadedText = "Сначала загрузи категории с сервера.";
inline constexpr const char* kCategoryAccountChangedText = "Учётная запись изменилась.";
inline constexpr const char* kCategoryAccountChangedAfterSaveText =
    "Учётная запись изменилась. Сохранение можно проверить после входа.";
inline constexpr const char* kPendingCategorySaveMovedText = "Ожидающая операция изменилась.";
inline constexpr const char* kCategorySaveRefusedText =
    "Сервер отклонил изменение. Обнови категории и повтори сохранение.";
inline constexpr const char* kCategorySaveOperationNotConfirmedText =
    "Сервер не подтвердил номер операции. Повтори проверку сохранения.";
inline constexpr const char* kCategorySaveOtherVersionText = "Сервер подтвердил другую версию категорий.";

// The settings key of the account's pending save: the first-version key
// while it holds a request, else the second-version key.
std::string pendingInventoryCategorySaveKey(MainDatabase& database, const std::string& account);
// The account's pending save request; none without an account or request.
std::optional<Json> loadPendingInventoryCategorySave(MainDatabase& database, const std::string& account);

// Sends a stored request for `account` and settles it: confirmed (stored
// and current), refused (moved to the refused saves, StateError with the
// server's message) or still pending (the failure reaches the caller).
QCoro::Task<void> sendInventoryCategorySave(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                            InventoryCategoryServer server, Json request, std::string account);
// Sends the account's pending save again; when the server refuses it, the
// catalog is fetched again and becomes current.
QCoro::Task<void> resumePendingInventoryCategorySave(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                                     InventoryCategoryServer server, std::string account);

// The tariff screens' check of the account's kept save, under the same
// saving flag: nothing while a save or check runs, without an account or
// without a kept save; else it is sent and settled as above.
QCoro::Task<void> checkPendingInventoryCategorySave(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                                    InventoryCategoryServer server);

// Saves one new or changed category; completes once the server confirmed
// the new catalog and it is stored, else fails with the text to show.
QCoro::Task<void> saveInventoryCategory(std::weak_ptr<StoredInventoryCategoryRegistry> store,
                                        InventoryCategoryServer server, InventoryCategory category);

}  // namespace nurv
