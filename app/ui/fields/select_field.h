#pragma once
// The drop-down choice field: shows the chosen item and opens its menu in
// the overlay right at its edge, so that field and menu read as one piece.
// Without a change callback it is disabled.

#include "ui/fields/select_menu_item.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace nurv {

struct SelectFieldOptions {
    QString label;          // floating label of the decoration; empty for none
    QString hint;           // shown while nothing is chosen
    bool ellipsis = false;  // cut a long choice with an ellipsis instead of fading it
    bool dense = false;
    bool filled = false;
    QString errorText;
    double menuMinimumWidth = 0;
    // Text shown in the field for the selected item instead of its label.
    std::function<QString(const SelectMenuItem&)> selectedItemText;
};

class SelectField : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const QVariant&)>;

    SelectField(std::optional<QVariant> value, std::vector<SelectMenuItem> items, ChangeCallback onChanged,
                SelectFieldOptions options = {}, QWidget* parent = nullptr);
    ~SelectField() override;

    void setValue(std::optional<QVariant> value);
    const std::optional<QVariant>& value() const { return value_; }
    void setItems(std::vector<SelectMenuItem> items);
    void setOnChanged(ChangeCallback onChanged);

    bool menuOpen() const { return open_; }
    bool menuOpensBelow() const { return opensBelow_; }
    // The first item whose value equals the field's value.
    const SelectMenuItem* selectedItem() const;
    QString shownText() const;
    // Where the chosen item's text (or the hint) is drawn, and in what font.
    QRect shownTextBox() const;
    QFont shownTextFont() const;

    // The field's tap: opens the menu, or closes the open one.
    void openSelectFieldMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<QVariant> value_;
    std::vector<SelectMenuItem> items_;
    ChangeCallback onChanged_;
    SelectFieldOptions options_;
    bool open_ = false;
    bool opensBelow_ = true;
    QVariantAnimation arrow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nurv
