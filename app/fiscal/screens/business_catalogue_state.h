#pragma once
// The state of a business catalogue page: the document of one catalogue,
// edited in place, loaded through the page's loader; the edit model that
// the next save starts from and one text controller per entry.

#include "fiscal/companions/support_list_states.h"
#include "navigation/catalog/catalog_document.h"
#include "ui/screen_state/screen_state.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kCatalogueUnavailableText =
    "Список недоступен: сервер ещё не поддерживает списки НУРВ 3.0, а на этом компьютере копии нет.";
inline constexpr const char* kCatalogueLoadFailedPrefix = "Список не загрузился: ";

struct CatalogueEditModel {
    // The base of the next save.
    std::int64_t revision = 0;
    std::vector<std::string> entryIds;
    std::map<std::string, std::string> titles;
    std::vector<CatalogEntry> entries;
};

// The loader's answer: the document and its source flag (set by the loader).
struct BusinessCatalogueAnswer {
    CatalogDocument document;
    bool source = false;
};

struct BusinessCatalogueScreenState {
    std::optional<CatalogDocument> document;
    CatalogueEditModel editModel;
    bool source = false;
    bool loading = true;
    std::optional<std::string> failure;
    // Entry id -> the text controller of its title.
    std::map<std::string, std::unique_ptr<StateTextController>> titleControllers;
    // The page's loader: none when the server has no catalogue lists and
    // this computer has no copy.
    std::function<QCoro::Task<std::optional<BusinessCatalogueAnswer>>()> loadCatalogue;
    ListScreenHooks hooks;
};

// When the page opens. `state` must outlive the task.
QCoro::Task<void> loadBusinessCataloguePage(BusinessCatalogueScreenState* state);
// Puts a document into the state: a new edit model, the old controllers
// detached and dropped, one fresh controller per entry holding its title.
// Also used by the page after a successful save.
void applyBusinessCatalogueDocument(BusinessCatalogueScreenState& state, CatalogDocument document);

}  // namespace nurv
