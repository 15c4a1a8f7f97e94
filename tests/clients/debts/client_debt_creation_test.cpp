// The debt an administrator charges a client: one transaction of the debt
// row, the business operation and its event, with every refusal writing
// nothing; the dialog's checks and the bikes the debt may be linked to.

#include "clients/debts/client_debt_creation.h"
#include "core/base/errors.h"

#include "debts/client_debt_fixture.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

class ClientDebtCreationTest : public ClientDebtDatabaseTest {};

// 1500.254 roubles become 1500.25 on the way into the inputs, and both the operation and the debt
// row must carry that same rounded amount.
TEST_F(ClientDebtCreationTest, OneDebtRowOperationAndEventCarryTheRoundedAmount) {
    ClientDebtInputs in = inputs(1500.254);
    in.inventoryId = std::string(kDebtBike);
    const std::string operation = createClientDebt(*store, in);
    // The null shift and the empty cash entries show that charging a debt moves no cash. ifnull is
    // needed because in SQLite joining a NULL with || would turn the whole line into NULL.
    EXPECT_EQ(sql("SELECT json_extract(payload_json,'$.kind') || '|' || json_extract(payload_json,'$.amount') || "
                  "'|' || json_extract(payload_json,'$.inventory_id') || '|' || "
                  "ifnull(json_extract(payload_json,'$.shift_id'),'null') || '|' || "
                  "json_array_length(json_extract(payload_json,'$.cash_entries')) FROM next_entity_cache WHERE "
                  "entity_type='business_operations'"),
              std::string("client_debt_create|1500.25|") + kDebtBike + "|null|0");
    // A new debt is wholly outstanding, and its source_id is the operation id returned by
    // createClientDebt, which ties the row to the operation.
    EXPECT_EQ(sql("SELECT json_extract(payload_json,'$.status') || '|' || json_extract(payload_json,'$.amount') || "
                  "'|' || json_extract(payload_json,'$.outstanding_amount') || '|' || "
                  "json_extract(payload_json,'$.source_type') || '|' || json_extract(payload_json,'$.source_id') "
                  "FROM next_entity_cache WHERE entity_type='client_debts'"),
              "open|1500.25|1500.25|manual_damage|" + operation);
    // Counted before the second debt, which would stage an event of its own.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events WHERE status='Pending'"), "1");
    // A second debt gets its own id.
    createClientDebt(*store, inputs(10));
    EXPECT_EQ(sql("SELECT COUNT(DISTINCT entity_id) FROM next_entity_cache WHERE entity_type='client_debts'"), "2");
}

TEST_F(ClientDebtCreationTest, RefusalsWriteNothing) {
    const std::string before = rowCounts();
    struct Case {
        const char* name;
        // Each case starts from valid inputs and spoils a single field, so the refusal can come
        // from that field alone.
        std::function<void(ClientDebtInputs&)> change;
        std::string message;
    };
    // Lives outside the cases because the inputs hold a pointer to the login; it has to outlast
    // the call that reads it.
    LoginRecord cashier;
    cashier.role = "cashier";
    // The long reason is one character over the limit of 1000. The unknown client has a
    // well-formed id, so it is the lookup of the card that fails and not the format.
    const std::vector<Case> cases = {
        {"cashier", [&](ClientDebtInputs& in) { in.login = &cashier; },
         "Только администратор может начислить долг клиенту."},
        {"zero", [](ClientDebtInputs& in) { in.amount = Money(); }, "Сумма долга должна быть больше нуля."},
        {"long reason", [](ClientDebtInputs& in) { in.reason = std::string(1001, 'x'); },
         "Укажите причину долга (не более 1000 символов)."},
        {"unknown client", [](ClientDebtInputs& in) { in.clientId = "7c1d0000-0000-4000-8000-0000000000ff"; },
         "В локальной базе нет записи «карточка клиента»."},
    };
    for (const Case& c : cases) {
        ClientDebtInputs in = inputs(100);
        c.change(in);
        try {
            createClientDebt(*store, in);
            // Reached only when nothing was thrown. An exception of another type isn't caught here
            // and fails the test too.
            ADD_FAILURE() << c.name;
        } catch (const StateError& error) {
            // Looks for the text inside the message, so wording around it is allowed; the form
            // test below compares whole messages.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
    // One comparison covers the four cases: a cache row or event left by one of them would change
    // the counts.
    EXPECT_EQ(rowCounts(), before);
}

TEST(ClientDebtFormTest, ReadsCommaAmountsAndRefusesWhatCannotBeCharged) {
    ClientRecord client;
    // The local id is what makes the card count as synchronized; the last case below takes it
    // away.
    client.local_client_id = kDebtClient;
    // The comma separates kopecks: "1500,25" is 150025 kopecks. Comparing Money values keeps
    // doubles out of the check.
    EXPECT_EQ(readClientDebtForm("1500,25", " Погнут обод ", client).amount, Money::fromKopecks(150025));
    EXPECT_EQ(readClientDebtForm("10", " Погнут обод ", client).reason, "Погнут обод");
    struct Case {
        std::string amount;
        std::string reason;
        bool synced;
        std::string message;
    };
    // Empty, zero and negative amounts share one message. Trailing letters, a third decimal and
    // exponent notation are refused as malformed instead of being cut, rounded or read as 1000. A
    // reason of spaces alone counts as missing.
    for (const Case& c : std::vector<Case>{
             {"", "x", true, "Укажите сумму долга больше нуля."},
             {"0", "x", true, "Укажите сумму долга больше нуля."},
             {"-5", "x", true, "Укажите сумму долга больше нуля."},
             {"12abc", "x", true, "Введите сумму цифрами, например 1\u00a0500,50."},
             {"10,555", "x", true, "Введите сумму цифрами, например 1\u00a0500,50."},
             {"1e3", "x", true, "Введите сумму цифрами, например 1\u00a0500,50."},
             {"99999999999", "x", true, "Сумма не может быть больше 999 999 999,99 ₽."},
             {"10", "  ", true, "Укажите причину долга."},
             {"10", "x", false, "Карточка клиента ещё не синхронизирована. Нажмите «Синх» и повторите."}}) {
        ClientRecord subject = client;
        if (!c.synced) subject.local_client_id.reset();
        try {
            readClientDebtForm(c.amount, c.reason, subject);
            ADD_FAILURE() << c.amount;
        } catch (const StateError& error) {
            EXPECT_EQ(error.what(), c.message) << c.amount;
        }
    }
    // The gaps in the amount are non-breaking spaces, between the thousands and before the rouble
    // sign; an ordinary space would fail the comparison.
    EXPECT_EQ(clientDebtAddedNotice(Money::fromKopecks(150025)),
              "Долг 1\u00a0500,25\u00a0₽ добавлен клиенту");
}

TEST(ClientDebtChoicesTest, BikesOfTheClientsRentalsIncludingOnesMatchedByPhone) {
    ClientRecord client;
    client.id = 5;
    client.phone = "+79161234567";
    InventoryItemRecord a;
    a.id = 1;
    a.name = "Stels";
    a.local_ref = "bike-a";
    // Copies the first bike, then replaces the id, name and reference so that the two can't be
    // confused.
    InventoryItemRecord b = a;
    b.id = 2;
    b.name = "Merida";
    b.local_ref = "bike-b";
    RentalRecord byPhone;
    // Differs from the client's id 5, so only the phone can link this rental, and only after "8
    // 916 123-45-67" and "+79161234567" are brought to one form.
    byPhone.client_id = 99;
    byPhone.client_phone = "8 916 123-45-67";
    byPhone.inventory_id = 2;
    byPhone.local_inventory_id = "bike-b";
    RentalRecord other;
    other.client_id = 42;
    other.client_phone = "+79990000000";
    other.inventory_id = 1;
    other.local_inventory_id = "bike-a";
    // The stranger's rental matches neither by id nor by phone, so its bike must not be offered.
    const std::vector<InventoryItemRecord> choices = clientDebtInventoryChoices(client, {other, byPhone}, {a, b});
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].name, "Merida");
    // Without rentals there is nothing to choose, even though the inventory has bikes.
    EXPECT_TRUE(clientDebtInventoryChoices(client, {}, {a, b}).empty());
}

}  // namespace
}  // namespace nurv::testing
