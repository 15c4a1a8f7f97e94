#pragma once
// The path rules of the signed rule storage folders. The Windows forms are
// pure text functions; the root check of this platform applies their POSIX
// counterpart, so that a trusted rule set cannot be redirected elsewhere.

#include <filesystem>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr std::size_t kRuleStorageRootMaxLength = 200;

// Windows form: "/" read as "\", trailing "\" removed, lower-cased.
std::string normalizeRulePath(std::string_view path);
// True when a "/"-separated segment (with "\" read as "/") is exactly "..".
bool hasDotDotSegment(std::string_view path);
// Windows form: the path equals its absolute form, has no "/", no "\\" or
// "\\?\" prefix, starts with a drive letter, ":" and "\", and the rest
// consists of safe segments only.
bool isSafeAbsoluteRulePath(std::string_view path, std::string_view absolutePath);
// Not empty, neither "." nor "..", not ending with "." or a space, no ":".
bool isSafeRulePathSegment(std::string_view segment);

// This platform's form of the same rule: an absolute POSIX path of safe
// segments only (not the root, no trailing "/", no empty segment).
bool isSafeAbsolutePosixRulePath(std::string_view path);
// The text the stores key their in-process queues by and compare folders
// with on this platform: the path without trailing "/".
std::string normalizeRulePathHere(std::string_view path);

// The root check of a rule storage folder: a safe absolute path of at most
// 200 characters without a ".." segment, an existing folder, and with links
// resolved the same path.
bool isSafeRuleStorageRoot(const std::filesystem::path& folder);

}  // namespace nurv
