/*
 * Checks a rental port without a cash register: the binding lookup and both kinds of payment come
 * back empty, and the reversal and status calls return without throwing.
 */
#include "rentals/screens/signing/no_register_rental_port.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

TEST(NoRegisterRentalPort, NoPointHasARegisterAndNothingIsPaidThroughOne) {
    NoRegisterRentalPort port;
    RentalKassaPaymentRequest cash;
    cash.method = "cash";
    cash.amount = Money::fromKopecks(150050);
    EXPECT_FALSE(port.findKassaBindingForPoint(RentalPoint{1, "Набережная", std::nullopt}).has_value());
    EXPECT_FALSE(port.buildKassaCashPayment(std::nullopt, cash).has_value());
    // Holding a binding changes nothing; the cash payment is empty with one and without one.
    EXPECT_FALSE(port.buildKassaCashPayment(KassaBinding{"k-1"}, cash).has_value());
    EXPECT_FALSE(testing::runTask(port.payByCardThroughKassa(KassaBinding{"k-1"}, cash)).has_value());
    EXPECT_NO_THROW(testing::runTask(port.reverseCardPaymentAfterFailure(std::string("op-1"))));
    EXPECT_NO_THROW(port.showKassaOperationStatus("op-1"));
}

}  // namespace
}  // namespace nurv
