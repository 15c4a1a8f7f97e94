/*
 * Opens and saves the part card and runs the stock actions behind it: receipt, write-off, transfer
 * and deletion. A stock action first checks rights and input, then hands a body to the shell's
 * runExclusiveBusyAction; the body stages an operation or, on the legacy backend, writes the new
 * quantity, then reloads the workspace lists and posts a status. The card being edited lives in
 * one ShellStockActions shared per runtime, so the editor's callbacks, the save and the write-off
 * work on the same typed texts. Receipts and a new card's initial stock also run a sync and an
 * outcome check, so their bodies pass the operation's id back through a shared pointer.
 */
#include "stock/screens/actions/shell_stock_actions.h"

#include "cache/goods/part_categories.h"
#include "cache/legacy/legacy_parts_cache.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/text/typed_decimal.h"
#include "inventory/screens/pickers/bike_picker.h"
#include "navigation/workspace/section_rights.h"
#include "navigation/workspace/workspace_state.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/screens/services/service_card_save.h"
#include "repairs/screens/workspace/catalog_card_deletion.h"
#include "repairs/screens/workspace/service_section_screen.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/workspace_reload.h"
#include "stock/legacy/legacy_part_rows.h"
#include "stock/lines/stock_lines.h"
#include "stock/operations/stock_operations.h"
#include "stock/operations/stock_outcome.h"
#include "stock/screens/dialogs/part_transfer_dialog.h"
#include "stock/transfer/stock_transfers.h"
#include "ui/catalog/catalog_item_editor_panels.h"
#include "ui/dialogs/action_dialog.h"

#include <QApplication>

#include <algorithm>
#include <map>

namespace nurv {

namespace {

constexpr const char* kPartNotSavedTitle = "Запчасть или остаток не сохранены";
constexpr const char* kStockNotChangedTitle = "Остаток не изменён";
constexpr const char* kPartNotWrittenOffTitle = "Запчасть не списана";
constexpr const char* kGoodsNotMovedTitle = "Товар не перемещён";
constexpr const char* kNoStockRightText = "У аккаунта нет права редактировать складские запчасти.";

// Null when there is no login record. Callers use the pointer before their first co_await and do
// not carry it across one, because the login may change while they wait.
const LoginRecord* loginOf(AppShellRuntime& runtime) {
    const std::optional<LoginRecord>& login = runtime.state.loginRecord();
    return login ? &*login : nullptr;
}

// Wraps a plain text in a StateError so that a refusal goes through the same display call as a
// caught failure. The strings are taken by value because the coroutine may be started without
// being awaited, and they must then live in its own frame.
QCoro::Task<void> showRefusal(AppShellRuntime* runtime, std::string title, std::string text) {
    co_await runtime->state.showOperationError(std::move(title), std::make_exception_ptr(StateError(text)));
}

// Equal local ids are enough; otherwise the trimmed local_ref values must be equal and non-empty.
// Ids 5 and 9 with refs " a1 " and "a1" are the same part, while two parts with different ids and
// no ref stay different.
bool isSamePartRecord(const PartStockRecord& a, const PartStockRecord& b) {
    if (a.id == b.id) return true;
    const std::string ar = trimText(a.local_ref.value_or(std::string()));
    return !ar.empty() && ar == trimText(b.local_ref.value_or(std::string()));
}

// The parts list's reader of the outcome check.
class ShellStockOutcome final : public StockOutcomeShell {
public:
    explicit ShellStockOutcome(ShellStockActions& actions) : actions_(actions) {}
    MainDatabase& database() override { return actions_.database(); }
    bool isShown() const override { return actions_.runtime().state.mounted(); }
    // Reads the parts now loaded in the workspace, so the answer changes after a reload. An empty
    // result means the part is not in that list, which differs from a quantity of 0. Just the
    // list's side is trimmed, so the id passed in must already be trimmed.
    std::optional<double> loadedPartQuantity(const std::string& partServerId) const override {
        for (const PartStockRecord& part : actions_.runtime().state.lists.workspace.parts)
            if (trimText(part.local_ref.value_or(std::string())) == partServerId)
                return static_cast<double>(part.quantity);
        return std::nullopt;
    }
    void postStatus(const std::string& text) override { actions_.runtime().state.postStatus(text); }
    void showOperationError(const std::string& title, const std::string& message) override {
        // A QCoro task starts at the call and goes on when its handle is dropped, so this plain
        // method can show the error without waiting for it.
        static_cast<void>(showRefusal(&actions_.runtime(), title, message));
    }

private:
    // A bare reference: the adapter is a local of coroutines that hold the actions by shared_ptr,
    // so it must not be kept beyond them.
    ShellStockActions& actions_;
};

// What the save body recorded of a new card's initial stock.
struct InitialReceipt {
    std::string operationId;
    std::string partId;
    std::int64_t quantity = 0;
    std::string name;
};

std::optional<RentalPoint> partPointOrScoped(const ShellPointScope& scope, const PartStockRecord& part) {
    return recordRentalPointOrDefault(scope, part.point_id, part.point_name);
}

// Works on its own copy of the inputs inside the busy action. Some refusals post a status and
// return, others throw a StateError that leaves through the busy action, which was given the error
// title. The receipt stays empty unless initial stock was staged; savePartCard relies on that to
// decide whether to check an outcome.
QCoro::Task<void> savePartCardBody(std::shared_ptr<ShellStockActions> actions, PartCardInputs inputs,
                                   std::shared_ptr<std::optional<InitialReceipt>> receipt) {
    AppShellRuntime& runtime = actions->runtime();
    AppShellState& shell = runtime.state;
    const ShellPointScope scope = shell.pointScope();
    const LoginRecord* login = loginOf(runtime);
    // Refers into the coroutine's own inputs, not into the shared editor card, so it still tells
    // an edited card from a new one in the final status, after resetPartEditor has emptied the
    // editor.
    const std::optional<PartStockRecord>& selected = inputs.selectedPart;
    const std::optional<RentalPoint> point = inputs.selectedPoint ? inputs.selectedPoint : currentScopedPoint(scope);
    // A point is required just when the scope has points to offer. With an empty scope the code
    // goes on without one, so later steps must still allow for a missing point.
    if (!scope.points.empty() && !point) {
        shell.postStatus("Выберите точку для запчасти");
        co_return;
    }
    const std::string name = trimText(inputs.name);
    const std::string article = trimText(inputs.article);
    const std::string compact = compactArticleKey(article);
    // A new card whose article already exists at the same point is not created; the first matching
    // card is opened instead. The check needs a non-empty key, since otherwise two parts without
    // an article would count as duplicates. The same article at another point is allowed.
    if (!selected && point && !compact.empty()) {
        for (const PartStockRecord& part : shell.lists.workspace.parts) {
            if (compactArticleKey(part.sku) != compact) continue;
            std::optional<RentalPoint> partPoint = findRecordRentalPoint(scope, part.point_id, part.point_name);
            // A part whose point is unknown or outside the user's scope is treated as lying at the
            // currently scoped point. If there is no such point either, the part is passed over.
            if (!partPoint || !isPointInUserScope(scope, partPoint)) partPoint = currentScopedPoint(scope);
            if (!partPoint || !pointMatchesSelection(*partPoint, *point)) continue;
            // This replaces the typed card with the existing one and posts a status of its own, so
            // the message about the duplicate has to come after it.
            selectPartForEditing(*actions, part);
            shell.postStatus("Запчасть с артикулом " + article + " уже существует на точке " + point->name +
                             ". Открыта существующая карточка.");
            co_return;
        }
    }
    const std::string typedCategory = trimText(inputs.category);
    const std::string category =
        typedCategory.empty() ? guessPartCategoryFromName(name + " " + article) : typedCategory;
    // For an existing card the typed quantity is ignored and the recorded one kept: a card holding
    // 7 with "9" in the field is saved with 7. Its stock changes through receipt, write-off or
    // transfer instead.
    const std::int64_t quantity = selected ? selected->quantity : typedWholeQuantity(inputs.quantity);
    // The test is for non-zero, not positive, so a negative number typed by someone without these
    // rights is refused here, before the check for negative stock below. A quantity of 0 passes
    // for whoever may create cards.
    if (!selected && quantity != 0 && !(isAdministratorLogin(login) && canEditParts(login)))
        throw StateError("Обычный сотрудник создаёт карточку с нулевым остатком. Поступление оформляет администратор.");
    // The editor saves only prices it has read; a card kept from elsewhere is
    // refused the same way.
    const std::optional<Money> purchaseRead = readTypedAmount(inputs.purchasePrice);
    const std::optional<Money> sellingRead = readTypedAmount(inputs.sellingPrice);
    if (!purchaseRead || !sellingRead) throw StateError(amountInDigitsText("Введите цены"));
    const Money purchasePrice = *purchaseRead;
    const Money sellingPrice = *sellingRead;
    const std::string description = trimText(inputs.description);

    // The legacy backend takes the card and its quantity in one write. No separate stock operation
    // exists, so the receipt stays empty and no outcome check follows.
    if (shell.backend == BackendKind::legacy) {
        LegacyPartStock change;
        change.category = category;
        change.deviceId = shell.legacyDeviceId;
        change.name = name;
        change.point = point;
        change.purchasePrice = purchasePrice;
        change.sellingPrice = sellingPrice;
        change.quantity = quantity;
        change.part = selected;
        change.sku = article;
        setPartStockQuantity(actions->database(), shell.clock(), change);
        resetPartEditor(*actions);
        co_await reloadWorkspaceData(&shell);
        shell.postStatus(selected ? "Запчасть сохранена локально и поставлена в очередь"
                                  : "Запчасть создана локально и поставлена в очередь");
        co_return;
    }
    if (quantity < 0) {
        shell.postStatus("Остаток не может быть отрицательным");
        co_return;
    }
    // The point can still be empty here when the scope has no points. A card without stock may be
    // saved that way, but the receipt below dereferences the point.
    if (quantity > 0 && !point) {
        shell.postStatus("Для внесения остатка выберите точку хранения товара");
        co_return;
    }
    // Stock belongs to the point where it lies, so a card holding 1 or more may not change its
    // point through a save; at 0 it may.
    if (selected && selected->quantity >= 1) {
        const std::optional<RentalPoint> own = partPointOrScoped(scope, *selected);
        // Two known points are compared; otherwise they count as the same just when both are
        // missing. A part with its own point and no chosen one gives true == false, so the save is
        // refused.
        const bool samePoint =
            own && point ? pointMatchesSelection(*own, *point) : own.has_value() == point.has_value();
        if (!samePoint) {
            shell.postStatus(
                "Нельзя перенести карточку с ненулевым остатком на другую точку. Сначала оформите перемещение склада.");
            co_return;
        }
    }
    CatalogCardRepository cards(actions->operations());
    // The card is staged before its stock because the receipt needs the id returned here. A new
    // card goes in with 0: typing 5 gives a card at 0 followed by a receipt of 5.
    const std::string partId = savePartCardOnNext(cards, category, name, point, selected ? selected->quantity : 0,
                                                  selected, purchasePrice, sellingPrice, article, description);
    const bool initialStock = !selected && quantity > 0;
    if (initialStock) {
        // The id is made here rather than inside the staging call so that it can be handed back
        // and this very operation looked up after the sync.
        const std::string operationId = generateUuidV4();
        // The new card is not in the loaded lists yet, so the record for the receipt line is built
        // by hand from the saved values. Its local_ref carries the id just returned, which ties
        // the line to the card.
        PartStockRecord created;
        created.name = name;
        created.sku = article;
        created.category = category;
        created.point_id = point->id;
        created.point_name = point->name;
        created.purchase_price = purchasePrice;
        created.selling_price = sellingPrice;
        created.description = description;
        created.local_ref = partId;
        stageStockReceipt(actions->operations(), "Остаток внесён при создании карточки товара.",
                          {StockLineSelection{created, quantity}}, shell.clock().now(), operationId, *point,
                          "Первичное поступление товара");
        *receipt = InitialReceipt{operationId, partId, quantity, name};
    }
    // The editor is emptied after the staging calls, so a throw from one of them leaves the typed
    // texts in place for another try.
    resetPartEditor(*actions);
    co_await reloadWorkspaceData(&shell);
    shell.postStatus(selected ? "Запчасть сохранена локально и поставлена в очередь"
                     : initialStock ? "Карточка и первичный остаток сохранены локально и сейчас проверяются на сервере"
                                    : "Запчасть создана локально и поставлена в очередь");
}

// Takes a snapshot of the shared card, the user's rights and the busy flag for one build of the
// editor. Later changes reach the form through a rebuild, which calls this again.
SparePartEditorInputs partEditorInputs(ShellStockActions& actions) {
    AppShellRuntime& runtime = actions.runtime();
    const PartCardInputs& card = actions.partEditor();
    const LoginRecord* login = loginOf(runtime);
    SparePartEditorInputs inputs;
    inputs.texts = SparePartTexts{card.name,     card.article,       card.category,    card.description,
                                  card.quantity, card.purchasePrice, card.sellingPrice};
    if (card.selectedPart) inputs.editedPartId = std::to_string(card.selectedPart->id);
    inputs.categoryNames = partCategoryChoices(runtime);
    // The choice for no category must be offered even when the list of choices lacks it; the
    // search keeps it from appearing twice.
    if (std::find(inputs.categoryNames.begin(), inputs.categoryNames.end(), kNoPartCategory) ==
        inputs.categoryNames.end())
        inputs.categoryNames.emplace_back(kNoPartCategory);
    for (const RentalPoint& point : pointsInUserScope(runtime.state.pointScope()))
        inputs.points.push_back(SparePartPoint{point.id, point.name});
    if (card.selectedPoint) inputs.chosenPointId = card.selectedPoint->id;
    inputs.mayCreateParts = canCreateParts(login);
    inputs.mayEditParts = canEditParts(login);
    inputs.administrator = isAdministratorLogin(login);
    inputs.busy = runtime.state.busy;
    const CatalogGlobals& globals = catalogGlobals();
    inputs.categoryListEditable =
        catalogEngineEditingAvailable(login, globals.serviceCategoriesFromCatalog, globals.partCategoriesFromCatalog);
    return inputs;
}

// Waits for the whole save, with its sync and outcome check, before rebuilding. A refused save
// returns normally and so rebuilds the form too, which then shows the shared card as it stands.
QCoro::Task<void> saveThenRebuild(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> shellView,
                                  DialogRebuild rebuild) {
    co_await savePartCard(actions);
    refreshDialogIfWorkspaceMounted(shellView, rebuild);
}

QCoro::Task<void> editCategoriesThenRebuild(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> form,
                                            QPointer<QWidget> shellView, DialogRebuild rebuild) {
    co_await editPartCategories(&actions->runtime().state, form);
    refreshDialogIfWorkspaceMounted(shellView, rebuild);
}

// The callbacks that finish at once use a raw pointer, which holds because showPartEditor keeps
// the actions while the dialog is awaited. Saving and editing categories start coroutines that may
// outlast the dialog, so those callbacks pass the shared_ptr on.
QWidget* buildPartEditor(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> shellView,
                         DialogRebuild rebuild) {
    SparePartEditorOwner owner;
    ShellStockActions* own = actions.get();
    // Typed text goes straight into the shared card without a rebuild. A rebuild started
    // elsewhere, such as by choosing a point, therefore brings back what was typed. A field name
    // not listed here changes nothing.
    owner.setText = [own](const std::string& field, const std::string& value) {
        PartCardInputs& card = own->partEditor();
        if (field == "name") card.name = value;
        if (field == "article") card.article = value;
        if (field == "category") card.category = value;
        if (field == "description") card.description = value;
        if (field == "quantity") card.quantity = value;
        if (field == "purchase_price") card.purchasePrice = value;
        if (field == "sale_price") card.sellingPrice = value;
    };
    // The editor knows a point just by id and name, so the full record is looked up again by id.
    // No choice, or an id that the scope no longer has, clears the selected point.
    owner.choosePoint = [own, shellView, rebuild](std::optional<SparePartPoint> chosen) {
        std::optional<RentalPoint> point;
        if (chosen)
            for (const RentalPoint& candidate : own->runtime().state.pointScope().points)
                if (candidate.id == chosen->id) point = candidate;
        own->partEditor().selectedPoint = point;
        refreshDialogIfWorkspaceMounted(shellView, rebuild);
    };
    owner.startNew = [own, shellView, rebuild] {
        resetPartEditor(*own);
        refreshDialogIfWorkspaceMounted(shellView, rebuild);
    };
    owner.save = [actions, shellView, rebuild] { static_cast<void>(saveThenRebuild(actions, shellView, rebuild)); };
    const LoginRecord* login = loginOf(actions->runtime());
    const CatalogGlobals& globals = catalogGlobals();
    // The category callback is set for a super administrator when at least one of the two category
    // lists comes from the catalog; otherwise it stays empty.
    if (login && isSuperAdminRoleWord(login->role) &&
        (globals.serviceCategoriesFromCatalog || globals.partCategoriesFromCatalog)) {
        // The callback needs the editor as its parent, but it must be in the owner before the
        // editor is constructed from it. The shared QPointer bridges this: it is filled right
        // after construction, and becomes null if the editor is destroyed.
        auto form = std::make_shared<QPointer<QWidget>>();
        owner.editCategoryList = [actions, form, shellView, rebuild] {
            static_cast<void>(editCategoriesThenRebuild(actions, *form, shellView, rebuild));
        };
        auto* editor = new SparePartEditor(partEditorInputs(*actions), std::move(owner));
        *form = editor;
        return editor;
    }
    return new SparePartEditor(partEditorInputs(*actions), std::move(owner));
}

// The builder reads the shared card whenever it runs, so the card must be prepared before this
// call: editPartCard selects a part first, openNewPartCard resets the card.
QCoro::Task<void> showPartEditor(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context, QString title) {
    QPointer<QWidget> shellView = context;
    DialogContentBuilder content = [actions, shellView](DialogRebuild rebuild) -> QWidget* {
        return buildPartEditor(actions, shellView, std::move(rebuild));
    };
    ActionDialogOptions options;
    options.width = 620;
    co_await showActionDialog(context, std::move(content), std::move(title), options);
}

QCoro::Task<void> stageReceipt(std::shared_ptr<ShellStockActions> actions, PartTransferDialogResult result,
                               RentalPoint storage, std::shared_ptr<std::string> operationId) {
    AppShellState& shell = actions->runtime().state;
    // The id is handed back after staging and before the reload, so an empty string tells
    // startStockReceipt that nothing was staged.
    const std::string id = generateUuidV4();
    stageStockReceipt(actions->operations(), result.comment, {StockLineSelection{result.part, result.quantity}},
                      shell.clock().now(), id, storage, result.reason);
    *operationId = id;
    co_await reloadWorkspaceData(&shell);
    shell.postStatus("Поступление " + std::to_string(result.quantity) + " шт. «" + result.part.name +
                     "» сохранено и проверяется сервером.");
}

QCoro::Task<void> executePartWriteOff(std::shared_ptr<ShellStockActions> actions, PartStockRecord part,
                                      PartWriteOffRequest request, std::optional<RentalPoint> stockPoint,
                                      std::int64_t newQuantity, std::string bikeText) {
    AppShellRuntime& runtime = actions->runtime();
    AppShellState& shell = runtime.state;
    // The two backends take different numbers. Writing off 3 of 10 stages an operation for 3 on
    // the next backend, while the legacy write stores the remaining 7, worked out by
    // startPartWriteOff.
    if (shell.backend == BackendKind::next) {
        if (!stockPoint) throw StateError("Не удалось определить точку складского остатка.");
        // bikeText begins with a space so that it can follow the description; the trim removes
        // that space when the description is empty.
        stageStockWriteOff(actions->operations(), trimText(request.description + bikeText),
                           {StockLineSelection{part, request.quantity}}, shell.clock().now(), generateUuidV4(),
                           *stockPoint, request.reasonKind);
    } else {
        // This write takes the whole card, so the fields that do not change are copied from the
        // part and just the quantity is new.
        LegacyPartStock change;
        change.category = part.category;
        change.deviceId = shell.legacyDeviceId;
        change.name = part.name;
        change.point = stockPoint;
        change.purchasePrice = part.purchase_price;
        change.sellingPrice = part.selling_price;
        change.quantity = newQuantity;
        change.part = part;
        change.sku = part.sku;
        setPartStockQuantity(actions->database(), shell.clock(), change);
    }
    shell.appendDebugLog("part_write_off part=" + std::to_string(part.id) + " qty=" + std::to_string(request.quantity) +
                         " reason=" + request.reasonKind + " comment=" + request.description + bikeText);
    co_await reloadWorkspaceData(&shell);
    // If the editor shows the part just written off, its card still holds the old quantity, so it
    // is selected again from the reloaded list, or reset when the part is gone. Another card in
    // the editor is left alone. This comes before the final status because selecting posts a
    // status too.
    const std::optional<PartStockRecord>& shown = actions->partEditor().selectedPart;
    if (shown && isSamePartRecord(*shown, part)) {
        std::optional<PartStockRecord> reloaded;
        for (const PartStockRecord& candidate : shell.lists.workspace.parts)
            if (isSamePartRecord(candidate, part)) {
                reloaded = candidate;
                break;
            }
        if (reloaded) {
            selectPartForEditing(*actions, *reloaded);
        } else {
            resetPartEditor(*actions);
        }
    }
    shell.postStatus("Списано " + std::to_string(request.quantity) + " шт. \"" + part.name +
                     "\". Причина: " + request.reasonKind + "." + bikeText + " " + request.description);
}

QCoro::Task<void> executePartTransfer(std::shared_ptr<ShellStockActions> actions, PartTransferDialogResult result,
                                      RentalPoint source, RentalPoint target) {
    AppShellRuntime& runtime = actions->runtime();
    AppShellState& shell = runtime.state;
    // The first card at the target point that matches the moved part receives the goods. With no
    // match the destination stays empty and is passed on like that. The cards come from the entity
    // cache for that point, not from the workspace list.
    std::optional<PartStockRecord> destination;
    for (const PartStockRecord& cached : runtime.services.listReader.get().listCachedParts(target)) {
        if (isSamePartCard(result.part, cached)) {
            destination = cached;
            break;
        }
    }
    recordStockTransfer(actions->operations(), result.comment, destination, shell.clock().now(), generateUuidV4(),
                        result.quantity, result.reason, result.part, source, target);
    co_await reloadWorkspaceData(&shell);
    shell.postStatus("Перемещение поставлено в очередь: " + result.part.name + ", " + std::to_string(result.quantity) +
                     " шт., " + source.name + " → " + target.name + ".");
}

QCoro::Task<void> openFoundPartCard(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> view,
                                    FoundRecord record) {
    const std::optional<PartStockRecord> part = findFoundPart(actions->runtime(), record);
    if (!part) throw StateError("Запчасть больше не найдена в локальных данных.");
    // The view may have been destroyed since the handler was installed, in which case the active
    // window becomes the dialog's parent.
    QPointer<QWidget> context = view ? view : QPointer<QWidget>(QApplication::activeWindow());
    co_await editPartCard(actions, context, *part);
}

}  // namespace

// The picker reads the bikes and the busy flag when called, so it offers the list loaded at that
// moment. It captures this, so whoever uses it must keep the actions alive, as startPartWriteOff
// does through its shared_ptr.
ShellStockActions::ShellStockActions(AppShellRuntime& runtime) : runtime_(runtime) {
    pickOwnBike = [this](
                      QPointer<QWidget> parent,
                      std::optional<InventoryItemRecord> current) -> QCoro::Task<std::optional<InventoryItemRecord>> {
        BikePickerInput input;
        input.bikes = runtime_.state.lists.workspace.bikes;
        input.initialBike = std::move(current);
        input.busy = runtime_.state.busy;
        return showOurBikePicker(std::move(parent), std::move(input));
    };
}

ShellStockActions::~ShellStockActions() = default;

// Built on the first call and then reused. The reference is good while these actions live, so
// coroutines that use it hold their shared_ptr.
BusinessOperationStore& ShellStockActions::operations() {
    if (!store_) {
        store_ = shellBusinessOperationStore(runtime_);
    }
    return *store_;
}

MainDatabase& ShellStockActions::database() { return runtime_.services.syncTransport.get().database(); }

std::shared_ptr<ShellStockActions> stockActionsOf(AppShellRuntime& runtime) {
    // Weak entries: the actions go with the last binding that keeps them, so
    // a later runtime at the same address gets new ones.
    static std::map<AppShellRuntime*, std::weak_ptr<ShellStockActions>> all;
    // The first call for a runtime creates an empty entry, whose lock gives null and leads to new
    // actions. A caller that drops the result as the last holder also drops the card being typed.
    // The map has no lock, so calls belong on one thread.
    std::weak_ptr<ShellStockActions>& entry = all[&runtime];
    std::shared_ptr<ShellStockActions> actions = entry.lock();
    if (!actions || &actions->runtime() != &runtime) {
        actions = std::make_shared<ShellStockActions>(runtime);
        entry = actions;
    }
    return actions;
}

std::vector<std::string> partCategoryChoices(AppShellRuntime& runtime) {
    const CatalogGlobals& globals = catalogGlobals();
    return categoryChoicesWithDefault(runtime.state.lists.workspace.parts, globals.partCategories,
                                      globals.partCategoriesFromCatalog);
}

// Replaces the whole shared card, including texts typed for another part. Card and status change
// inside one applyChange.
void selectPartForEditing(ShellStockActions& actions, const PartStockRecord& part) {
    AppShellState& shell = actions.runtime().state;
    shell.applyChange([&] {
        actions.partEditor() = partCardInputsOf(part, partPointOrScoped(shell.pointScope(), part));
        shell.postStatus("Выбрана запчасть: " + part.name);
    });
}

// An empty card still starts with the currently scoped point, so a new part is offered at the
// point the user is working with.
void resetPartEditor(ShellStockActions& actions) {
    AppShellState& shell = actions.runtime().state;
    shell.applyChange([&] { actions.partEditor() = emptyPartCardInputs(currentScopedPoint(shell.pointScope())); });
}

QCoro::Task<void> editPartCard(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                               PartStockRecord part) {
    selectPartForEditing(*actions, part);
    co_await showPartEditor(std::move(actions), std::move(context), QStringLiteral("Редактирование запчасти"));
}

QCoro::Task<void> openNewPartCard(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context) {
    resetPartEditor(*actions);
    co_await showPartEditor(std::move(actions), std::move(context), QStringLiteral("Новая запчасть"));
}

QCoro::Task<void> savePartCard(std::shared_ptr<ShellStockActions> actions) {
    AppShellRuntime* runtime = &actions->runtime();
    AppShellState& shell = runtime->state;
    // A copy, so typing or choosing another card while the save runs does not change what is
    // saved.
    const PartCardInputs inputs = actions->partEditor();
    const LoginRecord* login = loginOf(*runtime);
    if (inputs.selectedPart && !canEditParts(login)) {
        co_await showRefusal(runtime, "Запчасть не сохранена",
                             "У аккаунта нет права редактировать карточки запчастей.");
        co_return;
    }
    if (!inputs.selectedPart && !canCreateParts(login)) {
        co_await showRefusal(runtime, "Запчасть не создана", "У аккаунта нет права создавать карточки запчастей.");
        co_return;
    }
    if (trimText(inputs.name).empty()) {
        shell.postStatus("Введите название запчасти");
        co_return;
    }
    // The busy action returns no value, so the body reports through this shared box. It is still
    // empty after an edit, a legacy save, a refusal or a card without stock, and then neither the
    // sync nor the check runs.
    auto receipt = std::make_shared<std::optional<InitialReceipt>>();
    std::function<QCoro::Task<void>()> action = [actions, inputs, receipt] {
        return savePartCardBody(actions, inputs, receipt);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), std::string(kPartNotSavedTitle));
    if (!*receipt || !shell.mounted()) co_return;
    co_await runtime->triggers.runManualSync(true);
    const InitialReceipt& done = **receipt;
    ShellStockOutcome outcome(*actions);
    // A new card starts at 0, so the quantity expected after the sync is the receipt's own: a
    // receipt of 5 should show as 5.
    confirmStockOperationOutcome(outcome, static_cast<double>(done.quantity), done.operationId, done.partId,
                                 done.name.empty() ? std::string("запчасть") : done.name);
}

QCoro::Task<std::optional<PartTransferDialogResult>> openPartTransferDialog(std::shared_ptr<ShellStockActions> actions,
                                                                            QPointer<QWidget> context,
                                                                            std::optional<PartStockRecord> part,
                                                                            PartTransferDialogKind kind) {
    AppShellRuntime* runtime = &actions->runtime();
    const ShellPointScope scope = runtime->state.pointScope();
    std::vector<PartStockRecord> candidates;
    for (const PartStockRecord& candidate : runtime->state.lists.workspace.parts) {
        // Parts at unknown points or outside the user's scope are not offered. A transfer also
        // needs stock to take from, whereas a receipt may go to a card at 0.
        const std::optional<RentalPoint> point = findRecordRentalPoint(scope, candidate.point_id, candidate.point_name);
        if (!point || !isPointInUserScope(scope, point)) continue;
        if (kind == PartTransferDialogKind::transfer && candidate.quantity <= 0) continue;
        candidates.push_back(candidate);
    }
    if (candidates.empty()) {
        co_await showRefusal(runtime, "Операция недоступна", "Нет доступных складских карточек для этой операции.");
        co_return std::nullopt;
    }
    std::optional<PartStockRecord> initial;
    if (part) {
        const std::string ref = trimText(part->local_ref.value_or(std::string()));
        for (const PartStockRecord& candidate : candidates) {
            // One of three matches is enough: a non-empty server reference, a non-zero id, or the
            // same name, article and point name. The guards matter because two parts without a
            // reference, or with id 0, would otherwise match each other. The first match is
            // preselected; without one the dialog opens with no part chosen.
            const bool sameRef = !ref.empty() && trimText(candidate.local_ref.value_or(std::string())) == ref;
            const bool sameId = part->id != 0 && candidate.id == part->id;
            const bool sameText =
                candidate.name == part->name && candidate.sku == part->sku && candidate.point_name == part->point_name;
            if (sameRef || sameId || sameText) {
                initial = candidate;
                break;
            }
        }
    }
    co_return co_await showPartTransferDialog(std::move(context), kind, std::move(candidates), pointsInUserScope(scope),
                                              std::move(initial));
}

QCoro::Task<void> startStockReceipt(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                    std::optional<PartStockRecord> part) {
    AppShellRuntime* runtime = &actions->runtime();
    AppShellState& shell = runtime->state;
    if (!canEditPartsSectionOnNext(loginOf(*runtime), shell.backend)) {
        co_await showRefusal(runtime, kStockNotChangedTitle, kNoStockRightText);
        co_return;
    }
    const std::optional<PartTransferDialogResult> result =
        co_await openPartTransferDialog(actions, std::move(context), std::move(part), PartTransferDialogKind::receipt);
    if (!result || !shell.mounted()) co_return;
    // The scope is read again after the dialog, since the user's points may have changed while it
    // was open.
    const ShellPointScope scope = shell.pointScope();
    const std::optional<RentalPoint> storage =
        findRecordRentalPoint(scope, result->part.point_id, result->part.point_name);
    if (!storage || !isPointInUserScope(scope, storage)) {
        co_await showRefusal(runtime, kStockNotChangedTitle, "Нет доступа к точке хранения этой запчасти.");
        co_return;
    }
    auto operationId = std::make_shared<std::string>();
    std::function<QCoro::Task<void>()> action = [actions, result = *result, storage = *storage, operationId] {
        return stageReceipt(actions, result, storage, operationId);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), std::string(kStockNotChangedTitle));
    if (operationId->empty() || !shell.mounted()) co_return;
    co_await runtime->triggers.runManualSync(true);
    ShellStockOutcome outcome(*actions);
    // The expected total adds the receipt to the quantity the part had in the dialog: 4 in stock
    // and 3 received should show 7 after the sync.
    confirmStockOperationOutcome(
        outcome, static_cast<double>(result->part.quantity) + static_cast<double>(result->quantity), *operationId,
        trimText(result->part.local_ref.value_or(std::string())), result->part.name);
}

QCoro::Task<void> startPartWriteOff(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                    PartStockRecord part) {
    AppShellRuntime* runtime = &actions->runtime();
    AppShellState& shell = runtime->state;
    if (!canEditParts(loginOf(*runtime))) {
        co_await showRefusal(runtime, kPartNotWrittenOffTitle, kNoStockRightText);
        co_return;
    }
    if (part.quantity <= 0) {
        shell.postStatus("У запчасти нет остатка для списания.");
        co_return;
    }
    const std::optional<PartWriteOffRequest> request =
        co_await showPartWriteOffDialog(std::move(context), part, actions->pickOwnBike);
    if (!request || !shell.mounted()) co_return;
    // The subtraction uses the quantity of the part as passed in. Taking 10 of 10 leaves 0 and is
    // allowed; taking 11 gives -1 and stops before anything is written.
    const std::int64_t newQuantity = part.quantity - request->quantity;
    if (newQuantity < 0) {
        shell.postStatus("Нельзя списать больше текущего остатка.");
        co_return;
    }
    // This may be empty. The legacy write accepts that, while executePartWriteOff throws on the
    // next backend before staging.
    const std::optional<RentalPoint> stockPoint = partPointOrScoped(shell.pointScope(), part);
    std::string bikeText;
    if (request->bike) {
        const std::string name = request->bike->name;
        // A bike without a name is shown by its number, so id 12 gives " Велосипед: #12.".
        bikeText = " Велосипед: " + (name.empty() ? "#" + std::to_string(request->bike->id) : name) + ".";
    }
    std::function<QCoro::Task<void>()> action = [actions, part, request = *request, stockPoint, newQuantity, bikeText] {
        return executePartWriteOff(actions, part, request, stockPoint, newQuantity, bikeText);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), std::string(kPartNotWrittenOffTitle));
}

QCoro::Task<void> startPartTransfer(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                    std::optional<PartStockRecord> part) {
    AppShellRuntime* runtime = &actions->runtime();
    AppShellState& shell = runtime->state;
    const LoginRecord* login = loginOf(*runtime);
    // Three conditions share one refusal: administrator, right to edit parts, and the next
    // backend, since the move is recorded through that backend's operations.
    if (!isAdministratorLogin(login) || !canEditParts(login) || shell.backend != BackendKind::next) {
        co_await showRefusal(runtime, kGoodsNotMovedTitle,
                             "Перемещение между точками доступно только администратору с правом редактирования "
                             "запчастей.");
        co_return;
    }
    const std::optional<PartTransferDialogResult> result =
        co_await openPartTransferDialog(actions, std::move(context), std::move(part), PartTransferDialogKind::transfer);
    if (!result || !shell.mounted()) co_return;
    if (result->part.quantity <= 0) {
        co_await showRefusal(runtime, kGoodsNotMovedTitle, "На точке отправления нет остатка.");
        co_return;
    }
    const ShellPointScope scope = shell.pointScope();
    const std::optional<RentalPoint> source =
        findRecordRentalPoint(scope, result->part.point_id, result->part.point_name);
    if (!source || !isPointInUserScope(scope, source)) {
        co_await showRefusal(runtime, kGoodsNotMovedTitle, "Нет доступа к точке отправления.");
        co_return;
    }
    const std::optional<RentalPoint>& target = result->targetPoint;
    // The dialog's target is checked again: it must exist, lie in the user's scope and differ from
    // the source, as a move onto the same point would change nothing.
    if (!target || !isPointInUserScope(scope, target) || pointMatchesSelection(*target, *source)) {
        co_await showRefusal(runtime, kGoodsNotMovedTitle, "Нет доступа к точке назначения.");
        co_return;
    }
    std::function<QCoro::Task<void>()> action = [actions, result = *result, source = *source, target = *target] {
        return executePartTransfer(actions, result, source, target);
    };
    co_await shell.runExclusiveBusyAction(std::move(action), std::string(kGoodsNotMovedTitle));
}

QCoro::Task<void> deletePartWithConfirmation(std::shared_ptr<ShellStockActions> actions, QPointer<QWidget> context,
                                             PartStockRecord part) {
    CatalogCardDeletion deletion;
    deletion.sectionKey = "parts";
    deletion.refusalTitle = "Запчасть не удалена";
    deletion.refusalText =
        "У пользователя нет права «Удаление» в разделе «Запчасти». Для уменьшения остатка используйте действие "
        "«Списать».";
    deletion.question = "Удалить запчасть?";
    deletion.name = part.name;
    deletion.localId = part.id;
    deletion.localRef = part.local_ref;
    deletion.entityType = "parts";
    deletion.cacheTable = "parts_cache";
    ShellStockActions* own = actions.get();
    // Resets the editor just when it shows the deleted part, so another card's texts survive. The
    // raw pointer holds because this coroutine keeps its shared_ptr until the awaited deletion
    // ends.
    deletion.resetEditorShowingIt = [own, id = part.id] {
        const std::optional<PartStockRecord>& shown = own->partEditor().selectedPart;
        if (shown && shown->id == id) resetPartEditor(*own);
    };
    deletion.doneText = "Запчасть удалена локально, синхронизация поставлена в очередь";
    co_await deleteCatalogCardWithConfirmation(&actions->runtime(), std::move(context), &actions->operations(),
                                               &actions->database(), std::move(deletion));
}

// Looks in the loaded list first, then in the entity cache on the next backend, then in the legacy
// cache. The record's source decides how its id is compared, and a record from "next" does not
// reach the legacy cache. A failed read counts as not found, so the caller gets an empty result
// rather than an exception.
std::optional<PartStockRecord> findFoundPart(AppShellRuntime& runtime, const FoundRecord& record) {
    const bool fromNextEngine = record.source == "next";
    const auto first = [&](const std::vector<PartStockRecord>& parts) -> std::optional<PartStockRecord> {
        for (const PartStockRecord& part : parts)
            if (findPartByCatalogReference(part, record.id, fromNextEngine)) return part;
        return std::nullopt;
    };
    if (std::optional<PartStockRecord> found = first(runtime.state.lists.workspace.parts)) return found;
    if (runtime.state.backend == BackendKind::next && runtime.services.listReader.isSet()) {
        try {
            if (std::optional<PartStockRecord> found = first(runtime.services.listReader.get().listCachedParts()))
                return found;
        } catch (const std::exception&) {
            // A failed read of the entity cache leaves the legacy cache.
        }
    }
    if (fromNextEngine || !runtime.services.legacyParts.isSet()) return std::nullopt;
    try {
        return first(runtime.services.legacyParts.get().listLegacyPartsCache(std::string(), 10000));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The handler stored in the runtime holds the actions, which keeps the shared card alive between
// dialogs. The view is held weakly and may go first. Installing again replaces the handler but
// finds the same actions while they are still held.
void installStockActions(AppShellRuntime& runtime, QWidget* view) {
    std::shared_ptr<ShellStockActions> actions = stockActionsOf(runtime);
    QPointer<QWidget> shown(view);
    runtime.foundPartEditor = [actions, shown](FoundRecord record) {
        return openFoundPartCard(actions, shown, std::move(record));
    };
}

}  // namespace nurv
