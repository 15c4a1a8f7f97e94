#pragma once
// What a person reads of a refusal or fault the program raised itself (any
// AppError but a server's refusal, a logic_error, a JSON reader's error):
// its text where it has a Russian word; for the program's own English
// refusal that a person can act on, its Russian words (ownRefusalWords); else
// a Russian sentence that the operation failed by a fault of the program (an
// invariant, a code word). The English text stays with the failure, for the
// log. personErrorText and describeServerRejection both end here.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace nurv {

// `shown` as it is for a failure of another kind than the program's own
// (ApiHttpError, a library's runtime_error), and for one of the program's
// own whose `shown` has a Russian letter or is blank.
std::string stateRefusalForPerson(const std::exception& error, std::string shown);

// Writes one line to a log (the debug log of the screen's shell).
using FailureLogLine = std::function<void(const std::string& line)>;

// The text a screen shows of a caught failure: stateRefusalForPerson of its
// personErrorText; an English StateError is told by its rejection rule
// (describeServerRejection) where one matches, as the shell's status line
// tells it. The failure's own text goes to `log` as one line,
// "<logContext> <text>" with secrets redacted, so that what happened is not
// lost where the person reads a sentence in its place (an English
// StateError, a server refusal, a database fault); a site that logs what()
// itself passes no log. Every label, status line, notice and dialog that shows a failure
// takes its text from here; personErrorText itself fills log lines and texts
// passed on. A null pointer or an unknown exception gives a general sentence.
std::string personRefusalShown(const std::exception& error, std::string_view logContext, const FailureLogLine& log);
std::string personRefusalShown(const std::exception_ptr& error, std::string_view logContext, const FailureLogLine& log);

}  // namespace nurv
