#pragma once
// The one model of the next backend's workspace frame: the navigation
// groups, the top bar's values, the account menu's point and shift parts and
// every callback into the shell. The shell fills it on every rebuild; the
// frame view draws it and keeps nothing of its own.

#include "core/enums/enums_navigation.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

// One group of the navigation: its visible sections in order and the titles
// shown for them (empty for the default groups).
struct NavGroupEntry {
    std::string groupId;
    std::string title;
    std::vector<std::string> sectionKeys;
    std::map<std::string, std::string> sectionTitles;

    bool operator==(const NavGroupEntry&) const = default;
};

// One choice of the point menu: "all" or the point's id as decimal text.
struct PointMenuEntry {
    std::string value;
    std::string label;
    bool marked = false;

    bool operator==(const PointMenuEntry&) const = default;
};

// Outbox events and client photos waiting to be sent, dead letters (0 on
// the legacy backend), events out to the server now and refusals nobody has
// seen yet.
struct SendQueueCounters {
    long long unsentChanges = 0;
    long long rejectedChanges = 0;
    long long sendingChanges = 0;
    long long unseenRefusals = 0;
    bool stuckFront = false;  // the first event holds the rest

    bool operator==(const SendQueueCounters&) const = default;
};

// A local search hit as the frame passes it back to the shell.
struct FoundSearchHit {
    std::string kind;  // "client", "inventory", "part", "service", "repair"
    std::string title;
    std::string subtitle;
    std::string section;  // the key of the section that shows the record
    std::string key;      // the record's identity in the local data

    bool operator==(const FoundSearchHit&) const = default;
};

// One suggestion of the top bar's search field.
struct ShellSearchResult {
    Nurv3SearchKind kind = Nurv3SearchKind::none;
    std::string id;
    std::string title;
    std::string subtitle;
    std::optional<FoundSearchHit> hit;  // none for rentals and the placeholder

    bool operator==(const ShellSearchResult&) const = default;
};

struct ShellTeamMember {
    std::string name;
    std::optional<std::string> since;  // "HH:MM"
    bool isMe = false;
    bool pending = false;  // the joining is stored locally, not yet sent
};

struct ShellShiftAction {
    std::string id;  // "add" or "leave"
    std::string label;
    std::function<void()> run;  // none while busy
};

// The point's cash shift as the account menu shows it.
struct ShellShiftState {
    bool open = false;
    std::vector<ShellTeamMember> team;
    std::function<void()> toggle;  // none while a guarded action runs
    std::optional<std::string> toggleLabel;
    std::vector<ShellShiftAction> actions;
};

// The open section's content with the group that holds it.
struct SectionContentSlot {
    QWidget* content = nullptr;  // the frame takes it over
    std::optional<NavGroupEntry> group;
    std::string sectionKey;
    std::function<void(const std::string& sectionKey)> openSection;
};

using ShellSearchCall = std::function<QCoro::Task<std::vector<ShellSearchResult>>(std::string query)>;

struct MainWindowTopBar {
    std::vector<NavGroupEntry> groups;
    std::optional<std::string> selectedGroupId;
    std::function<void(const NavGroupEntry&)> selectGroup;
    std::function<void(const std::string& sectionKey)> openSectionByKey;
    // Wraps the title strip in the window drag area.
    std::function<QWidget*(QWidget* strip)> wrapTitleStrip;

    std::string pointCaption;
    std::string userCaption;
    Nurv3ShellConnection connection = Nurv3ShellConnection::checking;
    // None until the counts are loaded.
    std::optional<SendQueueCounters> queueCounters;

    ShellSearchCall search;
    std::function<void(const ShellSearchResult&)> openSearchResult;

    std::function<void()> toggleTheme;
    std::function<void(bool force)> signOut;
    // The password change; none on the legacy backend and for partners.
    std::function<void()> protectedShellTask;

    std::string statusMessage;
    std::int64_t statusChangeCount = 0;

    SectionContentSlot content;

    // None hides the sync button unless a sync runs.
    std::function<void()> runManualSync;
    // The operations journal, where a stopped or held queue is explained:
    // the connection chip leads there then.
    std::function<void()> openJournal;
    bool syncRunning = false;

    std::vector<PointMenuEntry> pointMenuEntries;
    std::function<void(const std::string& value)> choosePoint;  // none while busy

    std::optional<ShellShiftState> shift;
    // The quick actions menu ("nurv3-quick-actions"), or none, and what it
    // shows: the frame builds the menu again when that text differs.
    std::function<QWidget*()> quickActionsMenu;
    std::string quickActionsShown;
    // The window buttons in their app-palette form, or none.
    std::function<QWidget*()> windowButtons;

    bool navigationEditMode = false;
    std::vector<NavGroupEntry> hiddenGroups;
    std::set<std::string> neverHiddenGroupIds;
    std::function<void(const std::string& groupId, int offset)> moveGroup;
    std::function<void(const std::string& groupId, bool hidden)> setGroupHidden;

    // "Демо" under the mark and the demo banner belong to the demo edition.
    bool demoEdition = false;
    std::function<QWidget*()> demoBanner;
};

}  // namespace nurv
