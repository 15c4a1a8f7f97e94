#pragma once
// The text of a failure that a person reads. A server refusal never shows
// its raw answer: the answer's "detail"."message" when the server gives one,
// else a Russian sentence for the HTTP status. The raw text (what()) stays
// for the log; callers log it beside the text they show.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

class ApiHttpError;

// What a failed local database call means for a person, by the engine's
// primary result code (damaged file, not a database, locked, read-only,
// read or write failure, disk full, cannot open): what happened, that
// nothing was changed or lost, and what to do. The engine's own text and
// statement go only to the debug log.
std::string databaseFaultText(int primaryCode);

// What a failed call into the operating system on the program's files
// means for a person, by its error code (disk full; no right to write or a
// read-only disk; a failing disk or a missing folder): what happened and
// what to do; nothing for a code of no file fault. The system's text and
// the file's path go only to the debug log.
std::optional<std::string> fileSystemFaultText(int errorCode);

// databaseFaultText of a failed local database call, fileSystemFaultText of
// a failed call into the system on the program's files; nothing for any
// other failure.
std::optional<std::string> localFaultText(const std::exception& error);

// A Russian sentence for a non-2xx HTTP status (no number, no server text).
std::string httpStatusSentence(int status);

// The trimmed, non-blank text of "detail"."message" of a JSON answer body,
// with secrets redacted; nothing for any other body.
std::optional<std::string> serverDetailMessage(std::string_view body);

// serverDetailMessage of the error's body, else httpStatusSentence.
std::string personApiErrorText(const ApiHttpError& error);

// The text of an error as it travels on as text: where it holds the text
// form of a server refusal ("API " + three digits + ": " + body), that part
// is replaced by the person's text of the refusal; the rest is kept (plain,
// with secrets redacted). Blank text gives blank text.
std::string personErrorText(std::string_view text);

// The text of a caught failure: a server refusal as personApiErrorText, a
// time-out, a failed connection, an answer past its byte limit, a local
// database failure (databaseFaultText) or a failed call into the operating
// system (fileSystemFaultText) as a Russian sentence, any other failure
// as personErrorText of its what(). A null pointer or an unknown exception
// gives a general Russian sentence.
std::string personErrorText(const std::exception_ptr& error);
std::string personErrorText(const std::exception& error);

}  // namespace nurv
