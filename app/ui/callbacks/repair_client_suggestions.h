#pragma once
// The client suggestions of the repair order editor: for an empty text the
// first 20 clients of the list at once; for a typed text, after a 300 ms
// pause, the first 30 clients that match it.

#include "core/async/debouncer.h"
#include "ui/fields/client_picker_field.h"

#include <functional>
#include <memory>
#include <vector>

namespace nurv {

inline constexpr std::size_t kRepairClientFirstClients = 20;
inline constexpr std::size_t kRepairClientMatches = 30;

class RepairClientSuggestions {
public:
    using Show = std::function<void(std::vector<ClientRecord>)>;
    RepairClientSuggestions(Clock& clock, ClientQueryMatcher matcher, Show show);

    // The clients searched; read at each search.
    void setClients(std::shared_ptr<const std::vector<ClientRecord>> clients) { clients_ = std::move(clients); }
    // A change of the typed text.
    void textChanged(const std::string& text);

private:
    void search();

    ClientQueryMatcher matcher_;
    Show show_;
    std::shared_ptr<const std::vector<ClientRecord>> clients_;
    std::string query_;
    Debouncer pause_;
};

}  // namespace nurv
