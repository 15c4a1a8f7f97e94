#pragma once
// The repair order form inside the repair dialog: cards «Клиент»,
// «Основное», «Работы и запчасти» and «Оплата и статус». It shows the
// values it is given and hands every change to its callbacks; the shell's
// editor state holds the values, and setInputs brings fresh ones in place
// (a field being typed into keeps its text and focus).

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "repairs/operations/editor/repair_editor_state.h"
#include "ui/fields/client_picker_field.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace nurv {

class RepairClientSuggestions;

struct RepairEditorViewInputs {
    std::optional<RepairRecord> repair;
    bool locked = false;
    bool correctionMode = false;
    bool moneyLocked = false;
    bool superAdministrator = false;
    bool mayCreateOrEdit = false;
    // The master may be chosen: a stored repair keeps its master for anyone
    // but an administrator, so the chooser is not offered to them.
    bool masterChoosable = true;
    std::optional<ClientRecord> selectedClient;
    std::shared_ptr<const std::vector<ClientRecord>> clients;
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> selectedPoint;
    std::vector<EmployeeRecord> employees;
    std::optional<std::int64_t> selectedEmployee;
    std::string bike;
    std::string comment;
    std::string labour;
    std::string partsAmount;
    std::string total;
    std::optional<std::string> paid;
    std::string paymentMethod;
    std::string paymentStatus;
    std::optional<std::vector<PaymentMethodAmount>> composition;
    bool compositionLoading = false;
    std::optional<std::string> compositionProblem;
    bool compositionActions = false;
    std::vector<ServiceRecord> services;
    RepairQuantities serviceQuantities;
    std::vector<PartStockRecord> parts;
    RepairQuantities partQuantities;
    std::optional<QDate> acceptedDate;
    std::optional<QDate> issueDate;
    // Shown under the amount fields, each until its field reads.
    RepairAmountRefusals refusals;
};

struct RepairEditorViewCallbacks {
    std::function<void(const ClientRecord&)> chooseRepairClient;
    std::function<void()> clearRepairClient;
    std::function<void()> createRepairClient;
    std::function<void(std::optional<RentalPoint>)> changeRepairPoint;
    std::function<void(std::optional<std::int64_t>)> changeRepairEmployee;
    std::function<void(const std::string&)> changeBike;
    std::function<void(const std::string&)> changeComment;
    std::function<void(RepairAmountField, const std::string&)> amountEdited;
    std::function<void(const std::string&)> paidEdited;
    std::function<void(const std::string&)> changeRepairPaymentMethod;
    std::function<void()> syncRepairPaymentComposition;
    std::function<void()> editRepairPaymentComposition;
    std::function<void()> pickServices;
    std::function<void()> pickParts;
    std::function<void(std::int64_t serviceId, std::int64_t count)> setRepairServiceQuantity;
    std::function<void(const PartStockRecord& part, std::int64_t count)> setRepairPartQuantity;
    std::function<void(QDate)> changeRepairAcceptedDate;
    std::function<void(QDate)> changeRepairIssueDate;
};

// "Новый ремонт", "Корректировка ремонта" or "Редактирование ремонта".
std::string repairEditorPageTitle(const std::optional<RepairRecord>& repair, bool correctionMode);
// The full name ("Без имени" when empty), then " · " and the phone.
std::string repairClientOptionLabel(const ClientRecord& client);
// The notice at the top of an existing repair's page; none for a new one.
std::optional<std::string> repairEditorNotice(const std::optional<RepairRecord>& repair, bool correctionMode);
// The warning of a form that cannot be saved yet; none when it can.
std::optional<std::string> repairEditorWarning(bool newRepair, bool clientChosen, bool pointsListed, bool pointChosen);
// "Проверяем…", "Не подтверждён", "Оплата отсутствует", else "Карта 1 000
// ₽
// + …".
std::string repairCompositionFieldText(const std::optional<std::vector<PaymentMethodAmount>>& composition,
                                       bool loading);

class RepairEditorView : public QWidget {
public:
    RepairEditorView(RepairEditorViewInputs inputs, RepairEditorViewCallbacks callbacks, Clock& clock,
                     ClientQueryMatcher matcher, QWidget* parent = nullptr);
    ~RepairEditorView() override;

    void setInputs(RepairEditorViewInputs inputs);
    const RepairEditorViewInputs& inputs() const { return inputs_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void apply();
    void placeCards();
    void showSuggestions(std::vector<ClientRecord> clients);

    RepairEditorViewInputs inputs_;
    RepairEditorViewCallbacks callbacks_;
    std::unique_ptr<RepairClientSuggestions> suggestions_;
    std::vector<ClientRecord> shownSuggestions_;
    bool twoColumns_ = false;

    QLabel* title_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* warning_ = nullptr;
    QVBoxLayout* leftColumn_ = nullptr;
    QVBoxLayout* rightColumn_ = nullptr;
    QWidget* clientCard_ = nullptr;
    QWidget* mainCard_ = nullptr;
    QWidget* linesCard_ = nullptr;
    QWidget* paymentCard_ = nullptr;
    QLabel* clientName_ = nullptr;
    QLabel* clientPhone_ = nullptr;
    QLineEdit* clientSearch_ = nullptr;
    QListWidget* clientList_ = nullptr;
    QPushButton* addClient_ = nullptr;
    QComboBox* point_ = nullptr;
    QLabel* pointCaption_ = nullptr;
    QComboBox* employee_ = nullptr;
    QLineEdit* bike_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    QWidget* lines_ = nullptr;
    QLineEdit* labour_ = nullptr;
    QLineEdit* partsAmount_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLabel* labourRefusal_ = nullptr;
    QLabel* partsAmountRefusal_ = nullptr;
    QLabel* totalRefusal_ = nullptr;
    QLabel* paidRefusal_ = nullptr;
    QComboBox* payment_ = nullptr;
    QLineEdit* compositionField_ = nullptr;
    QWidget* compositionBox_ = nullptr;
    QLabel* compositionText_ = nullptr;
    QPushButton* synchronise_ = nullptr;
    QPushButton* changeComposition_ = nullptr;
    QWidget* paidBlock_ = nullptr;
    QLineEdit* paid_ = nullptr;
    QPushButton* statusUnpaid_ = nullptr;
    QPushButton* statusPaid_ = nullptr;
    QPushButton* acceptedDate_ = nullptr;
    QPushButton* issueDate_ = nullptr;
};

}  // namespace nurv
