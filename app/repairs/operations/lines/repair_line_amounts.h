#pragma once
// How amounts typed in the repair editor reach the lines and the work text:
// the labour/parts split marker, the spread of an amount onto lines, and the
// signature that compares two payment compositions.

#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "repairs/operations/lines/repair_lines.h"

#include <string>
#include <vector>

namespace nurv {

// 0 for a value that is not finite or below 0; whole values without
// decimals (1500), others with two (1500.50).
std::string formatSplitAmount(double amount);
// "KR_REPAIR_SPLIT labor=<labour> parts=<parts>", then "\n" and the
// description: the trimmed summary, else the description that followed the
// marker in the stored text.
std::string writeRepairSplitMarker(const std::string& storedWorkText, const std::string& summary, double labour,
                                   double parts);
// The last line takes what the amount leaves after the other lines (so the
// lines add up to it); StateErrors when no line can carry a positive
// amount or the last price would be negative.
std::vector<RepairPartLine> distributeAmountOntoLines(const std::vector<RepairPartLine>& lines, double amount);
std::vector<RepairServiceLine> distributeAmountOntoLines(const std::vector<RepairServiceLine>& lines, double amount);
// "method:amount" per entry (method trimmed and lower-cased, two decimals,
// "NaN" for no number), sorted and joined with "|".
std::string paymentCompositionSignature(const std::vector<PaymentMethodAmount>& composition);

}  // namespace nurv
