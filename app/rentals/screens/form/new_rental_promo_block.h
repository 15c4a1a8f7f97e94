#pragma once
// The promo code part of the new-rental form: the unfinished reservations
// panel (always there; it takes no room when it has nothing to show) above
// the promo code field, which is offered only while promo codes are on.
// The block lives as long as the form, so redraws keep what is typed.

#include <QString>
#include <QWidget>

#include <functional>

namespace nurv {

QWidget* makeNewRentalPromoBlock(QWidget* reservations, bool promoCodesEnabled, const QString& code,
                                 std::function<void(const QString&)> edited, QWidget* parent);

}  // namespace nurv
