#pragma once
// The shell's actions on spare parts and their stock: the part card editor
// (its inputs held between openings, filled from a part or emptied, opened
// for a new card or an existing one, and saved on either backend with the
// initial stock of a new card as a receipt), the receipt onto stock, the
// write-off, the move of stock to another point, the deletion of a card,
// and the card of a part a global search found. Every change runs as the
// shell's exclusive busy action and reports in the status line.

#include "cache/records/part_stock_record.h"
#include "shell/state/found_record_opening.h"
#include "stock/catalog/part_card.h"
#include "stock/receipt/part_transfer_dialog_state.h"
#include "stock/screens/dialogs/part_writeoff_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;
class BusinessOperationStore;
class MainDatabase;

// The stock actions of one runtime.
class ShellStockActions {
public:
    explicit ShellStockActions(AppShellRuntime& runtime);
    ~ShellStockActions();

    AppShellRuntime& runtime() { return runtime_; }
    // The part editor's inputs.
    PartCardInputs& partEditor() { return partEditor_; }
    BusinessOperationStore& operations();
    MainDatabase& database();
    // The bike picker of the write-off; the inventory's own by default.
    OwnBikePicker pickOwnBike;

private:
    AppShellRuntime& runtime_;
    PartCardInputs partEditor_;
    std::unique_ptr<BusinessOperationStore> store_;
};

// The one set of stock actions of the runtime, made at its first use.
std::shared_ptr<ShellStockActions> stockActionsOf(AppShellRuntime& runtime);

// The category names the part card offers (`categoryChoicesWithDefault` of
// the workspace's parts).
std::vector<std::string> partCategoryChoices(AppShellRuntime& runtime);

// In one state change: the part in the editor, its point the part's own or
// the scoped one, and "Выбрана запчасть: <name>".
void selectPartForEditing(ShellStockActions& actions, const PartStockRecord& part);
// No part, empty texts, "0" in the numbers, the scoped point.
void resetPartEditor(ShellStockActions& actions);

// The card of the part under "Редактирование запчасти"; completes when the
// editor closes.
QCoro::Task<void> editPartCard(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                               PartStockRecord part);
// An empty card under "Новая запчасть".
QCoro::Task<void> openNewPartCard(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context);
// The rights, the name, then the save as the busy action ("Запчасть или
// остаток не сохранены"); a new card's initial receipt is confirmed with the
// server afterwards.
QCoro::Task<void> savePartCard(std::shared_ptr<ShellStockActions> actions);

// The receipt or move dialog over the parts the user may use (with stock,
// for a move); none when cancelled or when no part can be offered
// ("Нет доступных складских карточек для этой операции.").
QCoro::Task<std::optional<PartTransferDialogResult>> openPartTransferDialog(std::shared_ptr<ShellStockActions> actions,
                                                                            QPointer<QWidget> context,
                                                                            std::optional<PartStockRecord> part,
                                                                            PartTransferDialogKind kind);

QCoro::Task<void> startStockReceipt(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                    std::optional<PartStockRecord> part);
QCoro::Task<void> startPartWriteOff(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                    PartStockRecord part);
QCoro::Task<void> startPartTransfer(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                    std::optional<PartStockRecord> part);
QCoro::Task<void> deletePartWithConfirmation(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                             PartStockRecord part);

// The part a search hit names: in the workspace's list, then in the entity
// cache (next backend), last, for a hit not of the next engine, in the
// legacy cache of every point.
std::optional<PartStockRecord> findFoundPart(AppShellRuntime& runtime, const FoundRecord& record);

// The card of a found part opens from the search; binds the runtime's hook.
void installStockActions(AppShellRuntime& runtime, QWidget* view);

}  // namespace nurv
