#pragma once
// The unfinished promo code reservations of the new rental form and the
// booking issue: the server's pending reservations whose rental has no
// trace on this computer, each with "Отменить резерв" after a question. It
// takes no room when there is nothing to report.

#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/operations/promotions/rental_promotion_service.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

class PromoReservationsList : public QWidget {
    Q_OBJECT
public:
    // `ask` shows the question and answers true for "Отменить резерв"; the
    // first load starts at once.
    PromoReservationsList(RentalPromotionsService& service, MainDatabase& database,
                          std::function<QCoro::Task<bool>(QWidget*, std::string code)> ask, QWidget* parent = nullptr);

    // The debug log, which gets the raw text of a failure; empty: not logged.
    std::function<void(const std::string&)> appendDebugLog;

    QCoro::Task<void> loadPendingReservations();
    QCoro::Task<void> cancelPendingReservation(Json reservation);

    const std::vector<Json>& rows() const { return rows_; }
    const std::optional<std::string>& errorText() const { return error_; }
    bool busy() const { return busy_; }
    bool loading() const { return loading_; }

private:
    void rebuild();

    RentalPromotionsService& service_;
    MainDatabase& database_;
    std::function<QCoro::Task<bool>(QWidget*, std::string)> ask_;
    std::vector<Json> rows_;
    std::optional<std::string> error_;
    bool busy_ = false;
    bool loading_ = false;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
};

// "Отменить незавершённый резерв?" with the code; true for "Отменить резерв".
QCoro::Task<bool> askCancelUnfinishedReservation(QWidget* context, std::string code);

}  // namespace nurv
