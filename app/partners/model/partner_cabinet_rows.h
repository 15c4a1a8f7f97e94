#pragma once
// The rows the partners list and the partner cabinet show, prepared from the
// partners page's data: a partner's list entry, the all-time settlement
// totals (only when the server confirms them complete), and the bike and
// rental rows.

#include "core/base/json.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/client/partner_rentals_api_client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct PartnerListEntry {
    std::string id;
    std::string name;
    std::int64_t share_bps = 0;
    bool is_active = false;
};

struct PartnerSettlementTotals {
    std::string paid_rent_net;
    std::string accrued;
    std::string paid_out;
    std::string outstanding;
    std::int64_t unreconciled_count = 0;
};

struct PartnerCabinetBike {
    std::string inventoryNumber;
    std::string name;
    std::string pointName;
    std::string statusLabel;
};

struct PartnerCabinetRental {
    std::string title;
    std::string bikeLabel;
    std::string period;
    std::string statusLabel;
    std::string placeholder = "Нет данных";
};

PartnerListEntry partnerListEntryOf(const PartnerProfile& partner);
// None unless the page exists and is complete.
std::optional<PartnerSettlementTotals> partnerSettlementTotalsOf(const std::optional<PartnerSettlementPage>& page);
PartnerCabinetBike mapCabinetBike(const Json& bike);
PartnerCabinetRental mapCabinetRental(const Json& rental, const std::vector<Json>& bikes);
// "Доля 25,50% · Действует" / "… · Неактивен".
std::string partnerListSubtitle(const PartnerListEntry& entry);

}  // namespace nurv
