/*
 * Lets the user choose which cash register a point uses and the tax system for its receipts, and
 * returns the point's updated data. buildPointKassaDialog puts a KassaRegistersPanel into a
 * dialog, starts loading the device list and waits for the dialog to finish. The panel keeps
 * everything in state_: loading and both selections change that state and then call rebuild(),
 * which draws the whole body anew and enables the save button when result() has a value.
 * Cancelling, or a panel without a result, gives nullopt, and the caller's data is left alone.
 */
#include "fiscal/screens/point_register_dialog.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace point_register_parts {

// The dialog is made 48 wider than the panel, and item labels are elided at 48 less, which leaves
// room for the combo box's own parts.
constexpr int kPanelWidth = 560;

QLabel* problemLine(const QString& text, const QString& key, QWidget* parent) {
    auto* line = new QLabel(text, parent);
    line->setObjectName(key);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().danger.name()));
    return line;
}

// Compares by kassaDeviceKey, so a device whose label has changed still counts as the same. With
// nothing stored the answer is false.
bool storedIsListed(const std::optional<KassaDevice>& stored, const std::vector<KassaDevice>& listed) {
    if (!stored) return false;
    for (const KassaDevice& device : listed)
        if (kassaDeviceKey(device) == kassaDeviceKey(*stored)) return true;
    return false;
}

}  // namespace point_register_parts

using namespace point_register_parts;

// The selection is derived from state_.data here, replacing whatever the passed state held. `save`
// may be null; rebuild() then skips the button.
KassaRegistersPanel::KassaRegistersPanel(KassaRegistersPanelState state, QPushButton* save, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), save_(save) {
    setObjectName(QStringLiteral("kassa-registers-panel"));
    setFixedWidth(kPanelWidth);
    state_.selection = initPointRegisterSelection(state_.data);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Fills the panel from the loader. `loader` is taken by value, so the callable lives in the
// coroutine frame for as long as the call is pending. An exception is kept in state_.failure and
// shown by rebuild(); it does not leave this coroutine.
QCoro::Task<void> KassaRegistersPanel::load(KassaDevicesLoader loader) {
    QPointer<KassaRegistersPanel> self(this);
    std::optional<KassaDevicesAnswer> answer;
    std::exception_ptr failure;
    try {
        answer = co_await loader();
    } catch (...) {
        failure = std::current_exception();
    }
    // The panel may be destroyed while the loader is pending; past this point members are touched,
    // so the check has to come first.
    if (self.isNull()) co_return;
    state_.loading = false;
    state_.answer = std::move(answer);
    state_.failure = failure;
    rebuild();
}

// Null means no register. A tax system already chosen is kept; if there is none, picking a listed
// device that is not shared presets code 32. For a shared device, or one missing from the list,
// the tax system stays empty until the user picks it.
void KassaRegistersPanel::selectDevice(std::optional<std::string> key) {
    state_.selection.deviceKey = std::move(key);
    if (state_.selection.deviceKey && !state_.selection.taxSystem && state_.answer) {
        for (const KassaDevice& device : state_.answer->devices)
            if (!device.shared && kassaDeviceKey(device) == *state_.selection.deviceKey)
                state_.selection.taxSystem = 32;
    }
    rebuild();
}

void KassaRegistersPanel::selectTaxSystem(std::int64_t code) {
    state_.selection.taxSystem = code;
    rebuild();
}

// Null while loading, so nothing can be saved before the list or its failure is known. The stored
// device is passed on just when the list lacks it: with A stored and A, B listed the last argument
// is null; with only B listed it is A.
std::optional<Json> KassaRegistersPanel::result() const {
    if (state_.loading) return std::nullopt;
    const std::vector<KassaDevice> listed = state_.answer ? state_.answer->devices : std::vector<KassaDevice>();
    const std::optional<KassaDevice> stored = boundKassaDevice(state_.data);
    return pointKassaDialogResult(state_.selection, listed, storedIsListed(stored, listed) ? std::nullopt : stored);
}

// Replaces body_ as a whole instead of updating controls, so the view depends on state_ alone.
void KassaRegistersPanel::rebuild() {
    if (body_ != nullptr) {
        // This often runs inside a signal of a combo box that sits in the old body, so deleting it
        // directly would destroy the sender during its own signal. Removing the parent takes the
        // old body out of column_ at once; deleteLater frees it later.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column_->addWidget(body_);
    // Done before the early return below, so the button is disabled during loading too.
    if (save_ != nullptr) save_->setEnabled(result().has_value());
    if (state_.loading) {
        auto* progress = new QProgressBar(body_);
        progress->setObjectName(QStringLiteral("kassa-devices-progress"));
        // An equal minimum and maximum make the bar a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(6);
        column->addWidget(progress);
        return;
    }
    // Empty after a failure; the combo boxes are still built, so the user can keep the stored
    // device or choose none.
    const std::vector<KassaDevice> listed = state_.answer ? state_.answer->devices : std::vector<KassaDevice>();
    if (state_.failure)
        column->addWidget(problemLine(
            QStringLiteral("Список касс не получен: ") + toQString(describeKassaDevicesError(state_.failure)),
            QStringLiteral("kassa-devices-error"), body_));
    if (state_.answer)
        for (const std::string& problem : state_.answer->problems)
            column->addWidget(problemLine(toQString(problem), QStringLiteral("kassa-devices-problem"), body_));

    column->addWidget(new QLabel(QStringLiteral("Касса"), body_));
    auto* device = new QComboBox(body_);
    device->setObjectName(QStringLiteral("kassa-device"));
    auto* model = new QStandardItemModel(device);
    const QFontMetrics metrics(device->font());
    const auto addItem = [&](const std::string& label, const std::optional<std::string>& key, bool enabled) {
        auto* item = new QStandardItem(metrics.elidedText(toQString(label), Qt::ElideRight, kPanelWidth - 48));
        item->setToolTip(toQString(label));
        // An invalid QVariant marks the "no register" row. setData without a role writes to
        // Qt::UserRole + 1, while QComboBox::itemData reads Qt::UserRole, so the key is read back
        // through the model's item.
        item->setData(key ? QVariant(toQString(*key)) : QVariant());
        item->setEnabled(enabled);
        model->appendRow(item);
    };
    addItem("Нет кассы — деньги принимают вручную", std::nullopt, true);
    const std::optional<KassaDevice> stored = boundKassaDevice(state_.data);
    // Gives the current device a row of its own when the list lacks it, so the present binding
    // stays visible and selectable. After a failed load with a device stored, the box has two
    // rows: none and this one.
    if (stored && !storedIsListed(stored, listed))
        addItem(trimText(kassaDeviceLabel(*stored)) + " — сейчас у этой точки (нет в списке касс)",
                kassaDeviceKey(*stored), true);
    for (const KassaDevice& listedDevice : listed) {
        // A device that is not shared serves one point. If it is bound to record "7" and this
        // panel is for "5", its row is shown but disabled; for "7" itself, or for a shared device,
        // it can be picked.
        const bool elsewhere =
            !listedDevice.shared && listedDevice.boundToRecordId && *listedDevice.boundToRecordId != state_.recordId;
        if (elsewhere) {
            addItem(kassaDeviceLabel(listedDevice) + " — уже у точки «" + listedDevice.boundToTitle.value_or("") + "»",
                    kassaDeviceKey(listedDevice), false);
        } else {
            addItem(kassaDeviceLabel(listedDevice) + " · " +
                        (listedDevice.shared ? std::string("облачная: чек уходит покупателю")
                                             : lastReceiptText(listedDevice)),
                    kassaDeviceKey(listedDevice), true);
        }
    }
    device->setModel(model);
    // Row 0 is the "no register" row and the fallback when the selected key matches no row. With
    // rows none, A, B and B selected, current becomes 2.
    int current = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant key = model->item(row)->data();
        if (state_.selection.deviceKey ? key.toString() == toQString(*state_.selection.deviceKey) : !key.isValid())
            current = row;
    }
    device->setCurrentIndex(current);
    QPointer<KassaRegistersPanel> self(this);
    // activated comes from the user's choice, not from setCurrentIndex, so rebuilding does not
    // trigger it. selectDevice replaces this very combo box; the key is copied into a std::string
    // before that.
    connect(device, &QComboBox::activated, this, [self, model](int row) {
        if (self.isNull() || row < 0) return;
        const QVariant key = model->item(row)->data();
        self->selectDevice(key.isValid() ? std::optional<std::string>(key.toString().toStdString()) : std::nullopt);
    });
    column->addWidget(device);

    auto* taxHolder = new QWidget(body_);
    taxHolder->setObjectName(QStringLiteral("kassa-tax-system"));
    auto* taxColumn = new QVBoxLayout(taxHolder);
    taxColumn->setContentsMargins(0, 0, 0, 0);
    taxColumn->addWidget(new QLabel(QStringLiteral("Система налогообложения в чеке"), taxHolder));
    auto* tax = new QComboBox(taxHolder);
    // The name carries the chosen code, as in "kassa-tax-system-32", and ends with the dash when
    // none is chosen.
    tax->setObjectName(QStringLiteral("kassa-tax-system-") +
                       (state_.selection.taxSystem ? QString::number(*state_.selection.taxSystem) : QString()));
    // With -1 the box shows no choice, so a missing tax system is not mistaken for the first one
    // in the list.
    int taxIndex = -1;
    for (const KassaTaxSystem& system : KassaTaxSystems()) {
        // count() is read before addItem, so it equals the index the coming row will get: 2 for
        // the third system.
        if (state_.selection.taxSystem && *state_.selection.taxSystem == system.code) taxIndex = tax->count();
        tax->addItem(QString::fromUtf8(system.label), QVariant::fromValue(system.code));
    }
    tax->setCurrentIndex(taxIndex);
    // A tax system has meaning here just with a register. Choosing "no register" disables the box
    // but leaves the chosen code in the selection.
    tax->setEnabled(state_.selection.deviceKey.has_value());
    connect(tax, &QComboBox::activated, this, [self, tax](int row) {
        if (!self.isNull() && row >= 0) self->selectTaxSystem(tax->itemData(row).toLongLong());
    });
    taxColumn->addWidget(tax);
    column->addWidget(taxHolder);
    auto* note =
        new QLabel(QStringLiteral("Какая смарт-касса где стоит, видно по последнему чеку: она обслуживает одну "
                                  "точку. Облачную кассу можно выбрать у нескольких точек. Система "
                                  "налогообложения — та, с которой касса зарегистрирована."),
                   body_);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    column->addWidget(note);
}

// `data` is kept in the coroutine frame beside the panel's copy, because the result is merged into
// it after the dialog closes.
QCoro::Task<std::optional<Json>> buildPointKassaDialog(QPointer<QWidget> context, std::string recordId,
                                                       std::string title, Json data, KassaDevicesLoader loader) {
    if (context.isNull()) co_return std::nullopt;
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("kassa-cancel"), AppButtonLook::outlined);
    QPushButton* save = makeAppButton(QStringLiteral("Готово"), QStringLiteral("kassa-save"), AppButtonLook::filled);
    KassaRegistersPanelState state;
    state.recordId = std::move(recordId);
    state.recordTitle = title;
    // Data that is not an object is treated as an empty one, here and again when the result is
    // merged.
    state.data = data.is_object() ? data : Json::object();
    auto* panel = new KassaRegistersPanel(std::move(state), save);
    QPointer<QDialog> dialog(makeBrandedDialog(context.data(),
                                               QStringLiteral("Касса точки «") + toQString(title) + QStringLiteral("»"),
                                               QStringLiteral("kassa-point-dialog"), panel, {cancel, save}));
    dialog->setFixedWidth(kPanelWidth + 48);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    QPointer<KassaRegistersPanel> shown(panel);
    if (loader) {
        // The task is not awaited: a QCoro task starts at once and goes on after its Task object
        // is dropped, so the dialog opens with the progress bar while the list loads.
        static_cast<void>(panel->load(std::move(loader)));
    } else {
        // Without a loader an empty answer still has to pass through load(), since that clears
        // `loading`; otherwise result() would stay null and saving would stay disabled.
        static_cast<void>(panel->load([]() -> QCoro::Task<KassaDevicesAnswer> { co_return KassaDevicesAnswer{}; }));
    }
    const int result = co_await runDialogUntilFinished(dialog);
    // The panel can be gone by the time the wait ends, so it is checked before result() is read.
    if (result != QDialog::Accepted || shown.isNull()) co_return std::nullopt;
    std::optional<Json> answer = shown->result();
    if (!answer) co_return std::nullopt;
    // The other keys of the record's data stay.
    Json updated = data.is_object() ? data : Json::object();
    // Only these two keys are overwritten: {"a": 1, "device": X} keeps "a" and gets the new device
    // and tax system.
    updated["device"] = answer->at("device");
    updated["tax_system"] = answer->at("tax_system");
    co_return updated;
}

}  // namespace nurv
