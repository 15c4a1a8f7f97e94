#pragma once
// The small layout views that forms and dialogs share: a row of fields that
// stacks below 520 px, a header bar whose actions move under the title below
// 560 px, a caption above a control, a label and value line, and a
// fixed-width card button.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QIcon;
class QPushButton;

namespace nurv {

inline constexpr int kFormFieldRowStackWidth = 520;
inline constexpr int kResponsiveHeaderStackWidth = 560;

// Side by side (equal shares, 10 px apart) from 520 px on, else stacked.
class FormFieldRow : public QWidget {
    Q_OBJECT
public:
    explicit FormFieldRow(std::vector<QWidget*> children, QWidget* parent = nullptr);
    bool stacked() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    QBoxLayout* layout_ = nullptr;
};

// The title beside the actions (12 px gap) from 560 px on; else the title
// on top and the actions under it, aligned right (10 px gap).
class ResponsiveHeaderBar : public QWidget {
    Q_OBJECT
public:
    ResponsiveHeaderBar(QWidget* title, std::vector<QWidget*> actions, int padding = 12, QWidget* parent = nullptr);
    bool stacked() const { return stacked_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    QWidget* title_;
    QWidget* actions_;
    QBoxLayout* layout_ = nullptr;
    bool stacked_ = false;
};

// The caption (12 px, semi-bold, secondary colour) 4 px above the child.
QWidget* makeLabeledBlock(const std::string& caption, QWidget* child, QWidget* parent = nullptr);
// The label in a 78 px column and the value ("-" when absent or blank).
QWidget* makeLabeledValueRow(const std::string& label, const std::string& value, QWidget* parent = nullptr);
// "-" for a blank value, else the value.
std::string labeledValueText(const std::string& value);

}  // namespace nurv
