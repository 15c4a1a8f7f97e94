#pragma once
// Category tests of cash rows: encashments and advances or debts.

#include <string_view>

namespace nurv {

// True when the whole word key of the text is an encashment word
// ("Инкассация", "Encashment", "Cash withdrawal", "Withdrawal"); a longer
// text is not an encashment.
bool isEncashmentText(std::string_view text);

// True when the word key of the category contains an advance or debt word
// ("аванс", "advance", "долг сотрудника", ...; damaged forms of «Аванс»
// included).
bool isAdvanceCategoryText(std::string_view text);

// True when the word key of the text contains a deposit word ("cash
// deposit", "внесение наличных", "денежный залог", ...).
bool isDepositText(std::string_view text);

}  // namespace nurv
