#pragma once
// Handlers of the repair order editor: its dates and the client
// suggestions: for an empty text the first 20 clients of the list at
// once; for a typed text, after a 300 ms pause, the first 30 that match.

#include "core/async/debouncer.h"
#include "ui/fields/client_picker_field.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

inline constexpr std::size_t kRepairClientFirstClients = 20;
inline constexpr std::size_t kRepairClientMatches = 30;

// The date picker of the issue and intake dates: it opens on the current
// date or today, kept within 1 January 2020 to 1 January 2100.
struct RepairDatePick {
    QDate initial;
    QDate first{2020, 1, 1};
    QDate last{2100, 1, 1};
};
RepairDatePick repairDatePick(const std::optional<QDate>& current, const QDate& today);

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
