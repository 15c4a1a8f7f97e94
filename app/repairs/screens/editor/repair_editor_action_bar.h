#pragma once
// The repair dialog's action bar: the status line and the buttons
// "Отменить ремонт" (when the repair may be cancelled), "Закрыть"/"Отмена",
// "Вернуть в работу" (a finished repair, read-only, for an administrator)
// and "Создать ремонт"/"Сохранить изменения". A row from 560 wide, else a
// column. update() brings fresh values in place.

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
    bool cancelOffered = false;
    bool returnToWorkOffered = false;
};

struct RepairEditorActionBarCallbacks {
    std::function<void()> close;
    std::function<void()> save;
    std::function<void()> cancelRepair;
    std::function<void()> returnToWork;
};

class RepairEditorActionBar : public QWidget {
public:
    RepairEditorActionBar(std::function<void()> close, std::function<void()> save, QWidget* parent = nullptr);
    RepairEditorActionBar(RepairEditorActionBarCallbacks callbacks, QWidget* parent = nullptr);
    void update(const RepairEditorActionBarInputs& inputs);
    // As wide as the footer lets it be.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* layout_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* cancelRepair_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* returnToWork_ = nullptr;
    QPushButton* save_ = nullptr;
    bool cancelOffered_ = false;
    bool returnOffered_ = false;
};

}  // namespace nurv
