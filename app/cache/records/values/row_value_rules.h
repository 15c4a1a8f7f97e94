#pragma once
// The lenient value rules by which record readers turn a row value (a SQLite
// column or a member of a server row) into a record field. A value is absent
// when the row has no such key or holds null there. None of these fails.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The value of `key`, or null when the row has none.
const Json& rowValue(const Json& row, std::string_view key);
// True when the row carries the key at all, even with a null value.
bool rowHasKey(const Json& row, std::string_view key);
// The value of `first` unless it is absent, else the value of `second`.
const Json& rowValueOr(const Json& row, std::string_view first, std::string_view second);

// The rules applied to the value under a key of a row.
std::string rowText(const Json& row, std::string_view key, std::string_view fallback = "");
std::optional<std::string> rowTextOrNull(const Json& row, std::string_view key);
// money: the lenient amount to the kopeck (Money::fromRoubles of
// toDoubleLenient): 0 when it does not read, held at the bound.
Money lenientMoneyOf(const Json& value);
Money rowMoney(const Json& row, std::string_view key);

// text: the text form; `fallback` when absent.
std::string coerceRowText(const Json& value, std::string_view fallback = "");
// text or absent: absent when absent, else the text form.
std::optional<std::string> coerceRowTextOrNull(const Json& value);

// flag: a boolean as it is; a number unless it is 0; else the trimmed,
// lower-cased text form "1", "true", "yes" or "да".
bool coerceRowBool(const Json& value);
// split flag: as the flag, but only "true", "1" and "yes" count.
bool coerceRowFlag(const Json& value);
// card flag: a boolean as it is; the number 1 (1 or 1.0); else only the text
// form "true" in any case, not trimmed.
bool coerceRowCardFlag(const Json& value);

// whole number from text: an integer as it is; anything else by its text
// form (absent counts as "0") parsed as a decimal whole number, 0 when that
// fails, so that 3.0, "3.5" and true give 0.
std::int64_t coerceRowInteger(const Json& value);
// optional whole number from text: absent when absent or blank, else
// coerceRowInteger.
std::optional<std::int64_t> coerceRowIntegerOrNull(const Json& value);
// whole number with the default 0 (toIntLenient).
std::int64_t coerceRowIntegerLenient(const Json& value);
// optional whole number: absent when absent or blank, else toIntLenient with
// 0 (a text of letters gives 0, not absent).
std::optional<std::int64_t> coerceRowIntegerOrNullLenient(const Json& value);
// rounded whole number: an integer as it is; another number cut toward zero;
// else the trimmed text: empty gives `fallback`, a decimal whole number as it is,
// otherwise read as a real number (decimal comma allowed) and rounded, halves
// away from zero; `fallback` when it does not read.
std::int64_t coerceRowIntegerRounded(const Json& value, std::int64_t fallback = 0);
// nonzero id or absent: absent when absent or a blank text; else
// toIntLenient, and absent when that gives 0.
std::optional<std::int64_t> coerceRowIdOrNull(const Json& value);

// integer list: a JSON list (a text is no list) read element by element by
// the optional whole number rule; absent elements and repeats dropped, the
// first occurrence keeps its place. Anything else gives an empty list.
std::vector<std::int64_t> coerceRowIntegerList(const Json& value);
// text list: the trimmed text form of each element of a JSON list, empty ones
// dropped, order and repeats kept. Anything else gives an empty list.
std::vector<std::string> coerceRowTextList(const Json& value);

// The photo URLs of an inventory item row: "photo_url", then the elements of
// a "photo_urls" list, then those of a "photos" list (an object by the first
// present of "url", "photo_url", "public_url"); each trimmed, empty ones and
// repeats dropped.
std::vector<std::string> collectInventoryPhotoUrls(const Json& row);

}  // namespace nurv
