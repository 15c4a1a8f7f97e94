#pragma once
// "История · <partner>": the server's journal of the partner's changes, a
// page of 100 at a time, each entry with its readable change lines.

#include "partners/states/partner_page_loaders.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace nurv {

// The entry's second line: received_at, " · ", the actor (or "Сотрудник"),
// then the change lines, joined by line feeds.
std::string partnerHistoryEntryDetails(const Json& entry, const std::string& partnerId);

// Keys: "partner-change-history", "history-progress", "history-error",
// "history-entries", "history-entry-<n>" (its title "-title", its details
// "-subtitle"), "history-empty", "history-more", "history-close".
class PartnerChangeHistoryDialog final : public BrandedDialog {
    Q_OBJECT
public:
    explicit PartnerChangeHistoryDialog(std::shared_ptr<PartnerHistoryState> state, QWidget* parent = nullptr);
    ~PartnerChangeHistoryDialog() override;

    const std::shared_ptr<PartnerHistoryState>& state() const { return state_; }
    void refresh();
    QCoro::Task<void> loadNextPage();

private:
    struct Widgets {
        QWidget* body = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* error = nullptr;
        QVBoxLayout* entries = nullptr;
        QLabel* empty = nullptr;
        QPushButton* more = nullptr;
        QPushButton* close = nullptr;
    };
    PartnerChangeHistoryDialog(std::shared_ptr<PartnerHistoryState> state, Widgets widgets, QWidget* parent);
    static Widgets makeWidgets();

    std::shared_ptr<PartnerHistoryState> state_;
    Widgets w_;
    std::size_t shownEntries_ = 0;
};

}  // namespace nurv
