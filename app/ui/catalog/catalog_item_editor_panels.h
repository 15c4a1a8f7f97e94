#pragma once
// The service price item editor and the spare part editor panels. Each
// shows its owner's inputs (apply() is the update step) and calls the
// owner's operations; a text edit goes to the owner, which keeps the texts.

#include "ui/catalog/catalog_item_editors.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nurv {

class SelectField;

// Field names of setText: "name", "category", "description", "price",
// "minutes" (service); "name", "article", "category", "description",
// "quantity", "purchase_price", "sale_price" (part).
using EditorTextSetter = std::function<void(const std::string& field, const std::string& value)>;

struct ServicePriceItemEditorOwner {
    EditorTextSetter setText;
    std::function<void()> startNew;
    std::function<void()> save;
    std::function<void()> editCategoryList;
};

class ServicePriceItemEditorView : public QWidget {
    Q_OBJECT
public:
    ServicePriceItemEditorView(ServicePriceItemEditorInputs inputs, ServicePriceItemEditorOwner owner,
                               QWidget* parent = nullptr);
    void apply(ServicePriceItemEditorInputs inputs);

private:
    void submitUnlessBusy();

    ServicePriceItemEditorInputs inputs_;
    ServicePriceItemEditorOwner owner_;
    QLabel* title_ = nullptr;
    QPushButton* newAction_ = nullptr;
    QLineEdit* name_ = nullptr;
    SelectField* category_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLabel* priceRefusal_ = nullptr;
    QLineEdit* minutes_ = nullptr;
    QLabel* minutesRefusal_ = nullptr;
    QPushButton* editList_ = nullptr;
    QLineEdit* description_ = nullptr;
    QPushButton* submit_ = nullptr;
};

struct SparePartEditorOwner {
    EditorTextSetter setText;
    // The chosen point, none for "Выберите точку".
    std::function<void(std::optional<SparePartPoint>)> choosePoint;
    std::function<void()> startNew;
    std::function<void()> save;
    std::function<void()> editCategoryList;
};

class SparePartEditor : public QWidget {
    Q_OBJECT
public:
    SparePartEditor(SparePartEditorInputs inputs, SparePartEditorOwner owner, QWidget* parent = nullptr);
    void apply(SparePartEditorInputs inputs);
    const SparePartEditorState& state() const { return state_; }

private:
    void submitWhenEnabled();

    SparePartEditorInputs inputs_;
    SparePartEditorState state_;
    SparePartEditorOwner owner_;
    QLabel* title_ = nullptr;
    QPushButton* newAction_ = nullptr;
    QWidget* pointBlock_ = nullptr;
    SelectField* point_ = nullptr;
    QLabel* pointNote_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* article_ = nullptr;
    SelectField* category_ = nullptr;
    QPushButton* editList_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLabel* quantityRefusal_ = nullptr;
    QLabel* quantityNote_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* purchasePrice_ = nullptr;
    QLineEdit* salePrice_ = nullptr;
    QLabel* purchasePriceRefusal_ = nullptr;
    QLabel* salePriceRefusal_ = nullptr;
    QPushButton* submit_ = nullptr;
};

}  // namespace nurv
