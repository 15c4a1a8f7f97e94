// The sales history's row texts, search and actions, the correction
// dialog's rules (composition, total, methods, confirmation, part picker)
// and the stored sale readers they read.

#include "shop/history/shop_sale_history_texts.h"
#include "cash/shifts/corrections/shop_sales_journal.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shop/history/shop_sale_correction_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace shop_sale_history_texts_test {

// Sales point to points, sellers, clients and goods by these text references and not by the
// numeric record ids, so a sale and the workspace must use the same constants to find each other.
constexpr const char* kPoint = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kSeller = "aaaaaaaa-0000-4000-8000-000000000002";
constexpr const char* kClient = "aaaaaaaa-0000-4000-8000-000000000003";
constexpr const char* kBottle = "aaaaaaaa-0000-4000-8000-000000000011";
constexpr const char* kPump = "aaaaaaaa-0000-4000-8000-000000000012";

// The reference becomes local_ref, the value that the stock lines of a sale are matched against.
// The price is in roubles, and the default point is the one where the sample sale was made.
PartStockRecord stock(std::int64_t id, std::string name, const char* ref, double price, std::int64_t quantity,
                      std::string point = "Набережная") {
    PartStockRecord p;
    p.id = id;
    p.name = std::move(name);
    p.local_ref = ref;
    p.selling_price = Money::fromRoubles(price);
    p.quantity = quantity;
    p.point_name = std::move(point);
    p.category = "Аксессуары";
    return p;
}

ShopHistoryWorkspace workspace() {
    ShopHistoryWorkspace w;
    w.points = {RentalPoint{1, "Набережная", std::string(kPoint)}};
    EmployeeRecord seller;
    seller.id = 2;
    seller.name = "Смирнова Ольга";
    // The leading blank is deliberate: the seller is found only if references are trimmed before
    // they are compared.
    seller.local_ref = std::string(" ") + kSeller;
    EmployeeRecord other;
    other.id = 3;
    other.name = "Ковалёв Пётр";
    other.local_ref = "aaaaaaaa-0000-4000-8000-000000000009";
    // The seller comes second, so a lookup that merely returned the first employee would be
    // noticed.
    w.employees = {other, seller};
    ClientRecord client;
    client.last_name = "Кузнецов";
    client.first_name = "Алексей";
    client.local_client_id = kClient;
    w.clients = {client};
    // One bottle and four pumps are left. The correction tests count on both the stock and the
    // prices of 500 and 300.
    w.parts = {stock(11, "Фляга Elite", kBottle, 500, 1), stock(12, "Насос Mini", kPump, 300, 4)};
    return w;
}

// The sample sale is consistent in itself: two bottles at 500 make the total of 1000, paid in
// cash. Tests take a copy and change one side, and the corrected totals further down start from
// this 1000.
ShopSaleJournalEntry sale() {
    ShopSaleJournalEntry s;
    s.id = "bbbbbbbb-0000-4000-8000-000000000001";
    s.pointId = kPoint;
    s.sellerId = kSeller;
    s.totalAmount = Money::fromRoubles(1000);
    s.stockLines = {{kBottle, 2, ""}};
    s.ledgerLines = {{"Магазин: аксессуары", Money::fromRoubles(1000), "", "cash"}};
    s.status = "pending";
    return s;
}

TEST(ShopSaleHistoryTexts, GoodsOfDeletedPartsAndOfHistoricalCashRows) {
    ShopSaleJournalEntry s = sale();
    // Neither reference exists in the workspace and the lines carry no name, so only a general
    // wording and the quantity remain.
    s.stockLines = {{"cccccccc-0000-4000-8000-000000000001", 2, ""}, {"cccccccc-0000-4000-8000-000000000002", 1, ""}};
    EXPECT_EQ(shopSaleGoodsText(s, workspace()), "Товар из истории × 2, Товар из истории × 1");
    // The bottle has no name of its own and takes the one in stock, while the pump keeps the name
    // stored with the sale, trimmed, over "Насос Mini".
    s.stockLines = {{kBottle, 2, ""}, {kPump, 1, " Насос из чека "}};
    s.inventoryId = "dddddddd-0000-4000-8000-000000000001";
    EXPECT_EQ(shopSaleGoodsText(s, workspace()), "Проданный велосипед, Фляга Elite × 2, Насос из чека × 1");
    ShopSaleJournalEntry legacy;
    legacy.legacy = true;
    // A cash row has no stock lines, so its goods come from the notes, trimmed and without
    // repeats. The third row has no note and lends its label instead.
    legacy.ledgerLines = {{"Магазин", Money::fromRoubles(300), " Фляга ", "cash"},
                          {"Магазин", Money::fromRoubles(200), "Фляга", "card"},
                          {"Насос", Money::fromRoubles(100), "", ""}};
    EXPECT_EQ(shopSaleGoodsText(legacy, workspace()), "Фляга, Насос");
    legacy.ledgerLines.clear();
    EXPECT_EQ(shopSaleGoodsText(legacy, workspace()), "Продажа магазина");
}

TEST(ShopSaleHistoryTexts, PaymentsAreSummedPerLabelWithBonusesLast) {
    ShopSaleJournalEntry s = sale();
    // "cash" and "Наличные" are one label, so 300 and 200 add up to 500. The labels keep the order
    // in which they first appear, which puts cash before the card.
    s.ledgerLines = {{"", Money::fromRoubles(300), "", "cash"},
                     {"", Money::fromRoubles(100), "", "Карта"},
                     {"", Money::fromRoubles(200), "", "Наличные"}};
    s.bonusAmount = Money::fromRoubles(50);
    EXPECT_EQ(shopSalePaymentsText(s), "Наличные " + formatRublesExact(Money::fromKopecks(50000)) + " + Карта " +
                                           formatRublesExact(Money::fromKopecks(10000)) + " + Бонусы " +
                                           formatRublesExact(Money::fromKopecks(5000)));
    EXPECT_EQ(shopPaymentLabel("transfer"), "Перевод");
    EXPECT_EQ(shopPaymentLabel("client_balance"), "Баланс клиента");
    // A word that is not known is returned as it is.
    EXPECT_EQ(shopPaymentLabel("Сертификат"), "Сертификат");
}

TEST(ShopSaleHistoryTexts, PointSellerAndClientNames) {
    const ShopHistoryWorkspace w = workspace();
    ShopSaleJournalEntry s = sale();
    EXPECT_EQ(shopSalePointName(s, w), "Набережная");
    EXPECT_EQ(shopSaleSellerName(s, w), "Смирнова Ольга");
    // Three cases are kept apart: no client at all gives an empty text, a known one the name, and
    // a reference that leads nowhere says that the client was deleted. Sellers and points have a
    // wording of their own for a missing reference.
    EXPECT_EQ(shopSaleClientName(s, w), "");
    s.clientId = kClient;
    EXPECT_EQ(shopSaleClientName(s, w), "Кузнецов Алексей");
    s.clientId = "eeeeeeee-0000-4000-8000-000000000001";
    EXPECT_EQ(shopSaleClientName(s, w), "Клиент удалён");
    s.sellerId = "eeeeeeee-0000-4000-8000-000000000002";
    EXPECT_EQ(shopSaleSellerName(s, w), "Сотрудник удалён");
    s.sellerId.clear();
    EXPECT_EQ(shopSaleSellerName(s, w), "Сотрудник не указан");
    s.pointId = "eeeeeeee-0000-4000-8000-000000000003";
    EXPECT_EQ(shopSalePointName(s, w), "Неизвестная точка");
    s.pointId.clear();
    EXPECT_EQ(shopSalePointName(s, w), "Точка не указана");
}

TEST(ShopSaleHistoryTexts, SearchGoesThroughTheRowTexts) {
    const ShopHistoryWorkspace w = workspace();
    ShopSaleJournalEntry card = sale();
    card.id = "bbbbbbbb-0000-4000-8000-000000000002";
    card.ledgerLines = {{"", Money::fromRoubles(1000), "", "card"}};
    ShopSaleJournalEntry client = sale();
    client.id = "bbbbbbbb-0000-4000-8000-000000000003";
    client.clientId = kClient;
    const std::vector<ShopSaleHistoryEntry> history = shopSalesHistoryOf({sale(), card, client});
    const auto ids = [&](const std::string& query) {
        std::vector<std::string> out;
        // The filter returns pointers to entries of history, so that vector must stay alive and
        // unchanged while they are used. The ids are copied out.
        for (const ShopSaleHistoryEntry* e : filterSalesHistory(history, query, w)) out.push_back(e->id);
        return out;
    };
    EXPECT_EQ(ids("  ").size(), 3u);
    // The sale stores "card", so this match can come only from the translated text of the row. In
    // the same way the surname below is found through the workspace, as the sale holds just the
    // client's reference.
    EXPECT_EQ(ids("Карта"), (std::vector<std::string>{card.id}));
    EXPECT_EQ(ids("Кузнецов"), (std::vector<std::string>{client.id}));
}

TEST(ShopSaleHistoryTexts, RowActionsOnlyForAnAdministratorOnALiveSale) {
    const ShopHistoryWorkspace w = workspace();
    ShopSaleRowHandlers handlers;
    handlers.administrator = true;
    std::vector<std::string> opened;
    handlers.openCorrection = [&](const ShopSaleJournalEntry& s, bool cancel) {
        opened.push_back(s.id + (cancel ? ":cancel" : ":edit"));
    };
    // Does nothing on purpose: the test only asks whether the row offers a reprint.
    handlers.reprint = [](const ShopSaleJournalEntry&) {};
    handlers.reprintApplies = [](const ShopSaleJournalEntry&) { return true; };
    // The list of entries is a temporary that is gone after this statement, while onCancel is
    // called later. The row's callbacks therefore need their own copy of the sale and must not
    // refer to the list.
    ShopSaleRowView row = buildShopSaleRowView(shopSalesHistoryOf({sale()}).front(), w, handlers);
    EXPECT_EQ(row.key, "shop-history:" + sale().id);
    EXPECT_TRUE(row.actionsEnabled);
    // Must stop the test if empty, because calling an empty std::function throws.
    ASSERT_TRUE(row.onCancel);
    row.onCancel();
    EXPECT_EQ(opened, (std::vector<std::string>{sale().id + ":cancel"}));
    EXPECT_TRUE(static_cast<bool>(row.onReprint));
    ShopSaleJournalEntry cancelled = sale();
    cancelled.cancelled = true;
    EXPECT_FALSE(buildShopSaleRowView(shopSalesHistoryOf({cancelled}).front(), w, handlers).actionsEnabled);
    ShopSaleJournalEntry legacy = sale();
    legacy.legacy = true;
    const ShopSaleRowView legacyRow = buildShopSaleRowView(shopSalesHistoryOf({legacy}).front(), w, handlers);
    EXPECT_FALSE(legacyRow.actionsEnabled);
    // The handler agrees to a reprint for any sale here, so it is the legacy mark that takes the
    // action away.
    EXPECT_FALSE(static_cast<bool>(legacyRow.onReprint));
    handlers.administrator = false;
    EXPECT_FALSE(buildShopSaleRowView(shopSalesHistoryOf({sale()}).front(), w, handlers).actionsEnabled);
    // Reprinting hangs on this answer, separately from the administrator's right to correct.
    handlers.reprintApplies = [](const ShopSaleJournalEntry&) { return false; };
    EXPECT_FALSE(static_cast<bool>(buildShopSaleRowView(shopSalesHistoryOf({sale()}).front(), w, handlers).onReprint));
}

// The workspace is local and gone on return, so the state has to hold its own copies of the parts
// and employees.
ShopSaleCorrectionState correction(const ShopSaleJournalEntry& s, bool cancel = false) {
    const ShopHistoryWorkspace w = workspace();
    return shopSaleCorrectionStateOf(s, cancel, w.parts, w.employees);
}

TEST(ShopSaleCorrection, PrefillFindsTheSellerAndTheMethod) {
    ShopSaleCorrectionState state = correction(sale());
    EXPECT_EQ(state.amountField, "1000.00");
    ASSERT_TRUE(state.seller);
    EXPECT_EQ(state.seller->name, "Смирнова Ольга");
    EXPECT_EQ(state.paymentMethod, "cash");
    ShopSaleJournalEntry s = sale();
    // A seller who is not found is replaced by the first employee of the list, Ковалёв, and the
    // field is not left empty.
    s.sellerId = "ffffffff-0000-4000-8000-000000000001";
    EXPECT_EQ(correction(s).seller->name, "Ковалёв Пётр");
    // Both sides carry blanks here, the stored reference in front and the searched one at both
    // ends.
    EXPECT_EQ(findWorkspaceEmployeeById(workspace().employees, std::string(" ") + kSeller + " ")->id, 2);
    // Each row holds the stored word, whether the sale is being cancelled, and the method
    // preselected. A transfer is kept for an edit but turns into cash for a cancellation, where it
    // is not among the refund methods. Words that name no offered method, such as bonuses, also
    // become cash.
    const std::vector<std::tuple<std::string, bool, std::string>> methods = {{"Перевод", true, "cash"},
                                                                             {"transfer", false, "transfer"},
                                                                             {"online", false, "cash"},
                                                                             {"Бонусы", false, "cash"},
                                                                             {"Карта", true, "card"}};
    for (const auto& [word, cancel, expected] : methods) {
        s.ledgerLines = {{"", Money::fromRoubles(1000), "", word}};
        EXPECT_EQ(initialShopSaleCorrectionMethod(s, cancel), expected) << word;
    }
}

TEST(ShopSaleCorrection, TheTotalNeverFallsBelowTheBonuses) {
    ShopSaleJournalEntry s = sale();
    s.bonusAmount = Money::fromRoubles(200);
    // The goods add up to 1100 while the total is 1000. The difference shows that the amount is
    // moved by the price of each unit taken off and not summed up anew: 1000 - 500 = 500, where a
    // new sum would give 600.
    s.stockLines = {{kBottle, 1, ""}, {kPump, 2, ""}};
    ShopSaleCorrectionState state = correction(s);
    lowerCorrectionQuantity(state, kBottle);
    EXPECT_EQ(state.amountField, "500.00");
    lowerCorrectionQuantity(state, kPump);
    // The first pump brings 500 down to 200 and the second would make it -100, but the 200 paid
    // with bonuses is the floor.
    lowerCorrectionQuantity(state, kPump);
    EXPECT_EQ(state.amountField, "200.00");
    // A quantity that reaches 0 is removed, not kept as a zero entry.
    EXPECT_TRUE(state.currentQuantities.empty());
}

TEST(ShopSaleCorrection, StockLimitsThePlusAndUnknownPartsAddNothing) {
    ShopSaleJournalEntry s = sale();  // two bottles sold, one left in stock
    s.stockLines = {{kBottle, 2, ""}, {"cccccccc-0000-4000-8000-000000000001", 1, ""}};
    ShopSaleCorrectionState state = correction(s);
    EXPECT_TRUE(correctionPlusEnabled(state, kBottle));
    // The limit is what was sold plus what is left, 2 + 1 = 3, since the sold bottles are already
    // out of the stock count. This step reaches it.
    raiseCorrectionQuantity(state, kBottle);
    EXPECT_EQ(currentCorrectionQuantity(state, kBottle), 3);
    EXPECT_FALSE(correctionPlusEnabled(state, kBottle));
    // At the limit a raise changes neither the quantity nor the amount, which stays at 1000 + 500
    // = 1500.
    raiseCorrectionQuantity(state, kBottle);
    EXPECT_EQ(currentCorrectionQuantity(state, kBottle), 3);
    EXPECT_EQ(state.amountField, "1500.00");
    const std::string gone = "cccccccc-0000-4000-8000-000000000001";
    EXPECT_EQ(correctionLineTitle(state, gone), "Товар недоступен");
    EXPECT_EQ(correctionLineSubtitle(state, gone), gone);
    EXPECT_EQ(correctionLineSubtitle(state, kBottle), formatRublesExact(Money::fromKopecks(50000)) + " · на остатке 1");
    // With no stock record there is neither a price nor a limit, so such a line can only be
    // lowered.
    EXPECT_FALSE(correctionPlusEnabled(state, gone));
    state.reasonField = "Проверка";
    // The reason is filled in first, so that the message is about the goods and not about an empty
    // reason.
    EXPECT_EQ(confirmShopSaleCorrection(state).message, "Один из товаров больше недоступен. Обновите данные.");
    // Removes the line that blocked the confirmation. Its price is unknown, so the amount stays at
    // 1500.
    lowerCorrectionQuantity(state, gone);
    const ShopSaleCorrectionConfirmation done = confirmShopSaleCorrection(state);
    ASSERT_TRUE(done.result);
    EXPECT_EQ(done.result->amount, Money::fromKopecks(150000));
    ASSERT_EQ(done.result->lines.size(), 1u);
    EXPECT_EQ(done.result->lines[0].quantity, 3);
    EXPECT_EQ(done.result->reason, "Проверка");
}

TEST(ShopSaleCorrection, MethodsFollowTheTypedTotal) {
    ShopSaleCorrectionState state = correction(sale());
    state.paymentMethod = "transfer";
    // The comma is read as a decimal mark. 900.50 is below the 1000 paid, which makes this a
    // refund.
    state.amountField = "900,50";
    // This call also changes the state: a transfer is not offered for refunds, so the chosen
    // method falls back to cash. Whoever shows the choices has to read paymentMethod afterwards.
    ShopSaleCorrectionMethods methods = correctionMethodChoices(state);
    EXPECT_EQ(methods.label, "Способ возврата");
    EXPECT_EQ(methods.choices.size(), 2u);
    EXPECT_EQ(state.paymentMethod, "cash");
    state.amountField = "1200";
    EXPECT_EQ(correctionMethodChoices(state).label, "Способ доплаты");
    state.amountField = "1000.00";
    methods = correctionMethodChoices(state);
    EXPECT_EQ(methods.label, "Способ оплаты");
    EXPECT_EQ(methods.choices.back().code, "transfer");
    // Text that is not a number counts as an unchanged total, so the label does not jump while
    // someone is typing.
    state.amountField = "не число";
    EXPECT_EQ(correctionMethodChoices(state).label, "Способ оплаты");
    ShopSaleJournalEntry withClient = sale();
    withClient.clientId = kClient;
    ShopSaleCorrectionState clientState = correction(withClient);
    clientState.amountField = "100";
    // Refunding to the balance needs a client on the sale. Without one only two refund methods are
    // left.
    EXPECT_EQ(correctionMethodChoices(clientState).choices.back().label, "На баланс клиента");
    EXPECT_EQ(cancellationRefundChoices(defaultPaymentMethodCatalog(), withClient).back().code, "balance");
    EXPECT_EQ(cancellationRefundChoices(defaultPaymentMethodCatalog(), sale()).size(), 2u);
}

TEST(ShopSaleCorrection, ConfirmationChecks) {
    ShopSaleCorrectionState state = correction(sale());
    // Two letters remain after trimming, and three are needed. They are counted as characters:
    // these two already take four bytes in UTF-8.
    state.reasonField = " ок ";
    EXPECT_EQ(confirmShopSaleCorrection(state).message, "Проверь сумму и укажи причину.");
    state.reasonField = "ок!";
    EXPECT_TRUE(confirmShopSaleCorrection(state).result);
    state.amountField = "0";
    EXPECT_EQ(confirmShopSaleCorrection(state).message, "Проверь сумму и укажи причину.");
    state.amountField = "1000";
    lowerCorrectionQuantity(state, kBottle);
    lowerCorrectionQuantity(state, kBottle);
    // Taking off both bottles brought the amount to 0, so it is typed in again. What makes the
    // confirmation fail now is the missing goods and not the sum.
    state.amountField = "1000";
    EXPECT_EQ(confirmShopSaleCorrection(state).message, "Проверь сумму и укажи причину.");
    // A bike sale may keep no goods lines.
    state.sale.inventoryId = "dddddddd-0000-4000-8000-000000000001";
    EXPECT_TRUE(confirmShopSaleCorrection(state).result);
    // A cancellation never asks for an amount and hands back no lines.
    ShopSaleCorrectionState cancel = correction(sale(), true);
    cancel.amountField = "";
    cancel.reasonField = "Ошибка кассира";
    const ShopSaleCorrectionConfirmation cancelled = confirmShopSaleCorrection(cancel);
    ASSERT_TRUE(cancelled.result);
    EXPECT_TRUE(cancelled.result->isCancel);
    EXPECT_EQ(cancelled.result->amount, Money());
    EXPECT_TRUE(cancelled.result->lines.empty());
}

TEST(ShopSaleCorrection, ThePickerKeepsTheSalePointAndAddsOneUnit) {
    std::vector<PartStockRecord> parts = workspace().parts;
    // Two further pumps: one at another point, which the picker must hide, and one with no point
    // and no stock, which it must still offer.
    parts.push_back(stock(13, "Насос Центр", "aaaaaaaa-0000-4000-8000-000000000013", 900, 2, "Центр"));
    parts.push_back(stock(14, "Насос без точки", "aaaaaaaa-0000-4000-8000-000000000014", 700, 0, ""));
    const GoodsSearchIndex index = buildGoodsSearchIndex(parts);
    std::vector<std::string> names;
    // The query and the point are given in lower case, the point with blanks around it, and both
    // must still match.
    for (const PartStockRecord& p : saleCorrectionPickerParts(index, "насос", " набережная ")) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Насос Mini", "Насос без точки"}));
    EXPECT_EQ(saleCorrectionPickerLine(parts[3]),
              "Без артикула · остаток 0 · " + formatRublesExact(Money::fromKopecks(70000)));
    ShopSaleCorrectionState state = correction(sale());
    // Adding a part that the sale did not have starts it at one unit and adds its price: 1000 +
    // 300 = 1300.
    addCorrectionPart(state, parts[1]);
    EXPECT_EQ(currentCorrectionQuantity(state, kPump), 1);
    EXPECT_EQ(state.amountField, "1300.00");
    PartStockRecord local = parts[1];
    // Without a reference the part could not be tied to a line, so adding it does nothing.
    local.local_ref = " ";
    addCorrectionPart(state, local);
    EXPECT_EQ(currentCorrectionQuantity(state, kPump), 1);
}

TEST(ShopSaleRecordReaders, StoredLinesAndCashEntries) {
    // Five entries give two lines. The reference may sit under several keys and is trimmed and
    // lowered, and a quantity may be text. Dropped are the zero count, the bare 7 and the entry
    // whose part_id is empty, even though it has an id. The quantity 2.9 is cut to 2, not rounded.
    const std::vector<ShopSaleLine> lines = parseShopSaleLines(Json::parse(
        R"([{"product_id":"  ABCD-1 ","qty":"2"},{"id":"x","count":0},{"part_id":"","id":"y","quantity":1},7,
            {"part_id":"p","quantity":2.9,"label":"Фляга"}])"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].partId, "abcd-1");
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_EQ(lines[0].name, "");
    EXPECT_EQ(lines[1].quantity, 2);
    EXPECT_EQ(lines[1].name, "Фляга");
    EXPECT_TRUE(parseShopSaleLines(Json::object()).empty());
    // Only the last entry survives. final_amount goes before amount even when it is 0, so the 500
    // is not used, and "1 00" is not read as a number.
    const std::vector<SaleLedgerLine> cash = parseSaleCashEntries(Json::parse(
        R"([{"final_amount":0,"amount":500},{"amount":"1 00"},{"amount":"250,5","payment_method":"card",
            "category":"Магазин","comment":"Фляга"}])"));
    ASSERT_EQ(cash.size(), 1u);
    EXPECT_DOUBLE_EQ(cash[0].amount.roubles(), 250.5);
    EXPECT_EQ(cash[0].paymentMethod, "card");
    // An expense turns the amount negative, and its type is recognised despite the blanks and the
    // capital letter. The second argument fills in for the missing comment, and the label has a
    // default.
    const SaleLedgerLine expense =
        activeCashEntryToLedgerLine(Json{{"type", " Expense "}, {"amount", 300}, {"payment_method", "cash"}}, "Брак");
    EXPECT_DOUBLE_EQ(expense.amount.roubles(), -300);
    EXPECT_EQ(expense.note, "Брак");
    EXPECT_EQ(expense.label, "Продажа магазина");
    EXPECT_DOUBLE_EQ(saleSplitToLedgerLine(Json{{"amount", "12,5"}}, "").amount.roubles(), 12.5);
    // A boolean is not taken for a number, so true gives 0 and not 1.
    EXPECT_DOUBLE_EQ(saleSplitToLedgerLine(Json{{"amount", true}}, "").amount.roubles(), 0);
    EXPECT_EQ(outboxEventStatus(Json{{"status", " Applied "}}), "applied");
    EXPECT_EQ(outboxEventStatus(Json::object()), "");
}

TEST(ShopSaleRecordReaders, CashGroupsAndTheOrder) {
    HistoricalCashSaleGroup group;
    group.key = "legacy:17";
    group.pointId = kPoint;
    group.syncStatus = "applied";
    // The total is summed over the rows of the group, 300 + 150.50 = 450.50. The group has no
    // stock lines to offer, and the entry starts at revision 1.
    group.entries = {{"Магазин", Money::fromRoubles(300), "", "cash"},
                     {"Магазин", Money::fromRoubles(150.5), "", "card"}};
    const ShopSaleJournalEntry s = journalEntryFromLegacyGroup(group);
    EXPECT_TRUE(s.legacy);
    EXPECT_DOUBLE_EQ(s.totalAmount.roubles(), 450.5);
    EXPECT_TRUE(s.stockLines.empty());
    EXPECT_EQ(s.revision, 1);
    EXPECT_FALSE(s.cancelled);
    // The two sales differ only in their ids, so the id has to break the tie: the greater one
    // comes first. Swapping the arguments flips the sign and equal sales give 0, as a sort needs
    // for a stable result.
    ShopSaleJournalEntry a = sale();
    ShopSaleJournalEntry b = sale();
    b.id = "bbbbbbbb-0000-4000-8000-000000000009";
    EXPECT_GT(compareShopSalesNewestFirst(a, b), 0);
    EXPECT_LT(compareShopSalesNewestFirst(b, a), 0);
    EXPECT_EQ(compareShopSalesNewestFirst(a, a), 0);
}

}  // namespace shop_sale_history_texts_test
}  // namespace nurv
