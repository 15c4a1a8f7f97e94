/*
 * Shows one signed agreement that was already read, and exports it as plain text. The constructor
 * builds the body from the read result and then keeps that result, so a saved copy comes from the
 * same data as the screen. Saving runs through hooks: the ones the caller left unset are filled on
 * each click, then the export text is made, and only then does the saving call start. The
 * coroutine at the end passes the finished view to the dialog runner and waits for it.
 */
#include "partners/screens/partner_agreement_view.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "core/json/lenient_values.h"
#include "partners/model/partner_agreement_export.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_view_parts.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/system_save_file_dialog.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Used both for the fixed width in the constructor and for the width given to runPartnerDialog, so
// the two stay equal.
constexpr int kAgreementViewWidth = 820 + 2 * kBrandedDialogEdge;

QWidget* agreementViewBody(const PartnerAgreementReadResult& result) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* column = cashDialogColumn(layout);
    // What was checked is the server's receipt and the digest, not a
    // signature: the line says no more.
    layout->addWidget(partnerIconRow(partnerCheckIcon(colors.success),
                                     result.fromSavedCopy
                                         ? QStringLiteral("Сохранённая подписанная копия")
                                         : QStringLiteral("Квитанция подписания и контрольная сумма проверены"),
                                     QString(), QStringLiteral("agreement-view-source")));
    layout->addWidget(cashTextLabel(partnerQText(signedAgreementVersionLine(result)),
                                    QStringLiteral("agreement-view-version"), colors.textSecondary, 13));
    layout->addWidget(partnerDivider());
    // A missing "document" becomes an empty object, so the lookups below give null instead of
    // throwing. Null or non-string text is then shown as an empty string.
    const Json document = result.document.value("document", Json::object());
    const Json text = document.value("text", Json());
    layout->addWidget(partnerSelectableText(partnerQText(text.is_string() ? text.get<std::string>() : ""),
                                            QStringLiteral("agreement-view-text"), 150));
    layout->addWidget(partnerDivider());
    layout->addWidget(cashTextLabel(QStringLiteral("Имущество и реквизиты на момент подписания"),
                                    QStringLiteral("agreement-view-heading"), colors.text, 14, 700));
    // Without an array here no bike rows are added and the rest of the body still follows. An
    // element that is not an object gets a null number and so reads "№ —". The row names count
    // positions from 0, not inventory numbers, so two bikes with the same number still get
    // different names.
    const Json bikes = document.value("bikes", Json());
    if (bikes.is_array()) {
        int n = 0;
        for (const Json& bike : bikes) {
            const Json number = bike.is_object() ? bike.value("inventory_number", Json()) : Json();
            const QString numberText = number.is_null() ? QStringLiteral("—") : partnerQText(jsonTextForm(number));
            const Json name = bike.is_object() ? bike.value("name", Json()) : Json();
            layout->addWidget(partnerIconRow(pickerBikeIcon(colors.textSecondary, 20), partnerQText(jsonTextForm(name)),
                                             QStringLiteral("№ ") + numberText,
                                             QStringLiteral("agreement-view-bike-%1").arg(n++)));
        }
    }
    layout->addWidget(partnerSelectableText(partnerQText(signedAgreementRequisitesText(result)),
                                            QStringLiteral("agreement-view-requisites")));
    layout->addWidget(
        partnerSelectableText(QStringLiteral("SHA-256: ") + partnerQText(result.agreement.document_sha256),
                              QStringLiteral("agreement-view-digest")));
    // Takes up the spare height when the content is shorter than the 620 px scroll area, so the
    // rows stay together at the top.
    layout->addStretch(1);
    QScrollArea* scroll = cashScrollArea(column);
    // As wide as the dialog, which a narrow window narrows: the text wraps
    // inside it.
    scroll->setFixedHeight(620);
    return scroll;
}

}  // namespace

// The base class is initialized before the members, so agreementViewBody reads `result` while it
// is still whole; the move into result_ comes after. The body keeps no link to result_.
PartnerAgreementView::PartnerAgreementView(PartnerAgreementReadResult result,
                                           std::optional<ContractSaveHooks> saveHooks, QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Подписанный партнёрский договор"),
                                       QString(),
                                       partnerCheckIcon(currentAppColors().primary),
                                       agreementViewBody(result),
                                       {makeAppButton(QStringLiteral("Сохранить копию"),
                                                      QStringLiteral("agreement-view-save"), AppButtonLook::outlined),
                                        makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("agreement-view-close"),
                                                      AppButtonLook::filled)},
                                       std::nullopt},
                    parent),
      result_(std::move(result)),
      saveHooks_(std::move(saveHooks)) {
    setObjectName(QStringLiteral("partner-agreement-view"));
    // The 820 px column and the frame's edges: wider than the other dialogs.
    setFixedWidth(kAgreementViewWidth);
    setWindowTitle(QStringLiteral("Подписанный партнёрский договор"));
    setModal(true);
    // The buttons are created inside the base initializer and found again by object name. The
    // names here must match the ones given there, since the pointers are used without a null
    // check.
    auto* save = findChild<QPushButton*>(QStringLiteral("agreement-view-save"));
    save->setIcon(tintedIcon(appDownloadIcon(), currentAppColors().primary, 18));
    connect(save, &QPushButton::clicked, this, [this] { saveSignedAgreementCopy(); });
    connect(findChild<QPushButton*>(QStringLiteral("agreement-view-close")), &QPushButton::clicked, this,
            [this] { reject(); });
}

void PartnerAgreementView::saveSignedAgreementCopy() {
    // Works on a copy, so the defaults filled in below last for this call only and saveHooks_
    // stays as the caller gave it.
    ContractSaveHooks hooks = saveHooks_.value_or(ContractSaveHooks{});
    // Declared outside the branch so that the file dialog behind choosePath lives until the method
    // returns, past the saving call.
    std::unique_ptr<SystemSaveFileDialog> system;
    if (!hooks.choosePath) {
        system = std::make_unique<SystemSaveFileDialog>(this);
        hooks.choosePath = choosePathThrough(*system);
    }
    if (!hooks.showFailure) {
        // The hooks hold a QPointer rather than `this`, so a call after the view is destroyed does
        // nothing. The failure dialog also needs the view to be visible; the saved message needs
        // only that it exists.
        QPointer<PartnerAgreementView> self(this);
        hooks.showFailure = [self](const std::string&, const std::string&, const std::string&) {
            if (!self.isNull() && self->isVisible()) agreementSaveFailedDialog(self);
        };
    }
    if (!hooks.showSaved) {
        QPointer<PartnerAgreementView> self(this);
        hooks.showSaved = [self](const std::string& text) {
            if (!self.isNull()) showHostMessage(self, Clock::system(), "agreement-view-saved", text);
        };
    }
    std::string text;
    // An export that throws is reported through the same failure hook, with empty strings because
    // there are no details to pass, and saveSignedPartnerContract is not reached.
    try {
        text = signedAgreementExportText(result_);
    } catch (...) {
        hooks.showFailure({}, {}, {});
        return;
    }
    saveSignedPartnerContract(hooks, std::to_string(result_.agreement.version), text);
}

void agreementSaveFailedDialog(QWidget* parent) {
    auto* ok =
        makeAppButton(QStringLiteral("Понятно"), QStringLiteral("agreement-save-failed-ok"), AppButtonLook::filled);
    QLabel* text = cashTextLabel(
        QStringLiteral("Выбери другую папку и повтори. Подписанный договор остаётся доступен в программе."),
        QStringLiteral("agreement-save-failed-text"), currentAppColors().text, 13);
    BrandedDialog* dialog = makeBrandedDialog(parent, QStringLiteral("Не удалось сохранить файл"),
                                              QStringLiteral("agreement-save-failed"), text, {ok});
    // No caller keeps the dialog, so it deletes itself on closing. open() returns at once, so the
    // save method does not wait for the operator's answer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
}

// The view is made without a parent and its ownership moves to runPartnerDialog, which gets the
// parent separately.
QCoro::Task<void> showPartnerAgreementView(QPointer<QWidget> parent, PartnerAgreementReadResult result,
                                           std::optional<ContractSaveHooks> saveHooks) {
    auto view = std::make_unique<PartnerAgreementView>(std::move(result), std::move(saveHooks));
    co_await runPartnerDialog(parent, std::move(view), kAgreementViewWidth);
}

}  // namespace nurv
