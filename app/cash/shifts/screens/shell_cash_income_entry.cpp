/*
 * Runs the dialogs that put money into the cash drawer, as a deposit or as other income, and
 * routes salary payouts to the right place. A dialog collects its values, its submit handler
 * checks the amount field, and the submit method then checks rights, open shift, amount and point
 * before building a CashOperationInput. The write runs inside the shell's exclusive busy action
 * and goes to the business operation store on the next backend or to the legacy database
 * otherwise. A shared `written` flag carries the outcome back, and only a stored operation closes
 * the dialog, switches the section and starts a reload. The deposit keeps its point in the
 * dialog's shared inputs, while the income keeps its values in the member incomeForm_.
 */
#include "cash/shifts/screens/shell_cash_income_entry.h"

#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "cash/shifts/writes/legacy_income_record.h"
#include "cash/shifts/writes/record_cash_operation.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "navigation/workspace/section_rights.h"
#include "rentals/operations/rules/payment_method_choices.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/access/section_access.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "session/scope/point_scope.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_business_operations.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace nurv {

namespace {

constexpr double kEntryDialogWidth = 520;

QLabel* fieldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPlainTextEdit* commentEdit(const QString& name, const QString& hint, const QString& text) {
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setPlainText(text);
    const int line = edit->fontMetrics().lineSpacing();
    // Sized by the font, from two to four lines plus 16 pixels: with a line spacing of 18 the
    // field is 52 to 88 pixels high.
    edit->setMinimumHeight(line * 2 + 16);
    edit->setMaximumHeight(line * 4 + 16);
    return edit;
}

std::optional<RentalPoint> defaultEntryPoint(const ShellPointScope& scope) {
    // The point currently in scope wins, then the first one the user may see. A user without
    // points gets none and has to choose in the dialog.
    if (std::optional<RentalPoint> point = currentScopedPoint(scope)) return point;
    const std::vector<RentalPoint> points = pointsInUserScope(scope);
    if (!points.empty()) return points.front();
    return std::nullopt;
}

std::string pointValue(const std::optional<RentalPoint>& point) {
    // No point gives the empty string, which is the value of the first entry in
    // cashEntryPointOptions, so the field then shows that entry. A point with id 7 gives "7".
    return point ? std::to_string(point->id) : std::string();
}

// Where an income is written: the cash operation store on the next
// backend, the legacy queue and cache otherwise.
struct IncomeTarget {
    // incomeTargetOf sets exactly one of `cash` and `legacy`, and writeCashIncome picks its path
    // by `legacy`. The pointers are borrowed and must stay valid until the write ends.
    BusinessOperationStore* cash = nullptr;
    MainDatabase* legacy = nullptr;
    Clock* clock = nullptr;
    // Filled for the legacy path only.
    std::string deviceId;
};

// The income write inside the busy guard; `written` is set once stored.
QCoro::Task<void> writeCashIncome(std::shared_ptr<bool> written, IncomeTarget target, std::optional<LoginRecord> login,
                                  CashOperationInput input) {
    // Points into this coroutine's own copy of the login, so it stays valid for the whole write.
    const LoginRecord* who = login ? &*login : nullptr;
    if (target.legacy != nullptr) {
        LegacyIncomeInput legacy;
        legacy.login = who;
        legacy.amount = input.amount;
        legacy.category = input.category;
        legacy.comment = input.comment;
        legacy.date = input.date;
        legacy.deviceId = target.deviceId;
        legacy.employee = input.employee;
        legacy.paymentType = input.paymentType;
        legacy.point = input.point;
        legacy.entityType = input.entityType;
        recordLegacyIncomeRow(*target.legacy, *target.clock, legacy);
    } else {
        // The login is set here and not where the input was built, so that it points at the copy
        // in this frame and not at a local of the submit method.
        input.login = who;
        recordCashIncome(*target.cash, std::move(input));
    }
    *written = true;
    // No other coroutine keyword appears in this function; without this line it would be an
    // ordinary function that returns no task.
    co_return;
}

// The values of an open deposit or income dialog.
struct EntryInputs {
    // The widgets belong to the dialog, while this struct is shared with handlers that may outlive
    // it. A destroyed field therefore reads as null, and each reader tests for that.
    QPointer<QLineEdit> amount;
    QPointer<QLabel> amountError;
    QPointer<QLineEdit> category;
    QPointer<QPlainTextEdit> comment;
    // Used by the deposit dialog; the income dialog writes its chosen point to the CashIncomeForm.
    std::optional<RentalPoint> point;
    std::string paymentType;
};

// Shows under the field why its amount is refused (typedPositiveMoneyRefusal:
// `empty` for an empty field or 0); true when it reads.
bool amountFieldReads(const EntryInputs& inputs, const char* empty) {
    // A field that is already gone is judged like an empty one and so is refused.
    const std::string typed = inputs.amount ? inputs.amount->text().toStdString() : std::string();
    return showFieldRefusal(inputs.amountError, typedPositiveMoneyRefusal(typed, empty));
}

// The amount field with its refusal line under it, the refusal following
// each edit until the field reads.
void addAmountField(EntryInputs& inputs, QLineEdit* amount, const QString& errorName, const char* empty,
                    QVBoxLayout* column) {
    column->addWidget(amount);
    inputs.amount = amount;
    inputs.amountError = makeFieldRefusalLine(errorName);
    keepFieldRefusalRoom(inputs.amountError);
    column->addWidget(inputs.amountError);
    // The callback keeps the bare `empty` pointer as long as it follows the field, so callers must
    // pass text that lives at least that long.
    followFieldRefusal(amount, inputs.amountError,
                       [empty](const std::string& typed) { return typedPositiveMoneyRefusal(typed, empty); });
}

}  // namespace

std::vector<ChoiceOption> cashEntryPointOptions(const std::vector<RentalPoint>& points, const std::string& firstLabel) {
    // The first entry has an empty value and stands for no choice. A point with id 3 named "Парк"
    // adds the pair "3" and "Парк" after it.
    std::vector<ChoiceOption> options{{QString(), QString::fromStdString(firstLabel)}};
    for (const RentalPoint& point : points)
        options.push_back({QString::number(point.id), QString::fromStdString(point.name)});
    return options;
}

std::optional<RentalPoint> cashEntryPointOf(const std::vector<RentalPoint>& points, const std::string& value) {
    bool ok = false;
    const qlonglong id = QString::fromStdString(trimText(value)).toLongLong(&ok);
    // The empty value of the first entry does not parse as a number, so choosing it clears the
    // point. "12a" fails the same way, while " 12 " is trimmed and read as 12.
    if (!ok) return std::nullopt;
    for (const RentalPoint& point : points) {
        if (point.id == id) return point;
    }
    // A number that matches no point in the list also ends as no choice.
    return std::nullopt;
}

ShellCashIncomeEntry::ShellCashIncomeEntry(CashShiftShellServices& services, ShellCashShiftFlows& flows)
    : services_(services), flows_(flows) {}

ShellCashIncomeEntry::~ShellCashIncomeEntry() = default;

namespace {

IncomeTarget incomeTargetOf(CashShiftShellServices& services, BusinessOperationStore& cash) {
    AppShellState& shell = services.runtime.state;
    IncomeTarget target;
    target.clock = &shell.clock();
    // The backend is read at submit time, when the target is built, not when the dialog opens. The
    // store is passed in ready made in both cases but used only on the next backend.
    if (shell.backend == BackendKind::next) {
        target.cash = &cash;
    } else {
        target.legacy = &services.runtime.services.syncTransport.get().database();
        target.deviceId = shell.legacyDeviceId;
    }
    return target;
}

}  // namespace

BusinessOperationStore& ShellCashIncomeEntry::store() {
    // Created on first use and then kept, so all later writes of this object go through the same
    // store.
    if (!store_) {
        store_ = shellBusinessOperationStore(services_.runtime);
    }
    return *store_;
}

void ShellCashIncomeEntry::postStatus(const std::string& text) {
    AppShellState* shell = &services_.runtime.state;
    // The text is captured by value, so the change does not depend on the caller's string.
    shell->applyChange([shell, text] { shell->postStatus(text); });
}

QPointer<QWidget> ShellCashIncomeEntry::dialogContext() const { return context_; }

QCoro::Task<void> ShellCashIncomeEntry::openCashDepositEntry() {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    // Refused before any dialog is built. submitCashDeposit tests the same right again, because
    // the login may have changed while the dialog was open.
    if (!login || !isAdministratorLogin(&*login)) {
        postStatus(kDepositAdminOnlyText);
        co_return;
    }
    // Shared by the content, the footer and their handlers, so the values last until the last of
    // them is gone.
    auto inputs = std::make_shared<EntryInputs>();
    inputs->point = defaultEntryPoint(shell.pointScope());
    // A copy, so the entries shown and the lookup of the chosen value work on one list even if the
    // shell's points change meanwhile.
    const std::vector<RentalPoint> points = shell.points;
    ShellCashIncomeEntry* self = this;
    AppShellState* state = &shell;
    DialogContentBuilder content = [inputs, points](DialogRebuild) -> QWidget* {
        const AppColors& colors = currentAppColors();
        // The dialog names its body itself; the form inside carries its name.
        auto* body = new QWidget;
        auto* form = new QWidget(body);
        form->setObjectName(QStringLiteral("cash_deposit_dialog"));
        auto* outer = new QVBoxLayout(body);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(form);
        auto* column = new QVBoxLayout(form);
        column->setSpacing(10);
        // The choice is written to the inputs at once, whereas amount and comment are read from
        // their widgets on submit.
        auto* point = new LabeledChoiceField(
            "Точка", pointValue(inputs->point), cashEntryPointOptions(points, "Выберите точку"), true,
            [inputs, points](const std::string& value) { inputs->point = cashEntryPointOf(points, value); });
        point->setObjectName(QStringLiteral("cash_deposit_point"));
        column->addWidget(point);
        column->addWidget(fieldLabel(QStringLiteral("Сумма")));
        // The starting "0" is itself refused as an amount, so a deposit cannot be sent without
        // typing one.
        auto* amount = new QLineEdit(QStringLiteral("0"));
        amount->setObjectName(QStringLiteral("cash_deposit_amount"));
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addAmountField(*inputs, amount, QStringLiteral("cash_deposit_amount_error"), kDepositAmountText, column);
        column->addWidget(fieldLabel(QStringLiteral("Комментарий")));
        QPlainTextEdit* comment = commentEdit(QStringLiteral("cash_deposit_comment"),
                                              QStringLiteral("Например: сняли с расчетного счета для авансов"), {});
        column->addWidget(comment);
        inputs->comment = comment;
        // The note with a drawn information mark (the fonts lack the circled i).
        auto* noteRow = new QHBoxLayout();
        noteRow->setSpacing(8);
        auto* mark = new QLabel;
        mark->setObjectName(QStringLiteral("cash_deposit_note_icon"));
        mark->setPixmap(tintedIcon(appInfoIcon(), colors.textSecondary, 16).pixmap(16, 16));
        noteRow->addWidget(mark, 0, Qt::AlignTop);
        auto* note =
            new QLabel(QStringLiteral("Это движение увеличивает остаток наличных в кассе, но не попадает в "
                                      "выручку, доход и чистую прибыль."));
        note->setObjectName(QStringLiteral("cash_deposit_note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
        noteRow->addWidget(note, 1);
        column->addLayout(noteRow);
        return body;
    };
    ActionDialogOptions options;
    options.width = kEntryDialogWidth;
    options.footerBuilder = [inputs, self, state](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        QPushButton* cancel =
            makeAppButton(QStringLiteral("Отмена"), QStringLiteral("cash_deposit_cancel"), AppButtonLook::text, footer);
        QObject::connect(cancel, &QPushButton::clicked, footer, [close] { close(); });
        row->addWidget(cancel);
        QPushButton* submit = makeAppButton(QStringLiteral("Внести наличные"), QStringLiteral("cash_deposit_submit"),
                                            AppButtonLook::filled, footer);
        // The busy state is read once, when the footer is built.
        submit->setEnabled(!state->busy);
        QObject::connect(submit, &QPushButton::clicked, footer, [inputs, self, close] {
            // Has to come first: the next line uses the field and the parsed amount without
            // testing either. A missing field counts as empty here, so passing this test means
            // that the field exists and reads as a positive sum.
            if (!amountFieldReads(*inputs, kDepositAmountText)) return;
            const Money amount = *readTypedAmount(inputs->amount->text().toStdString());
            const std::string comment = inputs->comment ? inputs->comment->toPlainText().toStdString() : "";
            // The lambda captures nothing and takes everything as parameters. Parameters are
            // copied into the coroutine's frame, while captures would vanish with the temporary
            // lambda at the first suspension.
            [](ShellCashIncomeEntry* entry, std::string text, std::optional<RentalPoint> point, Money value,
               DialogClose done) -> QCoro::Task<void> {
                // The dialog closes only after a stored deposit. After a refusal it stays open
                // with the typed values, and the status line tells the reason.
                if (co_await entry->submitCashDeposit(std::move(text), std::move(point), value)) done();
            }(self, comment, inputs->point, amount, close);
        });
        row->addWidget(submit);
        return footer;
    };
    co_await showActionDialog(dialogContext(), std::move(content), QStringLiteral("Внести наличные"),
                              std::move(options));
}

QCoro::Task<bool> ShellCashIncomeEntry::submitCashDeposit(std::string comment, std::optional<RentalPoint> point,
                                                          Money amount) {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    if (!login || !isAdministratorLogin(&*login)) {
        postStatus(kDepositAdminOnlyText);
        co_return false;
    }
    // Asked before the amount and the point are checked, so `point` may still be empty in this
    // call.
    if (!co_await flows_.requireOpenShiftForAction(point, "внести наличные")) co_return false;
    // The dialog has already refused such amounts; this keeps the rule for a call that does not
    // come through its button.
    if (!amount.isPositive()) {
        postStatus(kDepositAmountText);
        co_return false;
    }
    const bool next = shell.backend == BackendKind::next;
    // The next backend also needs the point's server id, so a point whose external id is missing
    // or blank is refused there but accepted on the legacy one. Past this test `point` is set,
    // which the closing message relies on.
    if (!point || (next && trimText(point->external_id.value_or("")).empty())) {
        postStatus(kDepositPointText);
        co_return false;
    }
    // The action returns nothing, so the result travels through this flag. It is shared because
    // both the action and this method hold it.
    auto written = std::make_shared<bool>(false);
    const IncomeTarget target = incomeTargetOf(services_, store());
    const std::optional<EmployeeRecord> employee = [&]() -> std::optional<EmployeeRecord> {
        const ShellPointScope scope = shell.pointScope();
        // The found record points into `scope`, which ends with this lambda, so it is returned as
        // a copy.
        if (const EmployeeRecord* found = findEmployeeForCurrentUser(scope)) return *found;
        return std::nullopt;
    }();
    Clock* clock = &shell.clock();
    const std::string trimmed = trimText(comment);
    // A comment of blanks counts as none and gets the default text.
    const std::string text = trimmed.empty() ? std::string(kDepositDefaultComment) : trimmed;
    CashOperationInput input;
    input.category = "Внесение наличных";
    input.comment = text;
    input.date = todayIsoDate(*clock);
    input.employee = employee;
    input.amount = amount;
    input.paymentType = "Наличные";
    input.point = point;
    // Marks the operation as a deposit. submitIncome leaves this field at its default, which is
    // how the two kinds differ in the stored data.
    input.entityType = "cash_deposit";
    // Captures copies, and writeCashIncome takes its parameters by value, so the write depends on
    // no local of this method.
    std::function<QCoro::Task<void>()> action = [written, target, login, input] {
        return writeCashIncome(written, target, login, input);
    };
    co_await shell.runExclusiveBusyAction(std::move(action));
    // False here covers every case in which the write did not run to its end. The section, the
    // status and the dialog are then left as they were.
    if (!*written) co_return false;
    // A user without access to the cash section is taken to the reports instead.
    const AppSection section =
        userCanAccessSection(&*login, AppSection::cash, shell.backend) ? AppSection::cash : AppSection::reports;
    // Tested again because the shell may have been closed during the awaits above.
    if (shell.mounted()) shell.applyChange([&shell, section] { shell.selectedSection = section; });
    // Started but not awaited, so the dialog can close without waiting for the reload.
    static_cast<void>(
        flows_.reloadAfterCashWrite("Наличные внесены в кассу: " + formatRublesExact(amount) + " · " + point->name));
    co_return true;
}

void ShellCashIncomeEntry::resetIncomeForm() {
    const ShellPointScope scope = services_.runtime.state.pointScope();
    // The whole form is replaced, so nothing typed in an earlier dialog shows up in the next one.
    incomeForm_ = CashIncomeForm();
    incomeForm_.point = defaultEntryPoint(scope);
}

QCoro::Task<void> ShellCashIncomeEntry::openIncomeEntry() {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    if (!login || !isAdministratorLogin(&*login)) {
        postStatus(kIncomeAdminOnlyText);
        co_return;
    }
    // Has to run before the content is built, because the builder fills its fields from the form.
    resetIncomeForm();
    const std::vector<RentalPoint> points = shell.points;
    // Points at a member, so this object must live as long as the dialog's handlers can run.
    CashIncomeForm* form = &incomeForm_;
    ShellCashIncomeEntry* self = this;
    AppShellState* state = &shell;
    auto inputs = std::make_shared<EntryInputs>();
    DialogContentBuilder content = [inputs, points, form](DialogRebuild) -> QWidget* {
        // The dialog names its body itself; the form inside carries its name.
        auto* body = new QWidget;
        auto* named = new QWidget(body);
        named->setObjectName(QStringLiteral("cash_income_dialog"));
        auto* outer = new QVBoxLayout(body);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(named);
        auto* column = new QVBoxLayout(named);
        column->setSpacing(10);
        // Point and payment type go straight into the form on each choice. Category, amount and
        // comment are copied there only on submit.
        auto* point = new LabeledChoiceField(
            "Точка", pointValue(form->point), cashEntryPointOptions(points, "Выбор точки"), true,
            [form, points](const std::string& value) { form->point = cashEntryPointOf(points, value); });
        point->setObjectName(QStringLiteral("cash_income_point"));
        column->addWidget(point);
        column->addWidget(fieldLabel(QStringLiteral("Категория")));
        auto* category = new QLineEdit(QString::fromStdString(form->category));
        category->setObjectName(QStringLiteral("cash_income_category"));
        column->addWidget(category);
        inputs->category = category;
        column->addWidget(fieldLabel(QStringLiteral("Сумма")));
        auto* amount = new QLineEdit(QString::fromStdString(form->amount));
        amount->setObjectName(QStringLiteral("cash_income_amount"));
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        addAmountField(*inputs, amount, QStringLiteral("cash_income_amount_error"), kIncomeAmountText, column);
        // Stored by the default word, shown by the organisation's name.
        const std::vector<PaymentMethodChoice> methods = paymentMethodChoices(
            currentPaymentMethodCatalog(),
            {{"cash", "Наличные"}, {"card", "Карта"}, {"transfer", "Перевод"}, {"online", "Онлайн"}});
        // Translates a method's code into the word that is stored. For a method with code "card"
        // and label "Терминал" the entry shows "Терминал" but its value is "Карта".
        const std::vector<std::pair<std::string, std::string>> words = {
            {"cash", "Наличные"}, {"card", "Карта"}, {"transfer", "Перевод"}, {"online", "Онлайн"}};
        std::vector<ChoiceOption> payments;
        for (const PaymentMethodChoice& method : methods) {
            for (const auto& [code, word] : words) {
                // The entries keep the order of `methods`, and a code outside these four words
                // adds no entry.
                if (code == method.code)
                    payments.push_back({QString::fromStdString(word), QString::fromStdString(method.label)});
            }
        }
        auto* payment = new LabeledChoiceField("Тип оплаты", form->paymentType, payments, true,
                                               [form](const std::string& value) { form->paymentType = value; });
        payment->setObjectName(QStringLiteral("cash_income_payment"));
        column->addWidget(payment);
        column->addWidget(fieldLabel(QStringLiteral("Комментарий")));
        QPlainTextEdit* comment =
            commentEdit(QStringLiteral("cash_income_comment"), {}, QString::fromStdString(form->comment));
        column->addWidget(comment);
        inputs->comment = comment;
        return body;
    };
    ActionDialogOptions options;
    options.width = kEntryDialogWidth;
    options.footerBuilder = [inputs, form, self, state](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        QPushButton* cancel =
            makeAppButton(QStringLiteral("Отмена"), QStringLiteral("cash_income_cancel"), AppButtonLook::text, footer);
        QObject::connect(cancel, &QPushButton::clicked, footer, [close] { close(); });
        row->addWidget(cancel);
        QPushButton* submit = makeAppButton(QStringLiteral("Добавить доход"), QStringLiteral("cash_income_submit"),
                                            AppButtonLook::filled, footer);
        submit->setEnabled(!state->busy);
        QObject::connect(submit, &QPushButton::clicked, footer, [inputs, form, self, close] {
            // Category and amount reach the form even when the amount is refused just below, while
            // the comment is copied only after that test. submitIncome takes no parameters and
            // reads everything from the form, so the copying must be done before it is called.
            if (inputs->category) form->category = inputs->category->text().toStdString();
            if (inputs->amount) form->amount = inputs->amount->text().toStdString();
            if (!amountFieldReads(*inputs, kIncomeAmountText)) return;
            if (inputs->comment) form->comment = inputs->comment->toPlainText().toStdString();
            // Written as in the deposit dialog: a lambda without captures whose parameters live in
            // the coroutine's frame, closing the dialog only on success.
            [](ShellCashIncomeEntry* entry, DialogClose done) -> QCoro::Task<void> {
                if (co_await entry->submitIncome()) done();
            }(self, close);
        });
        row->addWidget(submit);
        return footer;
    };
    co_await showActionDialog(dialogContext(), std::move(content), QStringLiteral("Новый доход"), std::move(options));
}

QCoro::Task<bool> ShellCashIncomeEntry::submitIncome() {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    // Ends without a status text. The administrator test of the opening is not repeated in full;
    // further down only the next backend asks for an administrator or an active shift.
    if (!login) co_return false;
    std::optional<RentalPoint> point = incomeForm_.point;
    // With no point in the form the one currently in scope is taken, so clearing the choice in the
    // dialog does not always mean income without a point. Unlike defaultEntryPoint, this does not
    // fall back to the first point of the scope.
    if (!point) point = currentScopedPoint(shell.pointScope());
    if (!co_await flows_.requireOpenShiftForAction(point, "добавить доход")) co_return false;
    const std::optional<Money> amount = readTypedAmount(incomeForm_.amount);
    // Unreadable text, zero and negative sums all end with the same status text.
    if (!amount || !amount->isPositive()) {
        postStatus(kIncomeAmountText);
        co_return false;
    }
    const bool next = shell.backend == BackendKind::next;
    const std::optional<EmployeeShiftRecord> shift =
        shell.lists.cash.today ? shell.lists.cash.today->current_shift : std::optional<EmployeeShiftRecord>();
    // The status is normalized before the comparison. Without today's data or a current shift the
    // answer is false.
    const bool shiftActive = shift && normalizedKey(shift->status) == "active";
    // The legacy server keeps no shift or point rule of its own here.
    if (next && !isAdministratorLogin(&*login) && !shiftActive) {
        postStatus(kIncomeShiftText);
        co_return false;
    }
    // An active shift makes up for a missing point, so past this line `point` may still be empty
    // even on the next backend.
    if (next && !point && !shiftActive) {
        postStatus(kIncomePointText);
        co_return false;
    }
    std::optional<EmployeeRecord> employee;
    // The found record points into the scope, so the scope is kept here.
    const ShellPointScope scope = shell.pointScope();
    // Copied out of the scope, since the input outlives this method's locals inside the busy
    // action.
    if (const EmployeeRecord* found = findEmployeeForCurrentUser(scope)) employee = *found;
    auto written = std::make_shared<bool>(false);
    const IncomeTarget target = incomeTargetOf(services_, store());
    Clock* clock = &shell.clock();
    CashOperationInput input;
    input.category = incomeForm_.category;
    input.comment = incomeForm_.comment;
    input.date = todayIsoDate(*clock);
    input.employee = employee;
    input.amount = *amount;
    input.paymentType = incomeForm_.paymentType;
    input.point = point;
    std::function<QCoro::Task<void>()> action = [written, target, login, input] {
        return writeCashIncome(written, target, login, input);
    };
    co_await shell.runExclusiveBusyAction(std::move(action));
    if (!*written) co_return false;
    // Cleared only after a stored income, so a failed attempt can be sent again with the same
    // values. Category and payment type stay until resetIncomeForm runs at the next opening.
    incomeForm_.amount = "0";
    incomeForm_.comment.clear();
    incomeForm_.point.reset();
    const AppSection section =
        userCanAccessSection(&*login, AppSection::cash, shell.backend) ? AppSection::cash : AppSection::reports;
    if (shell.mounted()) shell.applyChange([&shell, section] { shell.selectedSection = section; });
    // On the next backend the text reports the income as created, on the legacy one as queued. As
    // with the deposit, the reload is not awaited.
    static_cast<void>(flows_.reloadAfterCashWrite(next ? kIncomeCreatedText : kIncomeQueuedText));
    co_return true;
}

QCoro::Task<void> ShellCashIncomeEntry::openSalaryPayoutEntry() {
    AppShellState& shell = services_.runtime.state;
    const std::optional<LoginRecord> login = shell.loginRecord();
    // Payouts ask for the payroll right, not for the administrator role that deposits and income
    // require at opening.
    if (!login || !canManagePayroll(&*login)) {
        postStatus(kPayrollRightsText);
        co_return;
    }
    // The next backend gets no payout dialog here: the payroll section opens and a status text
    // follows.
    if (shell.backend == BackendKind::next) {
        co_await openSection(&shell, AppSection::payroll);
        // Posted after the section has opened, so that the text comes last.
        postStatus(kPayrollServerText);
        co_return;
    }
    // On the legacy backend the payout is entered through the expense dialog of the shift flows.
    co_await flows_.openExpenseDialog(std::nullopt, false, true);
}

}  // namespace nurv
