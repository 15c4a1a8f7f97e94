#pragma once
// "Название в меню": a new title for a section, custom section or folder.

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;

namespace nurv {

class SectionTitleDialog : public QDialog {
public:
    explicit SectionTitleDialog(const std::string& currentTitle, QWidget* parent = nullptr);

    // The trimmed text once "Применить" was pressed.
    const std::optional<std::string>& result() const { return result_; }

private:
    QLineEdit* field_ = nullptr;
    std::optional<std::string> result_;
};

// Shows the dialog modally; none when cancelled, closed or left empty.
std::optional<std::string> askSectionTitle(QWidget* parent, const std::string& currentTitle);

}  // namespace nurv
