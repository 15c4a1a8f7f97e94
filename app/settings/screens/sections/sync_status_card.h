#pragma once
// The «Связь и синхронизация» section's card: the state of this computer's
// connection and local queues as the status panel last read it, with a new
// read and a sync run on request. Reading deletes nothing.

#include "fiscal/companions/system_status_snapshot.h"
#include "fiscal/screens/shell_system_status.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QVBoxLayout;

namespace nurv {

using SyncStatusSnapshot = SystemStatusSnapshot;

// The label of an outbox status; an unknown one reads "Требует проверки: "
// followed by the status as stored.
std::string syncStatusLabel(const std::string& status);
// The last successful sync in local time "yyyy-MM-dd HH:mm:ss.zzz", or
// "Ещё не зафиксирована".
std::string lastSuccessfulSyncText(const std::optional<Instant>& at);

struct SyncStatusCardInputs {
    // The snapshot loader (loadSyncStatusSnapshot over the shell).
    std::function<QCoro::Task<SyncStatusSnapshot>()> loadSnapshot;
    // The sync retry (the shell's manual sync).
    std::function<void()> runManualSync;
};

class SyncStatusCard : public QWidget {
    Q_OBJECT
public:
    explicit SyncStatusCard(SyncStatusCardInputs inputs, QWidget* parent = nullptr);
    ~SyncStatusCard() override;

    const SystemStatusPanel& panel() const { return *panel_; }
    // "Проверить состояние": nothing while a read runs.
    void refresh();

private:
    void render();

    SyncStatusCardInputs inputs_;
    // Shared with a read in flight, which outlives the card.
    std::shared_ptr<SystemStatusPanel> panel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

}  // namespace nurv
