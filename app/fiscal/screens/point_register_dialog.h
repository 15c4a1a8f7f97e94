#pragma once
// The register of one point ("Кассы точек"): the registers of every
// connected provider, listed once when the dialog opens, and the tax system
// printed in its receipts. Closes with the record's new data
// {device, tax_system}; nothing is sent from here.

#include "core/base/json.h"
#include "fiscal/settings/kassa_devices.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QVBoxLayout;

namespace nurv {

using KassaDevicesLoader = std::function<QCoro::Task<KassaDevicesAnswer>()>;

struct KassaRegistersPanelState {
    std::string recordId;
    std::string recordTitle;
    Json data = Json::object();
    bool loading = true;
    std::optional<KassaDevicesAnswer> answer;
    std::exception_ptr failure;
    PointRegisterSelection selection;
};

// The dialog's content over its state; "Готово" follows the result.
class KassaRegistersPanel : public QWidget {
    Q_OBJECT
public:
    KassaRegistersPanel(KassaRegistersPanelState state, QPushButton* save, QWidget* parent = nullptr);

    const KassaRegistersPanelState& state() const { return state_; }
    // Runs the loader once and shows its answer or its failure.
    QCoro::Task<void> load(KassaDevicesLoader loader);
    void selectDevice(std::optional<std::string> key);
    void selectTaxSystem(std::int64_t code);
    std::optional<Json> result() const;

private:
    void rebuild();

    KassaRegistersPanelState state_;
    QPushButton* save_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

QCoro::Task<std::optional<Json>> buildPointKassaDialog(QPointer<QWidget> context, std::string recordId,
                                                       std::string title, Json data, KassaDevicesLoader loader);

}  // namespace nurv
