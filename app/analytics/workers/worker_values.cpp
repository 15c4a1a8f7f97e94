#include "analytics/workers/worker_values.h"

#include "core/base/errors.h"

#include <algorithm>
#include <type_traits>

namespace nurv {

bool cancelOperationToken(CancellationToken& token) {
    *token.cancelledFlag = true;
    return true;
}

std::string workerValueText(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

namespace {

std::string describeWorkerValue(const WorkerValue& value) {
    if (const auto* object = std::get_if<OpaqueWorkerObject>(&value.value)) return object->description;
    return "unsupported value";
}

class SendableCopy {
public:
    Json convert(const WorkerValue& value) {
        return std::visit([this, &value](const auto& held) { return convertHeld(held, value); }, value.value);
    }

private:
    template <typename T>
    Json convertHeld(const T& held, const WorkerValue& whole) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return Json();
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                             std::is_same_v<T, std::string>) {
            return Json(held);
        } else if constexpr (std::is_same_v<T, TransferableBytes>) {
            return Json::binary(held.bytes);
        } else if constexpr (std::is_same_v<T, ByteList>) {
            return Json::binary(Json::binary_t::container_type(held.bytes.begin(), held.bytes.end()));
        } else if constexpr (std::is_same_v<T, RealList>) {
            Json list = Json::array();
            for (double number : held.values) list.push_back(number);
            return list;
        } else if constexpr (std::is_same_v<T, PrimitivePayload>) {
            return held.map;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<WorkerList>>) {
            if (!held) return Json::array();
            const void* identity = held.get();
            enter(identity);
            Json list = Json::array();
            try {
                for (const WorkerValue& element : *held) list.push_back(convert(element));
            } catch (...) {
                leave(identity);
                throw;
            }
            leave(identity);
            return list;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<WorkerMapEntries>>) {
            if (!held) return Json::object();
            const void* identity = held.get();
            enter(identity);
            Json map = Json::object();
            try {
                for (const auto& [key, element] : *held) {
                    const auto* text = std::get_if<std::string>(&key.value);
                    if (text == nullptr) throw ArgumentError("Primitive payload map keys must be strings");
                    map[*text] = convert(element);
                }
            } catch (...) {
                leave(identity);
                throw;
            }
            leave(identity);
            return map;
        } else {
            throw ArgumentError("Invalid argument (payload): must contain only primitive sendable values: " +
                                describeWorkerValue(whole));
        }
    }

    void enter(const void* identity) {
        if (std::find(path_.begin(), path_.end(), identity) != path_.end())
            throw ArgumentError("Primitive payload must not contain cycles");
        path_.push_back(identity);
    }
    void leave(const void* identity) {
        auto it = std::find(path_.begin(), path_.end(), identity);
        if (it != path_.end()) path_.erase(it);
    }

    std::vector<const void*> path_;
};

}  // namespace

Json requireSendablePayload(WorkerValue value) {
    if (auto* bytes = std::get_if<TransferableBytes>(&value.value)) return Json::binary(std::move(bytes->bytes));
    // A task's own map is handed over whole, its byte buffers with it.
    if (auto* payload = std::get_if<PrimitivePayload>(&value.value)) return std::move(payload->map);
    SendableCopy copy;
    return copy.convert(value);
}

Json requirePrimitiveMap(Json value) {
    if (!value.is_object()) throw FormatError("Expected primitive map.");
    return value;
}

}  // namespace nurv
