// The expense editor's rules: its titles and starting values, the save's
// checks in their order, the store step's checks, the failure line, the
// point hint and the deletion question's message.

#include "cash/shifts/screens/dialogs/expense_editor_rules.h"
#include "cash/shifts/screens/dialogs/expense_editor_dialog.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The two points differ in what the store step cares about: this one has a server id, while
// kNoServerId lacks one. With the next backend a point without a server id is refused, with the
// legacy one it is accepted.
const RentalPoint kCentre{1, "Центр", std::string("p-1")};
const RentalPoint kNoServerId{2, "Склад", std::nullopt};

// An empty permissions text leaves the role to decide alone, as for the administrators below. The
// JSON given to the others is marked complete, so a right it does not name counts as refused: a
// login with only "access" fails the create check.
LoginRecord rulesLogin(const std::string& role, const std::string& permissions = "") {
    LoginRecord login;
    login.id = 5;
    login.login = "u";
    login.role = role;
    login.permissions = permissions;
    return login;
}

// The defaults make an expense that an employee with the create right can save, so a case changes
// just the value it is about. No employee is set and the general flag is not raised; the cases
// that need them set them afterwards.
ExpenseFormValues form(std::optional<RentalPoint> point = kCentre, const std::string& amount = "100",
                       const std::string& category = "Хоз") {
    ExpenseFormValues values;
    values.point = point;
    values.amountText = amount;
    values.category = category;
    values.date = QDate(2026, 1, 1);
    return values;
}

TEST(ExpenseEditorRulesTest, TitlesAndStartingValues) {
    EXPECT_EQ(expenseEditorTitle(true, ExpenseEditorMode::salary), "Редактировать расход");
    EXPECT_EQ(expenseEditorTitle(false, ExpenseEditorMode::salary), "Выплата зарплаты");
    EXPECT_EQ(expenseEditorTitle(false, ExpenseEditorMode::encashment), "Инкассация (изъятие налички)");
    EXPECT_EQ(expenseEditorTitle(false, ExpenseEditorMode::plain), "Новый расход");

    // A new plain expense keeps the last payment type, an encashment or a
    // salary payout starts in cash; amount, comment and employee start empty.
    ExpenseFormValues previous = form();
    // These values differ from the ones a new form starts with, so a field that wrongly carried
    // over would show. Of the four, only the payment type may survive into the new plain expense.
    previous.paymentType = "Карта";
    previous.comment = "старый";
    previous.employeeId = 4;
    previous.general = true;
    const QDate today(2026, 3, 8);
    // The current point, not the previous form's kCentre, becomes the new expense's point. It is
    // taken even though it is not in the list of points passed beside it.
    const ExpenseFormValues plain =
        initExpenseForm(std::nullopt, ExpenseEditorMode::plain, previous, {kCentre}, kNoServerId, today);
    EXPECT_EQ(plain.paymentType, "Карта");
    EXPECT_EQ(plain.amountText, "0");
    EXPECT_EQ(plain.comment, "");
    EXPECT_EQ(plain.category, "Расходы");
    EXPECT_FALSE(plain.employeeId.has_value());
    EXPECT_FALSE(plain.general);
    EXPECT_EQ(plain.date, today);
    EXPECT_EQ(plain.point->id, kNoServerId.id);
    // The previous form still says "Карта" here, so "Наличные" in the result proves that these two
    // modes override the remembered payment type instead of just finding nothing to keep.
    for (const auto& [mode, category] : std::vector<std::pair<ExpenseEditorMode, std::string>>{
             {ExpenseEditorMode::encashment, "Инкассация"}, {ExpenseEditorMode::salary, "Зарплата"}}) {
        const ExpenseFormValues started = initExpenseForm(std::nullopt, mode, previous, {kCentre}, std::nullopt, today);
        EXPECT_EQ(started.paymentType, "Наличные") << category;
        EXPECT_EQ(started.category, category);
    }

    // A row: its amount (whole without decimals), date, point and payment;
    // a row without a point is a general one, an unknown point none.
    CashOperationRecord row;
    // Amounts are held in kopecks: 150050 is 1500 roubles 50 kopecks and is written "1 500,50"
    // with a no-break space between the thousands and the hundreds.
    row.amount = Money::fromKopecks(150050);
    row.date = "2025-12-30";
    row.point_name = "Центр";
    // A category of spaces and an empty payment type both count as missing, so the edited form
    // falls back to "Расходы" and "Наличные". The previous form's "Карта" must not leak into a row
    // being edited.
    row.category = " ";
    row.payment_type = "";
    // The starting values are built without any staff list, so an employee id passes through as it
    // stands. Whether the employee exists is asked later, by the store step.
    row.employee_id = 99;
    const ExpenseFormValues edited =
        initExpenseForm(row, ExpenseEditorMode::plain, previous, {kCentre}, std::nullopt, today);
    EXPECT_EQ(edited.amountText, "1\u00a0500,50");
    EXPECT_EQ(edited.date, QDate(2025, 12, 30));
    // The row carries only the point's name; the id 1 comes from finding "Центр" among the points
    // passed in.
    EXPECT_EQ(edited.point->id, 1);
    EXPECT_FALSE(edited.general);
    EXPECT_EQ(edited.category, "Расходы");
    EXPECT_EQ(edited.paymentType, "Наличные");
    EXPECT_EQ(edited.employeeId, 99);
    row.amount = Money::fromKopecks(30000);
    row.point_name = "";
    // A date that cannot be read does not fail the form: it opens with the day passed as today.
    row.date = "вчера";
    const ExpenseFormValues general =
        initExpenseForm(row, ExpenseEditorMode::plain, previous, {kCentre}, std::nullopt, today);
    EXPECT_EQ(general.amountText, "300");
    EXPECT_TRUE(general.general);
    EXPECT_FALSE(general.point.has_value());
    EXPECT_EQ(general.date, today);
    // A name that is not in the list must not turn the row into a general expense. The form is
    // left with neither a point nor the flag, the very state that expenseSaveRefusal answers with
    // the missing point text, so the user has to choose one.
    row.point_name = "Другая";
    const ExpenseFormValues elsewhere =
        initExpenseForm(row, ExpenseEditorMode::plain, previous, {kCentre}, std::nullopt, today);
    EXPECT_FALSE(elsewhere.point.has_value());
    EXPECT_FALSE(elsewhere.general);
}

// The first failing check gives the answer, so several cases break two rules at once to pin the
// order. The viewer's general cash expense lacks both a point and the create right, and the point
// is reported. An advance is looked at after these: it needs an employee, then a backend that
// takes it.
TEST(ExpenseEditorRulesTest, TheSaveChecksInTheirOrder) {
    const LoginRecord admin = rulesLogin("admin");
    const LoginRecord employee =
        rulesLogin("employee", R"({"__complete": true, "cash": {"access": true, "create": true}})");
    const LoginRecord viewer = rulesLogin("employee", R"({"__complete": true, "cash": {"access": true}})");
    // This login holds the edit right and is still refused for its role, while the employee above
    // stops earlier, at the missing right. Together the two show that the right is asked before
    // the role.
    const LoginRecord editor =
        rulesLogin("employee", R"({"__complete": true, "cash": {"access": true, "create": true, "edit": true}})");
    // An administrator's role does not stand in for rights here, as the complete list names access
    // only. The general cash refusal must come first all the same.
    const LoginRecord adminWithoutRights = rulesLogin("admin", R"({"__complete": true, "cash": {"access": true}})");
    // There is no point in these values, so what happens depends on the login and the payment type
    // alone: an administrator may save it by card but not in cash.
    const auto general = [](const std::string& payment) {
        ExpenseFormValues values = form(std::nullopt);
        values.general = true;
        values.paymentType = payment;
        return values;
    };
    // An advance is recognised by its category, "Аванс". With the next backend a new one is
    // refused even when the employee and the point are given; the legacy backend takes it, and so
    // does an edit by an administrator.
    const auto advance = [](std::optional<std::int64_t> employeeId, std::optional<RentalPoint> point) {
        ExpenseFormValues values = form(point, "100", "Аванс");
        values.employeeId = employeeId;
        return values;
    };
    struct Case {
        const char* name;
        const LoginRecord* login;
        ExpenseFormValues values;
        bool editing;
        BackendKind backend;
        // No value means that the save may go on. A refusal is a text with an optional title: the
        // ones about the point carry the title, while the ones about rights, the role and the
        // advance have none, so the comparison covers both parts.
        std::optional<ExpenseRefusal> refusal;
    };
    const std::string title = kExpenseNotSavedTitle;
    const std::vector<Case> cases = {
        {"no point", &employee, form(std::nullopt), false, BackendKind::next,
         ExpenseRefusal{"Выбери точку расхода / кассу.", title}},
        // A non-administrator's general flag does not count: the point is missing.
        {"employee general", &employee, general("Карта"), false, BackendKind::next,
         ExpenseRefusal{"Выбери точку расхода / кассу.", title}},
        // A viewer has no general option: the point is missing first.
        {"general cash", &viewer, general("Наличные"), false, BackendKind::next,
         ExpenseRefusal{"Выбери точку расхода / кассу.", title}},
        {"general cash admin", &admin, general("Наличные"), false, BackendKind::next,
         ExpenseRefusal{"Выбери кассу точки, из которой взяли наличные. Общий расход без точки не уменьшает "
                        "наличные ни одной кассы.",
                        title}},
        {"general card admin", &admin, general("Карта"), false, BackendKind::next, std::nullopt},
        // The general cash expense is refused before any right is asked.
        {"general cash admin without rights", &adminWithoutRights, general("Наличные"), false, BackendKind::next,
         ExpenseRefusal{"Выбери кассу точки, из которой взяли наличные. Общий расход без точки не уменьшает "
                        "наличные ни одной кассы.",
                        title}},
        {"no create right", &viewer, form(), false, BackendKind::next,
         ExpenseRefusal{"Нет права «Создание» в разделе «Касса»", std::nullopt}},
        {"no edit right", &employee, form(), true, BackendKind::next,
         ExpenseRefusal{"Нет права «Изменение» в разделе «Касса»", std::nullopt}},
        {"edit by an employee", &editor, form(), true, BackendKind::next,
         ExpenseRefusal{"Изменять расходы может только администратор или суперадминистратор", std::nullopt}},
        {"plain new", &employee, form(), false, BackendKind::next, std::nullopt},
        {"admin edit", &admin, form(), true, BackendKind::next, std::nullopt},
        {"advance without employee", &employee, advance(std::nullopt, kCentre), false, BackendKind::next,
         ExpenseRefusal{"Выберите сотрудника для аванса", std::nullopt}},
        {"advance without point", &admin, advance(4, std::nullopt), false, BackendKind::next,
         ExpenseRefusal{"Выбери точку расхода / кассу.", title}},
        {"advance", &employee, advance(4, kCentre), false, BackendKind::next,
         ExpenseRefusal{kAdvanceNotAvailableText, std::nullopt}},
        {"advance legacy", &employee, advance(4, kCentre), false, BackendKind::legacy, std::nullopt},
        {"advance edit", &admin, advance(4, kCentre), true, BackendKind::next, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expenseSaveRefusal(c.login, c.values, c.editing, c.backend), c.refusal) << c.name;
}

// These checks come with the staff list and look at the amount, the point's server id and the
// employee. A refusal is a plain text here, without a title, and no value again means that the
// expense passes.
TEST(ExpenseEditorRulesTest, TheStoreChecksInTheirOrder) {
    const LoginRecord admin = rulesLogin("super_admin");
    // The create right for the cash section does not include paying salaries: this login is
    // refused the salary payout even though employee 4 is on the staff list.
    const LoginRecord employee =
        rulesLogin("employee", R"({"__complete": true, "cash": {"access": true, "create": true}})");
    EmployeeRecord vera;
    vera.id = 4;
    vera.name = "Вера";
    const std::vector<EmployeeRecord> staff = {vera};
    // The values are taken by copy, so setting an employee in one case leaves the other cases
    // alone.
    const auto with = [](ExpenseFormValues values, std::optional<std::int64_t> employeeId) {
        values.employeeId = employeeId;
        return values;
    };
    // A general expense has no point and therefore no server id, yet it passes with the next
    // backend: the demand for a server id applies to expenses that are tied to a point.
    ExpenseFormValues general = form(std::nullopt);
    general.general = true;
    struct Case {
        const char* name;
        const LoginRecord* login;
        ExpenseFormValues values;
        bool editing;
        BackendKind backend;
        std::optional<std::string> refusal;
    };
    // Zero, blank and negative amounts all ask for an amount, while "1e999" is told how to write
    // one, so unreadable text is kept apart from a missing sum. "1 500" with an ordinary space is
    // read as a number. Both "Зарплата" and "Выплата зарплаты" count as salary; a new payout is
    // refused with the next backend, but editing an existing one passes.
    const std::vector<Case> cases = {
        {"zero", &employee, form(kCentre, "0"), false, BackendKind::next, "Укажите сумму расхода"},
        {"grouped", &employee, form(kCentre, "1 500"), false, BackendKind::next, std::nullopt},
        {"unreadable", &employee, form(kCentre, "1e999"), false, BackendKind::next,
         "Введите сумму цифрами, например 1\u00a0500,50."},
        {"empty", &employee, form(kCentre, " "), false, BackendKind::next, "Укажите сумму расхода"},
        {"negative", &employee, form(kCentre, "-5"), false, BackendKind::next, "Укажите сумму расхода"},
        {"no server id", &employee, form(kNoServerId), false, BackendKind::next, "Выберите точку для расхода"},
        {"no server id legacy", &employee, form(kNoServerId), false, BackendKind::legacy, std::nullopt},
        {"general admin", &admin, general, false, BackendKind::next, std::nullopt},
        {"salary without right", &employee, with(form(kCentre, "100", "Зарплата"), 4), false, BackendKind::legacy,
         "Нет права на выплату зарплаты"},
        {"new salary next", &admin, with(form(kCentre, "100", "Выплата зарплаты"), 4), false, BackendKind::next,
         "Новая выплата зарплаты создаётся только в разделе «Зарплата» по серверному расчёту"},
        {"salary legacy without employee", &admin, with(form(kCentre, "100", "Зарплата"), 77), false,
         BackendKind::legacy, "Выберите сотрудника для выплаты зарплаты"},
        {"salary legacy", &admin, with(form(kCentre, "100", "Зарплата"), 4), false, BackendKind::legacy, std::nullopt},
        {"salary edit next", &admin, with(form(kCentre, "100", "Зарплата"), 4), true, BackendKind::next, std::nullopt},
        {"advance without employee", &employee, form(kCentre, "100", "Аванс"), false, BackendKind::legacy,
         "Выберите сотрудника для аванса"},
        {"plain with comma", &employee, form(kCentre, "350,50"), false, BackendKind::next, std::nullopt},
    };
    // The staff list holds employee 4 alone, so the id 77 in the salary case is set but unknown
    // and is refused just like a missing employee.
    for (const Case& c : cases)
        EXPECT_EQ(expenseStoreRefusal(c.login, c.values, c.editing, c.backend, staff), c.refusal) << c.name;
    // Outer spaces are dropped and the comma separates the kopecks: 350 roubles 50 kopecks make
    // 35050.
    EXPECT_EQ(expenseAmount(form(kCentre, " 350,50 ")), Money::fromKopecks(35050));
    // A third decimal makes the amount unreadable. It is not rounded, so no sum other than the
    // typed one can be stored.
    EXPECT_EQ(expenseAmount(form(kCentre, "350,505")), std::nullopt);
    EXPECT_EQ(expenseCategory(form(kCentre, "1", "  ")), "Расходы");
}

// Both conditions must hold: the super administrator role and the flag passed second. A plain
// administrator fails even with the flag set, and a null login gives false instead of being
// dereferenced.
TEST(ExpenseEditorRulesTest, OnlyASuperAdministratorEditsTheCatalogCategoryList) {
    const LoginRecord superAdmin = rulesLogin("super_admin");
    const LoginRecord admin = rulesLogin("admin");
    EXPECT_TRUE(canEditExpenseCategoryList(&superAdmin, true));
    EXPECT_FALSE(canEditExpenseCategoryList(&superAdmin, false));
    EXPECT_FALSE(canEditExpenseCategoryList(&admin, true));
    EXPECT_FALSE(canEditExpenseCategoryList(nullptr, true));
}

TEST(ExpenseEditorRulesTest, TextsOfTheEditor) {
    EXPECT_EQ(expenseSaveFailureText("Выберите точку для расхода", "Готово"), "Выберите точку для расхода");
    // The second argument is a text that says nothing about a failure. When the message equals it
    // after trimming, or is blank, the general failure text takes its place; any other message is
    // shown as it came.
    EXPECT_EQ(expenseSaveFailureText(" Готово ", "Готово"), kExpenseSaveFailedText);
    EXPECT_EQ(expenseSaveFailureText("  ", "Готово"), kExpenseSaveFailedText);

    struct Hint {
        std::string value;
        bool cash;
        std::string text;
    };
    // The value is the selected choice as text: "business" for the general expense, a point's id,
    // or empty when nothing is chosen. The cash flag changes the hint only once something is
    // chosen, so both empty cases expect the same line.
    for (const Hint& h : std::vector<Hint>{
             {"business", true,
              "Выбери кассу точки, из которой взяли наличные. Общий расход без точки не уменьшает наличные ни одной "
              "кассы."},
             {"business", false, "Общий безналичный расход не уменьшает наличные касс точек."},
             {"3", true, "Расход уменьшит наличные выбранной кассы."},
             {"3", false, "Расход относится к выбранной точке; наличные не изменятся."},
             {"", true, "Выбери точку, к которой относится расход."},
             {"", false, "Выбери точку, к которой относится расход."}})
        EXPECT_EQ(expensePointHint(h.value, h.cash), h.text) << h.value << h.cash;

    EXPECT_EQ(expenseEmployeeCaption("Зарплата"), "Сотрудник (обязательно)");
    EXPECT_EQ(expenseEmployeeCaption("Аванс"), "Сотрудник (обязательно)");
    EXPECT_EQ(expenseEmployeeCaption("Хоз"), "Сотрудник (для аванса/зарплаты)");
    // A name of spaces would leave an empty line in the list, so the label falls back to the id.
    EmployeeRecord blank;
    blank.id = 12;
    blank.name = "  ";
    EXPECT_EQ(expenseEmployeeLabel(blank), "ID 12");

    // Case and outer spaces are ignored, but the whole text has to match: "Rentals" is not taken
    // for "Rental" and comes back trimmed and untranslated.
    EXPECT_EQ(localizeCashCategoryLabel("  Rental "), "Прокат");
    EXPECT_EQ(localizeCashCategoryLabel("Rental deposit"), "Залог за прокат");
    EXPECT_EQ(localizeCashCategoryLabel(" Rentals "), "Rentals");
    CashOperationRecord row;
    // An empty category is written "Расход" in the question, in the singular, unlike the "Расходы"
    // that the form starts with.
    row.category = "";
    row.amount = Money::fromKopecks(123450);
    row.date = "2026-01-01";
    // The day as the journal writes it, never the stored ISO text.
    EXPECT_EQ(expenseDeletionMessage(row), "Расход · 1\u00a0234,50\u00a0₽ · 01.01.2026");
    CashIncomeRecord income;
    income.category = "Прочее";
    income.amount = Money::fromKopecks(30000);
    income.date = "2027-01-03";
    EXPECT_EQ(incomeDeletionMessage(income), "Прочее · 300\u00a0₽ · 03.01.2027");
    row.category = "Инкассация";
    // A missing date drops its separator too, so the message does not end in a dangling dot.
    row.date = "";
    EXPECT_EQ(expenseDeletionMessage(row), "Инкассация · 1\u00a0234,50\u00a0₽");
    EXPECT_EQ(cashRowDeletionMessage("Расход", std::nullopt, "2026-01-01"), "Расход · 01.01.2026")
        << "an unreadable amount is left out";
    // The type is compared without case or outer spaces. The row's category is still "Инкассация"
    // here, so the entity type alone is enough to recognise an advance or a payout.
    row.entity_type = " Payroll_Advance ";
    EXPECT_TRUE(isAdvanceCashOperation(row));
    EXPECT_FALSE(isSalaryPayoutRow(row));
    row.entity_type = "salary_payment";
    EXPECT_TRUE(isSalaryPayoutRow(row));
}

}  // namespace
}  // namespace nurv
