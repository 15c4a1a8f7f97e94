#pragma once
// "Почему меняется общий интерфейс?": the reason a shared layout change is
// published with; at least three characters after trimming.

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace nurv {

inline constexpr const char* kLayoutReasonTooShortError = "Опишите причину хотя бы тремя символами.";

class LayoutChangeReasonDialog : public QDialog {
public:
    explicit LayoutChangeReasonDialog(const std::string& prefill, QWidget* parent = nullptr);

    // The trimmed reason once "Продолжить" accepted it.
    const std::optional<std::string>& result() const { return result_; }

private:
    void submit();

    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    std::optional<std::string> result_;
};

// Shows the dialog modally; none when it was cancelled or closed.
std::optional<std::string> askLayoutChangeReason(QWidget* parent, const std::string& prefill);

}  // namespace nurv
