// The card payment through the shell's register port: the terminal payment
// dialog opens over the window, its buttons reach their outcomes against the
// scripted register, and the dialogs are drawn light and dark.
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/crypto/kassa_refund_ids.h"
#include "core/net/app_http_client.h"
#include "fiscal/screens/kassa_question_dialogs.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "fiscal/screens/terminal_payment_dialog.h"
#include "navigation/catalog/catalog_document.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/catalog_delivery_refresh.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/toolbar/spinning_icon.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "services_fixture.h"
#include "support/async_test.h"
#include "support/scripted_kassa_register.h"
#include "ui_screenshots.h"

namespace nurv::testing {
namespace {

const char* const kDialogPoint = "a0a0a0a0-0000-4000-8000-000000000001";

QCoro::Task<std::string> kassaDialogToken() { co_return std::string("token-dialog"); }

class KassaCardDialogTest : public AppShellServicesTest {
protected:
    void SetUp() override {
        AppShellServicesTest::SetUp();
        outsideTerminalKeys().clear();
        runtime = std::make_unique<AppShellRuntime>(clock);
        AppShellServiceInputs in = inputs();
        runtime->services.initialize(in);
        runtime->state.setMounted(true);
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        services = installFiscalServices(*runtime, window.get());
        services->accessToken = kassaDialogToken;
        kassa = std::make_unique<ScriptedKassaRegister>(server);
        CatalogDocument catalog;
        catalog.kind = "kassa";
        CatalogEntry entry;
        entry.id = "pt_a0a0a0a0000040008000000000000001";
        entry.properties = Json{{"device", {{"id", 1}, {"serial", "SN-1"}}}, {"tax_system", 1}};
        catalog.entries.push_back(entry);
        runtime->state.workspace.registerCatalog = catalog;
        port = makeRentalRegisterPort(runtime.get());
    }
    void TearDown() override {
        endRequestsInFlight();
        port.reset();
        setRentalRegisterPortFactory(runtime.get(), nullptr);
        services.reset();
        window.reset();
        runtime.reset();
        outsideTerminalKeys().clear();
        AppShellServicesTest::TearDown();
    }
    QDialog* dialog() { return window->findChild<QDialog*>(QStringLiteral("kassa-card-dialog")); }
    QPushButton* button(const char* key) {
        QDialog* open = dialog();
        return open == nullptr ? nullptr : open->findChild<QPushButton*>(QString::fromLatin1(key));
    }
    // Waits for the button, then clicks it.
    void press(const char* key) {
        ASSERT_TRUE(spinUntil([&] { return button(key) != nullptr && button(key)->isEnabled(); })) << key;
        QTest::mouseClick(button(key), Qt::LeftButton);
    }
    StartedTask<std::optional<std::string>> pay() {
        const std::optional<KassaBinding> binding = pointBinding();
        EXPECT_TRUE(binding.has_value());
        RentalKassaPaymentRequest request;
        request.method = "card";
        request.purpose = "rental";
        request.subjectId = "r-1";
        request.subjectKind = "rental";
        request.title = "Оплата проката картой";
        request.amount = Money::fromRoubles(1500);
        return StartedTask<std::optional<std::string>>(port->payByCardThroughKassa(*binding, request));
    }
    std::optional<std::string> finish(const StartedTask<std::optional<std::string>>& task) {
        EXPECT_TRUE(spinUntil([&] { return task.done(); }));
        return task.done() ? task.result() : std::nullopt;
    }

    // The receipt notice the window shows, empty without one.
    std::string shownSnackText() const {
        for (FloatingSnackBar* bar : window->findChildren<FloatingSnackBar*>()) {
            if (!bar->isHidden()) return bar->text().toStdString();
        }
        return {};
    }
    // The dialog point's binding as the port hands it out.
    std::optional<KassaBinding> pointBinding() {
        return port->findKassaBindingForPoint(RentalPoint{1, "Центр", std::string(kDialogPoint)});
    }
    static RentalKassaPaymentRequest rentalCash(const std::string& rentalId, double amount) {
        RentalKassaPaymentRequest request;
        request.method = "cash";
        request.purpose = "rental";
        request.subjectId = rentalId;
        request.subjectKind = "rental";
        request.amount = Money::fromRoubles(amount);
        return request;
    }

    std::unique_ptr<AppShellRuntime> runtime;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<ShellKassaServices> services;
    std::unique_ptr<ScriptedKassaRegister> kassa;
    std::unique_ptr<RentalRegisterPort> port;
};

// A shop sale's card step through the real register road: the terminal is
// asked for every payment part (the sale and the debt beside it), the sale
// is saved only once the card is paid, and a save that fails gives the
// money back on the terminal.
class ShopSaleRegisterTest : public KassaCardDialogTest {
protected:
    StartedTask<void> sell(bool saveFails = false) {
        ShopSalePayment sale;
        sale.saleId = "s-1";
        sale.parts = {{"goods", Money::fromKopecks(30000)}, {"client_debt", Money::fromKopecks(40000)}};
        sale.methodText = "Карта";
        sale.save = [this, saveFails]() -> QCoro::Task<void> {
            ++saves;
            if (saveFails) throw StateError("Недостаточно товара");
            co_return;
        };
        return StartedTask<void>(
            payShopSaleAtRegister(services, std::move(sale), RentalPoint{1, "Центр", std::string(kDialogPoint)}));
    }
    std::string failure(const StartedTask<void>& task) {
        EXPECT_TRUE(spinUntil([&] { return task.done(); }));
        try {
            task.result();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "none";
    }
    int saves = 0;
};

TEST_F(ShopSaleRegisterTest, AcceptedChargesWhatTheTotalShowsThenSaves) {
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    KassaScriptStep printed{"done"};
    printed.fiscalDocument = 12;
    kassa->scriptReceipt({printed});
    EXPECT_EQ(failure(sell()), "none");
    // The paid sale's receipt is followed to its notice.
    ASSERT_TRUE(spinUntil([this] { return shownSnackText() == "Чек пробит, ФД 12."; })) << shownSnackText();
    EXPECT_EQ(saves, 1);
    ASSERT_GE(kassa->calls().size(), 1u);
    const Json& created = kassa->calls()[0].body;
    EXPECT_EQ(created["amount_kopecks"], 70000);
    EXPECT_EQ(created["purpose"], "goods");
    EXPECT_EQ(created["subject_kind"], "sale");
    EXPECT_EQ(created["subject_id"], "s-1");
    EXPECT_EQ(kassa->count("cancel"), 0u);
}

TEST_F(ShopSaleRegisterTest, DeclinedOrUnansweredSavesNothing) {
    for (const auto& [state, offered] : {std::pair<const char*, const char*>{"payment_failed", "kassa-card-again"},
                                         {"payment_unknown", "kassa-card-manual"}}) {
        kassa->scriptDefault({KassaScriptStep{state}});
        StartedTask<void> task = sell();
        ASSERT_TRUE(spinUntil([&] { return button(offered) != nullptr; })) << state;
        press("kassa-card-abandon");
        EXPECT_EQ(failure(task), "Оплата картой не прошла — продажа не оформлена.") << state;
        EXPECT_EQ(saves, 0) << state;
        EXPECT_EQ(kassa->count("cancel"), 0u) << state;
    }
}

// The cashier gives up while the register has not answered the start: the
// sale is refused at once, and what the start created is cancelled once the
// answer comes, after the dialog has gone.
TEST_F(ShopSaleRegisterTest, GivenUpBeforeTheRegisterAnswersCancelsWhatTheStartMade) {
    FakeResponse late = FakeResponse::json(
        200, ScriptedKassaRegister::operationJson("", KassaScriptStep{"awaiting_payment", "Pending"}, 70000, "sale"));
    late.delay = std::chrono::seconds(2);
    kassa->failNext("create", late);
    StartedTask<void> task = sell();
    press("kassa-card-abandon");
    EXPECT_EQ(failure(task), "Оплата картой не прошла — продажа не оформлена.");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(kassa->count("cancel"), 0u);
    // The start reaches the register, which holds its answer, before time moves.
    ASSERT_TRUE(spinUntil([this] { return server.requestsHeld() == 1; }));
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(spinUntil([this] { return kassa->count("cancel") == 1; }));
    EXPECT_EQ(kassa->calls().back().operationId, kassa->calls().front().operationId);
    // The cancel's answer is in before the test ends.
    ASSERT_TRUE(spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; }));
}

TEST_F(ShopSaleRegisterTest, AFailedSaveReversesThePaymentOnTheTerminal) {
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    kassa->scriptCancel({KassaScriptStep{"reversed"}});
    EXPECT_EQ(failure(sell(true)), "Недостаточно товара");
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(kassa->count("cancel"), 1u);
    EXPECT_EQ(kassa->count("create"), 1u);
    std::string created;
    std::string cancelled;
    for (const KassaCall& call : kassa->calls()) {
        if (call.kind == "create") created = call.operationId;
        if (call.kind == "cancel") cancelled = call.operationId;
    }
    EXPECT_EQ(cancelled, created);
    ASSERT_TRUE(
        spinUntil([this] { return window->findChild<QDialog*>(QStringLiteral("kassa-give-back-dialog")) != nullptr; }));
}

TEST_F(KassaCardDialogTest, CancelOnTheTerminalEndsWithoutMoney) {
    kassa->scriptDefault({KassaScriptStep{"awaiting_payment", "Pending"}});
    kassa->scriptCancel({KassaScriptStep{"payment_failed"}});
    StartedTask<std::optional<std::string>> task = pay();
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }));
    press("kassa-card-cancel");
    EXPECT_EQ(finish(task), std::nullopt);
    EXPECT_EQ(kassa->kinds(), (std::vector<std::string>{"create", "cancel"}));
    EXPECT_EQ(kassa->calls()[0].body["point_id"], "pt_a0a0a0a0000040008000000000000001");
    EXPECT_EQ(kassa->calls()[0].body["amount_kopecks"], 150000);
}

TEST_F(KassaCardDialogTest, AgainAfterAFailedPaymentSendsANewOperation) {
    kassa->scriptDefault({KassaScriptStep{"payment_failed", "Canceled"}});
    StartedTask<std::optional<std::string>> task = pay();
    ASSERT_TRUE(spinUntil([&] { return button("kassa-card-again") != nullptr; }));
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    press("kassa-card-again");
    const std::optional<std::string> id = finish(task);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(kassa->count("create"), 2U);
    EXPECT_EQ(*id, kassa->calls()[1].operationId);
    EXPECT_NE(kassa->calls()[0].operationId, kassa->calls()[1].operationId);
}

TEST_F(KassaCardDialogTest, AnOutsideTerminalIsConfirmedByTheCashier) {
    kassa->failNext("create",
                    FakeResponse::json(
                        409, Json{{"detail", {{"code", "kassa_card_external"}, {"message", "Терминал вне кассы."}}}}));
    kassa->scriptDefault({KassaScriptStep{"paid"}});
    StartedTask<std::optional<std::string>> task = pay();
    press("kassa-card-external-confirm");
    const std::optional<std::string> id = finish(task);
    ASSERT_TRUE(id.has_value());
    EXPECT_FALSE(id->empty());
    EXPECT_EQ(kassa->calls().back().body["card_external"], true);
}

TEST_F(KassaCardDialogTest, AnUnansweredRegisterIsTakenByHand) {
    kassa->scriptDefault({KassaScriptStep{"payment_unknown"}});
    StartedTask<std::optional<std::string>> task = pay();
    press("kassa-card-manual");
    EXPECT_EQ(finish(task), std::optional<std::string>(""));
}

TEST_F(KassaCardDialogTest, ACashPaymentIsSentWhenItsReceiptIsFollowed) {
    KassaScriptStep done{"done"};
    done.fiscalDocument = 5;
    kassa->scriptDefault({done});
    const std::optional<KassaBinding> binding = pointBinding();
    ASSERT_TRUE(binding.has_value());
    const RentalKassaPaymentRequest request = rentalCash("r-2", 700);
    const std::optional<std::string> id = port->buildKassaCashPayment(binding, request);
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(kassa->calls().empty());
    port->showKassaOperationStatus(*id);
    ASSERT_TRUE(spinUntil([&] { return kassa->count("create") == 1; }));
    EXPECT_EQ(kassa->calls()[0].operationId, *id);
    EXPECT_EQ(kassa->calls()[0].body["method"], "cash");
    EXPECT_EQ(kassa->calls()[0].body["amount_kopecks"], 70000);
    const auto snackText = [this] { return shownSnackText(); };
    ASSERT_TRUE(spinUntil([&] { return !snackText().empty(); }));
    EXPECT_EQ(snackText(), "Чек пробит, ФД 5.");
    RentalKassaPaymentRequest card = request;
    card.method = "card";
    EXPECT_FALSE(port->buildKassaCashPayment(binding, card).has_value());
    EXPECT_FALSE(port->buildKassaCashPayment(std::nullopt, request).has_value());
}

// A cash refund of a rental goes to the register as a refund receipt of the
// bound point and is followed to its notice; an unknown binding, a blank id
// or no money sends nothing.
TEST_F(KassaCardDialogTest, ACashRefundReceiptIsSentAndFollowed) {
    KassaScriptStep done{"done"};
    done.fiscalDocument = 9;
    kassa->scriptDefault({done});
    const std::optional<KassaBinding> binding = pointBinding();
    ASSERT_TRUE(binding.has_value());
    RentalKassaCashRefundRequest request;
    request.operationId = "0b5c1e2a-6f1d-4a57-9c39-3e8f5a1d2b70";
    request.amountKopecks = 20000;
    request.subjectId = "r-4";

    RentalKassaCashRefundRequest blank = request;
    blank.operationId.clear();
    RentalKassaCashRefundRequest empty = request;
    empty.amountKopecks = 0;
    port->showKassaRefundStatus(KassaBinding{"not-handed-out"}, request);
    port->showKassaRefundStatus(*binding, blank);
    port->showKassaRefundStatus(*binding, empty);
    EXPECT_TRUE(kassa->calls().empty());

    port->showKassaRefundStatus(*binding, request);
    ASSERT_TRUE(spinUntil([&] { return kassa->count("refund") == 1; }));
    EXPECT_EQ(kassa->count("create"), 0u);
    const auto& call = kassa->calls()[0];
    EXPECT_EQ(call.operationId, request.operationId);
    EXPECT_EQ(call.body["method"], "cash");
    EXPECT_EQ(call.body["amount_kopecks"], 20000);
    EXPECT_EQ(call.body["subject_kind"], "rental");
    EXPECT_EQ(call.body["subject_id"], "r-4");
    const auto snackText = [this] { return shownSnackText(); };
    ASSERT_TRUE(spinUntil([&] { return !snackText().empty(); }));
    EXPECT_EQ(snackText(), "Чек возврата пробит, ФД 9.");
}

// Without a contact from the caller the receipt goes to the phone of the
// loaded rental or repair with that server id; another subject has none.
TEST_F(KassaCardDialogTest, TheReceiptPhoneComesFromTheLoadedRentalOrRepair) {
    RentalRecord item;
    item.group_id = "r-7";
    item.client_phone = "+7 (912) 345-67-89";
    runtime->state.lists.workspace.rentalList.push_back(item);
    RepairRecord repair;
    repair.local_repair_id = "rp-3";
    repair.client_phone = "89123456780";
    runtime->state.repairs.edit().push_back(repair);
    struct Case {
        std::string kind;
        std::string id;
        std::optional<std::string> phone;
    };
    const std::vector<Case> cases = {
        {"rental", " r-7 ", "+7 (912) 345-67-89"},
        {"repair", "rp-3", "89123456780"},
        {"sale", "r-7", std::nullopt},
        {"rental", "r-8", std::nullopt},
        // An older rental than the loaded pages hold: read from the cache.
        {"rental", "r-old", "+79165550101"},
    };
    EntityCacheStore& cache = runtime->services.entityCache.get();
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache.upsertEntityCacheRow(db, std::nullopt, "cl-old", "clients",
                                   {{"full_name", "Старова Ольга"}, {"phone", "+79165550101"}}, std::nullopt);
        cache.upsertEntityCacheRow(db, std::nullopt, "r-old", "rentals",
                                   {{"client_id", "cl-old"}, {"status", "closed"}}, std::nullopt);
    });
    for (const Case& c : cases) {
        EXPECT_EQ(services->lookupSubjectClientPhone(c.kind, c.id), c.phone) << c.kind << ":" << c.id;
    }
    const std::optional<KassaBinding> binding = pointBinding();
    ASSERT_TRUE(binding.has_value());
    const RentalKassaPaymentRequest request = rentalCash("r-7", 100);
    kassa->scriptDefault({KassaScriptStep{"done"}});
    port->showKassaOperationStatus(*port->buildKassaCashPayment(binding, request));
    ASSERT_TRUE(spinUntil([&] { return kassa->count("create") == 1; }));
    EXPECT_EQ(kassa->calls()[0].body["customer_phone"], "+7 (912) 345-67-89");
    // The follow ends with its notice before the window goes.
    EXPECT_TRUE(spinUntil([&] { return shownSnackText() == "Чек пробит."; })) << shownSnackText();
}

// The server's register catalogue as the catalogue engine delivers it.
class KassaCatalogueSource final : public CatalogDeliverySource {
public:
    CatalogDocument document;
    int fetched = 0;
    QCoro::Task<std::optional<std::map<std::string, std::int64_t>>> headRevisions() override { co_return std::nullopt; }
    QCoro::Task<CatalogDelivery> fetchWithCachedFallback(std::string kind) override {
        kinds.push_back(kind);
        ++fetched;
        co_return CatalogDelivery{document, true};
    }
    std::vector<std::string> kinds;
};

// The flows' own binding lookup asks the catalogue engine for the "kassa"
// catalogue; without an engine there is no register, whatever is stored.
TEST_F(KassaCardDialogTest, TheBindingComesFromTheServersRegisterCatalogue) {
    const RentalPoint point{1, "Центр", std::string(kDialogPoint)};
    StartedTask<std::optional<KassaRegisterBinding>> none(services->findKassaBindingForPoint(point));
    ASSERT_TRUE(spinUntil([&] { return none.done(); }));
    EXPECT_EQ(none.result(), std::nullopt);

    KassaCatalogueSource source;
    source.document.kind = "kassa";
    CatalogEntry entry;
    entry.id = "pt_a0a0a0a0000040008000000000000001";
    entry.properties = Json{{"device", {{"id", 2}, {"serial", "SN-server"}}}, {"tax_system", 2}};
    source.document.entries.push_back(entry);
    runtime->state.catalogDeliverySource = [&source] { return &source; };
    StartedTask<std::optional<KassaRegisterBinding>> found(services->findKassaBindingForPoint(point));
    ASSERT_TRUE(spinUntil([&] { return found.done(); }));
    ASSERT_TRUE(found.result().has_value());
    EXPECT_EQ(found.result()->connectionKey, "pt_a0a0a0a0000040008000000000000001");
    EXPECT_EQ(found.result()->serial, "SN-server");
    EXPECT_EQ(source.kinds, std::vector<std::string>{"kassa"});
    // A point the catalogue does not name has no register.
    StartedTask<std::optional<KassaRegisterBinding>> other(services->findKassaBindingForPoint(
        RentalPoint{2, "Парк", std::string("b0b0b0b0-0000-4000-8000-000000000001")}));
    ASSERT_TRUE(spinUntil([&] { return other.done(); }));
    EXPECT_EQ(other.result(), std::nullopt);
    runtime->state.catalogDeliverySource = nullptr;
}

// A card refund through the port: the refund dialog names the caller's
// cancel text on its give-up button, and a refund the terminal paid back
// answers the id derived from the caller's key.
TEST_F(KassaCardDialogTest, ACardRefundRunsInTheRefundDialog) {
    const std::optional<KassaBinding> binding = pointBinding();
    ASSERT_TRUE(binding.has_value());
    RentalKassaRefundRequest request;
    request.idempotencyKey = "rental:r-1|revision:2|items:5|kopecks:30000";
    request.subjectId = "r-1";
    request.subjectKind = "rental";
    request.amount = Money::fromRoubles(300);
    request.cancelText = "Не закрывать прокат";
    kassa->scriptDefault({KassaScriptStep{"payment_failed", "Canceled"}});
    StartedTask<std::optional<std::string>> refused(port->refundToCardThroughKassa(*binding, request));
    ASSERT_TRUE(spinUntil([&] { return button("kassa-card-abandon") != nullptr; }));
    EXPECT_EQ(button("kassa-card-abandon")->text(), QStringLiteral("Не закрывать прокат"));
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Возврат на карту · 300\u00a0₽"));
    press("kassa-card-abandon");
    EXPECT_EQ(finish(refused), std::nullopt);
    ASSERT_EQ(kassa->kinds(), std::vector<std::string>{"refund"});
    EXPECT_EQ(kassa->calls()[0].operationId, refundOperationIdFor(request.idempotencyKey, 0));
    EXPECT_EQ(kassa->calls()[0].body["amount_kopecks"], 30000);

    request.idempotencyKey = "rental:r-1|revision:3|items:5|kopecks:30000";
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    StartedTask<std::optional<std::string>> paid(port->refundToCardThroughKassa(*binding, request));
    EXPECT_EQ(finish(paid), refundOperationIdFor(request.idempotencyKey, 0));
    // A binding the port never handed out refunds nothing.
    StartedTask<std::optional<std::string>> unknown(port->refundToCardThroughKassa(KassaBinding{"pt_other"}, request));
    EXPECT_EQ(finish(unknown), std::nullopt);
    EXPECT_EQ(kassa->count("refund"), 2U);
}

TEST_F(KassaCardDialogTest, TheSubjectsRegisterPaymentsAreListedWithTheirAmounts) {
    kassa->setPayments(Json{{"payments",
                             {{{"operation_id", "p-1"},
                               {"purpose", "rental"},
                               {"method", "card"},
                               {"state", "done"},
                               {"amount_kopecks", 150000}},
                              {{"operation_id", "p-2"}, {"purpose", "deposit"}, {"method", "cash"}}}}});
    StartedTask<std::vector<RentalKassaSubjectPayment>> listed(port->queryCardTerminalOperations("rental", " r-1 "));
    ASSERT_TRUE(spinUntil([&] { return listed.done(); }));
    const std::vector<RentalKassaSubjectPayment> payments = listed.result();
    ASSERT_EQ(payments.size(), 2U);
    EXPECT_EQ(payments[0].purpose, "rental");
    EXPECT_EQ(payments[0].amountKopecks, 150000);
    EXPECT_EQ(payments[1].purpose, "deposit");
    EXPECT_EQ(payments[1].amountKopecks, 0);
    EXPECT_EQ(server.requests().back().target, "/api/v3/kassa/payments?subject_kind=rental&subject_id=r-1");

    kassa->failNext("payments", FakeResponse::json(422, Json{{"detail", {{"message", "Нет такого проката."}}}}));
    StartedTask<std::vector<RentalKassaSubjectPayment>> refused(port->queryCardTerminalOperations("rental", "r-9"));
    ASSERT_TRUE(spinUntil([&] { return refused.done(); }));
    try {
        static_cast<void>(refused.result());
        ADD_FAILURE() << "a refused list gave payments";
    } catch (const KassaServerError& error) {
        EXPECT_STREQ(error.what(), "Нет такого проката.");
    }
}

void saveKassaDialogShots(const std::function<QDialog*(QWidget* window)>& make, const QString& name) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(900, 600);
        QDialog* dialog = make(&window);
        dialog->adjustSize();
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
        QImage image(dialog->size() + QSize(40, 40), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        dialog->render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(image.save(screenshotPath(name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
        delete dialog;
    }
    setAppDarkMode(false);
}

// A 1 500,50 ₽ card payment of a rental.
TerminalPaymentDialog rentalCardPayment() {
    TerminalPaymentDialog config;
    KassaPaymentRequest request;
    request.amountKopecks = 150050;
    config.payment = request;
    config.title = "Оплата проката картой";
    return config;
}

// The indicator is drawn by the application, never by a font's glyph: a
// spinning progress indicator while the terminal works, else the card or the
// crossed-out card, each with visible pixels.
TEST(KassaCardDialogIndicator, SpinsWhileWorkingAndDrawsTheCardOtherwise) {
    FakeClock clock;
    const TerminalPaymentDialog config = rentalCardPayment();
    auto session = std::make_shared<TerminalPaymentSession>(config, clock);
    QWidget window;
    window.resize(900, 600);
    auto* dialog = new TerminalPaymentDialogView(session, &window);
    struct Case {
        std::function<void(TerminalPaymentDialogState&)> edit;
        QString shown;
    };
    const std::vector<Case> cases = {
        {[](TerminalPaymentDialogState&) {}, QStringLiteral("spinner")},
        {[](TerminalPaymentDialogState& s) { s.starting = false, s.externalMode = true; }, QStringLiteral("card")},
        {[](TerminalPaymentDialogState& s) {
             s.starting = false;
             s.operation = KassaOperation();
             s.operation->state = "payment_failed";
         },
         QStringLiteral("crossed-card")},
    };
    dialog->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        TerminalPaymentDialogState state;
        c.edit(state);
        dialog->apply(buildTerminalPaymentDialog(config, state));
        auto* indicator = dialog->findChild<QStackedWidget*>(QStringLiteral("kassa-card-indicator"));
        ASSERT_NE(indicator, nullptr);
        QWidget* current = indicator->currentWidget();
        ASSERT_NE(current, nullptr);
        if (c.shown == QStringLiteral("spinner")) {
            auto* spinner = qobject_cast<SpinningIcon*>(current);
            ASSERT_NE(spinner, nullptr);
            EXPECT_TRUE(spinner->isVisible());
            EXPECT_TRUE(spinner->spinning());
        } else {
            auto* icon = qobject_cast<QLabel*>(current);
            ASSERT_NE(icon, nullptr);
            EXPECT_TRUE(icon->text().isEmpty());
            EXPECT_EQ(icon->property("indicator").toString(), c.shown);
        }
        QImage drawn(current->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        current->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) inked += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 20);
    }
    delete dialog;
}

TEST(KassaDialogScreenshots, TerminalRowsAndQuestionsLightAndDark) {
    FakeClock clock;
    const TerminalPaymentDialog config = rentalCardPayment();
    auto session = std::make_shared<TerminalPaymentSession>(config, clock);
    const auto operation = [](const char* state, const char* card) {
        KassaOperation op;
        op.state = state;
        op.cardStatus = std::string(card);
        return op;
    };
    struct Shot {
        int row;
        std::function<void(TerminalPaymentDialogState&)> edit;
    };
    const std::vector<Shot> shots = {
        {2, [](TerminalPaymentDialogState&) {}},
        {4, [](TerminalPaymentDialogState& s) { s.starting = false, s.externalMode = true; }},
        {6, [](TerminalPaymentDialogState& s) { s.starting = false, s.errorText = "Нет связи с сервером NURV."; }},
        {7,
         [&](TerminalPaymentDialogState& s) {
             s.starting = false, s.pendingPolls = 21, s.operation = operation("awaiting_payment", "Pending");
         }},
        {9,
         [&](TerminalPaymentDialogState& s) {
             s.starting = false, s.cancelling = true, s.operation = operation("awaiting_payment", "Processing");
         }},
        {12,
         [&](TerminalPaymentDialogState& s) { s.starting = false, s.operation = operation("payment_unknown", ""); }},
        {13, [&](TerminalPaymentDialogState& s) { s.starting = false, s.operation = operation("payment_failed", ""); }},
    };
    for (const Shot& shot : shots) {
        TerminalPaymentDialogState state;
        shot.edit(state);
        const TerminalPaymentView view = buildTerminalPaymentDialog(config, state);
        ASSERT_EQ(view.row, shot.row);
        saveKassaDialogShots(
            [&](QWidget* window) {
                auto* dialog = new TerminalPaymentDialogView(session, window);
                dialog->apply(view);
                return dialog;
            },
            QStringLiteral("kassa_card_dialog_row%1").arg(shot.row));
    }
    saveKassaDialogShots(
        [](QWidget* window) {
            openKassaQuestion(window, "kassa-give-back-dialog", "Оплата вернулась на карту",
                              "Операция не записана, поэтому оплата по карте отменена.",
                              {{"kassa-give-back-ok", "Понятно", 1}}, nullptr);
            return window->findChild<QDialog*>(QStringLiteral("kassa-give-back-dialog"));
        },
        QStringLiteral("kassa_give_back_dialog"));
    saveKassaDialogShots(
        [](QWidget* window) {
            openKassaQuestion(
                window, "kassa-reprint-dialog", "Пробить чек ещё раз",
                "Касса не пробила 2 чека на 200 ₽: оплата 100 ₽, оплата 100 ₽.",
                {{"kassa-reprint-later", "Позже", 0},
                 {"kassa-reprint-dismiss", "Чек не нужен", 1},
                 {"kassa-reprint-print", "Пробить", 2}},
                nullptr);
            return window->findChild<QDialog*>(QStringLiteral("kassa-reprint-dialog"));
        },
        QStringLiteral("kassa_reprint_dialog"));
    saveKassaDialogShots(
        [](QWidget* window) {
            return openKassaQuestion(
                window, "kassa-receipt-unknown-dialog", "Пробит ли чек?",
                "Касса не ответила, пробит ли чек. Посмотрите на кассу: если чека нет — пробейте ещё раз.",
                {{"kassa-receipt-unknown-printed", "Чек есть", 1},
                 {"kassa-receipt-unknown-print", "Чека нет — пробить", 2}},
                nullptr);
        },
        QStringLiteral("kassa_receipt_unknown_dialog"));
}

}  // namespace
}  // namespace nurv::testing
