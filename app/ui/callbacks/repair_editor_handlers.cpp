#include "ui/callbacks/repair_editor_handlers.h"

#include "core/base/text.h"

#include <algorithm>

namespace nurv {

RepairDatePick repairDatePick(const std::optional<QDate>& current, const QDate& today) {
    RepairDatePick pick;
    const QDate wanted = current && current->isValid() ? *current : today;
    // A stored date outside the range opens the picker at its nearest end.
    pick.initial = std::clamp(wanted, pick.first, pick.last);
    return pick;
}

RepairClientSuggestions::RepairClientSuggestions(Clock& clock, ClientQueryMatcher matcher, Show show)
    : matcher_(std::move(matcher)),
      show_(std::move(show)),
      pause_(clock, std::chrono::milliseconds(300), [this] { search(); }) {}

void RepairClientSuggestions::textChanged(const std::string& text) {
    query_ = trimText(text);
    if (!query_.empty()) {
        pause_.trigger();
        return;
    }
    pause_.cancel();
    std::vector<ClientRecord> first;
    if (clients_) {
        for (std::size_t i = 0; i < clients_->size() && i < kRepairClientFirstClients; ++i)
            first.push_back((*clients_)[i]);
    }
    show_(std::move(first));
}

void RepairClientSuggestions::search() {
    std::vector<ClientRecord> found;
    if (clients_ && matcher_) {
        const auto matches = matcher_(query_);
        for (const ClientRecord& client : *clients_) {
            if (found.size() >= kRepairClientMatches) break;
            if (matches(client)) found.push_back(client);
        }
    }
    show_(std::move(found));
}

}  // namespace nurv
