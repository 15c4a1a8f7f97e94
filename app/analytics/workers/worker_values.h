#pragma once
// The values that cross between the application and a persistent worker.
// Messages are JSON maps of plain values (null, booleans, numbers, texts,
// byte buffers as JSON binary, lists and maps of these). A task may hand back
// a richer WorkerValue; before it leaves the worker it is checked and copied
// into JSON by requireSendablePayload, which refuses anything that is not
// plain (a list or map that holds itself, a map key that is not a text, an
// object of the program).

#include "core/base/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nurv {

// One map from text to plain values: what a caller hands to a worker and
// what a task hands back.
struct PrimitivePayload {
    Json map = Json::object();
};

// A cooperative cancellation flag; shared by the worker's command loop and
// the task it runs (both on the worker's thread).
struct CancellationToken {
    std::shared_ptr<bool> cancelledFlag = std::make_shared<bool>(false);
    bool cancelled() const { return *cancelledFlag; }
};

// Sets the token's flag; always true.
bool cancelOperationToken(CancellationToken& token);

struct WorkerValue;
using WorkerList = std::vector<WorkerValue>;
using WorkerMapEntries = std::vector<std::pair<WorkerValue, WorkerValue>>;

// A byte buffer handed over, not copied.
struct TransferableBytes {
    Json::binary_t bytes;
};
// A byte list of the program; it is copied when it is sent.
struct ByteList {
    std::vector<std::uint8_t> bytes;
};
// A typed numeric list; sent as a list of its numbers.
struct RealList {
    std::vector<double> values;
};
// Anything else a task might hold (a handle, a function): never sendable.
struct OpaqueWorkerObject {
    std::string description;
};

// Lists and maps are held by reference, so that the same one can appear
// twice, or inside itself.
struct WorkerValue {
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, TransferableBytes, ByteList, RealList,
                 std::shared_ptr<WorkerList>, std::shared_ptr<WorkerMapEntries>, PrimitivePayload, OpaqueWorkerObject>
        value = nullptr;
};

// The plain copy of the value (a PrimitivePayload gives its map). Raises
// ArgumentError "Primitive payload must not contain cycles", "Primitive
// payload map keys must be strings", or one naming `payload` with "must
// contain only primitive sendable values" and the value.
Json requireSendablePayload(WorkerValue value);

// The value as a map (moved, not copied); FormatError "Expected primitive
// map." otherwise.
Json requirePrimitiveMap(Json value);

// The text form of a plain value inside a message: a text as it is, null
// as "", anything else its JSON text.
std::string workerValueText(const Json& value);

}  // namespace nurv
