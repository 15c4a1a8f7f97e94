#pragma once
// The repair dialog's action bar: the status line and the buttons
// "Закрыть"/"Отмена" and "Создать ремонт"/"Сохранить изменения". A row from
// 560 wide, else a column. update() brings fresh values in place.

#include "repairs/operations/editor/repair_editor_texts.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace nurv {

struct RepairEditorActionBarInputs {
    RepairEditorBarInputs status;
    bool busy = false;
};

class RepairEditorActionBar : public QWidget {
public:
    RepairEditorActionBar(std::function<void()> close, std::function<void()> save, QWidget* parent = nullptr);
    void update(const RepairEditorActionBarInputs& inputs);
    // As wide as the footer lets it be.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace nurv
