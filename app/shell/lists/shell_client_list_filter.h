#pragma once
// The shell's client list search: the clients' index built at the first
// search and reused while the list of all clients is the same object, and
// the status line that reports what is shown.

#include "cache/records/client_record.h"
#include "core/search/list_search_index.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

using ClientList = std::shared_ptr<const std::vector<ClientRecord>>;

// The shown clients point into the list of all clients (or the filter's
// index of it) and stay valid while both are kept.
struct ClientListFilterResult {
    std::vector<const ClientRecord*> shown;
    std::string statusMessage;
};

class ShellClientListFilter {
public:
    // All clients and "Показаны все клиенты" for a blank search text; else the
    // ranked matches and "Клиенты найдены локально: <count>".
    ClientListFilterResult filterShellClientList(const std::string& searchText, const ClientList& allClients);

    // How often the index was built (a new client list causes a rebuild).
    int buildCount() const { return builds_; }

private:
    ClientList builtFrom_;
    std::optional<ListSearchIndex<ClientRecord>> index_;
    int builds_ = 0;
};

}  // namespace nurv
