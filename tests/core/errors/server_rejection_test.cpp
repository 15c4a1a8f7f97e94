/*
 * Checks describeServerRejection from the error and its optional detail to the finished message.
 * The first two tests guard the ordered rule table that findRejectionRule searches. The others go
 * through the whole function: overlapping rules, prefixes and case, text that no rule knows,
 * shortage patterns, and messages built from amounts and names in a server payload. Most messages
 * are written out in full, so rewording a rule has to be repeated here.
 */
#include "core/errors/server_rejection.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/errors/server_rejection_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace nurv {
namespace {

// The fixed message of a rule, as the table holds it.
std::string ruleMessage(int number) {
    // Rule numbers start at 1 and the vector at 0, so rule 167 is element 166. The EXPECT checks
    // do not stop the helper; for a number out of range at() throws instead of reading past the
    // end.
    const std::vector<RejectionRule>& rules = serverRejectionRules();
    EXPECT_GE(number, 1);
    EXPECT_LE(number, static_cast<int>(rules.size()));
    return std::string(rules.at(static_cast<std::size_t>(number - 1)).text);
}

// Wraps the text as a JSON string, the form in which a failure is passed without its exception.
// The detail stays a separate text.
std::string describe(const std::string& error, const std::optional<std::string>& detail = std::nullopt) {
    return describeServerRejection(Json(error), detail);
}

TEST(ServerRejectionRulesTest, TheTableHoldsAllRulesInOrder) {
    const std::vector<RejectionRule>& rules = serverRejectionRules();
    // An exact size, so adding or removing a rule has to be confirmed here. ASSERT stops the test
    // at once, as the totals below would differ anyway.
    ASSERT_EQ(rules.size(), 234u);
    std::size_t terms = 0;
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // The number must follow the position: a rule put in the middle shifts the number of each
        // rule after it, and ruleMessage relies on the match.
        EXPECT_EQ(rules[i].number, static_cast<int>(i + 1));
        EXPECT_FALSE(rules[i].terms.empty()) << rules[i].number;
        for (const RejectionTerm& term : rules[i].terms) {
            ++terms;
            // A term with a second text matches only when both are present, so these pairs are
            // counted apart.
            if (!term.alsoText.empty()) ++pairs;
            // Matching ignores the case of the error, and the terms are its lower-case side. A
            // capital letter left in a term would keep that term from ever matching.
            EXPECT_EQ(toLowerText(term.text), term.text) << rules[i].number;
        }
        // These two outcomes use the rule's own text, so a blank one would leave a gap in the
        // message. A rule with another outcome may have none.
        if (rules[i].outcome == RejectionOutcome::fixedMessage ||
            rules[i].outcome == RejectionOutcome::cashRefundShortage) {
            EXPECT_FALSE(rules[i].text.empty()) << rules[i].number;
        }
    }
    // The exact totals notice a term dropped or added inside a rule, which the count of rules
    // cannot show.
    EXPECT_EQ(terms, 362u);
    EXPECT_EQ(pairs, 5u);
}

TEST(ServerRejectionRulesTest, EveryTermAloneLeadsToItsRuleOrAnEarlierOneContainedInIt) {
    // A term that picks an earlier rule must contain that rule's term: the
    // order of the table is the only thing that decides an overlap.
    for (const RejectionRule& rule : serverRejectionRules()) {
        for (const RejectionTerm& term : rule.terms) {
            // Both halves of a pair go in, so its condition is met. For a single term the second
            // part is empty and only a space is added.
            const std::string haystack = std::string(term.text) + " " + std::string(term.alsoText);
            const RejectionRule* found = findRejectionRule(haystack);
            // ASSERT is needed because the next check dereferences the pointer.
            ASSERT_NE(found, nullptr) << haystack;
            // An earlier rule may win because its term is contained in this one. A higher number
            // would mean that the rule does not match even its own term.
            EXPECT_LE(found->number, rule.number) << haystack;
        }
    }
}

TEST(ServerRejectionTest, RuleOrderDecidesOverlaps) {
    const std::string notFound = "Ремонт не найден на сервере или уже удалён. Нажмите «Синх» и обновите список.";
    const std::string itemGone =
        "Одна из выбранных позиций уже возвращена или изменилась на другом устройстве. Нажмите «Синх» и повторите "
        "выбор.";
    const std::string bikeBusy =
        "Выбранный инвентарь уже изменён или используется другой активной позицией. Нажмите «Синх» и повторите "
        "действие.";
    const std::string totalMismatch = "Прокат не изменён: итоговая сумма не совпадает с суммой его позиций.";
    // A row whose message equals its error shows that no rule matched, because unknown text is
    // returned as it is: "bike 12" comes back unchanged, while "Bike 12 is no longer rented" gets
    // the words of its rule. The row with ruleMessage(167) checks only which rule wins; the others
    // fix the wording as well.
    const struct {
        std::string error;
        std::string message;
    } cases[] = {
        // 30 before 204: the pair wins only with both texts.
        {"operational_delete refused: rental_deposit_resolution_required",
         "Прокат не удалён: сначала верните или удержите залог, чтобы его финансовая история осталась однозначной."},
        {"rental_deposit_resolution_required",
         "Последнюю позицию нельзя вернуть частично, пока удерживается залог. Используйте обычное закрытие проката и "
         "выберите действие с залогом."},
        // 71 and 116 give the same message; the English phrases share 116.
        {"repair_financial_correction_missing", notFound},
        {"repair_missing", notFound},
        {"Repair does not exist", notFound},
        {"repair is missing on the server", notFound},
        // 167 needs both texts; without "expected revision" 168 decides.
        {"Rental item correction rejected: expected revision 3, got 4", ruleMessage(167)},
        {"rental item correction: rental_item_correction_requires_active_rental",
         "Состав можно исправить только у действующего проката. Верните закрытый прокат в действующие и повторите "
         "корректировку."},
        // 202 and 203 share the message; "rental item" alone matches nothing.
        {"rental_partial_close_item_not_found", itemGone},
        {"Rental item 17 is already closed", itemGone},
        {"rental item 17", "rental item 17"},
        // 207: "bike" only with "is no longer rented".
        {"Bike 12 is no longer rented", bikeBusy},
        {"bike 12", "bike 12"},
        // 224: "item" only with "rental total".
        {"rental total 500 does not match the item sum", totalMismatch},
        {"rental_amount_mismatch", totalMismatch},
        {"item", "item"},
        {"rental total", "rental total"},
        // 184 holds a term that contains another of its terms.
        {"refund or financial facts after close",
         "Прокат нельзя вернуть в действующие: после его закрытия уже были возврат или другие финансовые операции."},
        // 67 is one phrase: without "unsupported" nothing of it matches.
        {"unsupported repair_financial_correction contract_version 3",
         "Ремонт не изменён: версия финансовой корректировки не поддерживается сервером. Обновите приложение и "
         "нажмите «Синх»."},
        {"repair_financial_correction contract_version 3", "repair_financial_correction contract_version 3"},
        // The last rule comes before the shortage patterns.
        {"Недостаточно запчасти «Цепь»: остаток 0, требуется 2 stock_transfer_ledger_receipt_incomplete",
         "Перемещение не подтверждено сервером и полностью отменено. Остатки обеих точек не изменены; нажмите «Синх» "
         "и повторите действие."},
        {"offline_actor_unbound",
         "Операция не сохранена на сервере: её автор не совпадает с сотрудником, привязанным к устройству. Исходная "
         "запись отказа сохранена. Войдите под сотрудником, который выполнил действие, проверьте актуальные данные и "
         "оформите действие заново."},
        {"booking_payment_method_invalid", "Бронь не выдана: для внесённой оплаты не указан корректный способ оплаты."},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.error), c.message) << c.error;
}

TEST(ServerRejectionTest, PrefixesCaseAndDetailTakePartInMatching) {
    const std::string notActive =
        "Закрытый прокат нельзя редактировать напрямую. Администратор с правом редактирования проката должен сначала "
        "выбрать «Вернуть в действующие».";
    EXPECT_EQ(describe("rental_not_active"), notActive);
    // A code is found anywhere inside the text, so the spaces and repeated prefixes around it do
    // no harm.
    EXPECT_EQ(describe("  Bad state: Exception: Bad state:  rental_not_active "), notActive);
    EXPECT_EQ(describe("Exception: Bad state: RENTAL_NOT_ACTIVE"), notActive);
    // The status in front is no obstacle either, and the English phrase leads to the same message
    // as the code.
    EXPECT_EQ(describe("API 409: Only an active rental can be changed"), notActive);
    // A code only in the detail still matches.
    EXPECT_EQ(describe("Conflict", R"({"error":"rental_not_active"})"), notActive);
    // The prefixes are removed in their exact case only.
    EXPECT_EQ(describe("bad state: oops"), "bad state: oops");
    // No rule knows "oops", so here the shown text itself proves that both prefixes are taken off,
    // one after the other.
    EXPECT_EQ(describe("Bad state: Exception: oops"), "oops");
}

TEST(ServerRejectionTest, UnknownFailuresShowTheirOwnText) {
    EXPECT_EQ(describe("  Что-то пошло не так  "), "Что-то пошло не так");
    // Fixes the wording for a blank error once; the checks below use the constant.
    EXPECT_EQ(describe(""), "Операция не выполнена. Повторите попытку или нажмите «Синх».");
    // The text is trimmed before the prefixes go: a bare prefix stays.
    EXPECT_EQ(describe("Bad state: "), "Bad state:");
    // Trimming comes first and leaves "Bad state: Exception:". The first prefix then goes, but
    // "Exception:" has lost the space that belongs to the prefix, so it stays.
    EXPECT_EQ(describe("Bad state: Exception:  "), "Exception:");
    EXPECT_EQ(describeServerRejection(Json()), kUnknownRejectionText);
    // The detail is matched but never shown.
    EXPECT_EQ(describe("Ошибка сервера", R"({"message":"secret-ish detail"})"), "Ошибка сервера");
    // A blank error does not bring the detail to the screen, even when there is nothing else to
    // show.
    EXPECT_EQ(describe("", "detail only"), kUnknownRejectionText);
    // A secret echoed into the text is not shown.
    EXPECT_EQ(describe("Отказ: password=hunter2, api_key: abc"), "Отказ: password=<redacted>, api_key: <redacted>");
}

TEST(ServerRejectionTest, StockShortagePatterns) {
    // Amounts may use a comma or a point and are shown with a point, their digits kept: 1,5
    // becomes 1.5 and 2,0 becomes 2.0. A remainder of 0.00001 counts as none, so the message says
    // there is no stock and gives only the required amount. Words match in any case and both kinds
    // of quotes work, but the name keeps its own case and loses outer spaces, as "Звонок " shows.
    const struct {
        std::string error;
        std::string message;
    } cases[] = {
        {"Недостаточно запчасти «Цепь»: остаток 0, требуется 2", "Нет остатка: «Цепь». Требуется: 2."},
        {"Недостаточно запчасти «Цепь»: остаток 1,5, требуется 2",
         "Недостаточный остаток: «Цепь». Есть: 1.5, требуется: 2."},
        {"Недостаточно товара \"Звонок \": доступно 0.00001, требуется 1,25.",
         "Нет остатка: «Звонок». Требуется: 1.25."},
        {"Exception: НЕДОСТАТОЧНО ЗАПЧАСТИ «Цепь»: ОСТАТОК 3, ТРЕБУЕТСЯ 4",
         "Недостаточный остаток: «Цепь». Есть: 3, требуется: 4."},
        {"Продажа невозможна: «Фляга» — остаток 0, требуется 1", "Нет остатка: «Фляга». Требуется: 1."},
        {"продажа невозможна: \"Фляга\" — остаток 2,0, требуется 3.",
         "Недостаточный остаток: «Фляга». Есть: 2.0, требуется: 3."},
        {"Продажа невозможна: у товара «Насос» нет остатка.", "Нет остатка: «Насос»."},
        {"ПРОДАЖА НЕВОЗМОЖНА: У ТОВАРА \"Насос\" НЕТ ОСТАТКА", "Нет остатка: «Насос»."},
        {"Недостаточно запчасти #42: доступно 0, требуется 5", "Нет остатка: запчасть #42. Требуется: 5."},
        {"Недостаточно запчасти # 42 : остаток 1, требуется 5",
         "Недостаточный остаток: запчасть #42. Есть: 1, требуется: 5."},
        // Not the whole text: no pattern.
        {"Ошибка: Недостаточно запчасти «Цепь»: остаток 0, требуется 2",
         "Ошибка: Недостаточно запчасти «Цепь»: остаток 0, требуется 2"},
        {"Недостаточно запчасти «Цепь»: остаток много, требуется 2",
         "Недостаточно запчасти «Цепь»: остаток много, требуется 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.error), c.message) << c.error;
    // The patterns look at the error text only, never at the detail.
    EXPECT_EQ(describe("Ошибка", "Недостаточно запчасти «Цепь»: остаток 0, требуется 2"), "Ошибка");
}

TEST(ServerRejectionTest, BuildersTakeTheirPayloadFromTheDetailFirst) {
    // Amounts come both as JSON numbers and as text with a decimal comma, and the payload lies one
    // level down, under error.
    const std::string deposit = R"({"error":{"server_payload":{"current_amount":"1200,5","pending_cash_income":0,)"
                                R"("available_amount":1200.5,"required_amount":"1500"}}})";
    // The shortfall is required minus available: 1500 − 1200.5 = 299.5, shown as 299,50 ₽. Kopecks
    // appear only when there are some, so 1500 reads 1 500 ₽.
    const std::string depositMessage =
        "Закрытие не выполнено. Причина не в статусе смены: для "
        "возврата наличного залога недостаточно денег в кассе. "
        "Остаток кассы — 1 200,50 ₽; ожидающие подтверждения наличные "
        "приходы — 0 ₽; доступно для возврата — 1 200,50 ₽; требуется "
        "— 1 500 ₽; не хватает — 299,50 ₽. Проверьте фактическую кассу "
        "и способ возврата, затем повторите "
        "закрытие.";
    // Used whenever one of the four amounts is absent: the message then states no figures at all,
    // since a partial sum could mislead.
    const std::string depositShort =
        "Закрытие не выполнено. Причина не в статусе смены: для возврата наличного залога недостаточно денег в кассе. "
        "Проверьте фактическую кассу и способ возврата, затем повторите закрытие.";
    EXPECT_EQ(describe("rental_deposit_cash_insufficient", deposit), depositMessage);
    EXPECT_EQ(describe("rental_deposit_cash_insufficient"), depositShort);
    // The payload may come with the error when the detail has none.
    const Json errorWithPayload = {{"code", "rental_deposit_cash_insufficient"},
                                   {"server_payload", Json::parse(deposit)["error"]["server_payload"]}};
    EXPECT_EQ(describeServerRejection(errorWithPayload), depositMessage);
    // The payload in the detail wins even though it holds one amount only. It is not filled up
    // from the complete payload in the error, so the short message results.
    EXPECT_EQ(describeServerRejection(errorWithPayload, R"({"server_payload":{"current_amount":1}})"), depositShort);
    // A missing amount is not replaced; a shortfall that the data contradicts
    // is shown as it is.
    EXPECT_EQ(describe("rental_deposit_cash_insufficient",
                       R"({"server_payload":{"current_amount":1,"available_amount":1,"required_amount":2}})"),
              depositShort);
    // Required 2 minus available 9 gives -7, and the figure is not raised to 0, unlike in the
    // refund shortage messages of the next test.
    EXPECT_NE(describe("rental_deposit_cash_insufficient",
                       R"({"server_payload":{"current_amount":9,"pending_cash_income":0,"available_amount":9,)"
                       R"("required_amount":2}})")
                  .find("не хватает — -7 ₽"),
              std::string::npos);
}

TEST(ServerRejectionTest, CashRefundShortageCarriesItsLabel) {
    // Both rules share one sentence and differ in its opening words. With a balance of 300 and a
    // refund of 450.25 the missing part is 150,25 ₽. In the second row "много" cannot be read, so
    // 900 is taken from the next key, and 100.5 − 900 is reported as 0. If either amount cannot be
    // had, as with a balance alone, the message without figures is used.
    const struct {
        std::string error;
        std::optional<std::string> detail;
        std::string message;
    } cases[] = {
        {"repair_financial_correction_cash_insufficient",
         R"({"server_payload":{"cash_balance":"300","refund_amount":450.25}})",
         "Корректировка ремонта не выполнена: в кассе 300 ₽, для "
         "возврата требуется 450,25 ₽, не хватает 150,25 ₽. "
         "Выберите другой способ возврата или проверьте фактическую кассу."},
        // An unreadable first key gives way to the next readable one; more
        // cash than required reports 0 missing.
        {"rental_item_correction_refund_cash_insufficient",
         R"({"result":{"server_payload":{"current_amount":"много","available_cash":900,"required_amount":"100.5"}}})",
         "Корректировка проката не выполнена: в кассе 900 ₽, для "
         "возврата требуется 100,50 ₽, не хватает 0 ₽. "
         "Выберите другой способ возврата или проверьте фактическую кассу."},
        {"repair_financial_correction_cash_insufficient", std::nullopt,
         "Корректировка ремонта не выполнена: для автоматического возврата наличными недостаточно денег в кассе точки. "
         "Выберите другой способ возврата или проверьте фактическую кассу."},
        {"rental_item_correction_refund_cash_insufficient", R"({"server_payload":{"cash_balance":5}})",
         "Корректировка проката не выполнена: для автоматического возврата наличными недостаточно денег в кассе точки. "
         "Выберите другой способ возврата или проверьте фактическую кассу."},
        // An amount past the bound of money is no amount the message states.
        {"rental_item_correction_refund_cash_insufficient",
         R"({"server_payload":{"cash_balance":1e300,"refund_amount":100}})",
         "Корректировка проката не выполнена: для автоматического возврата наличными недостаточно денег в кассе точки. "
         "Выберите другой способ возврата или проверьте фактическую кассу."},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.error, c.detail), c.message) << c.error;
}

TEST(ServerRejectionTest, PayrollOverpaidListsThePartsItHas) {
    const std::string lead = "Ремонт не изменён: корректировка уменьшает уже выплаченную зарплату. ";
    const std::string tail =
        "Сервер не создал скрытый аванс или штраф; откройте расчёт зарплаты и согласуйте отдельное исправление.";
    // The known parts are joined by semicolons between the fixed lead and tail. An amount that is
    // present but unreadable leaves its part out, while 0 is a real amount and is shown.
    const std::string code = "repair_financial_correction_payroll_already_paid";
    EXPECT_EQ(
        describe(code, R"({"server_payload":{"employee_name":" Иван ","payroll_period":"2026-03",)"
                       R"("paid_amount":5000,"payroll_after":"4200,5","overpaid_amount":799.5}})"),
        lead +
            "сотрудник — Иван; период — 2026-03; уже выплачено — 5 000 ₽; "
            "доступно после пересчёта — 4 200,50 ₽; "
            "превышение — 799,50 ₽. " +
            tail);
    // Fallback keys; the first present amount is read even when it does not
    // read (the next key is not tried).
    EXPECT_EQ(describe(code, R"({"server_payload":{"payroll_employee_name":"Пётр","period":"март",)"
                             R"("payouts_amount":"x","paid_amount":10,"available_payroll_amount":0}})"),
              lead +
                  "сотрудник — Пётр; период — март; доступно после пересчёта — "
                  "0 ₽"
                  ". " +
                  tail);
    // With no part known, the lead runs straight into the tail, with no stray period or semicolon
    // between them.
    EXPECT_EQ(describe(code), lead + tail);
    // A name of spaces only counts as absent.
    EXPECT_EQ(describe(code, R"({"server_payload":{"employee_name":"  "}})"), lead + tail);
}

TEST(ServerRejectionTest, BikeConflictNamesTheBike) {
    const std::string code = "rental_bike_unavailable";
    // The subject stands between a fixed opening and this ending, so the cases list only the part
    // that varies.
    const std::string tail = " уже занят другим действующим прокатом.";
    // Runs of spaces and tabs in a name shrink to one space. The inventory number is cut to a
    // whole number and padded to three digits: 7 reads 007, 12.9 reads 012 and 1234 stays. Zero or
    // a word gives no number, and with neither name nor number the bike is called the selected
    // one.
    const struct {
        // The bike may be an object, JSON text, or the payload itself. A payload with
        // inventoryNumber alone is not taken for a bike, though the same key is read inside a bike
        // object.
        std::optional<std::string> detail;
        std::string subject;
    } cases[] = {
        {R"({"server_payload":{"bike":{"name":"Stels  Navigator\t500","inventory_number":7}}})",
         "велосипед «Stels Navigator 500» (инв. № 007)"},
        {R"({"server_payload":{"name":"Горный","inventory_number":" 1234 "}})", "велосипед «Горный» (инв. № 1234)"},
        {R"({"server_payload":{"bike":"{\"title\":\"Детский\"}"}})", "велосипед «Детский»"},
        {R"({"server_payload":{"inventoryNumber":12.9}})", "выбранный велосипед"},
        {R"({"server_payload":{"bike":{"inventoryNumber":12.9}}})", "велосипед с инв. № 012"},
        {R"({"server_payload":{"bike":{"name":" ","inventory_number":0}}})", "выбранный велосипед"},
        {R"({"server_payload":{"bike":{"inventory_number":"семь"}}})", "выбранный велосипед"},
        {std::nullopt, "выбранный велосипед"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(code, c.detail), "Прокат не изменён: " + c.subject + tail) << c.detail.value_or("none");
    }
    // The English phrase reaches the same builder as the code.
    EXPECT_EQ(describe("Selected bike is already used by another active rental"),
              "Прокат не изменён: выбранный велосипед" + tail);
}

TEST(ServerRejectionTest, ClientBalanceAndPartStockBuilders) {
    // Each of the two amounts is optional. The brackets list those that can be read and disappear
    // when there are none.
    const std::string balance = "repair_financial_correction_client_balance_insufficient";
    const std::string balanceTail = " Выберите другой способ доплаты или уменьшите оплаченную сумму.";
    EXPECT_EQ(describe(balance, R"({"server_payload":{"client_balance_before":"150","surcharge_amount":400}})"),
              "Ремонт не изменён: на балансе клиента недостаточно средств "
              "для доплаты (доступно 150 ₽, нужно 400 ₽"
              ")." +
                  balanceTail);
    // Only the required amount is given, under another key than above, so the brackets hold one
    // part and no separator.
    EXPECT_EQ(describe("Client balance cannot cover the repair correction surcharge",
                       R"({"server_payload":{"required_amount":99.9}})"),
              "Ремонт не изменён: на балансе клиента недостаточно средств для доплаты (нужно "
              "99,90 ₽"
              ")." +
                  balanceTail);
    EXPECT_EQ(describe(balance),
              "Ремонт не изменён: на балансе клиента недостаточно средств для доплаты." + balanceTail);

    // Unlike the balance message, this one needs both quantities. They are counts and not money,
    // so 1.5 reads 1,5 with no currency sign.
    const std::string stock = "repair_financial_correction_stock_insufficient";
    const std::string stockShort =
        "Ремонт не изменён: для новой суммы и состава недостаточно остатка одной из запчастей. Остатки и касса не "
        "изменены.";
    EXPECT_EQ(
        describe(stock, R"({"server_payload":{"part_name":" Трос ","available_quantity":1.5,"required_quantity":2}})"),
        "Ремонт не изменён: для запчасти «Трос» доступно 1,5, требуется 2. Остатки и касса не изменены.");
    // An available amount of 0 is a value and not a gap. Without a part name the general word for
    // a part fills the quotes.
    EXPECT_EQ(describe(stock, R"({"server_payload":{"available_amount":0,"required_amount":"3"}})"),
              "Ремонт не изменён: для запчасти «запчасть» доступно 0, требуется 3. Остатки и касса не изменены.");
    // The name and one quantity are not enough: the short message is used and the name is dropped.
    EXPECT_EQ(describe(stock, R"({"server_payload":{"part_name":"Трос","available_quantity":1}})"), stockShort);
    EXPECT_EQ(describe(stock), stockShort);
}

TEST(ServerRejectionTest, PayloadSearchWalksNestedAnswersToDepthSeven) {
    const std::string code = "rental_bike_unavailable";
    const std::string named = "Прокат не изменён: велосипед «Синий» уже занят другим действующим прокатом.";
    const std::string unnamed = "Прокат не изменён: выбранный велосипед уже занят другим действующим прокатом.";
    // In a list, under each of the nested keys, and as JSON text.
    EXPECT_EQ(describe(code, R"([1, {"conflict":{"server_payload":{"name":"Синий"}}}])"), named);
    // JSON text inside JSON text: operation_result is a string whose server_payload is a string
    // again, and each layer is decoded in turn.
    EXPECT_EQ(describe(code, R"({"operation_result":"{\"server_payload\":\"{\\\"name\\\":\\\"Синий\\\"}\"}"})"), named);
    // A payload that is not an object is passed over for the next key.
    EXPECT_EQ(describe(code, R"({"server_payload":[1],"detail":{"server_payload":{"name":"Синий"}}})"), named);
    // Depth: the detail is depth 0; six nested levels are still searched,
    // the seventh is not.
    auto nested = [](int levels) {
        // Starts from the payload and wraps it outward, so the number of levels equals the depth
        // at which server_payload lies: 6 is the deepest still searched, 7 is past the limit.
        Json value = {{"server_payload", {{"name", "Синий"}}}};
        // The double braces make an object with one key; a single pair would make a list of two
        // elements.
        for (int i = 0; i < levels; ++i) value = Json{{"result", value}};
        return value.dump();
    };
    EXPECT_EQ(describe(code, nested(6)), named);
    // The rule still matches by its code; only the name of the bike is lost.
    EXPECT_EQ(describe(code, nested(7)), unnamed);
    // Text that is not JSON, or broken JSON, has no payload.
    EXPECT_EQ(describe(code, "server said no"), unnamed);
    // A detail cut off in the middle does not spoil the message: the code picks the rule and the
    // bike stays unnamed.
    EXPECT_EQ(describe(code, R"({"server_payload":{"name":)"), unnamed);
}

TEST(ServerRejectionTest, NeverFailsOnBadInput) {
    // Broken UTF-8 inside a JSON value cannot be written as JSON text.
    Json broken = Json::object();
    broken["message"] = std::string("\xff\xfe rental_not_active");
    // Only the absence of an exception is checked here, not the words, because this runs while
    // another failure is being reported.
    EXPECT_NO_THROW(describeServerRejection(broken));
    EXPECT_NO_THROW(describeServerRejection(Json(std::string("\xff rental_bike_unavailable")), "\xfe{"));
    // A deeply nested detail is cut off by the depth limit.
    std::string deep(100000, '[');
    // Every bracket is closed, so the text is valid JSON and is not refused for its syntax.
    // Walking 100000 levels by recursion without a limit could exhaust the stack.
    deep += std::string(100000, ']');
    EXPECT_EQ(describe("rental_bike_unavailable", deep),
              "Прокат не изменён: выбранный велосипед уже занят другим действующим прокатом.");
}

TEST(ServerRejectionTest, CaughtFailuresUseTheirText) {
    const std::string notActive =
        "Закрытый прокат нельзя редактировать напрямую. Администратор с правом редактирования проката должен сначала "
        "выбрать «Вернуть в действующие».";
    // The code is found in the body that the HTTP error carries; the status 409 alone would not
    // lead to this rule.
    EXPECT_EQ(describeServerRejection(ApiHttpError(409, R"({"error":"rental_not_active"})")), notActive);
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(StateError("Bad state: rental_not_active"))), notActive);
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(std::runtime_error("плохо"))), "плохо");
    // A thrown int has no text, so the constant for an unknown failure is the answer.
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(42)), kUnknownRejectionText);
    // Rethrowing a null exception_ptr is not allowed, so null has to be sorted out before the
    // stored failure is opened.
    EXPECT_EQ(describeServerRejection(std::exception_ptr()), kUnknownRejectionText);
}

// No answer at all reads as the person's sentence for it, never the
// program's own English words (a business confirmation's 5 s wait).
TEST(ServerRejectionTest, ADeadlineOrNoConnectionIsSaidInRussian) {
    // The English text must not reach the person: the type of the failure chooses the sentence,
    // both for the object itself and for a pointer to it.
    const DeadlineExceededError late("Business confirmation sync did not finish within 5 s");
    EXPECT_EQ(describeServerRejection(late), "Сервер не ответил вовремя. Повторите попытку.");
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(late)), "Сервер не ответил вовремя. Повторите попытку.");
    EXPECT_EQ(describeServerRejection(std::make_exception_ptr(HttpClientError("Connection refused"))),
              "Нет связи с сервером. Проверьте подключение и повторите попытку.");
}

}  // namespace
}  // namespace nurv
