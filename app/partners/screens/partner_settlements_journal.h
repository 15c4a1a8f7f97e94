#pragma once
// "Расчёты · <partner>": the money events between the company and one
// partner for the cabinet's period, the balances when the server confirms
// the settlement complete, and further pages on request.

#include "partners/states/partner_settlements_journal_state.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

// Keys: "partner-settlements-journal", "settlements-balance-<n>",
// "settlements-note", "settlements-empty", per operation
// "settlement-operation-<n>", "settlements-error", "settlements-more",
// "settlements-close". Operations are built as they scroll into view.
class PartnerSettlementsJournal final : public BrandedDialog {
    Q_OBJECT
public:
    explicit PartnerSettlementsJournal(std::shared_ptr<PartnerSettlementsJournalState> state,
                                       QWidget* parent = nullptr);
    ~PartnerSettlementsJournal() override;

    const std::shared_ptr<PartnerSettlementsJournalState>& state() const { return state_; }
    void refresh();
    // How many operations are built (the rest follow as the list scrolls).
    int builtOperations() const { return built_; }

private:
    struct Widgets {
        QWidget* body = nullptr;
        QVBoxLayout* operations = nullptr;
        QScrollArea* scroll = nullptr;
        QLabel* empty = nullptr;
        QLabel* error = nullptr;
        QPushButton* more = nullptr;
        QPushButton* close = nullptr;
    };
    PartnerSettlementsJournal(std::shared_ptr<PartnerSettlementsJournalState> state, Widgets widgets, QWidget* parent);
    static Widgets makeWidgets(const PartnerSettlementsJournalState& state);
    void buildMore(int count);

    std::shared_ptr<PartnerSettlementsJournalState> state_;
    Widgets w_;
    int built_ = 0;
};

// Shows the journal over `context` until it is closed.
QCoro::Task<void> showPartnerSettlementsJournal(QPointer<QWidget> context,
                                                std::shared_ptr<PartnerSettlementsJournalState> state);

}  // namespace nurv
