// A new rental paid by card at a point with a register, on the shell
// screen: the form's "Выдать" takes the card through the shell's register
// port, the terminal payment dialog waits for the card and polls the scripted
// register on the fake clock, the rental is stored, and the receipt of the
// payment is followed to its notice.

#include "fiscal/card/terminal_payment.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "navigation/catalog/catalog_document.h"
#include "ui/status/floating_snack_bar.h"

#include <QDialog>

#include "screens/new_rental_window_fixture.h"
#include "support/scripted_kassa_register.h"

namespace nurv::testing {
namespace {

class KassaRentalWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        outsideTerminalKeys().clear();
        kassa = std::make_unique<ScriptedKassaRegister>(server);
        fiscal = installFiscalServices(view->runtime(), view.get());
    }
    void TearDown() override {
        NewRentalWindowTest::TearDown();
        fiscal.reset();
        kassa.reset();
        outsideTerminalKeys().clear();
    }
    // The point's register in the stored register catalogue.
    void bindRegister() {
        CatalogDocument catalog;
        catalog.kind = "kassa";
        CatalogEntry entry;
        entry.id = "pt_5a1d0000000040008000000000000001";
        entry.properties = Json{{"device", {{"id", 4}, {"serial", "SN-window"}}}, {"tax_system", 1}};
        catalog.entries.push_back(entry);
        view->runtime().state.workspace.registerCatalog = catalog;
    }
    void chooseCard(NewRentalForm* rental) {
        auto* payment = rental->findChild<QWidget*>(QStringLiteral("new-rental-payment"))->findChild<SelectField*>();
        ASSERT_NE(payment, nullptr);
        payment->openSelectFieldMenu();
        QAbstractButton* card = nullptr;
        ASSERT_TRUE(runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                    if (item->objectName() == QStringLiteral("select-menu-item-2") && item->isVisible()) card = item;
            return card != nullptr;
        }));
        click(card);
        ASSERT_TRUE(runUntil([&] { return rental->state().paymentMethod == "Карта"; }));
    }
    QDialog* cardDialog() const { return shown<QDialog>(QStringLiteral("kassa-card-dialog")); }
    std::string snackText() const {
        for (FloatingSnackBar* bar : view->findChildren<FloatingSnackBar*>()) {
            if (!bar->isHidden()) return bar->text().toStdString();
        }
        return {};
    }

    std::unique_ptr<ScriptedKassaRegister> kassa;
    std::shared_ptr<ShellKassaServices> fiscal;
};

TEST_F(KassaRentalWindowTest, ACardRentalIsPaidOnTheTerminalThenStoredAndItsReceiptFollowed) {
    signIn();
    bindRegister();
    kassa->scriptDefault({KassaScriptStep{"awaiting_payment", "Pending"}, KassaScriptStep{"paid", "Completed"}});
    KassaScriptStep printed{"done"};
    printed.fiscalDocument = 77;
    kassa->scriptReceipt({printed});
    click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
    ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
    NewRentalForm* rental = form();
    ASSERT_NO_FATAL_FAILURE(chooseClient(rental));
    ASSERT_NO_FATAL_FAILURE(chooseBike(rental, false));
    ASSERT_NO_FATAL_FAILURE(chooseCard(rental));
    auto* issue = rental->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
    ASSERT_TRUE(runUntil([&] { return issue->isEnabled(); }));
    click(issue);

    // The terminal waits for the card; nothing is stored yet.
    ASSERT_TRUE(runUntil([this] { return cardDialog() != nullptr && kassa->count("create") == 1; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] {
        auto* headline = cardDialog()->findChild<QLabel*>(QStringLiteral("kassa-card-headline"));
        return headline != nullptr && headline->text() == QStringLiteral("Жду, пока терминал возьмёт оплату…");
    }));
    EXPECT_EQ(cardDialog()->windowTitle(), QStringLiteral("Оплата проката картой · 600\u00a0₽"));
    // While the terminal waits only the cancel on the terminal is offered.
    ASSERT_TRUE(runUntil([this] {
        auto* cancel = cardDialog()->findChild<QPushButton*>(QStringLiteral("kassa-card-cancel"));
        return cancel != nullptr && cancel->isVisible();
    }));
    for (QPushButton* shownButton : cardDialog()->findChildren<QPushButton*>()) {
        if (shownButton->isVisible()) {
            EXPECT_EQ(shownButton->objectName(), QStringLiteral("kassa-card-cancel"));
        }
    }
    EXPECT_TRUE(saveScreenshot(*cardDialog(), QStringLiteral("kassa_card_window_waiting_light")));
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='rentals'"),
              std::vector<std::string>{"0"});
    const Json created = kassa->calls()[0].body;
    EXPECT_EQ(created["point_id"], "pt_5a1d0000000040008000000000000001");
    EXPECT_EQ(created["method"], "card");
    EXPECT_EQ(created["purpose"], "rental");
    EXPECT_EQ(created["subject_kind"], "rental");
    EXPECT_EQ(created["amount_kopecks"], 60000);
    EXPECT_EQ(created["customer_phone"], "+79991234567");

    // Half a second later the poll answers paid: the dialog closes, the
    // rental is stored and the receipt is asked for and reported.
    clock.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(cardDialog(), nullptr);
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='rentals'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.payment_method') FROM next_entity_cache WHERE "
                   "entity_type='rentals'"),
              std::vector<std::string>{"card"});
    ASSERT_TRUE(runUntil([this] { return kassa->count("receipt") == 1; }));
    EXPECT_EQ(kassa->kinds(), (std::vector<std::string>{"create", "poll", "receipt"}));
    EXPECT_EQ(kassa->calls()[1].operationId, created["operation_id"]);
    EXPECT_EQ(kassa->calls()[2].operationId, created["operation_id"]);
    EXPECT_EQ(kassa->calls()[2].body, (Json{{"again", false}}));
    EXPECT_EQ(created["subject_id"], rows("SELECT entity_id FROM next_entity_cache WHERE entity_type='rentals'").at(0));
    ASSERT_TRUE(runUntil([this] { return snackText() == "Чек пробит, ФД 77."; })) << snackText();
}

}  // namespace
}  // namespace nurv::testing
