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

struct CustomSectionInput {
    std::string title;
    std::string group;
    std::string content;
    friend bool operator==(const CustomSectionInput&, const CustomSectionInput&) = default;
};

class CustomSectionEditor : public QDialog {
public:
    // Without current texts the dialog makes a new section (group prefilled
    // "Мои разделы").
    explicit CustomSectionEditor(const std::optional<CustomSectionInput>& current, QWidget* parent = nullptr);

    const std::optional<CustomSectionInput>& result() const { return result_; }

private:
    void submit();

    QLineEdit* title_ = nullptr;
    QLineEdit* group_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QLabel* error_ = nullptr;
    std::optional<CustomSectionInput> result_;
};

// Shows the dialog modally; none when cancelled or closed.
std::optional<CustomSectionInput> showCustomSectionDialog(QWidget* parent,
                                                          const std::optional<CustomSectionInput>& current);

}  // namespace nurv
