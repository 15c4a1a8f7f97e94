#pragma once
// The dialogs of the new-rental road: the responsible employee picker, the
// signed contract offer, the promo code confirmation and the form's plain
// notices ("Не все данные заполнены", "Прокат запрещён").

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "rentals/operations/promotions/rental_promotion_service.h"
#include "rentals/screens/submission/new_rental_shell.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;

namespace nurv {

// Shows the dialog modally over the context's window and waits until it
// closes; the dialog is deleted afterwards.
QCoro::Task<void> runNewRentalDialog(std::unique_ptr<QDialog> owned);

// "На этой точке нет синхронизированных сотрудников." without candidates;
// else one row per candidate ("responsible-employee-<id>") with the name
// (or "Сотрудник #<id>") and the point's name below it.
std::unique_ptr<QDialog> buildResponsibleEmployeePicker(const std::string& title, const RentalPoint& point,
                                                        const std::vector<EmployeeRecord>& candidates,
                                                        std::optional<EmployeeRecord>* answer, QWidget* parent);
QCoro::Task<std::optional<EmployeeRecord>> showResponsibleEmployeePickerDialog(QPointer<QWidget> context,
                                                                               std::string title, RentalPoint point,
                                                                               std::vector<EmployeeRecord> candidates);

// Two buttons: the first answers false, the filled second answers true;
// closed otherwise: none. A tap outside closes only when `dismissible`.
std::unique_ptr<QDialog> buildTwoChoiceDialog(const std::string& title, const std::string& text,
                                              const std::string& falseLabel, const std::string& trueLabel,
                                              std::optional<bool>* answer, QWidget* parent);
QCoro::Task<std::optional<bool>> showSignedContractOfferDialog(QPointer<QWidget> context,
                                                               SignedContractOfferContent content);
QCoro::Task<std::optional<bool>> showPromoConfirmationDialog(QPointer<QWidget> context,
                                                             PromoConfirmationContent content);

// The title, the text and one filled button.
std::unique_ptr<QDialog> buildFormNoticeDialog(const std::string& title, const std::string& text,
                                               const std::string& button, QWidget* parent);
QCoro::Task<void> showFormNoticeDialog(QPointer<QWidget> context, std::string title, std::string text,
                                       std::string button);

}  // namespace nurv
