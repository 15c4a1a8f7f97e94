#pragma once
// A screen's state object built from its row of the state table: the text,
// focus and scroll controllers it owns from the first moment, its named
// values, the fields that start-up must assign before anything reads them,
// and its one release, which gives back what the row lists in order.

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "ui/screen_state/screen_state_table.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QWidget;

namespace nurv {

class UiPreferenceStore;

// Reading a field that start-up has not assigned yet.
class ScreenStateLateFieldError : public StateError {
public:
    explicit ScreenStateLateFieldError(const std::string& field)
        : StateError("Field '" + field + "' has not been initialized.") {}
};

// What creation may read: the clock, the list filter values (none while no
// user is signed in) and the source of fresh identifiers.
struct ScreenStateContext {
    const Clock* clock = &Clock::system();
    const UiPreferenceStore* preferences = nullptr;
    std::function<std::string()> newUuid;  // empty: generateUuidV4
};

// Released objects must not be used afterwards; `released` says whether one
// was.
class StateTextController : public QObject {
    Q_OBJECT
public:
    explicit StateTextController(QString text) : text_(std::move(text)) {}
    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool released() const { return released_; }
    void release();
signals:
    void textChanged(const QString& text);

private:
    QString text_;
    bool released_ = false;
};

class StateFocusNode : public QObject {
    Q_OBJECT
public:
    explicit StateFocusNode(std::string label) : label_(std::move(label)) {}
    const std::string& label() const { return label_; }
    void requestFocus() { emit focusRequested(); }
    bool released() const { return released_; }
    void release() { released_ = true; }
signals:
    void focusRequested();

private:
    std::string label_;
    bool released_ = false;
};

class StateScrollController : public QObject {
    Q_OBJECT
public:
    double offset() const { return offset_; }
    void jumpTo(double offset);
    bool released() const { return released_; }
    void release() { released_ = true; }
signals:
    void offsetChanged(double offset);

private:
    double offset_ = 0;
    bool released_ = false;
};

// Two-way bindings of views to a state's controllers, for as long as both
// live.
void bindTextField(QLineEdit& field, StateTextController& controller);
void bindFocusNode(QWidget& widget, StateFocusNode& node);

class ScreenState {
public:
    ScreenState(const ScreenStateRow& row, const ScreenStateContext& context);
    ScreenState(const ScreenState&) = delete;
    ScreenState& operator=(const ScreenState&) = delete;
    ~ScreenState();

    const std::string& name() const { return row_.name; }
    bool mounted() const { return !released_; }

    StateTextController& text(std::string_view name) const;
    const std::vector<std::string>& textNames() const { return textNames_; }
    StateFocusNode& focusNode(std::size_t index = 0) const;
    std::size_t focusNodeCount() const { return focusNodes_.size(); }
    StateScrollController& scrollController(std::size_t index) const;
    std::size_t scrollControllerCount() const { return scrollControllers_.size(); }
    int formKeyCount() const { return row_.formKeys; }
    bool hasOverlayPair() const { return row_.overlayPair; }

    // A named value; ArgumentError for a name the row does not have.
    QVariant value(std::string_view name) const;
    void setValue(std::string_view name, QVariant value);
    // The preference the field (value or text) backs; none when it backs none.
    std::optional<std::string> preferenceKeyOf(std::string_view name) const;

    // Late fields: ScreenStateLateFieldError until assigned.
    QVariant late(std::string_view name) const;
    void assignLate(std::string_view name, QVariant value);
    bool isAssigned(std::string_view name) const;

    // What start-up attaches: a timer under its release name, and the
    // detach action of a listener, registration, animation or handed map.
    void attachTimer(const std::string& name, std::unique_ptr<ScheduledCall> call);
    void attachDetach(const std::string& name, std::function<void()> detach);

    // Gives back what the row lists, in order, once; later calls do nothing.
    void release();
    std::function<void()> releaser();

private:
    const ScreenStateRow& row_;
    std::map<std::string, std::unique_ptr<StateTextController>, std::less<>> texts_;
    std::vector<std::string> textNames_;
    std::vector<std::unique_ptr<StateFocusNode>> focusNodes_;
    std::vector<std::unique_ptr<StateScrollController>> scrollControllers_;
    std::map<std::string, QVariant, std::less<>> values_;
    std::map<std::string, std::optional<QVariant>, std::less<>> lateFields_;
    std::map<std::string, std::unique_ptr<ScheduledCall>, std::less<>> timers_;
    std::map<std::string, std::function<void()>, std::less<>> detaches_;
    bool released_ = false;
};

// Creates the state of the named row.
std::unique_ptr<ScreenState> createScreenState(std::string_view name, const ScreenStateContext& context);

}  // namespace nurv
