#pragma once
// The dialogs of the rental document rules: the contract profile editor,
// the document rule of one category and the contract preview with sample
// data. They show the forms of rentals/tariffs/documents and give back a
// freshly written object (nothing is sent from them).

#include "core/base/json.h"
#include "rentals/tariffs/documents/contract_document_forms.h"
#include "rentals/tariffs/documents/contract_template.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace nurv {

// The informing chip of one variable: its label over {{code}}.
QWidget* contractVariableChip(const std::string& code);

class ContractProfileEditor : public QDialog {
    Q_OBJECT
public:
    ContractProfileEditor(std::optional<Json> profile, QWidget* parent = nullptr);
    const ContractProfileEditorState& state() const { return state_; }
    // After "Готово"; none after "Отмена".
    const std::optional<Json>& result() const { return result_; }

private:
    void rebuild();
    void rebuildLater();

    std::optional<Json> profile_;
    ContractProfileEditorState state_;
    std::optional<Json> result_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

class CategoryDocumentRuleDialog : public QDialog {
    Q_OBJECT
public:
    CategoryDocumentRuleDialog(std::string categoryId, const std::string& categoryName, std::vector<Json> profiles,
                               const std::optional<Json>& rule, QWidget* parent = nullptr);
    const CategoryDocumentRuleDialogState& state() const { return state_; }
    const std::optional<Json>& result() const { return result_; }

private:
    void rebuild();
    void rebuildLater();

    std::string categoryId_;
    std::vector<Json> profiles_;
    CategoryDocumentRuleDialogState state_;
    std::optional<Json> result_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

class ContractPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ContractPreviewDialog(std::string baseTemplate, std::vector<Json> profiles, std::vector<Json> rules,
                          std::vector<IdTitleOption> options, QWidget* parent = nullptr);

private:
    void render();

    std::string baseTemplate_;
    std::vector<Json> profiles_;
    std::vector<CategoryRuleOverrides> choices_;
    int index_ = 0;
    QLabel* text_ = nullptr;
};

}  // namespace nurv
