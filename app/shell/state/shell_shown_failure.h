#pragma once
// What the shell's status line shows of a caught failure, with the
// failure's own text in the shell's debug log (personRefusalShown).

#include "core/errors/state_refusal_text.h"
#include "shell/state/app_shell_state.h"

#include <exception>
#include <string>
#include <string_view>

namespace nurv {

inline std::string shellShownFailure(AppShellState& shell, const std::exception& error, std::string_view logContext) {
    return personRefusalShown(error, logContext, [&shell](const std::string& line) { shell.appendDebugLog(line); });
}

}  // namespace nurv
