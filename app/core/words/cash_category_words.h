#pragma once
// Category tests of cash rows: encashments, advances or debts, deposits,
// bike and part sales, rental and repair money. Each word list is defined
// once here, with its normalised forms computed once.

#include <string>
#include <string_view>

namespace nurv {

// The text of a cash record that the word tests read: normaliseWordKey of
// the category, one blank and the comment.
std::string cashRecordWordKey(std::string_view category, std::string_view comment);

// Tests of an already normalised record text (cashRecordWordKey). All are
// plain substring tests without word boundaries.
// A new-bike phrase, or both "нов" and "велосипед", or "new" and "bike".
bool isNewBikeSaleKey(std::string_view key);
// A used-bike phrase, or "стар" and "велосипед", "old" and "bike", or "used"
// and "bike".
bool isUsedBikeSaleKey(std::string_view key);
bool isShopBikeSaleKey(std::string_view key);
// A repair word ("repair", "ремонт" and its damaged forms).
bool containsRepairWord(std::string_view key);
// A rental word ("rental", "прокат" and its damaged forms).
bool containsRentalWord(std::string_view key);
// A part or shop word ("part", "запчаст", "магазин", "продаж", "товар" and
// damaged forms).
bool containsPartAndShopWord(std::string_view key);
// No repair word, no bike sale, and a part or shop word ("part", "запчаст",
// "магазин", "продаж", "товар" and damaged forms).
bool isPartSaleKey(std::string_view key);
// A deposit word in an already normalised text (isDepositText normalises
// first).
bool isDepositWordKey(std::string_view key);

// True when the whole word key of the text is an encashment word
// ("Инкассация", "Encashment", "Cash withdrawal", "Withdrawal"); a longer
// text is not an encashment.
bool isEncashmentText(std::string_view text);

// True when the whole word key of the category is a client's debt payment
// («Погашение долга клиента»): an income of its own, whatever the comment
// says of the rental, repair or sale it was taken with.
bool isClientDebtPaymentText(std::string_view text);

// True when the word key of the category contains an advance or debt word
// ("аванс", "advance", "долг сотрудника", ...; damaged forms of «Аванс»
// included).
bool isAdvanceCategoryText(std::string_view text);

// True when the word key of the text contains a deposit word ("cash
// deposit", "внесение наличных", "денежный залог", ...).
bool isDepositText(std::string_view text);

// The server's English labels "Rental deposit" and "Rental" in Russian,
// others trimmed and unchanged.
std::string localizeCashCategoryLabel(const std::string& text);

}  // namespace nurv
