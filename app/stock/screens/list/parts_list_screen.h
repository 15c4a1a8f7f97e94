#pragma once
// «Запчасти»: the parts of the point scope with the toolbar (new part,
// search, category, zero stock, reset, open, write-off, receipt, move,
// delete), the summary with «История», «Импорт из Галеон» and «Обновить»,
// the sortable table and the row menu. It owns only its view choices; every
// action is the shell's, handed over in `PartsListScreen`.

#include "cache/goods/goods_search_index.h"
#include "cache/records/part_stock_record.h"
#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "stock/list/parts_list_rules.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace nurv {

class DataListView;
class ListFilterDropdown;
class ToolbarActionItem;

using PartAction = std::function<void(const PartStockRecord&)>;
using OptionalPartAction = std::function<void(const std::optional<PartStockRecord>&)>;

struct PartsListScreen {
    std::shared_ptr<const std::vector<PartStockRecord>> parts;
    std::size_t positionCount = 0;
    std::size_t lowStockCount = 0;
    std::optional<PartStockRecord> selectedPart;
    bool busy = false;
    std::vector<std::string> categoryChoices;
    PartAction onSelect;
    PartAction onOpen;
    std::function<void()> onNew;
    bool canCreate = false;
    bool canOpenFromRow = false;
    PartAction onDelete;
    bool canDelete = false;
    PartAction onWriteOff;
    bool canWriteOff = false;
    OptionalPartAction onReceive;
    bool canReceive = false;
    OptionalPartAction onTransfer;
    bool canTransfer = false;
    std::function<void()> onHistory;
    // None: «Импорт из Галеон» is not offered.
    std::function<void()> onImport;
    std::function<void()> onRefresh;
};

// The row menu's actions of a part, in order, as shown and enabled now.
struct PartRowActionEntry {
    std::string id;
    std::string label;
    bool enabled = true;
    bool destructive = false;
};
std::vector<PartRowActionEntry> partRowActions(const PartsListScreen& screen, const PartStockRecord& part);

class PartsListView : public QWidget {
    Q_OBJECT
public:
    PartsListView(UiPreferenceStore& store, Clock& clock, QWidget* parent = nullptr);

    void setScreen(PartsListScreen screen);
    const PartsListScreenState& state() const { return state_; }
    std::vector<PartStockRecord> visibleParts() const;
    DataListView* list() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void change(const std::function<void(PartsListScreenState&)>& edit);
    void refresh();
    void applyTrailingWidth();
    std::optional<PartStockRecord> selectedVisible() const;

    UiPreferenceStore& store_;
    Clock& clock_;
    PartsListScreenState state_;
    std::shared_ptr<const PartsListScreen> screen_;
    std::shared_ptr<const std::vector<PartStockRecord>> indexedParts_;
    GoodsSearchIndex index_;
    std::vector<std::size_t> visible_;

    QLabel* summary_ = nullptr;
    QWidget* trailing_ = nullptr;
    QToolButton* history_ = nullptr;
    QToolButton* import_ = nullptr;
    QToolButton* refresh_ = nullptr;
    ToolbarActionItem* newPart_ = nullptr;
    QWidget* searchField_ = nullptr;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* categorySlot_ = nullptr;
    ListFilterDropdown* categoryPicker_ = nullptr;
    std::vector<std::string> categoryOptions_;
    ToolbarActionItem* zeroToggle_ = nullptr;
    ToolbarActionItem* reset_ = nullptr;
    ToolbarActionItem* open_ = nullptr;
    ToolbarActionItem* writeOff_ = nullptr;
    ToolbarActionItem* receive_ = nullptr;
    ToolbarActionItem* transfer_ = nullptr;
    ToolbarActionItem* delete_ = nullptr;
    QWidget* header_ = nullptr;
    std::string headerKey_;
    bool headerAscending_ = true;
    bool headerBuilt_ = false;
    QVBoxLayout* headerSlot_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DataListView* list_ = nullptr;
};

}  // namespace nurv
