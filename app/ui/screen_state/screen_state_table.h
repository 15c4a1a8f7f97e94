#pragma once
// What every stateful screen, dialog and control holds the moment its state
// is created, as one table: the text controllers with their initial texts,
// the focus nodes, scroll controllers and other owned objects, the named
// fields with their initial values and the preference keys they back, the
// fields left for start-up, and what the release gives back, in order.

#include <QVariant>

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// A value worked out when the state is created rather than written down.
enum class ComputedSeed {
    none,
    // The stored list filter under `key`, else today as DD.MM.YYYY.
    storedPeriodOrToday,
    // "superadmin.employee_control.days" when it is 1, 7, 30 or 90, else 1.
    employeeStatisticsDays,
    // The current time in whole seconds since the epoch.
    clockBaseSeconds,
    // The current time.
    now,
    // A fresh version 4 UUID.
    uuidV4,
    // The seven default referral sources, one a line.
    defaultReferralSources,
    // The basis text of the extension's default payment choice.
    extensionBasis,
};

struct TextSeed {
    std::string name;
    std::string initial;
    std::string preferenceKey;  // empty: backs no preference
    ComputedSeed computed = ComputedSeed::none;
    std::string computedKey;  // the stored value a computed text reads
};

struct ValueSeed {
    std::string name;
    QVariant initial;
    std::string preferenceKey;
    ComputedSeed computed = ComputedSeed::none;
};

// What a release step gives back. Owned controllers are released by the
// state itself; timers it cancels; the other kinds run the detach action
// that start-up attached under the step's name (skipped when none was).
enum class ReleaseKind {
    textController,
    allTextControllers,
    focusNode,
    scrollControllers,
    cancelTimer,
    advanceGeneration,
    detach,
};

struct ReleaseStep {
    ReleaseKind kind;
    std::string name;
    bool operator==(const ReleaseStep&) const = default;
};

struct ScreenStateRow {
    std::string name;
    std::vector<TextSeed> texts;
    std::vector<std::string> focusNodes;  // diagnostic labels, empty when none
    int scrollControllers = 0;
    bool overlayPair = false;
    int formKeys = 0;
    std::vector<ValueSeed> values;
    std::vector<std::string> lateFields;
    std::vector<ReleaseStep> release;
};

// Every state, in the order of the families.
const std::vector<ScreenStateRow>& screenStateTable();
// The row of a state; ArgumentError for an unknown name.
const ScreenStateRow& screenStateRow(std::string_view name);

// "transfer", "cash", "later" → the basis text of a rental extension.
std::string rentalExtensionBasisText(std::string_view paymentChoice);

// The seven default referral sources joined by line feeds.
const std::string& defaultReferralSourcesText();

}  // namespace nurv
