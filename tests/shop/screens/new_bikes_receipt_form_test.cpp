// The form «Поступление новых велосипедов» typed by keyboard: a quantity
// that is no whole number is refused under its own field and nothing is
// received, the other fields keep what was typed; once mended, every line
// goes in one receipt.

#include "core/text/typed_decimal.h"
#include "shop/screens/new_bikes_receipt_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

PartStockRecord newBike(std::int64_t id, const char* ref, const char* name) {
    PartStockRecord bike;
    bike.id = id;
    bike.local_ref = ref;
    bike.name = name;
    bike.quantity = 1;
    bike.category = "Новые велосипеды";
    return bike;
}

// Types the text as key presses one character at a time (any alphabet).
void typeInto(QLineEdit* field, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(field, &press);
    }
}

QCoro::Task<bool> recordSave(std::vector<std::map<std::string, std::int64_t>>* sent,
                             std::map<std::string, std::int64_t> quantities) {
    sent->push_back(std::move(quantities));
    co_return true;
}

TEST(NewBikesReceiptFormTest, AnUnreadableQuantityIsRefusedUnderItsFieldAndNothingIsReceived) {
    auto state = std::make_shared<NewBikesReceiptState>();
    std::vector<std::map<std::string, std::int64_t>> sent;
    state->save = [&sent](std::map<std::string, std::int64_t> quantities) {
        return recordSave(&sent, std::move(quantities));
    };
    NewBikesReceiptForm form(state, {newBike(11, "bike-a", "Трейл 29"), newBike(12, "bike-b", "Сити 28")});
    state->shown = true;
    state->redraw = [&form] { form.refresh(); };
    form.show();
    auto* trail = form.findChild<QLineEdit*>(QStringLiteral("new-bikes-receipt-quantity-bike-a"));
    auto* city = form.findChild<QLineEdit*>(QStringLiteral("new-bikes-receipt-quantity-bike-b"));
    auto* trailError = form.findChild<QLabel*>(QStringLiteral("new-bikes-receipt-error-bike-a"));
    auto* cityError = form.findChild<QLabel*>(QStringLiteral("new-bikes-receipt-error-bike-b"));
    auto* submit = form.findChild<QPushButton*>(QStringLiteral("new-bikes-receipt-submit"));
    ASSERT_TRUE(trail && city && trailError && cityError && submit);

    typeInto(trail, QStringLiteral("3"));
    typeInto(city, QStringLiteral("2 шт"));
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(cityError->isHidden());
    EXPECT_EQ(cityError->text().toStdString(), kTypedQuantityUnreadableText);
    EXPECT_TRUE(trailError->isHidden());
    EXPECT_EQ(trail->text(), QStringLiteral("3"));

    city->clear();
    typeInto(city, QStringLiteral("2"));
    EXPECT_TRUE(cityError->isHidden());
    submit->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::map<std::string, std::int64_t>{{"bike-a", 3}, {"bike-b", 2}}));
}

}  // namespace
}  // namespace nurv
