#pragma once
// The dialog for a custom section's title, menu group and content ("Новый
// раздел" / "Изменить раздел"); all three are needed.

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace nurv {

inline constexpr const char* kCustomSectionFieldsMissingError = "Заполните название, группу и содержание.";
inline constexpr const char* kDefaultCustomSectionGroup = "Мои разделы";

struct CustomSectionTexts {
    std::string title;
    std::string group;
    std::string content;
    friend bool operator==(const CustomSectionTexts&, const CustomSectionTexts&) = default;
};

class CustomSectionEditor : public QDialog {
public:
    // Without current texts the dialog makes a new section (group prefilled
    // "Мои разделы").
    explicit CustomSectionEditor(const std::optional<CustomSectionTexts>& current, QWidget* parent = nullptr);

    const std::optional<CustomSectionTexts>& result() const { return result_; }

private:
    void submit();

    QLineEdit* title_ = nullptr;
    QLineEdit* group_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QLabel* error_ = nullptr;
    std::optional<CustomSectionTexts> result_;
};

// Shows the dialog modally; none when cancelled or closed.
std::optional<CustomSectionTexts> openCustomSectionEditor(QWidget* parent,
                                                          const std::optional<CustomSectionTexts>& current);

}  // namespace nurv
