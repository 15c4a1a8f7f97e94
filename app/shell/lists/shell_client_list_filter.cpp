/*
 * Filters the client list for a search text, answering blank text straight from the list and other
 * text from a cached index.
 */
#include "shell/lists/shell_client_list_filter.h"

#include "core/base/text.h"
#include "shell/search/client_search_filter.h"

namespace nurv {

ClientListFilterResult ShellClientListFilter::filterShellClientList(const std::string& searchText,
                                                                    const ClientList& allClients) {
    ClientListFilterResult result;
    if (isBlank(searchText)) {
        if (allClients) {
            result.shown.reserve(allClients->size());
            for (const ClientRecord& client : *allClients) result.shown.push_back(&client);
        }
        result.statusMessage = "Показаны все клиенты";
        return result;
    }
    // Pointer identity decides whether the index is stale, so changing the shared list in place
    // would not cause a rebuild. A null list is indexed once, as an empty vector.
    if (!index_ || builtFrom_ != allClients) {
        index_.emplace(allClients ? *allClients : std::vector<ClientRecord>(), &clientSearchFields);
        builtFrom_ = allClients;
        ++builds_;
    }
    result.shown = searchListIndex(*index_, searchText);
    result.statusMessage = "Клиенты найдены локально: " + std::to_string(result.shown.size());
    return result;
}

}  // namespace nurv
