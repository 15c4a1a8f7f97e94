/*
 * Runs the dialogs of the clients section: the acquisition source chooser, the new client form,
 * the debt form and the question before a passport is erased. Each opening function creates its
 * dialog under the caller's window, waits in finishedOf, and reads the answer before the dialog is
 * scheduled for deletion. A window may vanish during the wait, so dialogs are held in QPointer and
 * checked again afterwards; no answer means cancelled or gone. The new client form also runs
 * picture picking and passport scans as coroutines of their own, which apply their end only to a
 * form that is still open. Its checks and its conversion to data are free functions over plain
 * texts, usable without the widgets.
 */
#include "clients/debts/client_debt_creation.h"
#include "clients/records/client_duplicate_phone.h"
#include "clients/screens/common/client_question_dialog.h"
#include "clients/screens/section/client_section_views.h"
#include "clients/screens/section/passport_scan_panel.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/plain_error_text.h"
#include "core/text/russian_phone.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/kit/wrapped_label.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace nurv {

namespace {

QLabel* dialogText(const QString& text, const QString& name, QWidget* parent, int pixels = 13, bool bold = false,
                   std::optional<QColor> color = std::nullopt) {
    // Without a colour the theme's text colour is read at the time of the call, so a label made
    // later follows the theme active then.
    return makeWrappedLabel(text, name, parent, pixels, bold, color.value_or(currentAppColors().text));
}

QLineEdit* dialogField(const QString& placeholder, const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(34);
    return field;
}

// The wait for the dialog's end; the result code, 0 when it is gone.
QCoro::Task<int> finishedOf(QPointer<QDialog> dialog) {
    if (dialog.isNull()) co_return 0;
    // Fitted before opening, so the dialog appears at its final size.
    fitDialogToWrappedText(dialog);
    // open() returns at once, unlike exec(); the coroutine then gives control back to the event
    // loop until finished is emitted.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result;
}

// --- acquisition source chooser ---

class ReferralSourcePicker final : public QDialog {
public:
    // The selection is a title, not a chip index. Clicking a chip stores its title, and refresh
    // then derives all that is shown from options_, selected_ and the custom text.
    ReferralSourcePicker(QWidget* parent, ReferralSourceOptions options, bool editable, ReferralListEditor edit)
        : QDialog(parent), options_(std::move(options)), edit_(std::move(edit)) {
        setObjectName(QStringLiteral("referral-source-chooser"));
        setWindowTitle(QStringLiteral("Откуда о нас узнали?"));
        setModal(true);
        // refresh works out the height of the chip rows from this width, so it has to be fixed
        // before the first refresh.
        setFixedWidth(520);
        setStyleSheet(QStringLiteral("QDialog#referral-source-chooser { background: %1; }")
                          .arg(currentAppColors().surface.name()));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 18, 20, 16);
        column->setSpacing(10);
        column->addWidget(dialogText(QStringLiteral("Откуда о нас узнали?"), QStringLiteral("referral-source-title"),
                                     this, 17, true));
        column->addWidget(
            dialogText(QStringLiteral("Выберите источник перед заполнением карточки и сканированием паспорта."),
                       QStringLiteral("referral-source-lead"), this, 13, false, currentAppColors().textMuted));
        chips_ = new QWidget(this);
        // The layout belongs to chips_ from here on and is reached later as chips_->layout().
        new WrapLayout(chips_, 8);
        column->addWidget(chips_);
        // Both are needed: permission to edit, and an editor to call, since calling an unset one
        // would throw.
        if (editable && edit_) {
            QPushButton* editButton =
                makeAppButton(QStringLiteral("Изменить список"), QStringLiteral("referral-source-edit-list"),
                              AppButtonLook::text, this);
            connect(editButton, &QPushButton::clicked, this, [this] { static_cast<void>(editList()); });
            column->addWidget(editButton, 0, Qt::AlignLeft);
        }
        custom_ = dialogField(QStringLiteral("Свой вариант"), QStringLiteral("referral-source-custom"), this);
        // Typing can make the choice valid or empty, so the state of the continue button is worked
        // out again.
        connect(custom_, &QLineEdit::textChanged, this, [this] { refresh(); });
        column->addSpacing(4);
        column->addWidget(custom_);
        auto* actions = new QHBoxLayout();
        actions->addStretch(1);
        QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("referral-source-cancel"),
                                            AppButtonLook::outlined, this);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        continue_ = makeAppButton(QStringLiteral("Продолжить"), QStringLiteral("referral-source-continue"),
                                  AppButtonLook::filled, this);
        connect(continue_, &QPushButton::clicked, this, [this] {
            // Asked again at the click, so the dialog is never accepted by this button with an
            // empty choice.
            if (!chosen().empty()) accept();
        });
        actions->addWidget(cancel);
        actions->addWidget(continue_);
        column->addLayout(actions);
        // Called only now because refresh uses the custom field and the continue button, which
        // must exist.
        buildChips();
        refresh();
    }

    // Goes through chosenReferralSource for both the button state and the final answer, so the two
    // cannot disagree.
    std::string chosen() const { return chosenReferralSource(options_, selected_, custom_->text().toStdString()); }

private:
    QCoro::Task<void> editList() {
        // The list editor is awaited, and the chooser may be closed meanwhile; after the wait the
        // guarded pointer is tested before any member is used.
        QPointer<ReferralSourcePicker> self(this);
        const std::optional<ReferralSourceOptions> edited = co_await edit_();
        // No edited list leaves the options and the selection as they were.
        if (self.isNull() || !edited) co_return;
        options_ = *edited;
        // The selection is matched against the new list before the chips are rebuilt, since its
        // title may have been changed or removed there.
        selected_ = referralChoiceAfterEdit(options_, selected_);
        buildChips();
        refresh();
    }

    void buildChips() {
        // Deletion is left to the event loop, so a chip is not destroyed while one of its own
        // signals may still be running.
        for (QPushButton* chip : chipButtons_) chip->deleteLater();
        chipButtons_.clear();
        int index = 0;
        for (const std::string& title : options_.titles) {
            auto* chip = new QPushButton(toQString(title), chips_);
            // Names follow the position in the list: the first chip is "referral-source-option-0",
            // and numbering starts over with each rebuild.
            chip->setObjectName(QStringLiteral("referral-source-option-%1").arg(index++));
            chip->setCheckable(true);
            // The title is captured by value, as options_ is replaced after an edit.
            connect(chip, &QPushButton::clicked, this, [this, title] {
                selected_ = title;
                refresh();
                // Comes after refresh, which shows or hides the field; focus moves only when the
                // custom choice made it visible.
                if (custom_->isVisible()) custom_->setFocus();
            });
            chips_->layout()->addWidget(chip);
            chipButtons_.push_back(chip);
        }
    }

    // Brings chips, custom field, continue button and dialog height in line with the current
    // selection. Call it after any change to options_, selected_ or the custom text.
    void refresh() {
        for (QPushButton* chip : chipButtons_) {
            const bool on = selected_ && chip->text().toStdString() == *selected_;
            // A click on a checkable button toggles it, so a second click on the chosen chip would
            // switch it off; setting the state from the selection turns it on again.
            chip->setChecked(on);
            setAppButtonLook(chip, on ? AppButtonLook::filled : AppButtonLook::outlined);
        }
        // The custom field is shown for one title only, and not at all when the options name no
        // custom title.
        const bool custom = selected_ && options_.customTitle && *selected_ == *options_.customTitle;
        custom_->setVisible(custom);
        continue_->setEnabled(!chosen().empty());
        // The wrapped chips take the height of all their rows in the
        // dialog's fixed width, also before it is first shown.
        const QMargins margins = layout()->contentsMargins();
        // With the width of 520 and side margins of 20 each, the rows are laid out for 480 pixels.
        chips_->setMinimumHeight(chips_->layout()->heightForWidth(width() - margins.left() - margins.right()));
        adjustSize();
    }

    ReferralSourceOptions options_;
    ReferralListEditor edit_;
    // Empty until a chip is clicked; no source is chosen in advance.
    std::optional<std::string> selected_;
    QWidget* chips_ = nullptr;
    std::vector<QPushButton*> chipButtons_;
    QLineEdit* custom_ = nullptr;
    QPushButton* continue_ = nullptr;
};

// --- new client form ---

class NewClientDialog final : public QDialog {
public:
    // The form keeps its state in the fields, photoPath_ and pendingScan_. The text fields lead to
    // refresh, while changes of picture or scan lead to redrawPhoto, which replaces the passport
    // panel.
    NewClientDialog(QWidget* parent, NewClientFormInputs inputs) : QDialog(parent), inputs_(std::move(inputs)) {
        setObjectName(QStringLiteral("new-client-form"));
        setWindowTitle(QStringLiteral("Новый клиент"));
        setModal(true);
        // Leaves 48 pixels of the parent window free, within 280 to 720: a window of 1000 gives
        // 720, one of 600 gives 552, and one of 300 gives 280 instead of 252.
        setFixedWidth(parent == nullptr ? 720 : std::max(280, std::min(720, parent->window()->width() - 48)));
        const AppColors& colors = currentAppColors();
        // A window of its own: it takes the active theme (the check box's
        // drawn box among its rules), and its fields and check box the
        // theme's colours, so their texts stay readable in the dark set.
        applyActiveTheme(this);
        // setStyleSheet replaces the whole sheet, so the theme's rules, set just above, are read
        // back and the form's rules added after them.
        setStyleSheet(styleSheet() +
                      QStringLiteral("QDialog#new-client-form { background: %1; } QDialog#new-client-form QCheckBox "
                                     "{ color: %2; } QDialog#new-client-form QLineEdit { background: %1; color: %2; "
                                     "border: 1px solid %3; border-radius: 6px; padding: 0 8px; }")
                          .arg(colors.surface.name(), colors.text.name(), colors.borderStrong.name()));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 18, 20, 16);
        column->setSpacing(10);
        column->addWidget(
            dialogText(QStringLiteral("Новый клиент"), QStringLiteral("new-client-title"), this, 17, true));
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(10);
        // Two columns need a form at least 520 wide, which means a parent window of at least 568;
        // a narrower one puts the fields one below the other.
        const bool pairs = width() >= 520;
        lastName_ = dialogField(QStringLiteral("Фамилия"), QStringLiteral("new-client-last-name"), this);
        firstName_ = dialogField(QStringLiteral("Имя"), QStringLiteral("new-client-first-name"), this);
        middleName_ = dialogField(QStringLiteral("Отчество"), QStringLiteral("new-client-middle-name"), this);
        phone_ = dialogField(QStringLiteral("Номер телефона"), QStringLiteral("new-client-phone"), this);
        auto* phoneBox = new QVBoxLayout();
        phoneBox->setSpacing(2);
        phoneBox->addWidget(phone_);
        phoneHint_ = dialogText(QString(), QStringLiteral("new-client-phone-hint"), this, 12, false, colors.textMuted);
        phoneError_ = dialogText(QString(), QStringLiteral("new-client-phone-error"), this, 12, false, colors.danger);
        phoneBox->addWidget(phoneHint_);
        phoneBox->addWidget(phoneError_);
        if (pairs) {
            grid->addWidget(lastName_, 0, 0);
            grid->addWidget(firstName_, 0, 1);
            // The phone cell is taller because of its hint and error lines; top alignment keeps
            // this field level with the phone field.
            grid->addWidget(middleName_, 1, 0, Qt::AlignTop);
            grid->addLayout(phoneBox, 1, 1);
        } else {
            grid->addWidget(lastName_, 0, 0);
            grid->addWidget(firstName_, 1, 0);
            grid->addWidget(middleName_, 2, 0);
            grid->addLayout(phoneBox, 3, 0);
        }
        column->addLayout(grid);
        auto* source = new QFrame(this);
        source->setObjectName(QStringLiteral("new-client-source"));
        source->setStyleSheet(QStringLiteral("QFrame#new-client-source { background: %1; border: 1px solid %2; "
                                             "border-radius: 8px; }")
                                  .arg(colors.surfaceSubtle.name(), colors.border.name()));
        auto* sourceColumn = new QVBoxLayout(source);
        sourceColumn->addWidget(dialogText(QStringLiteral("Откуда о нас узнали"),
                                           QStringLiteral("new-client-source-title"), source, 13, true));
        sourceColumn->addWidget(
            dialogText(toQString(trimText(inputs_.referralSource)), QStringLiteral("new-client-source-text"), source));
        column->addWidget(source);
        // promo_ stays null when promotions are off, so each later use must test it.
        if (inputs_.promotionsEnabled) {
            promo_ = dialogField(QStringLiteral("Промокод на прокат"), QStringLiteral("new-client-promo"), this);
            column->addWidget(promo_);
            column->addWidget(dialogText(QStringLiteral("Скидка проверяется при оформлении проката."),
                                         QStringLiteral("new-client-promo-hint"), this, 12, false, colors.textMuted));
        }
        clubCard_ = new QCheckBox(QStringLiteral("Оформить клубную карту"), this);
        clubCard_->setObjectName(QStringLiteral("new-client-club-card"));
        column->addWidget(clubCard_);
        column->addWidget(dialogText(QStringLiteral("После добавления клиента покажем QR и одноразовый PIN"),
                                     QStringLiteral("new-client-club-card-hint"), this, 12, false, colors.textMuted));
        // A lasting container that holds the passport area's place in the form while redrawPhoto
        // swaps the panel inside it.
        photoHost_ = new QWidget(this);
        photoHost_->setObjectName(QStringLiteral("new-client-photo-area"));
        auto* photoColumn = new QVBoxLayout(photoHost_);
        photoColumn->setContentsMargins(0, 0, 0, 0);
        column->addWidget(photoHost_);
        notice_ = dialogText(QString(), QStringLiteral("new-client-notice"), this, 13, true, colors.danger);
        notice_->hide();
        column->addWidget(notice_);
        auto* actions = new QHBoxLayout();
        actions->addStretch(1);
        QPushButton* cancel =
            makeAppButton(QStringLiteral("Отмена"), QStringLiteral("new-client-cancel"), AppButtonLook::outlined, this);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        submit_ =
            makeAppButton(QStringLiteral("Добавить"), QStringLiteral("new-client-submit"), AppButtonLook::filled, this);
        // The button is disabled only for a phone that is already known; the other conditions are
        // checked at the click, so the person gets a notice saying what is missing.
        connect(submit_, &QPushButton::clicked, this, [this] { submitNewClientForm(); });
        actions->addWidget(cancel);
        actions->addWidget(submit_);
        column->addLayout(actions);
        for (QLineEdit* field : {lastName_, firstName_, middleName_, phone_})
            connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
        lastName_->setFocus();
        refresh();
        // Needs photoHost_ and its layout, and builds the first panel, which is empty at this
        // point.
        redrawPhoto();
    }

    // Meant to be read after acceptance and before the dialog is deleted.
    NewClientFormResult result() const {
        NewClientFormResult result{newClientFormDataOf(texts(), inputs_), std::nullopt};
        // A running scan is handed over only when the form has no file. The caller needs this
        // handle, because a closed form no longer applies the scan's end.
        if (!result.form.passportScanFile && pendingScan_) result.pendingScan = *pendingScan_;
        return result;
    }

private:
    // One snapshot of the form, used by both the check and the result, so what was checked is what
    // is returned as long as nothing changes in between.
    NewClientFormTexts texts() const {
        NewClientFormTexts texts;
        texts.lastName = lastName_->text().toStdString();
        texts.firstName = firstName_->text().toStdString();
        texts.middleName = middleName_->text().toStdString();
        texts.phone = phone_->text().toStdString();
        if (promo_ != nullptr) texts.promoCode = promo_->text().toStdString();
        texts.clubCard = clubCard_->isChecked();
        texts.photoPath = photoPath_;
        texts.scanPending = pendingScan_.has_value();
        return texts;
    }

    // No value hides the line; an empty text still counts as a notice and leaves it visible.
    void showNotice(const std::optional<std::string>& text) {
        notice_->setText(toQString(text.value_or(std::string())));
        notice_->setVisible(text.has_value());
    }

    // The passport area drawn again from the form's capture state.
    void redrawPhoto() {
        if (photoPanel_ != nullptr) {
            // Out of the tree at once, deleted once the current event is done.
            photoPanel_->hide();
            photoPanel_->setParent(nullptr);
            photoPanel_->deleteLater();
        }
        // The panel gets copies of the state and does not follow later changes, which is why each
        // change has to end in redrawPhoto.
        PassportCapturePanelInputs in;
        in.picture = photoPath_;
        in.scanning = scanning_;
        // Without a picker the camera is offered as unavailable.
        in.cameraAvailable = inputs_.picker != nullptr && inputs_.picker->cameraAvailable();
        // The callbacks hold a guarded pointer and hand it to coroutines that can run longer than
        // the form.
        QPointer<NewClientDialog> self(this);
        PassportImagePicker* picker = inputs_.picker;
        PassportScanner* scanner = inputs_.scanner;
        in.pick = [self, picker](PassportImageSource source) {
            // The task is dropped, as the coroutine reports its result into the form by itself.
            // With no picker the callback does nothing.
            if (picker != nullptr) static_cast<void>(pickNewClientFormPhoto(self, picker, source));
        };
        in.scan = [self, scanner] {
            if (scanner != nullptr) static_cast<void>(startClientFormPassportScan(self, scanner));
        };
        in.scanHint = QStringLiteral("Можно добавить клиента и продолжать оформление.");
        in.emptyTitle = QStringLiteral("Добавьте крупное фото паспорта");
        in.emptyHint = QStringLiteral("Разместите документ так, чтобы фотографию лица было хорошо видно.");
        in.minimumHeight = 260;
        in.maximumHeight = 360;
        // photoPanel_ is overwritten here, so it no longer points to the panel scheduled for
        // deletion above.
        photoPanel_ = buildPassportCapturePanel(std::move(in), photoHost_);
        photoHost_->layout()->addWidget(photoPanel_);
    }

    // Camera or gallery: a picture replaces the pending scan; a failure
    // becomes the notice; no picture changes nothing.
    static QCoro::Task<void> pickNewClientFormPhoto(QPointer<NewClientDialog> self, PassportImagePicker* picker,
                                                    PassportImageSource source) {
        std::optional<std::string> path;
        std::optional<std::string> failure;
        // Copied before the wait: a failure is still logged when the form has been closed
        // meanwhile.
        const FailureLogLine log = self.isNull() ? FailureLogLine() : self->inputs_.log;
        try {
            path = co_await pickImageForPassport(picker, source);
        } catch (const std::exception& error) {
            failure = personRefusalShown(error, "new_client_form:picker_failed", log);
        } catch (...) {
            // An exception of unknown type has no text to show, so the notice will be the prefix
            // alone.
            failure = std::string();
        }
        if (self.isNull()) co_return;
        // A failure returns before the state is touched: an earlier picture or a running scan
        // stays in place.
        if (failure) {
            self->showNotice(
                (source == PassportImageSource::camera ? kCameraOpenFailedPrefix : kGalleryOpenFailedPrefix) +
                *failure);
            co_return;
        }
        if (!path) co_return;
        self->photoPath_ = *path;
        // Dropping the handle does not stop the scan; it makes finishPassportScan ignore the
        // scan's end, so a late file cannot replace this picture.
        self->pendingScan_.reset();
        self->scanning_ = false;
        self->showNotice(std::nullopt);
        self->redrawPhoto();
    }

    // The background scan: pending at once; finishPassportScan applies its
    // end.
    static QCoro::Task<void> startClientFormPassportScan(QPointer<NewClientDialog> self, PassportScanner* scanner) {
        // Copies of this handle go to the form and to finishPassportScan, which later compares
        // them to tell whether this scan is still the current one.
        PendingPassportScan run;
        static_cast<void>(completeFrom(scanner->scanDocument(), run));
        self->pendingScan_ = run;
        // The old picture goes at once. If the form is submitted during the scan, it reports a
        // scan in progress and not the former file.
        self->photoPath_.reset();
        self->scanning_ = true;
        self->showNotice(std::nullopt);
        self->redrawPhoto();
        co_await finishPassportScan(self, run);
    }

    // One scan's end, applied only while the form is open and the scan is
    // still its pending one (a newer scan or a picture replaces it).
    static QCoro::Task<void> finishPassportScan(QPointer<NewClientDialog> self, PendingPassportScan run) {
        std::optional<std::string> path;
        std::optional<std::string> failure;
        // Taken before the wait for the same reason as in picking: the form may be gone when the
        // scan fails.
        const FailureLogLine log = self.isNull() ? FailureLogLine() : self->inputs_.log;
        try {
            path = co_await run;
        } catch (...) {
            // Catches everything, including types outside std::exception, and passes the live
            // exception on to be put into words.
            failure = scanFailureShown(std::current_exception(), "new_client_form:scan_failed", log);
        }
        // Example: scan A runs and the person picks a picture, so pendingScan_ is empty and A's
        // end is ignored. If scan B was started instead, pendingScan_ is set but differs from A,
        // and A is ignored as well.
        if (self.isNull() || !self->pendingScan_ || !self->pendingScan_->sameAs(run)) co_return;
        // Cleared for success, failure and cancelling alike, so the form does not go on counting a
        // finished scan as pending.
        self->pendingScan_.reset();
        self->scanning_ = false;
        if (failure) {
            self->showNotice(kScannerStartFailedPrefix + *failure);
        } else if (path && !isBlank(*path)) {
            self->photoPath_ = trimText(*path);
            self->showNotice(std::nullopt);
        } else {
            // No path and a blank path both mean that the scan brought no document.
            self->showNotice(std::string(kPassportScanCancelled));
        }
        // Needed in all three cases, because the panel still shows the scan as running.
        self->redrawPhoto();
    }

    void refresh() {
        const std::string phone = phone_->text().toStdString();
        phoneHint_->setText(toQString(newClientPhoneHint(phone)));
        // Searched again at each change of the text, so the refusal appears and goes away while
        // the person types.
        const std::optional<ClientRecord> known = findClientByPhone(inputs_.knownClients, phone);
        phoneError_->setText(known ? toQString(duplicateClientPhoneText(*known)) : QString());
        phoneError_->setVisible(known.has_value());
        // Only a known phone blocks the button here; an incomplete number is left to the check at
        // submission.
        submit_->setEnabled(!known);
    }

    void submitNewClientForm() {
        // The first failed condition becomes the notice and the form stays open with its contents.
        if (const std::optional<std::string> notice = checkNewClientForm(texts(), inputs_)) {
            showNotice(notice);
            return;
        }
        // Ends the wait in finishedOf with Accepted; runNewClientForm then reads result().
        accept();
    }

    NewClientFormInputs inputs_;
    QLineEdit* lastName_ = nullptr;
    QLineEdit* firstName_ = nullptr;
    QLineEdit* middleName_ = nullptr;
    QLineEdit* phone_ = nullptr;
    // Null when promotions are off.
    QLineEdit* promo_ = nullptr;
    QCheckBox* clubCard_ = nullptr;
    QLabel* phoneHint_ = nullptr;
    QLabel* phoneError_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* submit_ = nullptr;
    QWidget* photoHost_ = nullptr;
    // The panel now shown inside photoHost_, replaced as a whole by redrawPhoto.
    QWidget* photoPanel_ = nullptr;
    // Never set together with pendingScan_: a picture drops the scan, a new scan drops the
    // picture, and a finished scan is cleared before its file is stored.
    std::optional<std::string> photoPath_;
    std::optional<PendingPassportScan> pendingScan_;
    // Changes together with pendingScan_: true while one is held, false otherwise.
    bool scanning_ = false;
};

// --- debt dialog ---

class ClientDebtDialog final : public QDialog {
public:
    // Accepts only when both the amount and the reason can be read. The texts are then returned as
    // typed; turning them into values is left to the caller.
    ClientDebtDialog(QWidget* parent, const ClientRecord& client, std::vector<InventoryItemRecord> choices)
        : QDialog(parent), choices_(std::move(choices)) {
        setObjectName(QStringLiteral("client-debt-dialog"));
        setWindowTitle(QStringLiteral("Добавить долг клиенту"));
        setModal(true);
        setFixedWidth(480);
        const AppColors& colors = currentAppColors();
        setStyleSheet(QStringLiteral("QDialog#client-debt-dialog { background: %1; }").arg(colors.surface.name()));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 18, 20, 16);
        column->setSpacing(10);
        column->addWidget(
            dialogText(QStringLiteral("Добавить долг клиенту"), QStringLiteral("client-debt-title"), this, 17, true));
        // A name of spaces only is treated as no name and replaced by the wording below.
        const std::string name = trimText(clientDisplayName(client));
        column->addWidget(dialogText(name.empty() ? QStringLiteral("Клиент без имени") : toQString(name),
                                     QStringLiteral("client-debt-client"), this, 14, true));
        amount_ = dialogField(QStringLiteral("Сумма долга, ₽"), QStringLiteral("client-debt-amount"), this);
        // A hint for on-screen keyboards; it does not limit what can be typed, so the amount is
        // still checked at submission.
        amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        column->addWidget(dialogText(QStringLiteral("Сумма долга, ₽"),
                                     QStringLiteral("client-debt-amount-label"), this, 12, false, colors.textMuted));
        column->addWidget(amount_);
        // Each refusal right under its field, in the amount reader's words;
        // the dialog stays open until both read.
        amountError_ = makeFieldRefusalLine(QStringLiteral("client-debt-amount-error"), this);
        keepFieldRefusalRoom(amountError_);
        followFieldRefusal(amount_, amountError_, clientDebtAmountRefusal);
        column->addWidget(amountError_);
        column->addWidget(dialogText(QStringLiteral("Причина"), QStringLiteral("client-debt-reason-label"), this, 12,
                                     false, colors.textMuted));
        reason_ = new QPlainTextEdit(this);
        reason_->setObjectName(QStringLiteral("client-debt-reason"));
        reason_->setPlaceholderText(QStringLiteral("Например: после возврата обнаружена поломка"));
        // Heights follow the font: with a line spacing of 18 pixels the box is between 52 and 88
        // high, room for two to four lines.
        const int line = reason_->fontMetrics().lineSpacing();
        reason_->setMinimumHeight(line * 2 + 16);
        reason_->setMaximumHeight(line * 4 + 16);
        column->addWidget(reason_);
        reasonError_ = makeFieldRefusalLine(QStringLiteral("client-debt-reason-error"), this);
        keepFieldRefusalRoom(reasonError_);
        connect(reason_, &QPlainTextEdit::textChanged, this, [this] {
            // While the refusal line is hidden, typing does not bring it up; once it is shown, it
            // is worked out anew at each change.
            if (!reasonError_->isHidden())
                showFieldRefusal(reasonError_, clientDebtReasonRefusal(reason_->toPlainText().toStdString()));
        });
        column->addWidget(reasonError_);
        // Without choices the combo box is not made and inventory_ stays null.
        if (!choices_.empty()) {
            column->addWidget(dialogText(QStringLiteral("Связать с инвентарём"),
                                         QStringLiteral("client-debt-inventory-label"), this, 12, false,
                                         colors.textMuted));
            inventory_ = new QComboBox(this);
            inventory_->setObjectName(QStringLiteral("client-debt-inventory"));
            // Takes index 0, so choice number i of the vector stands at index i + 1 of the box.
            inventory_->addItem(QStringLiteral("Без привязки"));
            // Long names are cut to 380 pixels for display only; the answer finds the record by
            // its index, not by this text.
            const QFontMetrics metrics(inventory_->font());
            for (const InventoryItemRecord& item : choices_)
                inventory_->addItem(metrics.elidedText(toQString(item.name), Qt::ElideRight, 380));
            column->addWidget(inventory_);
        }
        auto* actions = new QHBoxLayout();
        actions->addStretch(1);
        QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("client-debt-cancel"),
                                            AppButtonLook::outlined, this);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        QPushButton* submit = makeAppButton(QStringLiteral("Добавить долг"), QStringLiteral("client-debt-submit"),
                                            AppButtonLook::filled, this);
        connect(submit, &QPushButton::clicked, this, [this] {
            // Both checks run before their results are combined. Joined directly with &&, a bad
            // amount would skip the second one and the reason's refusal would not be shown.
            const bool amountReads =
                showFieldRefusal(amountError_, clientDebtAmountRefusal(amount_->text().toStdString()));
            const bool reasonReads =
                showFieldRefusal(reasonError_, clientDebtReasonRefusal(reason_->toPlainText().toStdString()));
            if (amountReads && reasonReads) accept();
        });
        actions->addWidget(cancel);
        actions->addWidget(submit);
        column->addLayout(actions);
        amount_->setFocus();
    }

    ClientDebtDialogAnswer answer() const {
        ClientDebtDialogAnswer answer;
        answer.amountText = amount_->text().toStdString();
        answer.reasonText = reason_->toPlainText().toStdString();
        // Index 0 means no link, and -1 means nothing selected; neither gives an inventory item.
        // Index 2 gives choices_[1], which holds only while the box and choices_ keep the same
        // order.
        if (inventory_ != nullptr && inventory_->currentIndex() > 0)
            answer.inventory = choices_[static_cast<std::size_t>(inventory_->currentIndex() - 1)];
        return answer;
    }

private:
    std::vector<InventoryItemRecord> choices_;
    QLineEdit* amount_ = nullptr;
    QLabel* amountError_ = nullptr;
    QPlainTextEdit* reason_ = nullptr;
    QLabel* reasonError_ = nullptr;
    QComboBox* inventory_ = nullptr;
};

}  // namespace

QCoro::Task<std::optional<std::string>> openReferralSourceDialog(QPointer<QWidget> context,
                                                                 ReferralSourceOptions options, bool editable,
                                                                 ReferralListEditor edit) {
    // With the calling widget gone there is no window to open on, which counts as cancelled.
    if (context.isNull()) co_return std::nullopt;
    // The window is the dialog's parent and deletes it when it is destroyed itself; the QPointer
    // notices that during the wait.
    QPointer<ReferralSourcePicker> dialog(
        new ReferralSourcePicker(context->window(), std::move(options), editable, std::move(edit)));
    const int result = co_await finishedOf(QPointer<QDialog>(dialog.data()));
    if (dialog.isNull()) co_return std::nullopt;
    std::optional<std::string> chosen;
    // Read while the dialog still exists, and only when it was accepted; any other end returns no
    // source.
    if (result == QDialog::Accepted) chosen = dialog->chosen();
    dialog->deleteLater();
    co_return chosen;
}

// The preview uses the same normalising as newClientFormDataOf, so the number shown is the one
// that the form returns.
std::string newClientPhoneHint(const std::string& phoneText) {
    const std::string normalized = normalizeRussianPhone(phoneText);
    // A text that normalising leaves alone, apart from spaces around it, gets the general format
    // hint, as there is no change to announce.
    if (normalized == trimText(phoneText)) return "Единый формат: +7XXXXXXXXXX";
    return "Будет сохранен как " + normalized;
}

// Returns the first refusal in a fixed order: names, phone format, known phone, passport scan. No
// value means that the form may be submitted.
std::optional<std::string> checkNewClientForm(const NewClientFormTexts& texts, const NewClientFormInputs& inputs) {
    if (trimText(texts.lastName).empty() || trimText(texts.firstName).empty()) return "Введите фамилию и имя";
    // Normalised first, so other ways of writing the number pass if they lead to a valid one.
    if (!isValidRussianPhone(normalizeRussianPhone(texts.phone))) return "Введите телефон в формате +7XXXXXXXXXX";
    // The button is already disabled for a known phone; the check here also covers a caller that
    // uses this function without the dialog.
    if (const std::optional<ClientRecord> known = findClientByPhone(inputs.knownClients, texts.phone))
        return duplicateClientPhoneText(*known);
    // A scan still running satisfies the requirement, so the client can be added before the scan
    // ends. A path made of spaces does not.
    if (inputs.passportScanRequired && isBlank(texts.photoPath.value_or(std::string())) && !texts.scanPending)
        return "Скан паспорта обязателен для создания клиента";
    return std::nullopt;
}

NewClientFormData newClientFormDataOf(const NewClientFormTexts& texts, const NewClientFormInputs& inputs) {
    NewClientFormData data;
    data.lastName = trimText(texts.lastName);
    data.firstName = trimText(texts.firstName);
    data.middleName = trimText(texts.middleName);
    data.phone = normalizeRussianPhone(texts.phone);
    // The trimmed text as typed is kept beside the normalised number.
    data.typedPhone = trimText(texts.phone);
    data.referralSource = trimText(inputs.referralSource);
    // A path of spaces only becomes empty and leaves passportScanFile unset.
    const std::string photo = trimText(texts.photoPath.value_or(std::string()));
    if (!photo.empty()) data.passportScanFile = photo;
    // A file outranks a pending scan: with both given, the scan is not reported as in progress.
    data.passportScanInProgress = photo.empty() && texts.scanPending;
    data.clubCardRequested = texts.clubCard;
    // With promotions on, " spring " becomes "SPRING"; with promotions off the code is empty
    // whatever the texts hold.
    data.registrationPromoCode = inputs.promotionsEnabled ? toUpperText(trimText(texts.promoCode)) : std::string();
    return data;
}

QCoro::Task<std::optional<NewClientFormResult>> runNewClientForm(QPointer<QWidget> context,
                                                                 NewClientFormInputs inputs) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<NewClientDialog> dialog(new NewClientDialog(context->window(), std::move(inputs)));
    // The form stays open across failed submissions; this wait ends when it is accepted, cancelled
    // or closed.
    const int result = co_await finishedOf(QPointer<QDialog>(dialog.data()));
    if (dialog.isNull()) co_return std::nullopt;
    std::optional<NewClientFormResult> data;
    // Copies the texts and a pending scan out of the form before it is deleted below.
    if (result == QDialog::Accepted) data = dialog->result();
    dialog->deleteLater();
    co_return data;
}

// The client and the choices are taken by value, since the caller's objects may change or go away
// while the dialog is open.
QCoro::Task<std::optional<ClientDebtDialogAnswer>> buildClientDebtDialog(QPointer<QWidget> context, ClientRecord client,
                                                                         std::vector<InventoryItemRecord> choices) {
    if (context.isNull()) co_return std::nullopt;
    QPointer<ClientDebtDialog> dialog(new ClientDebtDialog(context->window(), client, std::move(choices)));
    const int result = co_await finishedOf(QPointer<QDialog>(dialog.data()));
    if (dialog.isNull()) co_return std::nullopt;
    std::optional<ClientDebtDialogAnswer> answer;
    // An accepted dialog has passed both field checks; without acceptance the typed texts are
    // dropped.
    if (result == QDialog::Accepted) answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}

// Names the client and states the consequence on all devices, so the person can see whose passport
// is about to be erased.
std::string passportClearQuestionText(const ClientRecord& client) {
    return "У клиента «" + clientDisplayName(client) +
           "» паспорт заполнен. Поле пустое — после сохранения паспорт будет стёрт на всех устройствах. "
           "Суперадминистраторы получат об этом уведомление.";
}

QCoro::Task<bool> askPassportClearing(QPointer<QWidget> context, ClientRecord client) {
    // No window to ask on means no consent.
    if (context.isNull()) co_return false;
    ClientQuestion question{QStringLiteral("Стереть паспорт клиента?"), toQString(passportClearQuestionText(client)),
                            QStringLiteral("Оставить паспорт"), QStringLiteral("Стереть"), true};
    // The holder gives up the dialog here; from now on the parent window or the deleteLater below
    // deletes it.
    QPointer<QDialog> dialog = buildClientQuestionDialog(question, context->window()).release();
    dialog->setObjectName(QStringLiteral("client-passport-clear-dialog"));
    // The shared question dialog names its button in a general way; the new name tells this
    // question's button apart.
    if (auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("clientQuestionConfirm")))
        confirm->setObjectName(QStringLiteral("client-passport-clear-confirm"));
    const int result = co_await finishedOf(dialog);
    if (dialog) dialog->deleteLater();
    // Only an explicit confirmation gives true. Cancelling, closing, or losing the dialog, which
    // finishedOf reports as 0, all keep the passport.
    co_return result == QDialog::Accepted;
}

}  // namespace nurv
