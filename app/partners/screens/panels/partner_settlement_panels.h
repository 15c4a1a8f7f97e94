#pragma once
// The panels with which staff and partners see partners and settlements:
// the settlement block (four money tiles, notes, bikes and rentals), the
// operator's partners list with the selected partner's actions, and the
// partner's own cabinet. They load nothing: the workspace hands in the rows,
// the busy flag, the error text and the actions.

#include "partners/model/partner_cabinet_rows.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The look of the panels' list cards (partners, bikes, rentals), set once on
// the page that holds the panels.
QString partnerPanelStyleSheet();

// Columns of the settlement tiles: 4 from 760, 2 from 440, else 1.
int settlementTileColumns(int width);

// Keys: "partner_settlements_missing", "partner-settlement-tile-<n>",
// "partner_settlements_note", "partner_settlements_unreconciled",
// "partner_bikes_heading", "partner_bikes_empty", "partner-bike-row-<n>",
// "partner_rentals_heading", "partner_rentals_empty",
// "partner-rental-row-<n>".
class PartnerSettlementSummary final : public QWidget {
    Q_OBJECT
public:
    PartnerSettlementSummary(const std::optional<PartnerSettlementTotals>& totals,
                             const std::vector<PartnerCabinetBike>& bikes,
                             const std::vector<PartnerCabinetRental>& rentals, bool own, QWidget* parent = nullptr);
};

struct PartnersListActions {
    std::function<void(const PartnerListEntry&)> select;
    std::function<void()> addPartner;
    std::function<void()> editTerms;
    std::function<void()> assignBikes;
    std::function<void()> refresh;
};

// Keys: "partners_list_add", "partners_list_refresh", "partners_list_busy",
// "partners_list_error", "partners_list_empty", per partner
// "partner-list-row-<n>", "partner_selected_title", "partner_edit_terms",
// "partner_assign_bikes".
class PartnersListPanel final : public QWidget {
    Q_OBJECT
public:
    PartnersListPanel(const std::vector<PartnerListEntry>& partners, const std::optional<PartnerListEntry>& selected,
                      const std::optional<PartnerSettlementTotals>& totals,
                      const std::vector<PartnerCabinetBike>& bikes, const std::vector<PartnerCabinetRental>& rentals,
                      QWidget* selectedView, bool busy, const std::optional<std::string>& error,
                      PartnersListActions actions, QWidget* parent = nullptr);
};

// Keys: "partner_cabinet_name", "partner_cabinet_refresh",
// "partner_cabinet_busy", "partner_cabinet_error".
class PartnerCabinetPanel final : public QWidget {
    Q_OBJECT
public:
    PartnerCabinetPanel(const PartnerListEntry& partner, const std::optional<PartnerSettlementTotals>& totals,
                        const std::vector<PartnerCabinetBike>& bikes, const std::vector<PartnerCabinetRental>& rentals,
                        std::function<void()> refresh, bool busy, const std::optional<std::string>& error,
                        QWidget* parent = nullptr);
};

}  // namespace nurv
