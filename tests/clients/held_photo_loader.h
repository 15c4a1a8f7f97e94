#pragma once
// A photo bytes loader held until the test answers it, counting its calls.

#include "core/async/async_completion.h"
#include "core/photos/photo_store.h"

#include <memory>
#include <optional>
#include <string>

namespace nurv::testing {

struct HeldPhotoLoader {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    Completion<std::optional<std::string>> gate;

    PhotoBytesLoader loader() const {
        return [calls = calls, gate = gate] {
            ++*calls;
            return gate.wait();
        };
    }
};

}  // namespace nurv::testing
