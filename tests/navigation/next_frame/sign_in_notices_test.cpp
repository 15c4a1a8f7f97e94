/*
 * Table check of when a rental counts as unpaid: the price must be above zero, and the status
 * neither empty nor a word for paid.
 */
#include "navigation/next_frame/sign_in_notices.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(SignInNotices, UnpaidRental) {
    struct Case {
        double price;
        const char* status;
        bool unpaid;
    };
    // Case and outer spaces in the status do not matter, so " PAID" counts as paid; "частично"
    // still leaves the rental unpaid.
    const Case cases[] = {{0, "unpaid", false},    {300, "", false},        {300, "Оплачено ", false},
                          {300, " PAID", false},   {300, "оплачен", false}, {300, "unpaid", true},
                          {300, "частично", true}, {-5, "unpaid", false}};
    for (const Case& c : cases) {
        RentalRecord rental;
        rental.price = Money::fromRoubles(c.price);
        rental.payment_status = c.status;
        EXPECT_EQ(isUnpaidRental(rental), c.unpaid) << c.price << " " << c.status;
    }
}

}  // namespace
}  // namespace nurv
