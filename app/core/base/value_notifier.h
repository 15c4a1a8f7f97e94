#pragma once
// A value that tells its listeners when it changes (process-wide state such
// as the theme choice and the UI scale).

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace nurv {

template <typename T>
class ValueNotifier {
public:
    using Listener = std::function<void(const T&)>;

    explicit ValueNotifier(T initial) : value_(std::move(initial)) {}

    const T& value() const { return value_; }

    // Sets the value; listeners run only when it really changed.
    void set(T value) {
        if (value == value_) return;
        value_ = std::move(value);
        std::vector<Listener> current;
        for (const auto& [id, listener] : listeners_) current.push_back(listener);
        for (const auto& listener : current) listener(value_);
    }

    int addListener(Listener listener) {
        const int id = nextId_++;
        listeners_.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { listeners_.erase(id); }

private:
    T value_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

}  // namespace nurv
