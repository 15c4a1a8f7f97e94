#pragma once
// The service card («Новая услуга», «Редактирование услуги»): the editor
// form over the card's five fields with its clear and save actions.

#include "repairs/screens/services/service_card_save.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

struct ServiceCardDialogInputs {
    // The category names offered, read on every build of the form.
    std::function<std::vector<std::string>()> categoryNames;
    std::function<bool()> busy;
    // The card's fields, changed by the form as it is typed.
    std::shared_ptr<ServiceCardFields> fields;
    // Clears the fields; the form is then rebuilt.
    std::function<void()> clear;
    // Saves the card; the form is rebuilt when it has finished.
    std::function<QCoro::Task<void>()> save;
    // Whether the category list may be edited here, read on every build;
    // and its editing over the form, which is rebuilt when it has ended.
    std::function<bool()> categoryListEditable;
    std::function<QCoro::Task<void>(QPointer<QWidget>)> editCategories;
};

// The form of the fields ("service-card-form").
QWidget* buildServicePriceItemEditorView(const ServiceCardDialogInputs& inputs, std::function<void()> rebuild);

// Shows the card over the window and completes when it is closed.
QCoro::Task<void> showServiceCardDialog(QPointer<QWidget> parent, ServiceCardDialogInputs inputs, QString title);

}  // namespace nurv
