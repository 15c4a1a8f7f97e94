#pragma once
// How amounts typed in the repair editor reach the lines and the work text:
// the labour/parts split marker, the spread of an amount onto lines, and the
// signature that compares two payment compositions.

#include "core/text/money.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "repairs/operations/lines/repair_lines.h"

#include <string>
#include <vector>

namespace nurv {

// 0 below 0; whole roubles without decimals (1500), others with two
// (1500.50).
std::string formatSplitAmount(Money amount);
// "KR_REPAIR_SPLIT labor=<labour> parts=<parts>", then "\n" and the
// description: the trimmed summary, else the description that followed the
// marker in the stored text.
std::string writeRepairSplitMarker(const std::string& storedWorkText, const std::string& summary, Money labour,
                                   Money parts);
// The last line takes what the amount leaves after the other lines' exact
// amounts (lineAmountMillikopecks): its unit price is that rest divided by
// its quantity, rounded once to the kopeck, halves away from zero, as the
// writers have always sent unit prices. Where the quantity does not divide
// the rest (100 ₽ over 3 units), the line carries the kopeck nearest to it
// (33,33 ₽ each) and the rest of under half a kopeck a unit stays with no
// line: a unit price is whole kopecks, so the lines add up to the amount to
// within that. StateErrors when no line can carry a positive amount or the
// last price would be negative.
std::vector<RepairPartLine> distributeAmountOntoLines(const std::vector<RepairPartLine>& lines, Money amount);
std::vector<RepairServiceLine> distributeAmountOntoLines(const std::vector<RepairServiceLine>& lines, Money amount);
// "method:amount" per entry (method trimmed and lower-cased, two decimals,
// "NaN" for no number), sorted and joined with "|".
std::string paymentCompositionSignature(const std::vector<PaymentMethodAmount>& composition);

}  // namespace nurv
