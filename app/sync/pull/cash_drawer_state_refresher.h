#pragma once
// The cash register's refresh of its drawer state, which the sync phases ask
// for after they ran; the cash register implements it.

#include <QCoroTask>

namespace nurv {

class CashDrawerStateRefresher {
public:
    virtual ~CashDrawerStateRefresher() = default;
    // Reads the drawer refresh markers, refreshes the named points and
    // deletes each consumed marker while it still holds the value read.
    virtual QCoro::Task<void> refreshCashDrawerState() = 0;
};

}  // namespace nurv
