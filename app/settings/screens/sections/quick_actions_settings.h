#pragma once
// The «Кнопки и действия» section: the user's pinned quick actions (at most
// six, for this account on this computer) with adding, removing and the
// default set, and the card that leads a super-administrator to the buttons
// inside sections.

#include "core/enums/enums_navigation.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct QuickActionDescriptor {
    QuickActionId action;
    std::string_view title;
    std::string_view description;
    bool administratorsOnly = false;
};

// The catalogue in its order (the quick action table's order).
const std::vector<QuickActionDescriptor>& quickActionCatalogue();
const QuickActionDescriptor& quickActionDescriptor(QuickActionId id);

// The pinned set reduced to the offered actions without repeats, in stored
// order.
std::vector<QuickActionId> shownPinnedQuickActions(const std::vector<QuickActionId>& pinned,
                                                   const std::vector<QuickActionId>& offered);
// The set `addQuickAction` hands to the save, or none when the choice is not
// offered, already pinned or would be the seventh.
std::optional<std::vector<QuickActionId>> quickActionSetWith(const std::vector<QuickActionId>& pinned,
                                                             const std::vector<QuickActionId>& offered,
                                                             QuickActionId chosen);
// The default set, offered actions only.
std::vector<QuickActionId> defaultQuickActionSet(const std::vector<QuickActionId>& offered);

struct QuickActionsSettingsInputs {
    std::vector<QuickActionId> pinned;
    std::vector<QuickActionId> offered;
    bool busy = false;
    bool saving = false;
    std::function<void(std::vector<QuickActionId>)> save;
    // A super-administrator's editor of the buttons inside sections; none:
    // the card says who configures them.
    std::function<void()> openSectionButtonEditor;
};

// The «Добавить кнопку» dialog: the offered actions not pinned; the chosen
// one, none on «Отмена».
std::unique_ptr<QDialog> buildAddQuickActionDialog(const std::vector<QuickActionId>& choices, QWidget* parent);
QCoro::Task<std::optional<QuickActionId>> askQuickActionToAdd(QPointer<QWidget> context,
                                                              std::vector<QuickActionId> choices);

// Opens the dialog; a choice made while the section is still shown and
// neither locked nor saving is appended to the pinned offered set.
// `inputs` are read again after the dialog, through `current`.
QCoro::Task<void> addQuickAction(QPointer<QWidget> section, std::function<QuickActionsSettingsInputs()> current);

// The two cards of the section.
QWidget* buildQuickActionsSettings(const QuickActionsSettingsInputs& inputs,
                                   std::function<QuickActionsSettingsInputs()> current);

}  // namespace nurv
