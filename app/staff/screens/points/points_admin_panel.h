#pragma once
// The points section: the rental points the user works with and their load
// (inventory, active rentals, open repairs), the switch of the workspace to
// a point, the point card, and for a super-administrator on the next
// backend the creation, rename and retirement of points. A stateless view:
// the section hands it the lists, the flags and the callbacks, and every
// change of them gives it new inputs.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "staff/points/point_load.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QStackedWidget;

namespace nurv {

class DataListView;
class MetricTileGroup;
class SectionPanel;
class ToolbarActionItem;

inline constexpr int kPointsTwoPaneMinWidth = 980;

struct PointsAdminPanelInputs {
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> selectedPoint;
    std::vector<InventoryItemRecord> inventory;
    std::vector<RentalRecord> rentals;
    std::vector<RepairsAtPoint> repairs;  // counted by point
    bool loading = false;
    bool busy = false;
    bool mayManagePoints = false;
    std::function<void(RentalPoint)> switchToPoint;
    std::function<QCoro::Task<void>(std::string)> createPoint;
    std::function<QCoro::Task<void>(RentalPoint, std::string)> renamePoint;
    std::function<QCoro::Task<void>(RentalPoint)> archivePoint;
    std::function<void()> refresh;
};

// One point's card: its name, id, inventory, free items, active rental
// lines and open repairs; "Точка не выбрана" without a point.
class PointCard : public QWidget {
    Q_OBJECT
public:
    explicit PointCard(bool titled, QWidget* parent = nullptr);
    void setPoint(const std::optional<RentalPoint>& point, const std::vector<InventoryItemRecord>& items,
                  const std::vector<RentalRecord>& lines, const std::vector<RepairsAtPoint>& repairs);
    // The shown value of a row ("ID", "Инвентарь", …); empty when absent.
    QString valueOf(const QString& caption) const;

private:
    QStackedWidget* body_ = nullptr;
    QLabel* name_ = nullptr;
    std::vector<std::pair<QString, QLabel*>> values_;
};

class PointsAdminPanel : public QWidget {
    Q_OBJECT
public:
    explicit PointsAdminPanel(PointsAdminPanelInputs inputs, QWidget* parent = nullptr);
    void setInputs(PointsAdminPanelInputs inputs);
    const PointsAdminPanelInputs& inputs() const { return inputs_; }
    DataListView* list() const { return list_; }
    PointCard* card() const { return card_; }
    bool twoPanes() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placePanes();
    void addPoint();
    void renamePoint();
    void retirePoint();
    void openDetails();
    void selectPoint();
    void refreshLists();

    PointsAdminPanelInputs inputs_;
    MetricTileGroup* tiles_ = nullptr;
    QWidget* workspace_ = nullptr;
    SectionPanel* listPane_ = nullptr;
    SectionPanel* detailsPane_ = nullptr;
    PointCard* card_ = nullptr;
    QStackedWidget* listBody_ = nullptr;
    DataListView* list_ = nullptr;
    ToolbarActionItem* add_ = nullptr;
    ToolbarActionItem* rename_ = nullptr;
    ToolbarActionItem* delete_ = nullptr;
    ToolbarActionItem* select_ = nullptr;
    ToolbarActionItem* details_ = nullptr;
    ToolbarActionItem* refresh_ = nullptr;
};

// The retirement question "Удалить точку из рабочих?" with "Отмена" and
// "Вывести из работы"; true only for the latter.
QCoro::Task<bool> confirmPointRetirement(QPointer<QWidget> context, std::string title, std::string text,
                                         std::string cancel, std::string confirm);

}  // namespace nurv
