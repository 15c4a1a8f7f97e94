#pragma once
// The check a screen runs after a stock operation and a sync: the newest
// outbox event of the operation tells whether the server took the new stock
// (the status line), refused it or has not answered yet (an error message).
// It reads that state once and never raises.

#include <optional>
#include <string>

namespace nurv {

class MainDatabase;

// What the outcome check needs of the shell.
class StockOutcomeShell {
public:
    virtual ~StockOutcomeShell() = default;
    virtual MainDatabase& database() = 0;
    // The shell's window is still shown.
    virtual bool isShown() const = 0;
    // The quantity of the part with that server id in the reloaded parts list.
    virtual std::optional<double> loadedPartQuantity(const std::string& partServerId) const = 0;
    // The status line, its change counter raised.
    virtual void postStatus(const std::string& text) = 0;
    virtual void showOperationError(const std::string& title, const std::string& message) = 0;
};

void confirmStockOperationOutcome(StockOutcomeShell& shell, std::optional<double> expectedQuantity,
                                  const std::string& operationId, const std::string& partServerId,
                                  const std::string& partName);

}  // namespace nurv
