#pragma once
// What the analytics view calls back: its period change, its reload, and per
// bank the forced refresh and the connect. The analytics section's loading
// fills them; each is empty until then.

#include <QDate>

#include <functional>
#include <optional>

namespace nurv {

struct AnalyticsViewCallbacks {
    std::function<void(std::optional<QDate> from, std::optional<QDate> to)> periodChanged;
    std::function<void()> reload;
    std::function<void()> refreshSberAccounts;  // forced
    std::function<void()> connectSberBusiness;
    std::function<void()> refreshTbankAccounts;  // forced
    std::function<void()> connectTbankBusiness;
};

}  // namespace nurv
