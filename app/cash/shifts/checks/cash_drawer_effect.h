#pragma once
// What a cached row or an undelivered event does to a point's drawer: the
// signed cash delta and whether the drawer must be read from the server
// again before it can be chained offline.

#include "core/base/json.h"
#include "core/text/money.h"

#include <string>
#include <string_view>

namespace nurv {

struct CashDrawerEffect {
    bool affectsDrawer = false;
    Money cashDelta;  // signed
    bool needsServerReread = false;
};

// The payment type word of classifyPaymentType when it is cash, card,
// transfer, online or bonus, else the trimmed text.
std::string normalizeSalePaymentMethod(const Json& value);

// cash_operations (either name): cash rows only, +amount for income/in,
// -amount for expense/out, a re-read for a row revised after creation;
// business_operations: by kind (drawer adjustments and reconciliations ask
// for a re-read, shift open and close affect without delta, cash payroll
// advances take their amount, other kinds sum their cash entries, and a
// partial return takes its cash refund); any other type: none.
CashDrawerEffect cashDrawerEffectOfRow(std::string_view entityType, const Json& payload);

}  // namespace nurv
