/*
 * Draws the organisation settings editor and turns clicks into calls of the settings flows. The
 * panel owns the widgets while a shared SettingsControlModel owns the state, so a flow still
 * waiting for an answer can outlive the panel. A change of the state schedules one redraw, which
 * throws away the upper and lower parts and builds them anew; only the reason field is kept, so
 * typing is not interrupted. The widgets therefore hold no state of their own: handlers read the
 * model when they run and write back through it. The two-button dialogs here supply the confirm
 * and leave questions when the caller gives none.
 */
#include "settings/screens/control/settings_control_panel.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "rentals/tariffs/screens/tariff_catalogue_panels.h"
#include "settings/screens/summaries/settings_change_summaries.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/segmented_choice.h"
#include "ui/controls/wrap_layout.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace nurv {
namespace {

QString sq(const std::string& text) { return QString::fromStdString(text); }

// Builds a label without a parent, which the layout it is added to takes over. Plain text format
// matters because reasons, authors and summaries pass through here: a text such as <b>x</b> is
// shown letter by letter and not as markup. The colours are read at build time, so a theme change
// shows only after a redraw.
QLabel* scText(const QString& text, const QString& name, int pixelSize = 13, int weight = 400, bool secondary = false) {
    const AppColors& c = currentAppColors();
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: "
                                        "transparent; }")
                             .arg((secondary ? c.textSecondary : c.text).name())
                             .arg(pixelSize)
                             .arg(weight));
    return label;
}

// The style names the card by its object name, so the border and background do not spread to
// frames inside it. The name must be set and usable as a stylesheet id, and clearing it removes
// the look.
QFrame* scCard(const QString& name) {
    const AppColors& c = currentAppColors();
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(name, c.surface.name(), c.border.name()));
    return card;
}

// The last line serves the closing dialog's key and also any key not listed, so a new switch needs
// its own line here or it gets the wrong title.
const char* workflowTitle(const std::string& key) {
    if (key == "passport_scan_automatic") return "Запускать сканирование автоматически";
    if (key == "passport_scan_required") return "Скан обязателен при создании клиента";
    if (key == "client_photo_verification_automatic") return "Показывать фото автоматически";
    if (key == "client_photo_verification_required") return "Сверка обязательна перед выдачей проката";
    if (key == "cash_shift_open_dialog_automatic") return "Открывать окно начала смены автоматически";
    return "Открывать окно закрытия смены автоматически";
}

// Writes the number with the digits 0-9 and a-z, the last digit first, each put in front of the
// text. 35 gives z and 36 gives 10. The do loop runs at least once, so 0 gives 0 and not an empty
// text.
std::string base36(std::uint64_t value) {
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 36]);
        value /= 36;
    } while (value != 0);
    return text;
}

}  // namespace

// A time before the epoch is raised to 0, since a negative number cast to an unsigned one would
// become a huge value. 46655 microseconds give custom_zzz, and anything at or before the epoch
// gives custom_0. Two calls within the same microsecond give the same code.
std::string timeBasedCustomTariffCode(Instant now) {
    return "custom_" + base36(static_cast<std::uint64_t>(std::max<std::int64_t>(0, now.microsSinceEpoch())));
}

// The owner is the key under which the guard is later removed, so the same pointer has to be
// passed to remove. The guard is also returned, so the caller can keep it without building it
// twice.
LeaveGuardRegistry::Guard registerSectionLeaveGuard(LeaveGuardRegistry& registry, const void* owner,
                                                    LeaveGuardRegistry::Guard guard) {
    registry.add(owner, guard);
    return guard;
}

// Common frame of the leave and confirm dialogs. The body is taken over by the layout and gets the
// spare height. The buttons only accept or reject; the caller runs the dialog and reads the
// result, so the dialog can also be built without being shown.
std::unique_ptr<QDialog> settingsTwoButtonDialog(const QString& name, const QString& title, QWidget* body,
                                                 const QString& cancelText, const QString& cancelName,
                                                 const QString& confirmText, const QString& confirmName,
                                                 QWidget* parent) {
    const AppColors& c = currentAppColors();
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; }").arg(name, c.surface.name()));
    auto* column = new QVBoxLayout(dialog.get());
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    column->addWidget(scText(title, name + QStringLiteral("_title"), 18, 800));
    column->addWidget(body, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* cancel = makeAppButton(cancelText, cancelName, AppButtonLook::text);
    QPushButton* confirm = makeAppButton(confirmText, confirmName, AppButtonLook::filled);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    dialog->setMinimumWidth(520);
    return dialog;
}

namespace {

// Ownership passes from the unique_ptr to Qt, because WA_DeleteOnClose deletes the dialog on
// closing and a second owner would delete it again. The QPointer turns null if the parent window
// destroys the dialog during the wait. Any result other than Accepted, such as the window's close
// button, counts as no.
QCoro::Task<bool> runTwoButtonDialog(std::unique_ptr<QDialog> dialog) {
    QPointer<QDialog> shown(dialog.release());
    shown->setAttribute(Qt::WA_DeleteOnClose);
    const int result = co_await runDialogUntilFinished(shown);
    co_return result == QDialog::Accepted;
}

}  // namespace

std::unique_ptr<QDialog> buildSettingsLeaveDialog(QWidget* parent) {
    QLabel* text =
        scText(QStringLiteral("Изменения останутся на этом компьютере. Общие правила сохранятся как черновик "
                              "и не будут опубликованы автоматически."),
               QStringLiteral("settings_leave_text"));
    return settingsTwoButtonDialog(
        QStringLiteral("settings_leave_dialog"), QStringLiteral("Сохранить изменения перед переходом?"), text,
        QStringLiteral("Остаться"), QStringLiteral("settings_stay"), QStringLiteral("Сохранить и перейти"),
        QStringLiteral("settings_save_before_leaving"), parent);
}

// The context is a QPointer because the question may come after the panel was destroyed; then the
// answer is to stay. The dialog is attached to the whole window and not to the panel.
QCoro::Task<bool> settingsLeaveDialog(QPointer<QWidget> context) {
    if (context.isNull()) co_return false;
    co_return co_await runTwoButtonDialog(buildSettingsLeaveDialog(context->window()));
}

std::unique_ptr<QDialog> buildSettingsConfirmDialog(const std::string& title, const std::string& body,
                                                    const std::string& confirmLabel, QWidget* parent) {
    QLabel* text = scText(sq(body), QStringLiteral("settings_confirm_body"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settings_confirm_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->setWidget(text);
    // QScrollArea::setWidget switches on the automatic background of the widget it receives, so
    // that is turned off after the call and not before. Otherwise the text would cover the
    // dialog's surface colour.
    scroll->viewport()->setAutoFillBackground(false);
    text->setAutoFillBackground(false);
    // A short summary keeps the dialog small and a long one scrolls: a text 100 pixels high asks
    // for 124, while one of 600 asks for 320 and the rest is reached with the scroll bar.
    scroll->setMinimumHeight(std::min(320, text->sizeHint().height() + 24));
    return settingsTwoButtonDialog(QStringLiteral("settings_confirm_dialog"), sq(title), scroll,
                                   QStringLiteral("Отмена"), QStringLiteral("cancel_nurv_settings_operation"),
                                   sq(confirmLabel), QStringLiteral("confirm_nurv_settings_operation"), parent);
}

QCoro::Task<bool> settingsConfirmDialog(QPointer<QWidget> context, std::string title, std::string body,
                                        std::string confirmLabel) {
    if (context.isNull()) co_return false;
    co_return co_await runTwoButtonDialog(buildSettingsConfirmDialog(title, body, confirmLabel, context->window()));
}

// Sets up the model before the first render, because the build methods read the state from it. The
// services are completed in a copy: a dialog the caller supplied stays, and a missing one is
// replaced by the dialogs above. The completed set lives in the model, so code that needs confirm
// or leaveDialog must take it from there and not from inputs_.
SettingsControlPanel::SettingsControlPanel(SettingsControlPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(inputs_.topic ? QStringLiteral("task_settings_") + sq(*inputs_.topic)
                                : QStringLiteral("nurv_settings_control"));
    QPointer<QWidget> self(this);
    SettingsControlServices services = inputs_.services;
    if (!services.confirm)
        services.confirm = [self](std::string title, std::string body, std::string label) {
            return settingsConfirmDialog(self, std::move(title), std::move(body), std::move(label));
        };
    if (!services.leaveDialog) services.leaveDialog = [self] { return settingsLeaveDialog(self); };
    model_ = std::make_shared<SettingsControlModel>(std::move(services), inputs_.topic);
    // Holds a bare pointer to the panel, which is why the destructor clears it. Flows can keep the
    // model alive longer than the panel.
    model_->changed = [this] { scheduleRender(); };
    if (inputs_.leaveGuards != nullptr) {
        // The lifetime token tells the destructor whether the registry still exists, since the
        // panel holds only a plain pointer to it.
        leaveGuardsAlive_ = inputs_.leaveGuards->lifetime();
        SettingsControlHandle model = model_;
        // The guard holds the model and not the panel, so a leave question in progress can finish
        // after the widget is gone. The panel itself serves as the key for the removal.
        registerSectionLeaveGuard(*inputs_.leaveGuards, this, [model] { return settingsControlLeaveGuard(model); });
    }

    auto* card = scCard(QStringLiteral("nurv_pc_settings_control_panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // Taller room stays below the card.
    outer->addStretch(1);
    column_ = new QVBoxLayout(card);
    column_->setContentsMargins(18, 16, 18, 16);
    column_->setSpacing(12);
    // Created once and never rebuilt, unlike the other controls. A redraw while the person types
    // would otherwise lose the cursor and the focus.
    reason_ = new QLineEdit;
    reason_->setObjectName(QStringLiteral("nurv_settings_reason"));
    reason_->setMaxLength(500);
    reason_->setPlaceholderText(QStringLiteral("Например: включаем справку для сотрудников на Android"));
    // A key only changes what the field shows: the panel is drawn again only
    // when the key turns the state into an unsaved one or back (the text
    // typed back to the stored one is no unsaved change), and then once the
    // typing pauses: drawn between two keys, the whole panel would hold the
    // keys that follow the first one. Every key while one waits moves it on.
    connect(reason_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const SettingsControlState& now = model_->state();
        // Both flags are copied out before the update, since now refers to the live state and
        // would show the new values afterwards.
        const bool unsavedBefore = now.unsavedChanges;
        const bool draftBefore = now.localDraftOpen;
        model_->updateWithoutRedraw([&text](SettingsControlState& state) {
            state.reason = text.toStdString();
            applySettingsControlEdit(state);
        });
        const SettingsControlState& after = model_->state();
        const bool flipped = after.unsavedChanges != unsavedBefore || after.localDraftOpen != draftBefore;
        // Typing three letters into a stored form: the first one makes the state unsaved and
        // starts the wait, while the next two change no flag but find a wait active and restart
        // it. Letters typed after the redraw change nothing outside the field and return here.
        if (!flipped && !reasonRedraw_.active()) return;
        Clock* clock = inputs_.services.clock;
        if (clock == nullptr) {
            // The empty change exists only for its side effect, the changed callback, because the
            // text itself is already in the state. With no clock to wait on, the redraw is asked
            // for at once.
            model_->update([](SettingsControlState&) {});
            return;
        }
        SettingsControlHandle model = model_;
        reasonRedraw_ =
            ScheduledCall(*clock, kReasonRedrawPause, [model] { model->update([](SettingsControlState&) {}); });
    });
    // Draws the initial state at once, so the panel has its full content and size before it is
    // shown and before anything is loaded.
    render();
}

// The model is told first, so a flow that resumes later finds shown false and its updates do
// nothing. The callback is cleared because it points to this object. The guard is removed only
// while the registry lives, as the two may be destroyed in either order.
SettingsControlPanel::~SettingsControlPanel() {
    model_->markRemoved();
    model_->changed = nullptr;
    if (inputs_.leaveGuards != nullptr && !leaveGuardsAlive_.expired()) inputs_.leaveGuards->remove(this);
}

void SettingsControlPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A panel is shown again whenever its page comes back, but the first load happens once:
    // started_ keeps later shows from reloading over the editor. With startOnShow off, the caller
    // starts the screen itself.
    if (started_ || !inputs_.startOnShow) return;
    started_ = true;
    // After the first frame, while the panel is still shown.
    SettingsControlHandle model = model_;
    // The timer has the panel as its context, so it does not fire once the panel is destroyed. The
    // flow receives its own handle to the model and may outlast the panel from then on.
    QTimer::singleShot(0, this, [model] { static_cast<void>(startSettingsControlScreen(model)); });
}

// Gathers several updates into one redraw: an action that sets busy and the status in the same
// turn of the event loop causes a single rebuild. The delay is also needed because the change
// often comes from a control that render removes, and its signal handler has to return first.
void SettingsControlPanel::scheduleRender() {
    if (renderScheduled_) return;
    renderScheduled_ = true;
    QPointer<SettingsControlPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self.isNull()) return;
        // Reset before the drawing, so a change made during render schedules a further one and is
        // not lost.
        self->renderScheduled_ = false;
        self->render();
    });
}

void SettingsControlPanel::help(const std::string& topicId) {
    if (inputs_.openKnowledgeBase) inputs_.openKnowledgeBase(topicId);
}

// The single way for form controls to replace the editor's settings. It leaves the comparison with
// the stored version to applySettingsEditorChanged and the redraw to the model, so a control must
// not update the form by itself.
void SettingsControlPanel::changeEditor(SettingsProfileDocument settings) {
    model_->update(
        [&settings](SettingsControlState& state) { applySettingsEditorChanged(state, std::move(settings)); });
}

// Rebuilds both parts from the state around the lasting reason field. The column's order is upper
// part, reason label, reason field, lower part, and it holds because the upper part is inserted at
// position 0 and the lower one is appended.
void SettingsControlPanel::render() {
    const SettingsControlState& state = model_->state();
    for (QWidget** part : {&upper_, &lower_}) {
        if (*part == nullptr) continue;
        // The old part leaves the layout at once but is destroyed only when control returns to the
        // event loop. Until then it would still be visible and found by name, so it is hidden and
        // its names are cleared.
        column_->removeWidget(*part);
        (*part)->hide();
        (*part)->setObjectName(QString());
        // The new widgets carry the same object names as the old ones. Without this a findChild
        // call made before the deferred deletion could return a control that is about to
        // disappear.
        for (QWidget* child : (*part)->findChildren<QWidget*>()) child->setObjectName(QString());
        (*part)->deleteLater();
        *part = nullptr;
    }
    upper_ = buildUpper();
    lower_ = buildLower();
    column_->insertWidget(0, upper_);
    // True only on the first pass, as the label and the field then stay in the column for the
    // panel's lifetime.
    if (column_->indexOf(reason_) < 0) {
        column_->addWidget(
            scText(QStringLiteral("Что меняем и зачем"), QStringLiteral("nurv_settings_reason_label"), 12, 600, true));
        column_->addWidget(reason_);
    }
    column_->addWidget(lower_);
    // Setting equal text would move the cursor to the end while the person types, so it is
    // skipped. When a flow changed the reason, setText does not emit textEdited, so the handler
    // does not take it for an edit.
    if (reason_->text().toStdString() != state.reason) reason_->setText(sq(state.reason));
    reason_->setEnabled(!state.busy);
}

// Builds everything above the reason field: title, profile selector, status card, form and
// validity. The controls are enabled according to the busy flag at this moment, and the redraw
// after the flag changes brings them up to date.
QWidget* SettingsControlPanel::buildUpper() {
    const SettingsControlState& state = model_->state();
    const std::optional<std::string>& topic = inputs_.topic;
    const bool idle = !state.busy;
    auto* upper = new QWidget;
    auto* column = new QVBoxLayout(upper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    // The general title stays when there is no topic or when the topic is not among those listed
    // below.
    QString title = QStringLiteral("Глобальные настройки NURV");
    if (topic == "clients") title = QStringLiteral("Документы и проверка клиента");
    if (topic == "shifts") title = QStringLiteral("Закрытие смены");
    if (topic == "rental") title = QStringLiteral("Тарифы проката");
    if (topic == "loyalty") title = QStringLiteral("Клубные цены · тестовые настройки");
    if (topic == "help") title = QStringLiteral("Справка и подсказки");
    titles->addWidget(scText(title, QStringLiteral("nurv_settings_title"), 18, 800));
    titles->addWidget(scText(QStringLiteral("Доступно только суперадмину на ПК. Заполните обычную форму — техническую "
                                            "часть приложение выполнит само."),
                             QStringLiteral("nurv_settings_subtitle"), 12, 400, true));
    header->addLayout(titles, 1);
    QPushButton* knowledge = makeAppButton(QStringLiteral("База знаний"), QStringLiteral("open_nurv_knowledge_base"),
                                           AppButtonLook::outlined);
    connect(knowledge, &QPushButton::clicked, this, [this] {
        if (inputs_.openKnowledgeBase) inputs_.openKnowledgeBase(std::nullopt);
    });
    header->addWidget(knowledge, 0, Qt::AlignTop);
    column->addLayout(header);

    // Only the general page and the help page let the person change the profile. On the other
    // topics it was fixed by startSettingsControlScreen, and a selector would lead away from the
    // topic's own form. The windows profile is offered only without a topic, because the help page
    // has no automation block of its own to offer.
    if (!topic || topic == "help") {
        std::vector<SegmentedChoice::Option> options = {{QStringLiteral("common"), QStringLiteral("Общие")},
                                                        {QStringLiteral("android"), QStringLiteral("Для Android")}};
        if (!topic) options.push_back({QStringLiteral("windows"), QStringLiteral("Автоматизация Windows")});
        SettingsControlHandle model = model_;
        auto* selector =
            new SegmentedChoice(options, sq(settingsProfileText(state.profile)), !idle, [model](const QString& value) {
                const std::optional<SettingsProfile> profile = settingsProfileFromText(value.toStdString());
                // Busy is asked again at the click, since the state may have changed after the
                // selector was built. A value that names no profile is ignored. The leave question
                // is asked inside the flow, so the selector may show the new choice before it is
                // granted.
                if (profile && !model->state().busy) static_cast<void>(switchSettingsProfile(model, *profile));
            });
        selector->setObjectName(QStringLiteral("nurv_settings_profile"));
        column->addWidget(selector, 0, Qt::AlignLeft);
    }

    const std::optional<std::int64_t> revision =
        state.publishedHead ? std::optional<std::int64_t>(state.publishedHead->revision) : std::nullopt;
    SettingsControlHandle model = model_;
    auto* status = new SettingsStatusCard(state.loaded, settingsControlConflict(state), sq(state.status), revision,
                                          [model] { static_cast<void>(reloadSettingsControl(model)); });
    // The button belongs to the status card and is reached by its object name; renaming it there
    // would leave it enabled during an action.
    if (auto* refresh = status->findChild<QWidget*>(QStringLiteral("refresh_nurv_settings_head")))
        refresh->setEnabled(idle);
    column->addWidget(status);
    column->addWidget(buildForm());

    auto* validity = new QComboBox;
    // The chosen period is part of the object name, such as nurv_settings_validity_days_90, so
    // code that looks the box up by name has to know the current value.
    validity->setObjectName(QStringLiteral("nurv_settings_validity_days_") + QString::number(state.validityDays));
    const std::pair<int, const char*> periods[] = {{30, "30 дней"}, {90, "90 дней"}, {180, "180 дней"}, {365, "1 год"}};
    for (const auto& [days, label] : periods) {
        validity->addItem(QString::fromUtf8(label), days);
        if (days == state.validityDays) validity->setCurrentIndex(validity->count() - 1);
    }
    validity->setEnabled(idle);
    // The activated signal comes only from a choice by the person, so the setCurrentIndex call
    // above does not count as an edit. The number of days is read from the item's data and not
    // from its label.
    connect(validity, &QComboBox::activated, this, [this, validity](int index) {
        const int days = validity->itemData(index).toInt();
        model_->update([days](SettingsControlState& s) {
            s.validityDays = days;
            applySettingsControlEdit(s);
        });
    });
    column->addWidget(scText(QStringLiteral("Как долго действует опубликованная версия"),
                             QStringLiteral("nurv_settings_validity_label"), 12, 600, true));
    column->addWidget(validity, 0, Qt::AlignLeft);
    return upper;
}

// Chooses the form from topic and profile. Without a topic, common shows the setting rows and the
// tariffs, android shows rows, and windows adds the automation block. "help" shows rows only,
// "rental" and "loyalty" show a tariff panel only, and "clients" and "shifts", which start with
// windows, show the block only.
QWidget* SettingsControlPanel::buildForm() {
    const SettingsControlState& state = model_->state();
    const std::optional<std::string>& topic = inputs_.topic;
    const bool idle = !state.busy;
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("nurv_settings_form"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!topic || topic == "help") {
        for (const SettingDefinition& row : settingDefinitions()) {
            if (row.profile != state.profile) continue;
            const QString key = QStringLiteral("nurv_setting_") + sq(row.key);
            auto* line = new QWidget;
            // For a toggle the row itself bears the plain key and the box gets _switch, while a
            // slider's row gets _row. Lookups by name depend on this difference.
            line->setObjectName(row.kind == SettingKind::toggle ? key : key + QStringLiteral("_row"));
            auto* grid = new QVBoxLayout(line);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(2);
            auto* head = new QHBoxLayout;
            QLabel* title = scText(sq(row.label), key + QStringLiteral("_label"), 14, 700);
            title->setWordWrap(false);
            head->addWidget(title);
            QPushButton* what =
                makeAppButton(QStringLiteral("Что это?"), key + QStringLiteral("_help"), AppButtonLook::text);
            const std::string topicId = row.helpTopicId;
            connect(what, &QPushButton::clicked, this, [this, topicId] { help(topicId); });
            head->addWidget(what);
            head->addStretch(1);
            const std::string settingKey = row.key;
            if (row.kind == SettingKind::toggle) {
                auto* toggle = new QCheckBox;
                toggle->setObjectName(key + QStringLiteral("_switch"));
                // Toggles are kept as numbers, so anything but 0 counts as on. The value is set
                // before the signal is connected, so building the form does not report an edit.
                toggle->setChecked(settingValue(state.editorSettings, row.key) != 0);
                toggle->setEnabled(idle);
                connect(toggle, &QCheckBox::toggled, this, [this, settingKey](bool on) {
                    // Takes the editor's settings at the time of the click and changes one key in
                    // them. A copy made while building could bring back values that were changed
                    // in between.
                    changeEditor(withSettingValue(model_->state().editorSettings, settingKey, on ? 1 : 0));
                });
                head->addWidget(toggle);
                grid->addLayout(head);
                grid->addWidget(scText(sq(row.description) + QStringLiteral("\n") + sq(row.consequence),
                                       key + QStringLiteral("_subtitle"), 12, 400, true));
            } else {
                grid->addLayout(head);
                grid->addWidget(scText(sq(row.description), key + QStringLiteral("_description"), 12, 400, true));
                auto* sliderRow = new QHBoxLayout;
                auto* slider = new QSlider(Qt::Horizontal);
                slider->setObjectName(QStringLiteral("nurv_settings_shadow_percent"));
                slider->setRange(0, 100);
                slider->setSingleStep(10);
                slider->setPageStep(10);
                slider->setTickInterval(10);
                slider->setValue(settingValue(state.editorSettings, row.key));
                slider->setEnabled(idle);
                QLabel* value = scText(QString::number(slider->value()) + QStringLiteral("%"),
                                       QStringLiteral("nurv_settings_shadow_percent_value"), 13, 700);
                // A drag is stored once, on release, because each stored value rebuilds the form
                // and would take the slider away under the mouse. The position is rounded to tens:
                // 44 becomes 40, and 45 becomes 50 since lround rounds halves away from zero.
                connect(slider, &QSlider::sliderReleased, this, [this, slider, settingKey] {
                    const int stepped = static_cast<int>(std::lround(slider->value() / 10.0) * 10);
                    changeEditor(withSettingValue(model_->state().editorSettings, settingKey, stepped));
                });
                connect(slider, &QSlider::valueChanged, this, [this, slider, settingKey](int v) {
                    // Handles the changes made without dragging, such as keys or the wheel. During
                    // a drag the release handler above does the work.
                    if (slider->isSliderDown()) return;
                    const int stepped = static_cast<int>(std::lround(v / 10.0) * 10);
                    // Compared after the rounding, so a move that ends on the same ten causes
                    // neither an edit nor a redraw.
                    if (stepped != settingValue(model_->state().editorSettings, settingKey))
                        changeEditor(withSettingValue(model_->state().editorSettings, settingKey, stepped));
                });
                sliderRow->addWidget(slider, 1);
                sliderRow->addWidget(value);
                grid->addLayout(sliderRow);
                grid->addWidget(scText(sq(row.consequence), key + QStringLiteral("_consequence"), 11, 400, true));
            }
            column->addWidget(line);
        }
    }
    // Tariffs belong to the common profile only, so switching the general page to android or
    // windows removes this panel.
    if (state.profile == SettingsProfile::common && topic != "help") {
        TariffCataloguePanelInputs tariffs;
        tariffs.catalogue = state.editorSettings.rentalTariffs;
        tariffs.readOnly = !idle;
        Clock* clock = model_->services().clock;
        // Evaluated when a new tariff needs its code and not when the form is built, so tariffs
        // added one after another get different times.
        tariffs.catalogueId = [clock] { return timeBasedCustomTariffCode(clock->now()); };
        tariffs.change = [this](TariffCatalogue catalogue) {
            // The panel hands over a whole catalogue. It is put into a copy of the current editor
            // settings, so the other settings keep their present values.
            SettingsProfileDocument settings = model_->state().editorSettings;
            settings.rentalTariffs = std::move(catalogue);
            changeEditor(std::move(settings));
        };
        QPointer<SettingsControlPanel> self(this);
        tariffs.openHelp = [self] {
            if (!self.isNull()) self->help("rental_tariffs");
        };
        tariffs = withDefaultTariffDialogs(std::move(tariffs));
        // Both panels receive the same inputs and edit the same catalogue, so a change made on the
        // club price page is part of the same settings draft.
        if (topic == "loyalty") {
            column->addWidget(new ClubPriceTestPanel(tariffs));
        } else {
            column->addWidget(new TariffSettingsPanel(tariffs));
        }
    }
    if (state.profile == SettingsProfile::windows) column->addWidget(buildWindowsBlock());
    return form;
}

// Draws the automation switches as cards from a table, so a new switch is a new pair of field key
// and element name. The field key has to match the name used by windowsWorkflowSettingsToJson, and
// workflowTitle must know it too.
QWidget* SettingsControlPanel::buildWindowsBlock() {
    const SettingsControlState& state = model_->state();
    const std::optional<std::string>& topic = inputs_.topic;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("nurv_windows_workflows"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(scText(QStringLiteral("Автоматизация и обязательность действий"),
                           QStringLiteral("nurv_windows_workflows_title"), 15, 800));
    QPushButton* how = makeAppButton(QStringLiteral("Как это работает?"), QStringLiteral("nurv_windows_workflows_help"),
                                     AppButtonLook::text);
    connect(how, &QPushButton::clicked, this, [this] { help("windows_workflows"); });
    head->addWidget(how);
    head->addStretch(1);
    column->addLayout(head);
    column->addWidget(scText(QStringLiteral("Здесь включаются только заранее зарегистрированные сценарии NURV. "
                                            "Произвольные команды, адреса API и исполняемый код добавить нельзя."),
                             QStringLiteral("nurv_windows_workflows_note"), 12, 400, true));
    struct Group {
        const char* heading;
        // The topic whose page leaves this card out. On "clients" the shift card is missing, on
        // "shifts" the passport and photo cards are, and without a topic all three appear.
        const char* hiddenFor;
        const char* name;
        std::vector<std::pair<const char*, const char*>> switches;  // field key, element key
    };
    const std::vector<Group> groups = {
        {"Сканирование паспорта",
         "shifts",
         "windows_group_passport",
         {{"passport_scan_automatic", "windows_passport_scan_automatic"},
          {"passport_scan_required", "windows_passport_scan_required"}}},
        {"Сверка фотографии клиента",
         "shifts",
         "windows_group_photo",
         {{"client_photo_verification_automatic", "windows_photo_verification_automatic"},
          {"client_photo_verification_required", "windows_photo_verification_required"}}},
        {"Открытие и закрытие смены",
         "clients",
         "windows_group_shift",
         {{"cash_shift_open_dialog_automatic", "windows_shift_open_dialog_automatic"},
          {"cash_shift_close_dialog_automatic", "windows_shift_close_dialog_automatic"}}},
    };
    const Json flags = windowsWorkflowSettingsToJson(state.editorSettings.windowsWorkflows);
    for (const Group& group : groups) {
        // An empty optional equals no text, so on the general page no group is skipped.
        if (topic == group.hiddenFor) continue;
        QFrame* card = scCard(QString::fromUtf8(group.name));
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(14, 10, 14, 10);
        lines->addWidget(scText(QString::fromUtf8(group.heading),
                                QString::fromUtf8(group.name) + QStringLiteral("_title"), 14, 700));
        for (const auto& [field, element] : group.switches) {
            auto* toggle = new QCheckBox(QString::fromUtf8(workflowTitle(field)));
            toggle->setObjectName(QString::fromUtf8(element));
            toggle->setChecked(flags.at(field).get<bool>());
            toggle->setEnabled(!state.busy);
            const std::string key = field;
            connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) {
                // The flags go through JSON so that one handler can serve every switch by its key.
                // The complete current set is written out, one flag is replaced and the whole is
                // read back, which keeps the other flags as they are.
                Json current = windowsWorkflowSettingsToJson(model_->state().editorSettings.windowsWorkflows);
                current[key] = on;
                SettingsProfileDocument settings = model_->state().editorSettings;
                settings.windowsWorkflows = readWindowsWorkflowSettings(current);
                changeEditor(std::move(settings));
            });
            lines->addWidget(toggle);
            // field is a C string, so it is compared as a std::string; comparing the pointers
            // would not compare the text. Keys without a sentence, here both shift switches, get
            // an empty text and no label.
            const std::string subtitle = field == std::string("passport_scan_automatic")
                                             ? "Окно сканера откроется после начала создания клиента."
                                         : field == std::string("passport_scan_required")
                                             ? "Без успешно сохранённого скана нового клиента создать нельзя."
                                         : field == std::string("client_photo_verification_automatic")
                                             ? "Фотография всплывает после выбора клиента в новом прокате."
                                         : field == std::string("client_photo_verification_required")
                                             ? "Если у клиента есть фото, прокат нельзя сохранить без подтверждения "
                                               "сверки."
                                             : "";
            if (!subtitle.empty())
                lines->addWidget(
                    scText(sq(subtitle), QString::fromUtf8(element) + QStringLiteral("_subtitle"), 12, 400, true));
        }
        // The shift card ends with a fixed statement and no switch, so the reconciliation appears
        // among the rules without looking like something that can be turned off.
        if (std::string(group.name) == "windows_group_shift") {
            QLabel* locked = scText(QStringLiteral("Кассовая сверка остаётся обязательной"),
                                    QStringLiteral("windows_cash_reconciliation_locked"), 13, 700);
            locked->setProperty("iconName", QStringLiteral("lock"));
            lines->addWidget(locked);
            lines->addWidget(
                scText(QStringLiteral("Её нельзя отключить настройкой: это защита денег и журнала операций."),
                       QStringLiteral("windows_cash_reconciliation_note"), 12, 400, true));
        }
        column->addWidget(card);
    }
    return block;
}

// Builds the actions, the history, the draft cards and the diagnostics. Each handler captures the
// model and not the state, because the flow reads the state when it starts.
QWidget* SettingsControlPanel::buildLower() {
    const SettingsControlState& state = model_->state();
    const bool idle = !state.busy;
    auto* lower = new QWidget;
    auto* column = new QVBoxLayout(lower);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("nurv_settings_actions"));
    auto* row = new WrapLayout(actions, 8);
    SettingsControlHandle model = model_;
    QPushButton* save = makeAppButton(QStringLiteral("Сохранить на этом компьютере"),
                                      QStringLiteral("save_nurv_settings_offline"), AppButtonLook::outlined);
    save->setEnabled(idle);
    connect(save, &QPushButton::clicked, this, [model] { static_cast<void>(saveLocalSettingsDraftFromEditor(model)); });
    row->addWidget(save);
    QPushButton* create = makeAppButton(QStringLiteral("Создать черновик"),
                                        QStringLiteral("create_nurv_settings_draft"), AppButtonLook::filled);
    // Creating needs a loaded head and no conflict, while saving on this computer needs neither.
    // So work can be kept without a connection and sent later.
    create->setEnabled(idle && state.loaded && !settingsControlConflict(state));
    connect(create, &QPushButton::clicked, this, [model] { static_cast<void>(createSettingsDraftFlow(model)); });
    row->addWidget(create);
    // Offered only when there is something to give up: an open local draft or unsaved changes.
    // Otherwise the editor already shows the published values.
    if (state.localDraftOpen || state.unsavedChanges) {
        QPushButton* reset = makeAppButton(QStringLiteral("Вернуться к опубликованным"),
                                           QStringLiteral("reset_nurv_settings_to_server"), AppButtonLook::text);
        reset->setEnabled(idle);
        connect(reset, &QPushButton::clicked, this,
                [model] { static_cast<void>(resetSettingsToPublishedFlow(model)); });
        row->addWidget(reset);
    }
    column->addWidget(actions);
    column->addWidget(
        scText(QStringLiteral("Второй суперадмин не требуется: вы сами проверяете черновик перед публикацией."),
               QStringLiteral("nurv_settings_single_admin_note"), 12, 400, true));
    column->addWidget(buildHistory());
    if (!state.drafts.empty()) {
        column->addWidget(
            scText(QStringLiteral("Согласование изменений"), QStringLiteral("nurv_settings_drafts_title"), 15, 800));
        for (const SettingsControlDraft& draft : state.drafts) column->addWidget(buildDraftCard(draft));
    }
    column->addWidget(buildDiagnostics());
    return lower;
}

// Lists the published versions, each with a button to restore it. The rows are built only while
// the section is open, so a closed one costs a redraw nothing but its heading.
QWidget* SettingsControlPanel::buildHistory() {
    const SettingsControlState& state = model_->state();
    QFrame* panel = scCard(QStringLiteral("settings_publication_history"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 10, 14, 10);
    QPushButton* toggle = makeAppButton(QStringLiteral("История изменений и возврат"),
                                        QStringLiteral("settings_publication_history_toggle"), AppButtonLook::text);
    connect(toggle, &QPushButton::clicked, this, [this] {
        // Whether the section is open belongs to the panel and not to the model, so it survives
        // the rebuild and never counts as an edit. For that reason the redraw is scheduled
        // directly.
        historyOpen_ = !historyOpen_;
        scheduleRender();
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    column->addWidget(scText(state.loaded ? QStringLiteral("Последние 50 опубликованных версий")
                                          : QStringLiteral("Без связи история не обновляется"),
                             QStringLiteral("settings_publication_history_subtitle"), 12, 400, true));
    if (!historyOpen_) return panel;
    // A missing history and an empty one mean different things: the first could not be obtained,
    // the second says that nothing has been published yet.
    if (!state.history) {
        column->addWidget(scText(QStringLiteral("История недоступна: нужна связь и поддержка этой функции сервером."),
                                 QStringLiteral("settings_history_unavailable")));
        return panel;
    }
    if (state.history->empty()) {
        column->addWidget(scText(QStringLiteral("Публикаций пока нет"), QStringLiteral("settings_history_empty")));
        return panel;
    }
    // Reads a field of any kind as text, so an unexpected type does not stop the list: 12 becomes
    // 12, while a missing or null field becomes an empty text.
    const auto textOf = [](const Json& entry, const char* key) {
        const auto it = entry.find(key);
        if (it == entry.end() || it->is_null()) return std::string();
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    SettingsControlHandle model = model_;
    for (std::size_t i = 0; i < state.history->size(); ++i) {
        // A copy, because the restore button keeps the entry and a reload may replace the history
        // while its dialog is open.
        const Json entry = (*state.history)[i];
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("settings_history_%1").arg(i));
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 4, 0, 4);
        auto* texts = new QVBoxLayout;
        texts->addWidget(scText(sq("Версия " + textOf(entry, "revision") + " · " + textOf(entry, "author")),
                                line->objectName() + QStringLiteral("_title"), 13, 700));
        // The moment as people read it; a text that reads as none as it stands.
        const std::string published = textOf(entry, "published_at");
        const std::optional<Instant> publishedAt = parseFlexibleDate(published);
        const std::string when = publishedAt ? formatLocalDateTimeMinutes(*publishedAt) : published;
        texts->addWidget(scText(sq(when + "\n" + textOf(entry, "reason")),
                                line->objectName() + QStringLiteral("_subtitle"), 12, 400, true));
        lineRow->addLayout(texts, 1);
        QPushButton* restore = makeAppButton(QStringLiteral("Сравнить и вернуть"),
                                             line->objectName() + QStringLiteral("_restore"), AppButtonLook::outlined);
        // The version in force can't be restored onto itself. The type is checked before the
        // number is read, so an entry whose revision is not an integer never counts as the current
        // one.
        const bool current = state.publishedHead && entry.contains("revision") &&
                             entry["revision"].is_number_integer() &&
                             entry["revision"].get<std::int64_t>() == state.publishedHead->revision;
        restore->setEnabled(state.loaded && !state.busy && !current);
        connect(restore, &QPushButton::clicked, this,
                [model, entry] { static_cast<void>(restoreSettingsVersionFlow(model, entry)); });
        lineRow->addWidget(restore);
        column->addWidget(line);
    }
    return panel;
}

// Shows one server draft with the steps open to this person. The buttons hold a copy of the draft,
// so the confirmation speaks about the card that was clicked even if the list has been reloaded
// since.
QWidget* SettingsControlPanel::buildDraftCard(const SettingsControlDraft& draft) {
    const SettingsControlState& state = model_->state();
    QFrame* card = scCard(QStringLiteral("nurv_workflow_") + sq(draft.id));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    // The state in bold after its drawn icon: an hourglass, a verified mark, a warning.
    QString stateLine = QStringLiteral("Ожидает проверки");
    // Waiting is the default look, which also covers any state other than approved and stale.
    QIcon stateIcon = appClockIcon();
    if (draft.state == SettingsDraftState::approved) {
        stateLine = QStringLiteral("Проверено — можно публиковать");
        stateIcon = appCheckCircleIcon();
    }
    if (draft.state == SettingsDraftState::stale) {
        stateLine = QStringLiteral("Устарело: опубликованная версия уже изменилась");
        stateIcon = appWarningIcon();
    }
    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(6);
    stateRow->addWidget(drawnIconLabel(stateIcon, currentAppColors().text, 16, card,
                                       card->objectName() + QStringLiteral("_state_icon")),
                        0, Qt::AlignTop);
    stateRow->addWidget(scText(stateLine, card->objectName() + QStringLiteral("_state"), 13, 800), 1);
    column->addLayout(stateRow);
    column->addWidget(
        scText(draft.createdByMe ? QStringLiteral("Создано вами") : QStringLiteral("Создано другим суперадмином"),
               card->objectName() + QStringLiteral("_author"), 12, 400, true));
    column->addWidget(scText(sq("Причина: " + draft.reason), card->objectName() + QStringLiteral("_reason"), 12));
    // Compared with the published settings and not with the editor, so unsaved edits in the form
    // do not alter what the card says about the draft.
    const std::vector<std::string> labels =
        changedSettingLabels(state.publishedSettings, draft.settings, state.profile);
    column->addWidget(scText(labels.empty() ? QStringLiteral("Значения совпадают с текущими.")
                                            : sq("Изменения: " + joinTexts(labels, ", ") + "."),
                             card->objectName() + QStringLiteral("_changes"), 12));
    column->addWidget(scText(sq("Срок действия: до " + formatDateDayMonthYear(draft.expiresAt.toLocal()) + "."),
                             card->objectName() + QStringLiteral("_expiry"), 12, 400, true));
    auto* buttons = new QWidget;
    auto* row = new WrapLayout(buttons, 8);
    SettingsControlHandle model = model_;
    // Both conditions are tested again in approveSettingsDraftFlow. Publishing asks only for
    // canPublish, there as well as here.
    if (draft.canReview && model_->services().superAdmin) {
        QPushButton* review =
            makeAppButton(QStringLiteral("Проверить и одобрить"),
                          QStringLiteral("review_nurv_settings_") + sq(draft.id), AppButtonLook::tonal);
        review->setEnabled(!state.busy);
        connect(review, &QPushButton::clicked, this,
                [model, draft] { static_cast<void>(approveSettingsDraftFlow(model, draft)); });
        row->addWidget(review);
    }
    if (draft.canPublish) {
        QPushButton* publish =
            makeAppButton(QStringLiteral("Опубликовать"), QStringLiteral("publish_nurv_settings_") + sq(draft.id),
                          AppButtonLook::filled);
        publish->setEnabled(!state.busy);
        connect(publish, &QPushButton::clicked, this,
                [model, draft] { static_cast<void>(publishSettingsDraftFlow(model, draft)); });
        row->addWidget(publish);
    }
    QPushButton* how = makeAppButton(QStringLiteral("Как работает публикация"),
                                     card->objectName() + QStringLiteral("_help"), AppButtonLook::text);
    connect(how, &QPushButton::clicked, this, [this] { help("approval_workflow"); });
    row->addWidget(how);
    column->addWidget(buttons);
    return card;
}

// Gathers a few facts for support: profile, revision, checksum and the number of draft cards.
// Before any head is known the revision and the checksum read "нет". Nothing here can be edited.
QWidget* SettingsControlPanel::buildDiagnostics() {
    const SettingsControlState& state = model_->state();
    QFrame* panel = scCard(QStringLiteral("nurv_settings_diagnostics"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 10, 14, 10);
    QPushButton* toggle = makeAppButton(QStringLiteral("Техническая диагностика"),
                                        QStringLiteral("nurv_settings_diagnostics_toggle"), AppButtonLook::text);
    connect(toggle, &QPushButton::clicked, this, [this] {
        diagnosticsOpen_ = !diagnosticsOpen_;
        scheduleRender();
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    column->addWidget(scText(QStringLiteral("Только для передачи разработчику. Ничего вводить не нужно."),
                             QStringLiteral("nurv_settings_diagnostics_subtitle"), 12, 400, true));
    const std::string text =
        "Профиль: " + settingsProfileText(state.profile) + "\nОпубликованная версия: " +
        (state.publishedHead ? std::to_string(state.publishedHead->revision) : std::string("нет")) +
        "\nКонтрольная сумма: " + (state.publishedHead ? state.publishedHead->envelope_sha256 : std::string("нет")) +
        "\nОжидающих карточек: " + std::to_string(state.drafts.size());
    auto* diagnostic = new QPlainTextEdit(sq(text));
    diagnostic->setObjectName(QStringLiteral("nurv_settings_diagnostic_text"));
    diagnostic->setReadOnly(true);
    diagnostic->setFixedHeight(90);
    // Unlike the history, the text is built in any case and only its visibility follows the
    // toggle, so it can be found by name while the section is closed.
    diagnostic->setVisible(diagnosticsOpen_);
    column->addWidget(diagnostic);
    return panel;
}

}  // namespace nurv
