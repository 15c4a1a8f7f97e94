#include "ui/screen_state/screen_state.h"

#include "core/crypto/identifiers.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"

#include <QLineEdit>
#include <QWidget>

#include <cmath>

namespace nurv {

void StateTextController::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit textChanged(text_);
}

void StateTextController::release() { released_ = true; }

void StateScrollController::jumpTo(double offset) {
    if (offset == offset_) return;
    offset_ = offset;
    emit offsetChanged(offset_);
}

void bindTextField(QLineEdit& field, StateTextController& controller) {
    field.setText(controller.text());
    QObject::connect(&controller, &StateTextController::textChanged, &field, [&field](const QString& text) {
        if (field.text() != text) field.setText(text);
    });
    QObject::connect(&field, &QLineEdit::textChanged, &controller,
                     [&controller](const QString& text) { controller.setText(text); });
}

void bindFocusNode(QWidget& widget, StateFocusNode& node) {
    QObject::connect(&node, &StateFocusNode::focusRequested, &widget, [&widget] { widget.setFocus(); });
}

namespace {

std::string todayText(const Clock& clock) { return formatDateDayMonthYear(clock.now().toLocal()); }

std::optional<std::string> storedFilter(const ScreenStateContext& context, const std::string& key) {
    if (context.preferences == nullptr || key.empty()) return std::nullopt;
    return context.preferences->readListFilterValue(key);
}

QString computedText(const TextSeed& seed, const ScreenStateContext& context) {
    switch (seed.computed) {
        case ComputedSeed::storedPeriodOrToday:
            // A stored value is taken as it is, without validation.
            return QString::fromStdString(storedFilter(context, seed.computedKey).value_or(todayText(*context.clock)));
        case ComputedSeed::defaultReferralSources:
            return QString::fromStdString(defaultReferralSourcesText());
        case ComputedSeed::extensionBasis:
            return QString::fromStdString(rentalExtensionBasisText("transfer"));
        default:
            return QString::fromStdString(seed.initial);
    }
}

qlonglong employeeStatisticsDays(const std::optional<std::string>& stored) {
    const QString text = QString::fromStdString(stored.value_or(std::string()));
    bool ok = false;
    const qlonglong days = text.toLongLong(&ok, 10);
    if (ok && (days == 1 || days == 7 || days == 30 || days == 90)) return days;
    return 1;
}

qlonglong floorDiv(qlonglong a, qlonglong b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

QVariant computedValue(const ValueSeed& seed, const ScreenStateContext& context) {
    switch (seed.computed) {
        case ComputedSeed::employeeStatisticsDays:
            return employeeStatisticsDays(storedFilter(context, seed.preferenceKey));
        case ComputedSeed::clockBaseSeconds:
            // Milliseconds rounded down, then whole seconds truncated.
            return floorDiv(context.clock->now().microsSinceEpoch(), 1000) / 1000;
        case ComputedSeed::now:
            return QVariant::fromValue(context.clock->now().microsSinceEpoch());
        case ComputedSeed::uuidV4:
            return QString::fromStdString(context.newUuid ? context.newUuid() : generateUuidV4());
        default:
            return seed.initial;
    }
}

}  // namespace

ScreenState::ScreenState(const ScreenStateRow& row, const ScreenStateContext& context) : row_(row) {
    // Constants and flags first, then the owned controllers, then the
    // computed values; nothing listens, waits or loads here.
    for (const ValueSeed& seed : row_.values) {
        if (seed.computed == ComputedSeed::none) values_[seed.name] = seed.initial;
    }
    for (const TextSeed& seed : row_.texts) {
        texts_[seed.name] = std::make_unique<StateTextController>(computedText(seed, context));
        textNames_.push_back(seed.name);
    }
    for (const std::string& label : row_.focusNodes) focusNodes_.push_back(std::make_unique<StateFocusNode>(label));
    for (int i = 0; i < row_.scrollControllers; ++i) {
        scrollControllers_.push_back(std::make_unique<StateScrollController>());
    }
    for (const ValueSeed& seed : row_.values) {
        if (seed.computed != ComputedSeed::none) values_[seed.name] = computedValue(seed, context);
    }
    for (const std::string& name : row_.lateFields) lateFields_[name] = std::nullopt;
}

ScreenState::~ScreenState() = default;

StateTextController& ScreenState::text(std::string_view name) const {
    auto it = texts_.find(name);
    if (it == texts_.end()) throw ArgumentError(row_.name + " has no text controller " + std::string(name));
    return *it->second;
}

StateFocusNode& ScreenState::focusNode(std::size_t index) const {
    if (index >= focusNodes_.size()) throw ArgumentError(row_.name + " has no focus node " + std::to_string(index));
    return *focusNodes_[index];
}

StateScrollController& ScreenState::scrollController(std::size_t index) const {
    if (index >= scrollControllers_.size()) {
        throw ArgumentError(row_.name + " has no scroll controller " + std::to_string(index));
    }
    return *scrollControllers_[index];
}

QVariant ScreenState::value(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw ArgumentError(row_.name + " has no field " + std::string(name));
    return it->second;
}

void ScreenState::setValue(std::string_view name, QVariant value) {
    auto it = values_.find(name);
    if (it == values_.end()) throw ArgumentError(row_.name + " has no field " + std::string(name));
    it->second = std::move(value);
}

std::optional<std::string> ScreenState::preferenceKeyOf(std::string_view name) const {
    for (const ValueSeed& seed : row_.values) {
        if (seed.name == name && !seed.preferenceKey.empty()) return seed.preferenceKey;
    }
    for (const TextSeed& seed : row_.texts) {
        if (seed.name == name && !seed.preferenceKey.empty()) return seed.preferenceKey;
    }
    return std::nullopt;
}

QVariant ScreenState::late(std::string_view name) const {
    auto it = lateFields_.find(name);
    if (it == lateFields_.end()) throw ArgumentError(row_.name + " has no late field " + std::string(name));
    if (!it->second) throw ScreenStateLateFieldError(std::string(name));
    return *it->second;
}

void ScreenState::assignLate(std::string_view name, QVariant value) {
    auto it = lateFields_.find(name);
    if (it == lateFields_.end()) throw ArgumentError(row_.name + " has no late field " + std::string(name));
    it->second = std::move(value);
}

bool ScreenState::isAssigned(std::string_view name) const {
    auto it = lateFields_.find(name);
    return it != lateFields_.end() && it->second.has_value();
}

void ScreenState::attachTimer(const std::string& name, std::unique_ptr<ScheduledCall> call) {
    timers_[name] = std::move(call);
}

void ScreenState::attachDetach(const std::string& name, std::function<void()> detach) {
    detaches_[name] = std::move(detach);
}

void ScreenState::release() {
    if (released_) return;
    released_ = true;
    for (const ReleaseStep& step : row_.release) {
        switch (step.kind) {
            case ReleaseKind::textController:
                text(step.name).release();
                break;
            case ReleaseKind::allTextControllers:
                for (const std::string& name : textNames_) texts_[name]->release();
                break;
            case ReleaseKind::focusNode:
                for (auto& node : focusNodes_) {
                    if (node->label() == step.name) node->release();
                }
                break;
            case ReleaseKind::scrollControllers:
                for (auto& controller : scrollControllers_) controller->release();
                break;
            case ReleaseKind::cancelTimer:
                if (auto it = timers_.find(step.name); it != timers_.end() && it->second) it->second->cancel();
                break;
            case ReleaseKind::advanceGeneration: {
                auto it = values_.find(step.name);
                if (it != values_.end()) it->second = it->second.toLongLong() + 1;
                break;
            }
            case ReleaseKind::detach:
                if (auto it = detaches_.find(step.name); it != detaches_.end() && it->second) {
                    auto detach = std::move(it->second);
                    detaches_.erase(it);
                    detach();
                }
                break;
        }
    }
}

std::function<void()> ScreenState::releaser() {
    return [this] { release(); };
}

std::unique_ptr<ScreenState> createScreenState(std::string_view name, const ScreenStateContext& context) {
    return std::make_unique<ScreenState>(screenStateRow(name), context);
}

}  // namespace nurv
