#pragma once
// What the shell's status line shows of a caught failure, with the
// failure's own text in the shell's debug log (personRefusalShown).

#include "core/errors/state_refusal_text.h"
#include "shell/state/app_shell_state.h"

#include <exception>
#include <string>
#include <string_view>

namespace nurv {

// The shell's debug log as a screen's failure log.
inline FailureLogLine shellDebugLog(AppShellState& shell) {
    return [shell = &shell](const std::string& line) { shell->appendDebugLog(line); };
}

inline std::string shellShownFailure(AppShellState& shell, const std::exception& error, std::string_view logContext) {
    return personRefusalShown(error, logContext, shellDebugLog(shell));
}

}  // namespace nurv
