#pragma once
// The generation of the server backend the application talks to.

#include <string>

namespace nurv {

enum class BackendKind {
    next,    // the current backend (the default)
    legacy,  // the older backend with its API key header
};

inline std::string backendKindName(BackendKind kind) { return kind == BackendKind::next ? "next" : "legacy"; }

// "BackendKind." followed by the value name.
inline std::string backendKindDisplayName(BackendKind kind) { return "BackendKind." + backendKindName(kind); }

}  // namespace nurv
