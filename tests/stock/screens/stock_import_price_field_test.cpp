// The supplier document's preview against the shared table of typed
// amounts, typed key by key into a line's own price field: the price is read
// as meant and the plan may be applied, or the refusal shows under the field
// and «Провести поступление» stays disabled.

#include "stock/screens/import/stock_import_preview_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/typed_money_cases.h"

namespace nurv::testing {
namespace {

GaleonImportPreview onePartPreview() {
    StockImportLine line;
    line.lineId = std::string(64, 'a');
    line.productCode = "X11-118";
    line.name = "Цепь";
    line.category = "Трансмиссия";
    line.quantity = 2;
    line.discountedUnitPrice = Money::fromKopecks(15000);
    line.action = "create";
    line.quantityBefore = 5;
    GaleonImportPreview preview;
    preview.previewHash = "hash";
    preview.lines = {line};
    return preview;
}

TEST(StockImportPriceFieldTest, TheTypedPriceIsReadOrRefusedUnderTheField) {
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        StockImportPreviewDialog dialog(onePartPreview(), "Центр", {"Трансмиссия"});
        dialog.show();
        auto* price = dialog.findChild<QLineEdit*>(QStringLiteral("stock-import-price-0"));
        auto* error = dialog.findChild<QLabel*>(QStringLiteral("stock-import-price-error-0"));
        auto* apply = dialog.findChild<QPushButton*>(QStringLiteral("stock-import-apply"));
        ASSERT_TRUE(price && error && apply);
        EXPECT_FALSE(error->isVisible());
        typeAmount(price, c.typed);
        spinPending();
        if (c.kopecks) {
            EXPECT_FALSE(error->isVisible()) << c.label();
            EXPECT_TRUE(apply->isEnabled()) << c.label();
            EXPECT_EQ(editorPriceValue(dialog.editors().at(0)), Money::fromKopecks(*c.kopecks)) << c.label();
            continue;
        }
        EXPECT_TRUE(error->isVisible()) << c.label();
        EXPECT_EQ(error->text().toStdString(), c.empty() ? std::string("Введите сумму.") : c.refusal()) << c.label();
        EXPECT_FALSE(apply->isEnabled()) << c.label();
        EXPECT_FALSE(dialog.decisions().has_value()) << c.label();
    }
}

}  // namespace
}  // namespace nurv::testing
