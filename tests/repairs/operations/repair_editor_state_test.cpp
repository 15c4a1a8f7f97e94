/*
 * Runs the repair editor's free functions against plain in-memory data and compares the resulting
 * fields and texts. All but the last two tests build an EditorFixture and take a model from it;
 * the functions write through that model, and the results are read back from the fixture. Stored
 * id lists and free text become quantities, quantities become amounts, and a typed amount then
 * changes its neighbours, so the order of edits inside a test decides the figures. The last two
 * tests need no fixture: they check the failure, status and audit texts, and how a paid amount is
 * divided over payment methods.
 */
#include "repairs/operations/editor/repair_editor_state.h"
#include "repairs/operations/editor/repair_editor_texts.h"
#include "repairs/operations/editor/repair_payment_composition_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// The editor's fields with a small catalogue: two services, three parts at
// two points, two masters.
struct EditorFixture {
    // Functions given the model change this same object, so a test can set a field here, or read
    // one, after model() was called.
    RepairEditorState state;
    std::optional<RepairRecord> selected;
    std::optional<RentalPoint> point;
    std::vector<ServiceRecord> services;
    std::vector<PartStockRecord> parts;
    std::vector<EmployeeRecord> employees;
    bool administrator = false;

    // The sums expected in the tests come from these prices in roubles: services 1000 and 500, the
    // camera 600 with two in stock, the axle 300. Changing a price or the stock here changes the
    // expected figures further down.
    EditorFixture() {
        services = {ServiceRecord{4, "Настройка", Money::fromKopecks(100000)},
                    ServiceRecord{9, "Смазка цепи", Money::fromKopecks(50000)}};
        PartStockRecord camera{};
        camera.id = 21;
        camera.name = "Камера 26";
        camera.selling_price = Money::fromKopecks(60000);
        camera.quantity = 2;
        camera.point_name = "Центр";
        PartStockRecord axle = camera;
        axle.id = 22;
        axle.name = "Ось";
        axle.selling_price = Money::fromKopecks(30000);
        // Two letters long: the text lookup below is expected to find no part in "Ку, ку x 2".
        PartStockRecord short_name = camera;
        short_name.id = 23;
        short_name.name = "Ку";
        short_name.point_name = "Парк";
        parts = {camera, axle, short_name};
        EmployeeRecord centre;
        centre.id = 1;
        centre.name = "Иванов";
        centre.point_ids = {1};
        centre.point_ids_given = true;
        // Copied from the first master, so both carry the same name and differ in id and point. A
        // check on the chosen master therefore has to compare the id.
        EmployeeRecord park = centre;
        park.id = 2;
        park.point_ids = {2};
        employees = {centre, park};
    }
    // The fixture must outlive the returned model. Writes through the model reach state and
    // selected, and a value assigned to selected afterwards is seen by the functions that take the
    // model.
    RepairEditorModel model() {
        return RepairEditorModel{state, selected, point, services, parts, employees, administrator};
    }
};

RentalPoint editorPoint(std::int64_t id, const char* name) {
    RentalPoint p;
    p.id = id;
    p.name = name;
    return p;
}

TEST(RepairEditorState, IdListsAndQuantitiesOfAStoredRepair) {
    // Repeats are counted and spaces around an id are ignored, so 3 comes out twice and 5 once.
    // The word and the negative number are dropped without spoiling the rest of the list.
    EXPECT_EQ(countIdList("3,3, 5,x,-1"), (RepairQuantities{{3, 2}, {5, 1}}));
    EXPECT_EQ(countIdList(""), RepairQuantities{});
    // Zero is no valid id, and empty or blank items are skipped, which leaves the single 7.
    EXPECT_EQ(countIdList(",0, ,7"), (RepairQuantities{{7, 1}}));
    std::string repeated = "7";
    // One 7 plus 150 more makes 151 entries, well past the bound of 99.
    for (int i = 0; i < 150; ++i) repeated += ",7";
    EXPECT_EQ(countIdList(repeated), (RepairQuantities{{7, 99}})) << "a server's list counts up to the bound";
    // Case, outer spaces, runs of spaces and the tab are evened out, and the letter used as a
    // multiplication sign becomes a Latin x, so names and counts typed in different ways compare
    // equal.
    EXPECT_EQ(normalizeMatchText("  2 Х  Камера\t26 "), "2 x камера 26");

    EditorFixture f;
    RepairEditorModel m = f.model();
    RepairRecord repair;
    repair.services_ids = "4,4";
    repair.service_ids = "9";
    EXPECT_EQ(repairServiceQuantities(m, repair), (RepairQuantities{{4, 2}})) << "the second list is not read";
    struct Row {
        const char* text;
        RepairQuantities parts;
    };
    // The count may stand before or after the name, and a name that belongs to a service adds no
    // part. A count of 0 still gives one piece. The two 23-digit counts show that length alone
    // does not decide: leading zeros reduce to 12, while 23 nines, too large for a 64-bit integer,
    // end at 99.
    const Row rows[] = {
        {"Настройка, 2 х Камера 26", {{21, 2}}},
        {"Камера 26 x 3, Ось", {{21, 3}, {22, 1}}},
        {"Ку, ку x 2", {}},
        {"камера 26*0", {{21, 1}}},
        // A server's count passes the editor's bound.
        {"Камера 26 x 99", {{21, 99}}},
        {"Камера 26 x 100", {{21, 99}}},
        {"Камера 26 x 999999999", {{21, 99}}},
        {"Камера 26 x 00000000000000000000012", {{21, 12}}},
        {"Камера 26 x 99999999999999999999999", {{21, 99}}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The id list has to be empty here, because a filled one would be used and the text under
        // test would be ignored.
        repair.parts_ids.clear();
        repair.service_names = row.text;
        EXPECT_EQ(repairPartQuantities(m, repair), row.parts);
    }
    repair.parts_ids = "22";
    EXPECT_EQ(repairPartQuantities(m, repair), (RepairQuantities{{22, 1}})) << "the id list wins over the text";
}

TEST(RepairEditorState, AmountSplitAndFieldFormats) {
    EditorFixture f;
    RepairEditorModel m = f.model();
    RepairRecord repair;
    repair.price = Money::fromKopecks(100000);
    repair.parts_ids = "21,21";  // 1200 at today's prices
    RepairAmountSplit split = repairAmountSplit(m, repair);
    // Price 1000 less parts 1200 would be -200, so labour stops at zero. The parts keep their full
    // 1200, which means the two halves can add up to more than the repair's price.
    EXPECT_EQ(split.labour, Money());
    EXPECT_EQ(split.parts, Money::fromKopecks(120000));
    // With the explicit flag set, the stored halves are taken as they are: parts read 600 although
    // the two cameras in the id list still cost 1200.
    repair.amount_split_explicit = true;
    repair.labor_amount = Money::fromKopecks(40000);
    repair.parts_amount = Money::fromKopecks(60000);
    split = repairAmountSplit(m, repair);
    EXPECT_EQ(split.labour, Money::fromKopecks(40000));
    EXPECT_EQ(split.parts, Money::fromKopecks(60000));

    // Kopecks are written just when there are some, always with two digits. A negative amount is
    // shown as 0, so the formatted text does not reveal that the value was below zero.
    EXPECT_EQ(formatEditorAmount(Money::fromKopecks(150000)), "1500");
    EXPECT_EQ(formatEditorAmount(Money::fromKopecks(150050)), "1500.50");
    EXPECT_EQ(formatEditorAmount(Money::fromKopecks(-300)), "0");
    EXPECT_EQ(formatEditorAmount(Money()), "0");
    // Reading is more tolerant than writing: a comma works as the decimal sign, and spaces and the
    // rouble sign are skipped.
    EXPECT_EQ(parseAmountField(" 12,5 "), Money::fromKopecks(1250));
    EXPECT_EQ(parseAmountField("1 500 ₽"), Money::fromKopecks(150000));
    // An empty field is a valid zero, while nullopt means that the text is no amount. Callers must
    // keep the two apart, as the refusals in the next test do.
    EXPECT_EQ(parseAmountField(""), Money());
    EXPECT_EQ(parseAmountField("abc"), std::nullopt);
    EXPECT_EQ(parseAmountField("12abc"), std::nullopt);
    EXPECT_EQ(parseAmountField("1e3"), std::nullopt);
}

// An amount the field refuses (no amount, below 0, past the bound) is told
// under its field in the reader's words and gives no figure: the total that
// follows it stays empty, never counted from a stale or a 0 amount, and
// comes back once the field reads.
TEST(RepairEditorState, ARefusedAmountIsToldUnderItsFieldAndGivesNoTotal) {
    // The example amount contains a no-break space, so the expected text has to spell it as an
    // escape; an ordinary space would not compare equal.
    const std::string unreadable = "Введите сумму цифрами, например 1\u00a0500,50.";
    const std::string negative = "Сумма не может быть отрицательной.";
    const std::string tooLarge = "Сумма не может быть больше 999 999 999,99 ₽.";
    struct Case {
        std::string typed;
        std::optional<std::string> refusal;
        std::string total;  // with 450 ₽ of parts
    };
    const std::vector<Case> cases = {
        {"abc", unreadable, ""},   {"-5", negative, ""},          {"0", std::nullopt, "450"},
        {"0,001", unreadable, ""}, {"99999999999", tooLarge, ""}, {"1 500,50", std::nullopt, "1950.50"},
        {"", std::nullopt, "450"},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        RepairEditorModel m = f.model();
        m.administrator = true;
        repairAmountEdited(m, RepairAmountField::labour, "900");
        repairAmountEdited(m, RepairAmountField::parts, "450");
        // This known total of 1350 makes a wrong result visible: a stale figure would still read
        // 1350, and a refused labour amount counted as zero would give 450.
        ASSERT_EQ(m.state.totalAmountText, "1350");
        repairAmountEdited(m, RepairAmountField::labour, c.typed);
        EXPECT_EQ(m.state.totalAmountText, c.total) << c.typed;
        const RepairAmountRefusals refusals = repairAmountRefusals(m.state, false);
        EXPECT_EQ(refusals.labour, c.refusal) << c.typed;
        EXPECT_EQ(refusals.parts, std::nullopt) << c.typed;
        EXPECT_EQ(refusals.total, std::nullopt) << c.typed;
        EXPECT_EQ(refusals.any(), c.refusal.has_value()) << c.typed;
        // The same text typed as the total: refused there, and the labour
        // that follows it shows nothing.
        repairAmountEdited(m, RepairAmountField::labour, "900");
        repairAmountEdited(m, RepairAmountField::total, c.typed);
        EXPECT_EQ(repairAmountRefusals(m.state, false).total, c.refusal) << c.typed;
        // An accepted total is left out here because its labour depends on the typed value; the
        // subtraction itself is checked in the quantity test below.
        if (c.refusal) {
            EXPECT_EQ(m.state.laborAmountText, "") << c.typed;
        }
        // Corrected, the refusal goes and the figures follow again.
        repairAmountEdited(m, RepairAmountField::labour, "1 000");
        // Typing labour makes the total a computed figure again, so a refusal left under the total
        // goes as well: 1000 + 450 = 1450.
        EXPECT_FALSE(repairAmountRefusals(m.state, false).any()) << c.typed;
        EXPECT_EQ(m.state.totalAmountText, "1450") << c.typed;
    }
    // The parser reports just that there is no usable amount. Telling a negative number from
    // unreadable text is left to repairAmountRefusals.
    EXPECT_EQ(parseAmountField("-5"), std::nullopt);
}

TEST(RepairEditorState, SelectAndResetAndTheirGenerations) {
    EditorFixture f;
    RepairEditorModel m = f.model();
    RepairRecord repair;
    repair.bike_name = "Stels";
    repair.price = Money::fromKopecks(150000);
    repair.services_ids = "4";
    // A blank status must be treated like a missing one and end up as "unpaid".
    repair.payment_status = " ";
    repair.payment_type = "card";
    repair.created_at = "2026-01-05T10:00:00";
    f.state.pendingOperationId = "op-1";
    selectRepairIntoEditor(m, repair, editorPoint(1, "Центр"), true);
    EXPECT_EQ(f.state.bikeText, "Stels");
    // The record has no parts and no explicit split, so the whole price of 1500 goes to labour and
    // the total equals it.
    EXPECT_EQ(f.state.laborAmountText, "1500");
    EXPECT_EQ(f.state.totalAmountText, "1500");
    EXPECT_EQ(f.state.paymentStatus, "unpaid");
    EXPECT_EQ(f.state.paymentMethodLabel, "Карта");
    EXPECT_TRUE(f.state.acceptedAt.has_value());
    // Filling the time from the record does not count as an edit. After the reset below the flag
    // is true, so the two ways into the editor differ here.
    EXPECT_FALSE(f.state.acceptedAtTouched);
    EXPECT_TRUE(f.state.paymentCompositionLoading);
    EXPECT_FALSE(f.state.pendingOperationId.has_value()) << "another repair chosen: a new command";
    ASSERT_TRUE(f.selected.has_value());

    // Taken after the selection, so that the comparison measures the reset alone, whatever the
    // selection did to the counter.
    const std::int64_t before = f.state.editorGeneration;
    resetRepairEditorState(m, editorPoint(1, "Центр"), 1, Instant::fromMillisSinceEpoch(0));
    EXPECT_EQ(f.state.editorGeneration, before + 1) << "a composition load still running is dropped";
    EXPECT_FALSE(f.selected.has_value());
    EXPECT_EQ(f.state.totalAmountText, "0");
    EXPECT_EQ(f.state.paymentMethodLabel, "Наличные");
    EXPECT_TRUE(f.state.acceptedAtTouched);
    EXPECT_EQ(f.state.masterEmployeeId, 1);
}

TEST(RepairEditorState, QuantityLimitsAndAmountsThatFollow) {
    struct Row {
        const char* name;
        bool administrator;
        std::int64_t asked;
        std::int64_t stored;
    };
    // The camera has two in stock: a request for 5 is cut to 2, while an administrator may pass
    // the stock and stops at 99.
    const Row parts[] = {{"stock limit", false, 5, 2}, {"administrator", true, 150, 99}, {"zero removes", false, 0, 0}};
    for (const Row& row : parts) {
        SCOPED_TRACE(row.name);
        EditorFixture f;
        f.administrator = row.administrator;
        RepairEditorModel m = f.model();
        // Starting from one piece gives the "zero removes" row something to remove.
        changeRepairPartQuantity(m, f.parts[0], 1);
        changeRepairPartQuantity(m, f.parts[0], row.asked);
        const auto it = f.state.partQuantities.find(21);
        // A part without an entry is read as 0, which lets the removed part share the comparison
        // with the others.
        EXPECT_EQ(it == f.state.partQuantities.end() ? 0 : it->second, row.stored);
        EXPECT_TRUE(f.state.partsEdited);
    }
    EditorFixture f;
    RepairEditorModel m = f.model();
    changeRepairServiceQuantity(m, 4, 150);
    EXPECT_EQ(f.state.serviceQuantities.at(4), 99);
    changeRepairServiceQuantity(m, 4, 0);
    EXPECT_TRUE(f.state.serviceQuantities.empty());
    // An id below zero adds no entry, even with a valid quantity.
    changeRepairServiceQuantity(m, -1, 3);
    EXPECT_TRUE(f.state.serviceQuantities.empty());

    // Totals typed: 3000 with parts 1200 gives works 1800; 500 gives 0 and
    // the total stays; works typed afterwards makes the total follow again.
    changeRepairPartQuantity(m, f.parts[0], 2);
    // Two cameras at 600. The service was removed above, so labour starts from nothing here.
    EXPECT_EQ(f.state.partsAmountText, "1200");
    repairAmountEdited(m, RepairAmountField::total, "3000");
    EXPECT_EQ(f.state.laborAmountText, "1800");
    repairAmountEdited(m, RepairAmountField::total, "500");
    // 500 less 1200 would be negative, so labour is held at 0 and the typed total is not raised to
    // cover the parts.
    EXPECT_EQ(f.state.laborAmountText, "0");
    EXPECT_EQ(f.state.totalAmountText, "500");
    repairAmountEdited(m, RepairAmountField::labour, "100");
    EXPECT_EQ(f.state.totalAmountText, "1300");
    // Once labour is typed, the total counts as computed again: 100 + 1200 = 1300.
    EXPECT_FALSE(f.state.totalEdited);
    // A non-administrator never keeps a typed amount past the next change.
    changeRepairServiceQuantity(m, 9, 1);
    // The typed 100 is replaced by the price of one chain service, 500, and the total follows as
    // 500 + 1200 = 1700.
    EXPECT_EQ(f.state.laborAmountText, "500");
    EXPECT_EQ(f.state.totalAmountText, "1700");
    // An administrator's typed works amount stays.
    EditorFixture a;
    a.administrator = true;
    RepairEditorModel am = a.model();
    repairAmountEdited(am, RepairAmountField::labour, "777");
    changeRepairServiceQuantity(am, 9, 1);
    // Without the administrator's rights this would have become 500, the price of the added
    // service.
    EXPECT_EQ(a.state.laborAmountText, "777");
}

TEST(RepairEditorState, APointChangeDropsPartsAndMastersOfTheOldPoint) {
    EditorFixture f;
    f.point = editorPoint(1, "Центр");
    RepairEditorModel m = f.model();
    changeRepairPartQuantity(m, f.parts[0], 1);
    f.state.masterEmployeeId = 1;
    // Adding the part has set this flag. It is cleared so that the later check proves the point
    // change sets it by itself.
    f.state.partsEdited = false;
    // The same point with its name in other case and spacing is no change: there is no notice, and
    // the master stays.
    EXPECT_EQ(changeRepairEditorPoint(m, editorPoint(1, " центр ")), std::nullopt);
    EXPECT_EQ(f.state.masterEmployeeId, 1);
    // A real change returns the notice to show. The camera is stocked at the first point, so it
    // must not remain in a repair moved to the second.
    EXPECT_EQ(changeRepairEditorPoint(m, editorPoint(2, "Парк")),
              std::optional<std::string>("Точка ремонта изменена. Запчасти со старой точки убраны."));
    EXPECT_TRUE(f.state.partQuantities.empty());
    EXPECT_TRUE(f.state.partsEdited);
    EXPECT_FALSE(f.state.masterEmployeeId.has_value()) << "the master works only at the old point";
    EXPECT_EQ(f.state.partsAmountText, "0");
}

TEST(RepairEditorState, SelectedLinesAndWhetherTheyStandForTheStoredOnes) {
    EditorFixture f;
    RepairEditorModel m = f.model();
    // One unit of service 4 and two of service 9 account for the three records expected below. Id
    // 77 is not in the catalogue and has no record to give.
    f.state.serviceQuantities = {{9, 2}, {4, 1}, {77, 3}};
    const std::vector<ServiceRecord> services = selectedEditorServices(m);
    ASSERT_EQ(services.size(), 3u);
    EXPECT_EQ(services[0].id, 4) << "catalogue order";
    EXPECT_EQ(services[2].id, 9);
    RepairRecord legacy;
    legacy.service_names = "2 x Камера 26";
    f.selected = legacy;
    f.state.serviceQuantities.clear();
    // An empty selection is ambiguous while the stored text still names a camera. Taking it for
    // "no parts" would lose that line, so the answer has to be false until the user edits the
    // parts.
    EXPECT_FALSE(areEditorPartsKnown(m, {})) << "the part lines live only in the text";
    EXPECT_FALSE(areEditorServicesKnown(m, {}));
    f.state.partsEdited = true;
    // After an edit the editor's own list counts, even when it is empty.
    EXPECT_TRUE(areEditorPartsKnown(m, {}));
}

TEST(RepairEditorTexts, SaveFailureTextsAndTheBar) {
    struct Row {
        std::string status;
        std::string shown;
    };
    const std::string general =
        "Ремонт не создан. Проверьте клиента, точку, услугу и открытую смену, затем повторите один раз. "
        "Техническая причина записана в журнал.";
    // Known English failures are recognised with surrounding spaces, a "Bad state: " prefix or
    // trailing details. A Russian message passes through as it is. A blank status or 400
    // characters of unknown text falls back to the general advice, so the user does not see raw
    // output.
    const Row rows[] = {
        {"Bad state: Repair point is required.", "Выберите точку ремонта."},
        {"  An active synchronized shift is required to save a repair. ",
         "Сервер ещё не подтвердил открытую смену. Нажмите «Синх» и повторите сохранение."},
        {"Insufficient client balance: 12", "На балансе клиента недостаточно средств для оплаты ремонта."},
        {"Repair has no stable server id. Synchronize before editing.",
         "Ремонт ещё не получил номер на сервере. Нажмите «Синх» и повторите изменение."},
        {"Добавьте описание, услугу, запчасть или велосипед", "Добавьте описание, услугу, запчасть или велосипед"},
        {std::string(400, 'x'), general},
        {"  ", general},
    };
    for (const Row& row : rows) EXPECT_EQ(repairSaveFailureText(row.status), row.shown) << row.status;
    EXPECT_EQ(repairSaveFailureTitle(true), "Ремонт не создан");
    EXPECT_EQ(repairSaveFailureTitle(false), "Ремонт не изменён");

    EXPECT_EQ(describeRepairPayments({}), "Оплата отсутствует");
    // The lines keep the order they were given in, and no-break spaces hold each amount together.
    EXPECT_EQ(describeRepairPayments({{"card", Money::fromRoubles(1500)}, {"cash", Money::fromRoubles(500)}}),
              "Карта: 1\u00a0500\u00a0₽ · Наличные: 500\u00a0₽");
    EXPECT_EQ(repairPaymentMethodLabel(" CLIENT_BALANCE "), "Баланс");
    // A stored code reads as its word; a word no method has as it is.
    EXPECT_EQ(repairPaymentMethodLabel(" bonus "), "Бонусы");
    EXPECT_EQ(repairPaymentMethodLabel(" СБП "), "СБП");

    // Null pointers and the missing point must still give a complete line with "unknown" or "new"
    // in their places. The amounts go in as labour, parts, total, but the line prints the total
    // first.
    const std::string audit = buildManualRepairPriceAudit(nullptr, std::nullopt, "цена по договорённости", nullptr,
                                                          Money::fromKopecks(100000), Money::fromKopecks(50050),
                                                          Money::fromKopecks(150050), Instant::fromMillisSinceEpoch(0));
    EXPECT_NE(audit.find("repair=new"), std::string::npos);
    EXPECT_NE(audit.find("actor=unknown | repair=new | point=unknown | итого=1500.50 | работа=1000 | "
                         "запчасти=500.50 | причина=цена по договорённости"),
              std::string::npos)
        << audit;

    // One object is changed step by step, so each expectation depends on the assignments above it.
    // Moving a step changes which message wins.
    RepairEditorBarInputs bar;
    EXPECT_EQ(repairEditorBarStatus(bar), "Выберите клиента и точку");
    bar.canSave = true;
    EXPECT_EQ(repairEditorBarStatus(bar), "Готово к созданию ремонта");
    bar.amountsRefusal = "Суммы ремонта не могут быть отрицательными.";
    EXPECT_EQ(repairEditorBarStatus(bar), *bar.amountsRefusal) << "a refused amount is why the save refuses";
    bar.editing = true;
    EXPECT_EQ(repairEditorBarStatus(bar), *bar.amountsRefusal);
    bar.correction = true;
    bar.repairOpen = false;
    EXPECT_EQ(repairEditorBarStatus(bar), *bar.amountsRefusal) << "a correction refuses it too";
    bar.amountsRefusal.reset();
    bar.correction = false;
    bar.repairOpen = true;
    EXPECT_EQ(repairEditorBarStatus(bar), "Не забудьте сохранить изменения");
    bar.correction = true;
    bar.repairOpen = false;
    // A search from the back limited to position 0 is a prefix test; the rest of the message is
    // left open.
    EXPECT_EQ(repairEditorBarStatus(bar).rfind("Прямая корректировка без возобновления", 0), 0u);
    bar.readOnly = true;
    bar.repairCancelled = true;
    // The correction flag is still set here, so this also shows that read-only takes precedence
    // over it.
    EXPECT_EQ(repairEditorBarStatus(bar), "Ремонт отменён. Карточка только для просмотра.");
    EXPECT_FALSE(repairEditorCanSave(false, false, false, true, true)) << "a new repair needs a client";
    EXPECT_FALSE(repairEditorCanSave(false, false, true, true, false)) << "points listed: one is chosen";
    // Without any listed points none can be demanded, so a client is enough.
    EXPECT_TRUE(repairEditorCanSave(false, false, true, false, false));
    // The second flag stands for an existing repair, which may be saved without a client.
    EXPECT_TRUE(repairEditorCanSave(false, true, false, true, true));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

TEST(RepairPaymentCompositionForm, StartTextsAndTheCheck) {
    // The texts come in a fixed field order with cash first and card second. Codes match in any
    // case, methods without a line read "0", and the later cash line replaces the earlier one: the
    // result is 1000.50, not 1001.50.
    EXPECT_EQ(
        repairCompositionStartTexts(
            {{"CARD", Money::fromRoubles(500)}, {"cash", Money::fromRoubles(1)}, {"cash", Money::fromRoubles(1000.5)}}),
        (RepairCompositionTexts{"1000.50", "500", "0", "0"}));
    struct Row {
        const char* name;
        double paid;
        RepairCompositionTexts texts;
        std::vector<std::pair<std::string, double>> composition;
        std::string error;
        // The field refused under it and its words.
        std::optional<std::pair<std::size_t, std::string>> refused = std::nullopt;
    };
    const std::string unread = "Введите сумму цифрами, например 1\u00a0500,50.";
    // There are two kinds of refusal. An unreadable or negative field is told under that field and
    // leaves the general error empty. Readable fields with a wrong sum give the general error
    // instead: 1000.01 + 500 = 1500.01 against 1500 paid. Empty and zero fields add no line, and
    // 0.10 + 0.20 must equal 0.30 exactly, which binary floating point would miss.
    const Row rows[] = {
        {"cash and card", 1500, {"1000", "500", "", "0"}, {{"cash", 1000}, {"card", 500}}, ""},
        {"a third decimal",
         1500,
         {"1000,004", "500", "0", "0"},
         {},
         "",
         std::pair<std::size_t, std::string>{0, unread}},
        {"a kopeck too many",
         1500,
         {"1000,01", "500", "0", "0"},
         {},
         "Сумма способов 1\u00a0500,01\u00a0₽ должна точно совпадать с полем "
         "«Оплачено» "
         "1\u00a0500\u00a0₽."},
        {"negative card",
         1500,
         {"1500", "-5", "0", "0"},
         {},
         "",
         std::pair<std::size_t, std::string>{1, "Сумма не может быть отрицательной."}},
        {"text card", 1500, {"1500", "пять", "0", "0"}, {}, "", std::pair<std::size_t, std::string>{1, unread}},
        {"a zero method left out", 100, {"100", "0,00", "0", "0"}, {{"cash", 100}}, ""},
        {"kopecks summed exactly", 0.3, {"0,10", "0,20", "", ""}, {{"cash", 0.1}, {"card", 0.2}}, ""},
        {"nothing paid", 0, {"0", "0", "0", "0"}, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RepairCompositionCheck check = checkRepairComposition(Money::fromRoubles(row.paid), row.texts);
        EXPECT_EQ(check.error, row.error);
        // Every field is compared, so a refusal shown under the wrong field fails the row too.
        for (std::size_t i = 0; i < check.fieldRefusals.size(); ++i) {
            const bool refused = row.refused && row.refused->first == i;
            EXPECT_EQ(check.fieldRefusals[i], refused ? std::optional<std::string>(row.refused->second) : std::nullopt)
                << i;
        }
        // Either kind of refusal must leave no composition at all, and the row ends here because
        // the checks below read its contents.
        if (!row.error.empty() || row.refused) {
            EXPECT_FALSE(check.composition.has_value());
            continue;
        }
        // Stops before the optional is read. With nothing paid it is present but empty, which is a
        // valid answer and differs from a refusal.
        ASSERT_TRUE(check.composition.has_value());
        ASSERT_EQ(check.composition->size(), row.composition.size());
        for (std::size_t i = 0; i < row.composition.size(); ++i) {
            EXPECT_EQ((*check.composition)[i].payment_method, row.composition[i].first);
            EXPECT_EQ((*check.composition)[i].amount, Money::fromRoubles(row.composition[i].second));
        }
    }
}

}  // namespace
}  // namespace nurv::testing
