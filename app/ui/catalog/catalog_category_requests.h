#pragma once
// The server's category lists of one catalogue ("services", "parts"): read,
// create, rename (an existing target merges the two) and delete. Every
// answer is the catalogue's full list.

#include "core/base/json.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class ApiClient;

inline constexpr const char* kDamagedCategoryListText = "Сервер вернул повреждённый список категорий";

// The answer's "categories" list, each element as its text form; a
// FormatError with kDamagedCategoryListText for any other shape.
std::vector<std::string> parseCatalogCategoryNames(const Json& answer);

QCoro::Task<std::vector<std::string>> requestCatalogCategories(ApiClient& api, std::string token, std::string kind);
QCoro::Task<std::vector<std::string>> createCatalogCategory(ApiClient& api, std::string token, std::string kind,
                                                            std::string name);
QCoro::Task<std::vector<std::string>> renameCatalogCategory(ApiClient& api, std::string token, std::string kind,
                                                            std::string source, std::string target);
QCoro::Task<std::vector<std::string>> deleteCatalogCategory(ApiClient& api, std::string token, std::string kind,
                                                            std::string name);

}  // namespace nurv
