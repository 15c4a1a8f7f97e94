/*
 * Turns partner profiles, settlement pages and raw bike and rental JSON into display-ready values
 * without keeping any state. Optional JSON fields are read with a null default and pass through
 * partnerValueText, so an absent field becomes empty text or a dash. Status words, dates and bike
 * labels are delegated to the partner fleet rules.
 */
#include "partners/model/partner_cabinet_rows.h"

#include "core/base/text.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_text_formats.h"

namespace nurv {

PartnerListEntry partnerListEntryOf(const PartnerProfile& partner) {
    return PartnerListEntry{partner.id, partner.name, partner.share_bps, partner.is_active};
}

std::optional<PartnerSettlementTotals> partnerSettlementTotalsOf(const std::optional<PartnerSettlementPage>& page) {
    // An incomplete page is treated like a missing one, so partial sums are not passed on as
    // totals.
    if (!page || !page->complete) return std::nullopt;
    return PartnerSettlementTotals{page->paid_rent_net, page->accrued, page->paid_out, page->outstanding,
                                   page->unreconciled_count};
}

PartnerCabinetBike mapCabinetBike(const Json& bike) {
    const std::string number = partnerValueText(bike.value("inventory_number", Json()));
    // The null owner flag leaves ownership out, so the status word alone picks the label.
    return PartnerCabinetBike{number.empty() ? std::string("—") : number, partnerValueText(bike.value("name", Json())),
                              partnerValueText(bike.value("point_name", Json())),
                              partnerFleetStatusLabel(partnerFleetStatusOf(bike.value("status", Json()), Json()))};
}

PartnerCabinetRental mapCabinetRental(const Json& rental, const std::vector<Json>& bikes) {
    PartnerCabinetRental row;
    const Json start = rental.value("start_time", Json());
    row.title = "Прокат от " + formatIsoDate(start);
    row.bikeLabel = partnerRentalBikeLabel(rental, bikes);
    row.period = formatIsoDate(start) + " — " + formatIsoDate(rental.value("planned_end_time", Json()));
    // The item's own status wins; the rental's status is used only when that one is blank after
    // trimming.
    const std::string itemStatus = trimText(partnerValueText(rental.value("item_status", Json())));
    row.statusLabel =
        partnerRentalStatusLabel(itemStatus.empty() ? partnerValueText(rental.value("status", Json())) : itemStatus);
    return row;
}

std::string partnerListSubtitle(const PartnerListEntry& entry) {
    return "Доля " + formatShareBpsPercent(entry.share_bps) + " · " + (entry.is_active ? "Действует" : "Неактивен");
}

}  // namespace nurv
