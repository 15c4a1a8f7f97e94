/*
 * Builds the input form for one register provider, sends what was typed and runs the dialog around
 * it. openKassaConnectForm creates the two buttons, gives them to both the form and the dialog,
 * and waits for the dialog to finish. Inputs write into state_.texts through setFieldText, and
 * refresh() derives the error line, the inputs and the buttons from state_. The save button starts
 * finishKassaConnectForm, which accepts the dialog only with a check result; after a failure the
 * form stays open for another try.
 */
#include "fiscal/screens/kassa_connect_form.h"

#include "core/base/text.h"
#include "core/text/json_escapes.h"
#include "core/text/redaction.h"
#include "navigation/registers/kassa_provider_steps.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace nurv {

namespace kassa_connect_parts {

// The narrowest window that gets two columns: 1080 shows the steps beside the inputs, 1079 puts
// them in a folding section above.
constexpr int kWideWindow = 1080;

// Picks out of the provider the parts the steps view shows; the fields and the help text are left
// to the form itself.
KassaProviderSteps stepsOf(const KassaProvider& provider) {
    return KassaProviderSteps{provider.code, provider.title, provider.steps, provider.site, provider.note};
}

QLabel* guideLine(const QString& text, QWidget* parent) {
    auto* line = new QLabel(text, parent);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(currentAppColors().textSecondary.name()));
    return line;
}

}  // namespace kassa_connect_parts

using namespace kassa_connect_parts;

// Texts already in the passed state are replaced by the initial ones for this provider and
// connection. Either button may be null, which refresh() allows for. The order matters: the texts
// must be set before the inputs read them, and error_ must exist before the closing refresh().
KassaConnectForm::KassaConnectForm(KassaOrganizationFormState state, KassaConnectionsCatalog catalog, QPushButton* save,
                                   QPushButton* cancel, int windowWidth, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), catalog_(std::move(catalog)), save_(save), cancel_(cancel) {
    setObjectName(QStringLiteral("kassa-connect-form"));
    state_.texts = initialKassaFieldTexts(state_.provider, state_.connection);
    const bool hasSteps = !state_.provider.steps.empty();
    const bool wide = hasSteps && windowWidth >= kWideWindow;
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(24);
    // The dialog adds 48 to this width, so the wide form needs 1028 and still fits the narrowest
    // window that selects it.
    setFixedWidth(wide ? 980 : 560);
    if (wide) {
        auto* left = new QWidget(this);
        auto* leftColumn = new QVBoxLayout(left);
        leftColumn->setContentsMargins(0, 0, 0, 0);
        auto* heading = new QLabel(QStringLiteral("Как подключить"), left);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        leftColumn->addWidget(heading);
        leftColumn->addWidget(new KassaProviderStepsView(stepsOf(state_.provider), left));
        leftColumn->addStretch(1);
        outer->addWidget(left, 1);
    }
    auto* right = new QWidget(this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    outer->addWidget(right, 1);
    if (!state_.provider.help.empty()) column->addWidget(guideLine(toQString(state_.provider.help), right));
    if (hasSteps && !wide) {
        auto* section = new QWidget(right);
        section->setObjectName(QStringLiteral("kassa-connection-steps"));
        auto* sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        auto* toggle = new QToolButton(section);
        toggle->setObjectName(QStringLiteral("kassa-connection-steps-toggle"));
        toggle->setText(QStringLiteral("Как подключить"));
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The steps start folded only when an organization connection already exists, as its data
        // has been entered before.
        const bool expanded = !(state_.connection && state_.connection->isOrganizationConnection());
        toggle->setChecked(expanded);
        toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        auto* steps = new KassaProviderStepsView(stepsOf(state_.provider), section);
        steps->setObjectName(QStringLiteral("kassa-connection-steps-view"));
        steps->setVisible(expanded);
        // The steps view is the context object, so the connection ends with it; the toggle it
        // captures belongs to the same section.
        connect(toggle, &QToolButton::toggled, steps, [toggle, steps](bool on) {
            steps->setVisible(on);
            toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        });
        sectionColumn->addWidget(toggle);
        sectionColumn->addWidget(steps);
        column->addWidget(section);
    }
    for (const KassaProviderField& field : state_.provider.fields) {
        column->addWidget(new QLabel(toQString(field.title), right));
        QWidget* input = buildKassaFieldInput(field, right);
        column->addWidget(input);
        // Kept so that refresh() can lock the inputs during a save; the pointers belong to the
        // form's widget tree.
        inputs_.push_back(input);
        const std::string guide = kassaFieldGuideText(state_.provider, field, state_.connection);
        if (!guide.empty()) column->addWidget(guideLine(toQString(guide), right));
    }
    error_ = new QLabel(right);
    error_->setObjectName(QStringLiteral("kassa-connection-error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    column->addWidget(error_);
    column->addStretch(1);
    refresh();
}

// Gives each kind of input its text before connecting its signal. Filling an input therefore
// doesn't call setFieldText, whose refresh() would need the error label that the constructor
// creates later.
QWidget* KassaConnectForm::buildKassaFieldInput(const KassaProviderField& field, QWidget* parent) {
    const QString key = toQString("kassa-key-" + field.name);
    const std::string name = field.name;
    // operator[] adds an empty text for a field that has none yet.
    const QString text = toQString(state_.texts[field.name]);
    if (!field.choices.empty()) {
        auto* choice = new QComboBox(parent);
        choice->setObjectName(key);
        int current = -1;
        for (const auto& [value, title] : field.choices) {
            // count() before addItem is the index the item is about to get: if the third choice
            // matches, two items are present and current becomes 2.
            if (value == state_.texts[field.name]) current = choice->count();
            choice->addItem(toQString(title), toQString(value));
        }
        // A combo box selects its first item by itself when filled. Setting -1 for a text that
        // matches no choice leaves it visibly unselected instead of showing a value that isn't in
        // state_.texts.
        choice->setCurrentIndex(current);
        // activated is emitted for the user's picks, not for setCurrentIndex. The item's data
        // holds the value to store; its text is only the title.
        connect(choice, &QComboBox::activated, this, [this, choice, name](int index) {
            if (index >= 0) setFieldText(name, choice->itemData(index).toString().toStdString());
        });
        return choice;
    }
    if (field.multiline) {
        auto* input = new QPlainTextEdit(text, parent);
        input->setObjectName(key);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSize(12);
        input->setFont(mono);
        const int lineHeight = QFontMetrics(mono).lineSpacing();
        // Room for three to five lines plus 12 pixels: with a line spacing of 20 the height stays
        // between 72 and 112.
        input->setMinimumHeight(lineHeight * 3 + 12);
        input->setMaximumHeight(lineHeight * 5 + 12);
        connect(input, &QPlainTextEdit::textChanged, this,
                [this, input, name] { setFieldText(name, input->toPlainText().toStdString()); });
        return input;
    }
    auto* input = new QLineEdit(text, parent);
    input->setObjectName(key);
    if (field.secret) input->setEchoMode(QLineEdit::Password);
    connect(input, &QLineEdit::textChanged, this,
            [this, name](const QString& typed) { setFieldText(name, typed.toStdString()); });
    return input;
}

// Changes the stored text only, not what the input shows. An earlier error stays visible while
// typing, until the next save clears it.
void KassaConnectForm::setFieldText(const std::string& name, const std::string& text) {
    state_.texts[name] = text;
    refresh();
}

// Call it after a change to state_ that the form should show. It can be repeated freely, as it
// sets each property from the state instead of switching it.
void KassaConnectForm::refresh() {
    error_->setText(toQString(state_.error.value_or("")));
    error_->setVisible(state_.error.has_value());
    for (QWidget* input : inputs_) input->setEnabled(!state_.saving);
    if (save_ != nullptr) {
        save_->setText(state_.saving ? QStringLiteral("Проверяю…") : QStringLiteral("Сохранить и проверить"));
        save_->setEnabled(!state_.saving && canSaveKassaConnection(state_.provider, state_.connection, state_.texts));
    }
    if (cancel_ != nullptr) cancel_->setEnabled(!state_.saving);
}

// The form can be destroyed while a request is running, so `self` is tested after the waits before
// a member is touched. The data needed later (code, keys, secrets, expected revision) is held in
// the coroutine's own frame.
QCoro::Task<std::optional<KassaConnectionCheck>> KassaConnectForm::saveAndCheckKassaConnection() {
    // Stops a second start while one is running. It also holds after a success, because `saving`
    // is reset only on failure.
    if (state_.saving) co_return std::nullopt;
    QPointer<KassaConnectForm> self(this);
    state_.saving = true;
    state_.error.reset();
    refresh();
    const std::string code = state_.provider.code;
    std::map<std::string, std::string> keys = kassaConnectionKeys(state_.provider, state_.texts);
    // An entered secret never shows in the error line, whatever escaping
    // the server's answer gave it.
    std::vector<std::string> secrets;
    // Must run before `keys` is moved into the save call. Both the value to be sent and the typed
    // text are collected, since the two may differ and an error text could quote either.
    for (const KassaProviderField& field : state_.provider.fields) {
        if (!field.secret) continue;
        if (const auto entered = keys.find(field.name); entered != keys.end()) secrets.push_back(entered->second);
        if (const auto typed = state_.texts.find(field.name); typed != state_.texts.end())
            secrets.push_back(typed->second);
    }
    // The revision the form was opened with goes along with the save: 7 for an organization
    // connection at revision 7, but 0 when there is no connection or it is of another kind.
    const std::int64_t expected =
        state_.connection && state_.connection->isOrganizationConnection() ? state_.connection->revision : 0;
    std::optional<KassaConnectionCheck> check;
    std::exception_ptr failure;
    try {
        co_await catalog_.saveKassaConnection(code, std::move(keys), true, expected);
        // Checked between the two calls, because the second one uses catalog_, which is a member
        // of the form.
        if (self.isNull()) co_return std::nullopt;
        check = co_await catalog_.checkKassaConnection(code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self.isNull()) co_return std::nullopt;
    if (failure) {
        // Reset before refresh(), which unlocks the inputs and the buttons for another try; the
        // typed texts are kept.
        state_.saving = false;
        // The server's message reads as text, without the escapes of a JSON
        // text it quotes; a secret is replaced before and after they go.
        const std::string shown = withoutJsonEscapes(redactSecretValues(kassaErrorText(failure), secrets));
        state_.error = "Не сохранено: " + redactSecretValues(shown, secrets) + ".";
        refresh();
        co_return std::nullopt;
    }
    // `saving` stays true here, so the form remains locked until the dialog closes.
    co_return check;
}

// The form is created without a parent; the dialog it is put into has to take it over.
KassaConnectForm* buildKassaConnectForm(KassaOrganizationFormState state, KassaConnectionsCatalog catalog,
                                        QPushButton* save, QPushButton* cancel, int windowWidth) {
    return new KassaConnectForm(std::move(state), std::move(catalog), save, cancel, windowWidth);
}

namespace kassa_connect_parts {

// The save button: save and check; a result closes the form with it.
QCoro::Task<void> finishKassaConnectForm(QPointer<QDialog> dialog, QPointer<KassaConnectForm> form,
                                         std::shared_ptr<std::optional<KassaConnectionCheck>> result) {
    if (form.isNull()) co_return;
    const std::optional<KassaConnectionCheck> check = co_await form->saveAndCheckKassaConnection();
    // Without a result the dialog stays open and shows the form's error. The dialog may also have
    // gone during the wait.
    if (!check || dialog.isNull()) co_return;
    *result = *check;
    // Accepting comes after the result is stored, because it wakes openKassaConnectForm, which
    // reads that result.
    dialog->accept();
}

}  // namespace kassa_connect_parts

// Returns a result only for an accepted dialog; cancelling or closing it gives none. The
// parameters are taken by value because they must last through the wait.
QCoro::Task<std::optional<KassaConnectionCheck>> openKassaConnectForm(QPointer<QWidget> context, KassaProvider provider,
                                                                      std::optional<KassaConnection> connection,
                                                                      KassaConnectionsCatalog catalog) {
    if (context.isNull()) co_return std::nullopt;
    // The buttons are made before the form and the dialog because both need them: the form sets
    // their text and enabled state, the dialog lays them out.
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("kassa-connection-cancel"), AppButtonLook::outlined);
    QPushButton* save = makeAppButton(QStringLiteral("Сохранить и проверить"), QStringLiteral("kassa-connection-save"),
                                      AppButtonLook::filled);
    KassaOrganizationFormState state;
    state.provider = provider;
    state.connection = std::move(connection);
    // The width is that of the whole window, not of `context`, which may be a narrow widget inside
    // it.
    KassaConnectForm* form =
        buildKassaConnectForm(std::move(state), std::move(catalog), save, cancel, context->window()->width());
    QPointer<QDialog> dialog(makeBrandedDialog(context.data(), toQString(provider.title),
                                               QStringLiteral("kassa-connect-dialog"), form, {cancel, save}));
    dialog->setFixedWidth(form->width() + 48);
    // Shared by this coroutine and the save handler, so it lasts until the later of the two has
    // finished.
    auto result = std::make_shared<std::optional<KassaConnectionCheck>>();
    QPointer<KassaConnectForm> shown(form);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    // The handler is a plain lambda that passes its captures as arguments to a coroutine. The
    // coroutine copies them into its own frame and doesn't depend on the closure, which goes away
    // with the button.
    QObject::connect(save, &QPushButton::clicked, dialog.data(), [dialog, shown, result] {
        if (shown.isNull()) return;
        static_cast<void>(finishKassaConnectForm(dialog, shown, result));
    });
    const int finished = co_await runDialogUntilFinished(dialog);
    if (finished != QDialog::Accepted) co_return std::nullopt;
    // A copy: co_return of a convertible lvalue moves it out in QCoro.
    std::optional<KassaConnectionCheck> answer = *result;
    co_return answer;
}

}  // namespace nurv
