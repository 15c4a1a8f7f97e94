/*
 * Builds the quick-action menu from a login and a few counters, routes a chosen entry to its
 * handler, and saves the user's own set of buttons. The value that buildQuickActionsMenu puts into
 * an entry is the same string handleQuickActionsMenuChoice compares, so the two have to change
 * together. Rights are checked when the menu is built and again when an action runs, because the
 * login passed the second time may differ. A choice is filtered by pinnedQuickActionsAllowed
 * before it is written.
 */
#include "shell/home/quick_actions_menu.h"

#include "core/base/json.h"
#include "core/base/text.h"
#include "session/records/role_words.h"

#include <algorithm>

namespace nurv {

std::vector<QuickActionId> pinnedQuickActionsAllowed(const std::vector<QuickActionId>& chosen, const LoginRecord* login,
                                                     BackendKind backend) {
    const std::vector<QuickActionId> offered = quickActionsForUser(login, backend);
    std::vector<QuickActionId> out;
    for (QuickActionId id : chosen) {
        // The limit counts accepted actions, so a refused or repeated id takes no place: A, A, X,
        // B with X not offered gives A, B.
        if (out.size() >= kQuickActionChoiceLimit) break;
        if (std::find(offered.begin(), offered.end(), id) == offered.end()) continue;
        if (std::find(out.begin(), out.end(), id) != out.end()) continue;
        out.push_back(id);
    }
    return out;
}

// A badge of 3 with one divided tasks entry gives "3 on", then on a new line "-tasks|Задачи · 3|";
// an empty key leaves the closing bar.
std::string quickActionsMenuShownText(const QuickActionsMenuModel& model) {
    std::string text = std::to_string(model.badge) + (model.enabled ? " on" : " off");
    for (const QuickActionsMenuEntry& entry : model.entries)
        text += "\n" + std::string(entry.dividerBefore ? "-" : "") + toStdString(entry.value) + "|" +
                toStdString(entry.label) + "|" + toStdString(entry.key);
    return text;
}

QuickActionsMenuModel buildQuickActionsMenu(const QuickActionsMenuInputs& in) {
    QuickActionsMenuModel m;
    for (QuickActionId id : in.currentSet) {
        // The set may have been stored under other rights, so it is checked against the login
        // given here.
        if (isQuickActionAllowed(in.login, id, in.backend)) m.actions.push_back(id);
    }
    const bool superAdmin = in.login != nullptr && isSuperAdminRoleWord(in.login->role);
    m.openTasks = in.openTasks;
    // Zeroing both counts for other roles keeps them out of the badge and hides their entries
    // below. With 2 tasks, 3 payouts and 1 passport notice the badge is 6 for a super admin and 2
    // for anyone else.
    m.payoutRequests = superAdmin ? in.payoutAlerts : 0;
    m.passportNotices = superAdmin ? in.passportNotices : 0;
    m.badge = m.openTasks + m.payoutRequests + m.passportNotices;
    m.enabled = !in.busy;
    for (QuickActionId id : m.actions) {
        const QuickActionDefinition& row = quickActionRow(id);
        m.entries.push_back({toQString(row.code), toQString(row.label), {}, false});
    }
    // The divider is owed to whichever fixed entry is added first after the actions; add clears
    // the flag, so one entry gets it. Without actions there is nothing to divide.
    bool divider = !m.actions.empty();
    const auto add = [&](QString value, QString label, QString key = {}) {
        m.entries.push_back({std::move(value), std::move(label), std::move(key), divider});
        divider = false;
    };
    if (m.payoutRequests > 0) {
        add(QStringLiteral("withdrawals"),
            QStringLiteral("Заявки партнёров на выплату · ") + QString::number(m.payoutRequests));
    }
    if (m.passportNotices > 0) {
        add(QStringLiteral("passports"), QStringLiteral("Изменения паспортов · ") + QString::number(m.passportNotices),
            QStringLiteral("nurv3-passport-notices"));
    }
    add(QStringLiteral("tasks"),
        m.openTasks > 0 ? QStringLiteral("Задачи · ") + QString::number(m.openTasks) : QStringLiteral("Задачи"));
    add(QStringLiteral("journal"), QStringLiteral("Журнал действий"));
    add(QStringLiteral("knowledge"), QStringLiteral("База знаний"), QStringLiteral("nurv3-knowledge-base"));
    return m;
}

std::optional<std::string> runHomeQuickAction(const LoginRecord* login, BackendKind backend, QuickActionId id,
                                              const QuickActionOperations& operations) {
    if (login == nullptr || !isQuickActionAllowed(login, id, backend)) return std::string(kQuickActionRefusedNotice);
    const auto it = operations.find(id);
    // An allowed action without an operation does nothing and still counts as not refused. The
    // test also keeps an empty function from being called, which would throw.
    if (it != operations.end() && it->second) it->second();
    return std::nullopt;
}

// The fixed words are matched before the value is parsed as an action code. A value that is
// neither is ignored without a notice.
void handleQuickActionsMenuChoice(const LoginRecord* login, BackendKind backend, const QString& value,
                                  const QuickActionsMenuHandlers& handlers) {
    const auto run = [](const std::function<void()>& f) {
        if (f) f();
    };
    if (value == u"tasks")
        run(handlers.openTasks);
    else if (value == u"journal")
        run(handlers.openJournal);
    else if (value == u"knowledge")
        run(handlers.openKnowledgeBase);
    else if (value == u"withdrawals")
        run(handlers.openFirstWithdrawal);
    else if (value == u"passports")
        run(handlers.showPassportNotices);
    else if (const std::optional<QuickActionId> id = parseQuickActionKey(toStdString(value))) {
        if (auto refused = runHomeQuickAction(login, backend, *id, handlers.actions); refused && handlers.notice) {
            handlers.notice(*refused);
        }
    }
}

std::optional<QuickActionSetKeeper::Outcome> QuickActionSetKeeper::saveQuickActionButtons(
    const std::vector<QuickActionId>& chosen, const LoginRecord& login, const LoginRecord* signedIn,
    BackendKind backend, const std::function<std::int64_t()>& loginGeneration) {
    if (signedIn == nullptr || saving_ || signedIn->id != login.id) return std::nullopt;
    // The generation is read before the write and compared after it. If the login changed
    // meanwhile, the set stays as it was and the outcome comes back with empty texts.
    const std::int64_t generation = loginGeneration();
    const std::vector<QuickActionId> normalised = pinnedQuickActionsAllowed(chosen, &login, backend);
    saving_ = true;
    std::vector<std::string> codes;
    for (QuickActionId id : normalised) codes.emplace_back(quickActionKey(id));
    Outcome outcome;
    try {
        writer_(quickActionStorageKey(login), codes);
        if (loginGeneration() == generation) {
            // A choice of nothing reads back as the default set, so it shows as that now.
            set_ = normalised.empty() ? pinnedQuickActionsAllowed(defaultQuickActions(), &login, backend) : normalised;
            outcome.notice = "Кнопки сохранены для этого аккаунта на этом компьютере";
        }
    } catch (const std::exception&) {
        // A failed write leaves set_ untouched, which is what the second text tells the user.
        if (loginGeneration() == generation) {
            outcome.notice = "Не удалось сохранить кнопки. Повтори попытку.";
            outcome.transient = "Кнопки не сохранены. Предыдущий набор не изменён.";
        }
    }
    saving_ = false;
    return outcome;
}

}  // namespace nurv
