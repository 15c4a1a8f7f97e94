#pragma once
// Serialises operations per key: an operation for a key starts only after
// every earlier operation for that key has ended (with success or failure).
// Operations for different keys run independently.

#include "core/async/async_completion.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace nurv {

class KeyedSerializer {
    using Tails = std::unordered_map<std::string, Completion<void>>;

public:
    KeyedSerializer() : tails_(std::make_shared<Tails>()) {}

    // True while an operation for `key` runs or waits.
    bool busy(const std::string& key) const { return tails_->count(key) != 0; }

    // `op` is called (with no arguments) when the key's turn comes and must
    // return QCoro::Task<T>.
    template <typename T, typename OpFn>
    QCoro::Task<T> run(std::string key, OpFn op) {
        std::shared_ptr<Tails> tails = tails_;
        std::optional<Completion<void>> previous;
        if (auto it = tails->find(key); it != tails->end()) previous = it->second;
        Completion<void> mine;
        (*tails)[key] = mine;
        if (previous) co_await *previous;  // tails always complete with a value

        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await op();
                value.emplace();
            } else {
                value.emplace(co_await op());
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (auto it = tails->find(key); it != tails->end() && it->second.sameAs(mine)) tails->erase(it);
        mine.setValue();
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>) co_return std::move(*value);
    }

private:
    std::shared_ptr<Tails> tails_;
};

}  // namespace nurv
