/*
 * Shows the owner change of one bike and returns whether the server confirmed it. One shared
 * session holds the state of an opening; two coroutines, one loading the owners and one confirming
 * the choice, change that state and redraw. A redraw builds body and footer anew, and both ask
 * bikeOwnerChangeControls what to offer, so widgets hold no state of their own. Around each wait
 * the coroutines check that the dialog still exists and that the user who opened it is still
 * signed in.
 */
#include "inventory/screens/card/bike_owner_change_dialog.h"

#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/operations/rules/bike_card_facts.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/kit/wrapped_label.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace nurv {

namespace {

constexpr double kOwnerChangeDialogWidth = 520;
constexpr const char* kOwnerChangeNotice =
    "Изменение подтверждает сервер. Действующий прокат, бронь или незавершённый договор блокируют смену владельца. "
    "История прежних расчётов сохраняется.";

// One opening of the dialog: the bike, the request store, the state and the
// dialog while it is shown.
struct OwnerChangeSession {
    InventoryItemRecord bike;
    std::shared_ptr<BikeAssignmentIntentStore> store;
    bool superAdministrator = false;
    // The user id at the moment of opening; a different id later withdraws the permission,
    // although superAdministrator stays true.
    std::string openingActor;
    BikeOwnerChangeState state;
    // Becomes null by itself once the dialog is deleted, which is what shown() tests after a wait.
    QPointer<ActionDialog> dialog;
    // The failure's own text where the dialog tells a sentence.
    FailureLogLine log;
    // The answer of the whole dialog: it turns true just before the dialog is accepted, so closing
    // by other means gives false.
    bool confirmed = false;
    // The width the body's texts wrap at (the dialog's width is fixed).
    int textWidth = 480;

    // Asks the store anew on each call, because the signed-in user can change while a request is
    // under way.
    bool ownerChangeAllowed() const { return superAdministrator && store->currentActorId() == openingActor; }
    bool shown() const { return !dialog.isNull(); }
    void redraw() const {
        if (!dialog.isNull()) dialog->rebuild();
    }
};

// Maps a stored request's partner id to the form of state.selected: null, a non-string value and
// an empty string all become none, the company's own bike.
std::optional<std::string> ownerChangePartnerIdText(const Json& value) {
    if (value.is_string() && !value.get<std::string>().empty()) return value.get<std::string>();
    return std::nullopt;
}

// The type held by an exception_ptr can be learned only by throwing it again. The pointer must not
// be null; the caller tests it first.
bool ownerChangeIsStateError(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StateError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Runs at the opening and again from the load button. The session is taken by value, so the
// coroutine keeps it alive even when the dialog closes during the wait.
QCoro::Task<void> loadBikeOwnerCandidates(std::shared_ptr<OwnerChangeSession> session) {
    if (!session->ownerChangeAllowed()) {
        // The state starts out busy, so this must be cleared here too, or the progress bar would
        // run on beside the message.
        session->state.busy = false;
        session->state.message = kOwnerChangeSuperAdminOnlyText;
        session->redraw();
        co_return;
    }
    session->state.busy = true;
    session->state.message.reset();
    session->redraw();
    bool failed = false;
    try {
        // The stored request is looked up before the partners are asked for. If the list then
        // fails to load, the request is already in the state and can still be repeated.
        const std::optional<BikeAssignmentIntent> pending =
            session->store->findPendingBikeAssignmentIntent(trimText(session->bike.local_ref.value_or(std::string())));
        if (session->shown() && session->ownerChangeAllowed()) {
            session->state.pending = pending;
            // Without a stored request the choice starts at the present owner, which keeps the
            // submit button disabled until another one is picked.
            session->state.selected = pending ? ownerChangePartnerIdText(pending->body.value("partner_id", Json()))
                                              : session->bike.partner_id;
        }
        // The dialog may close or the user change during this wait, hence the second check before
        // the list is taken over.
        std::vector<PartnerProfile> partners = co_await session->store->listActivePartners();
        if (session->shown() && session->ownerChangeAllowed()) {
            session->state.partners = std::move(partners);
            session->state.ownersLoaded = true;
        }
    } catch (...) {
        failed = true;
    }
    // Success and failure both end here: busy is cleared either way, and only a failure sets the
    // text. A stored request found above stays in the state.
    if (!session->shown()) co_return;
    if (failed) session->state.message = kOwnersNotLoadedText;
    session->state.busy = false;
    session->redraw();
}

// Stores the request if none is pending, then sends it. A repeated press ends at the guard, since
// busy is set before the first wait; a refused request cannot be sent again from this opening, as
// nothing here resets rejected to let it through.
QCoro::Task<void> confirmBikeOwner(std::shared_ptr<OwnerChangeSession> session) {
    BikeOwnerChangeState& state = session->state;
    if (!session->ownerChangeAllowed() || state.busy || state.rejected) co_return;
    state.busy = true;
    state.message.reset();
    session->redraw();
    std::exception_ptr failure;
    try {
        std::optional<PartnerProfile> owner;
        // Finds the full profile behind the chosen id; owner stays empty both for the company's
        // own bike and for an id that is not in the loaded list.
        for (const PartnerProfile& partner : state.partners)
            if (state.selected && partner.id == *state.selected) {
                owner = partner;
                break;
            }
        // A pending request is taken as it stands, without staging a new one, so the repeat sends
        // the same content whatever the list now holds.
        std::optional<BikeAssignmentIntent> intent = state.pending;
        if (!intent) {
            // Tells the two empty cases apart: selected "p7" missing from the list stops here
            // before anything is stored, while no selection goes on as a return to the company.
            if (state.selected && !owner) throw StateError(kChooseActivePartnerText);
            intent = session->store->stageBikeAssignmentIntent(session->bike, owner);
        }
        if (!session->shown() || !session->ownerChangeAllowed()) co_return;
        // Must be set before sending: if the send throws, the handler below sees that the request
        // was stored, and the redraw offers to repeat it.
        state.pending = intent;
        session->redraw();
        co_await session->store->sendBikeAssignmentIntent(*intent);
        if (session->shown() && session->ownerChangeAllowed()) {
            // Set before done(), so whoever waits for the dialog to finish already reads true. No
            // redraw follows, as the dialog is closing.
            session->confirmed = true;
            session->dialog->done(QDialog::Accepted);
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after a failure, and also when the send succeeded but the user changed meanwhile;
    // the latter has no failure, so only busy is cleared.
    if (!session->shown()) co_return;
    if (failure) {
        // The order matters: a StateError brings its own text; otherwise a missing pending request
        // means the failure came before sending, and a present one means that sending failed.
        if (ownerChangeIsStateError(failure)) {
            state.message = personRefusalShown(failure, "bike_owner_change:refused", session->log);
        } else if (!state.pending) {
            state.message = kIntentNotStoredText;
        } else {
            state.message = ownerChangeErrorText(failure);
        }
        // A refusal code hides the submit button and blocks confirmBikeOwner; after other failures
        // rejected is false and the request can be repeated.
        state.rejected = isOwnerChangeRefusalCode(serverErrorCode(failure));
    }
    state.busy = false;
    session->redraw();
}

// Runs a control's action on the next turn: the action redraws the dialog
// and so deletes the control that was pressed.
void ownerChangeLater(QObject* context, std::function<void()> action) {
    // Qt drops the action if the context is destroyed first. Callers pass the control's window
    // rather than the control, which a redraw in between would delete.
    QTimer::singleShot(0, context, std::move(action));
}

// A wrapped text that keeps the height of its lines at the body's width
// (the dialog's layout would squeeze it to one line otherwise).
QLabel* ownerChangeLabel(const QString& text, const QString& name, const QColor& color, int pixels, bool bold,
                         int width, QWidget* parent) {
    QLabel* label = makeWrappedLabel(text, name, parent, pixels, bold, color);
    label->setMinimumHeight(label->heightForWidth(width));
    return label;
}

// The number is shown unpadded, 42 as "№ 42 · name", and a dash stands in for a missing one.
QString ownerChangeBikeLine(const InventoryItemRecord& bike) {
    const std::string number = bike.inventory_number ? std::to_string(*bike.inventory_number) : std::string("—");
    return toQString("№ " + number + " · " + bike.name);
}

QWidget* ownerChangeBody(const std::shared_ptr<OwnerChangeSession>& session) {
    const AppColors& colors = currentAppColors();
    const BikeOwnerChangeState& state = session->state;
    const BikeOwnerChangeControls controls =
        bikeOwnerChangeControls(state, session->bike, session->ownerChangeAllowed());
    const int width = session->textWidth;
    auto* body = new QWidget();
    // The body takes the look of the moment it is built in (the dialog
    // keeps the palette it opened with).
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, colors.surface);
    body->setPalette(palette);
    body->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(ownerChangeLabel(ownerChangeBikeLine(session->bike), QStringLiteral("bike-owner-change-bike"),
                                       colors.text, 15, true, width, body));
    column->addWidget(ownerChangeLabel(toQString("Сейчас: " + bikeOwnershipLabel(session->bike)),
                                       QStringLiteral("bike-owner-change-current"), colors.text, 13, false, width,
                                       body));
    column->addWidget(ownerChangeLabel(QString::fromUtf8(kOwnerChangeNotice),
                                       QStringLiteral("bike-owner-change-notice"), colors.textMuted, 12, false, width,
                                       body));
    // A stored request already fixes the owner, so it takes the place of the choice.
    if (state.pending) {
        column->addWidget(ownerChangeLabel(toQString("Сохранённая заявка: " + state.pending->owner_label),
                                           QStringLiteral("bike-owner-change-pending"), colors.text, 13, true, width,
                                           body));
        column->addWidget(ownerChangeLabel(
            QStringLiteral("Владелец ещё не подтверждён. Повтор отправит тот же запрос."),
            QStringLiteral("bike-owner-change-pending-note"), colors.textMuted, 12, false, width, body));
    } else if (controls.choiceShown) {
        column->addWidget(ownerChangeLabel(QStringLiteral("Новый владелец"),
                                           QStringLiteral("bike-owner-change-choice-label"), colors.textSecondary, 12,
                                           true, width, body));
        auto* choice = new QComboBox(body);
        choice->setObjectName(QStringLiteral("bike-owner-change-choice"));
        choice->setMinimumHeight(34);
        // The field takes the colours of the mode the body is built in.
        choice->setStyleSheet(
            QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 6px; padding: 2px 8px; }"
                           " QComboBox:disabled { color: %4; }"
                           " QComboBox QAbstractItemView { background: %1; color: %2; }")
                .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name(), colors.textMuted.name()));
        // The own bike comes first with an empty id, which the handler below turns back into no
        // selection.
        choice->addItem(QString::fromUtf8(kOwnBikeLabel), QString());
        // With partners p1 and p2 and p2 selected, the list has three entries once p2 is added, so
        // current becomes 2. A selected id missing from the list leaves -1, and the field shows no
        // owner instead of a wrong one.
        int current = state.selected ? -1 : 0;
        for (const PartnerProfile& partner : state.partners) {
            choice->addItem(toQString(partner.name), toQString(partner.id));
            if (state.selected && partner.id == *state.selected) current = choice->count() - 1;
        }
        choice->setCurrentIndex(current);
        choice->setEnabled(controls.choiceEnabled);
        // The handlers hold the session weakly, so an action still queued when the session has
        // ended does nothing.
        std::weak_ptr<OwnerChangeSession> weak = session;
        QObject::connect(choice, &QComboBox::activated, choice, [weak, choice](int index) {
            // Read at once, because the field may be gone by the time the action runs.
            const QString id = choice->itemData(index).toString();
            ownerChangeLater(choice->window(), [weak, id] {
                const std::shared_ptr<OwnerChangeSession> live = weak.lock();
                // Checked again, since a request may have started or the user changed between the
                // press and this turn.
                if (!live || !live->ownerChangeAllowed() || live->state.busy) return;
                live->state.selected = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
                live->redraw();
            });
        });
        column->addWidget(choice);
    }
    if (state.busy) {
        auto* progress = new QProgressBar(body);
        progress->setObjectName(QStringLiteral("bike-owner-change-progress"));
        // An empty range makes Qt show a moving bar without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        column->addWidget(progress);
    }
    if (state.message) {
        column->addWidget(ownerChangeLabel(toQString(*state.message), QStringLiteral("bike-owner-change-status"),
                                           colors.danger, 13, false, width, body));
    }
    if (controls.loadShown) {
        QPushButton* load = makeAppButton(QStringLiteral("Загрузить владельцев"),
                                          QStringLiteral("bike-owner-change-load"), AppButtonLook::outlined, body);
        std::weak_ptr<OwnerChangeSession> weak = session;
        QObject::connect(load, &QPushButton::clicked, load, [weak, load] {
            ownerChangeLater(load->window(), [weak] {
                if (const std::shared_ptr<OwnerChangeSession> live = weak.lock())
                    static_cast<void>(loadBikeOwnerCandidates(live));
            });
        });
        column->addWidget(load, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return body;
}

QWidget* ownerChangeFooter(const std::shared_ptr<OwnerChangeSession>& session, DialogClose close) {
    const BikeOwnerChangeControls controls =
        bikeOwnerChangeControls(session->state, session->bike, session->ownerChangeAllowed());
    auto* footer = new QWidget();
    footer->setObjectName(QStringLiteral("bike-owner-change-footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 10, 20, 14);
    row->addStretch(1);
    QPushButton* closeButton = makeAppButton(toQString(controls.closeText), QStringLiteral("bike-owner-change-close"),
                                             AppButtonLook::text, footer);
    QObject::connect(closeButton, &QPushButton::clicked, closeButton, [close] { close(); });
    row->addWidget(closeButton);
    if (controls.submitShown) {
        QPushButton* submit = makeAppButton(toQString(controls.submitText), QStringLiteral("bike-owner-change-submit"),
                                            AppButtonLook::filled, footer);
        submit->setEnabled(controls.submitEnabled);
        std::weak_ptr<OwnerChangeSession> weak = session;
        QObject::connect(submit, &QPushButton::clicked, submit, [weak, submit] {
            ownerChangeLater(submit->window(), [weak] {
                if (const std::shared_ptr<OwnerChangeSession> live = weak.lock())
                    static_cast<void>(confirmBikeOwner(live));
            });
        });
        row->addWidget(submit);
    }
    return footer;
}

}  // namespace

BikeOwnerChangeControls bikeOwnerChangeControls(const BikeOwnerChangeState& state, const InventoryItemRecord& bike,
                                                bool allowed) {
    BikeOwnerChangeControls controls;
    // Closing does not remove a stored request here, so the text promises a continuation unless
    // the server has refused it.
    controls.closeText = state.pending && !state.rejected ? "Продолжить позже" : "Закрыть";
    controls.submitShown = allowed && !state.rejected;
    controls.submitText = state.pending ? "Повторить сохранённый запрос" : "Подтвердить владельца";
    // Two empty ids count as equal, so an own bike cannot be given to the company again. A pending
    // request skips this test and stays repeatable.
    const bool sameOwner = !state.pending && state.selected == bike.partner_id;
    // A pending request needs no owner list, so it can be sent even when loading failed.
    controls.submitEnabled =
        controls.submitShown && !state.busy && (state.ownersLoaded || state.pending.has_value()) && !sameOwner;
    controls.loadShown = allowed && !state.ownersLoaded && !state.busy;
    controls.choiceShown = !state.pending && state.ownersLoaded;
    controls.choiceEnabled = controls.choiceShown && allowed && !state.busy;
    return controls;
}

QCoro::Task<bool> showBikeOwnerChangeDialog(QPointer<QWidget> parent, InventoryItemRecord bike,
                                            std::shared_ptr<BikeAssignmentIntentStore> store, bool superAdministrator,
                                            FailureLogLine log) {
    if (parent.isNull() || !store) co_return false;
    auto session = std::make_shared<OwnerChangeSession>();
    session->log = std::move(log);
    session->bike = std::move(bike);
    session->store = std::move(store);
    session->superAdministrator = superAdministrator;
    // Read through the session, since the store parameter was moved from above.
    session->openingActor = session->store->currentActorId();
    // The 40 are the body's side margins, 20 each: a limit of 520 leaves 480 for the texts.
    session->textWidth = ActionDialog::widthLimit(kOwnerChangeDialogWidth, parent->window()->width()) - 40;
    // The builders share ownership of the session, while the session only watches the dialog, so
    // neither keeps the other alive in a circle.
    DialogContentBuilder content = [session](DialogRebuild) { return ownerChangeBody(session); };
    ActionDialogOptions options;
    options.width = kOwnerChangeDialogWidth;
    options.footerBuilder = [session](DialogRebuild, DialogClose close) {
        return ownerChangeFooter(session, std::move(close));
    };
    auto* dialog =
        new ActionDialog(parent->window(), std::move(content), QStringLiteral("Владелец велосипеда"), options);
    dialog->setObjectName(QStringLiteral("bike-owner-change-dialog"));
    session->dialog = dialog;
    // Must follow the assignment above, because the loader takes an unset dialog for a closed one.
    // The task is not awaited: it starts at once and runs on beside the dialog.
    static_cast<void>(loadBikeOwnerCandidates(session));
    QPointer<QDialog> shown(dialog);
    co_await runDialogUntilFinished(shown);
    co_return session->confirmed;
}

}  // namespace nurv
