/*
 * Builds the partner terms dialog and runs its save as a coroutine. The shared PartnerFormState is
 * the single source of truth: edits are copied into it by readFields, and refresh derives messages
 * and enabled controls from it. Saving validates the state, submits it, and accepts the dialog
 * only when the state reports success. The state is shared because a running save can outlive the
 * window, so the dialog is reached through QPointer after each wait. While the state is busy,
 * editing and closing are blocked.
 */
#include "partners/screens/new_partner_form.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/screens/open_new_partner_form.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_view_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

// Static because it runs before the base class exists: BrandedDialog needs the finished body and
// buttons as constructor arguments. The two buttons are not put in the body's layout; they are
// handed to the base separately.
NewPartnerForm::Widgets NewPartnerForm::makeWidgets(const PartnerFormState& form, bool newPartner) {
    const AppColors& colors = currentAppColors();
    Widgets w;
    QVBoxLayout* layout = nullptr;
    w.body = cashDialogColumn(layout);
    layout->addWidget(partnerFieldCaption(QStringLiteral("Название партнёра")));
    w.name = new QLineEdit(partnerQText(form.name));
    w.name->setObjectName(QStringLiteral("partner-form-name"));
    layout->addWidget(w.name);
    w.nameError = partnerFieldMessage(QStringLiteral("partner-form-name-error"));
    layout->addWidget(w.nameError);
    layout->addWidget(partnerFieldCaption(QStringLiteral("Доля от оплаченного проката, %")));
    w.share = new QLineEdit(partnerQText(form.share));
    w.share->setObjectName(QStringLiteral("partner-form-share"));
    w.share->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(w.share);
    QLabel* hint = cashTextLabel(QStringLiteral("От 0 до 100%, до двух знаков после запятой"),
                                 QStringLiteral("partner-form-share-hint"), colors.textSecondary, 12);
    // Caps the hint at two lines of its own font plus two pixels.
    hint->setMaximumHeight(2 * hint->fontMetrics().lineSpacing() + 2);
    layout->addWidget(hint);
    w.shareError = partnerFieldMessage(QStringLiteral("partner-form-share-error"));
    layout->addWidget(w.shareError);
    layout->addWidget(cashTextLabel(QStringLiteral("После скидок и возвратов. Залог, ремонт и ущерб не включаются. "
                                                   "Новая доля применяется к новым предложениям; прежние условия "
                                                   "сохраняются."),
                                    QStringLiteral("partner-form-note"), colors.textSecondary, 13));
    // For a new partner w.active stays null, so each later use of the switch must test the pointer
    // first.
    if (!newPartner) {
        w.active = new QCheckBox(QStringLiteral("Партнёр активен"));
        w.active->setObjectName(QStringLiteral("partner-form-active"));
        w.active->setChecked(form.active);
        layout->addWidget(w.active);
    }
    w.error = cashTextLabel(QString(), QStringLiteral("partner-form-error"), colors.danger, 13);
    layout->addWidget(w.error);
    w.progress = partnerBusyBar(QStringLiteral("partner-form-progress"));
    layout->addWidget(w.progress);
    w.cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("partner-form-cancel"), AppButtonLook::text);
    w.save = makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("partner-form-save"), AppButtonLook::filled);
    return w;
}

// The pointer is copied, not moved, into the private constructor: argument evaluation order is
// unspecified, and a move could empty it before makeWidgets reads *form.
NewPartnerForm::NewPartnerForm(std::shared_ptr<PartnerFormState> form, bool newPartner, QWidget* parent)
    : NewPartnerForm(form, newPartner, makeWidgets(*form, newPartner), parent) {}

NewPartnerForm::NewPartnerForm(std::shared_ptr<PartnerFormState> form, bool newPartner, Widgets widgets,
                               QWidget* parent)
    : BrandedDialog(
          BrandedDialogParts{newPartner ? QStringLiteral("Новый партнёр") : QStringLiteral("Условия партнёра"),
                             QString(),
                             appCardIcon(),
                             widgets.body,
                             {widgets.cancel, widgets.save},
                             std::nullopt},
          parent),
      form_(std::move(form)),
      w_(widgets) {
    setObjectName(QStringLiteral("new-partner-form"));
    setWindowTitle(newPartner ? QStringLiteral("Новый партнёр") : QStringLiteral("Условия партнёра"));
    setModal(true);
    // A new partner is always active: the switch is not offered.
    if (newPartner) form_->active = true;
    // The save gets a guarded pointer instead of this, because it may resume after the dialog has
    // been destroyed.
    QPointer<NewPartnerForm> self(this);
    connect(w_.cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(w_.save, &QPushButton::clicked, this, [self] { static_cast<void>(runNewPartnerFormSave(self)); });
    for (QLineEdit* edit : {w_.name, w_.share})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            readFields();
            refresh();
        });
    if (w_.active) connect(w_.active, &QCheckBox::toggled, this, [this] { readFields(); });
    refresh();
}

// A save in progress may still hold the shared state, and this flag tells it that the form is
// gone.
NewPartnerForm::~NewPartnerForm() { form_->mounted = false; }

// Cancel, Escape and the window's close button all arrive here, so this one test keeps the dialog
// open while a save runs.
void NewPartnerForm::reject() {
    if (form_->busy) return;
    BrandedDialog::reject();
}

void NewPartnerForm::readFields() {
    // The state must not change under a running save, so edits are not copied into it while busy.
    if (form_->busy) return;
    form_->name = w_.name->text().toStdString();
    form_->share = w_.share->text().toStdString();
    if (w_.active) form_->active = w_.active->isChecked();
}

// Can be called at any time, as it rebuilds everything from the state. Field messages stay hidden
// until the first attempt to save, so an untouched new form does not open with errors; the general
// error is shown regardless.
void NewPartnerForm::refresh() {
    const PartnerFormState& form = *form_;
    const PartnerFormErrors errors = validatePartnerForm(form);
    setPartnerMessage(w_.nameError, fieldErrorsShown_ ? errors.name.value_or("") : "");
    setPartnerMessage(w_.shareError, fieldErrorsShown_ ? errors.share.value_or("") : "");
    setPartnerMessage(w_.error, form.error.value_or(""));
    w_.progress->setVisible(form.busy);
    w_.name->setEnabled(!form.busy);
    w_.share->setEnabled(!form.busy);
    if (w_.active) w_.active->setEnabled(!form.busy);
    w_.cancel->setEnabled(!form.busy);
    w_.save->setEnabled(!form.busy);
    // Runs last, because messages that have just appeared change the height the content needs.
    growToContent();
}

QCoro::Task<void> runNewPartnerFormSave(QPointer<NewPartnerForm> dialog) {
    if (dialog.isNull()) co_return;
    // This copy keeps the state alive to the end of the coroutine even if the dialog, which owns
    // another reference, is deleted meanwhile.
    const std::shared_ptr<PartnerFormState> form = dialog->form();
    // A second click during a running save ends here, so one form does not submit twice at once.
    if (form->busy) co_return;
    // Has to come before the check, so that validation sees what the fields hold now.
    dialog->readFields();
    dialog->showFieldErrors(true);
    if (validatePartnerForm(*form).any()) {
        dialog->refresh();
        co_return;
    }
    // A QCoro task starts running when it is called, up to its first suspension. Refreshing before
    // the await therefore shows the state the submit has already set, such as busy, while the
    // request is under way.
    QCoro::Task<void> submit = submitPartnerForm(form);
    dialog->refresh();
    co_await std::move(submit);
    // The dialog may have been deleted during the wait, so it is tested again before use.
    if (dialog.isNull()) co_return;
    // closedWith is compared with true explicitly: both an empty value and false leave the dialog
    // open, and the last refresh shows the error and enables the fields again.
    if (form->closedWith == true) {
        dialog->accept();
        co_return;
    }
    dialog->refresh();
}

QCoro::Task<bool> showNewPartnerForm(QPointer<QWidget> parent, std::shared_ptr<PartnerFormState> form,
                                     bool newPartner) {
    if (parent.isNull()) co_return false;
    auto dialog = std::make_unique<NewPartnerForm>(std::move(form), newPartner);
    const int result = co_await runPartnerDialog(parent, std::move(dialog), 480);
    // Closing by Cancel or Escape gives a result other than Accepted and so returns false.
    co_return result == QDialog::Accepted;
}

QCoro::Task<void> openNewPartnerForm(QPointer<QWidget> parent, PartnerFormOpening opening,
                                     std::optional<PartnerProfile> partner) {
    if (!opening.showForm) {
        // Worked out before partner is moved from below, and captured by value because the
        // callback runs later. The captured parent is a guarded pointer, so a window closed in
        // between makes showNewPartnerForm return false.
        const bool newPartner = !partner.has_value();
        opening.showForm = [parent, newPartner](std::shared_ptr<PartnerFormState> form) {
            return showNewPartnerForm(parent, std::move(form), newPartner);
        };
    }
    co_await openPartnerForm(std::move(opening), std::move(partner));
}

}  // namespace nurv
