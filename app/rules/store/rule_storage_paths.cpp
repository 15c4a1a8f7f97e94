/*
 * Decides whether a path may serve as a rule storage folder and gives paths a comparable text
 * form. The Windows and POSIX checks split the path and apply the same segment rule.
 * isSafeRuleStorageRoot adds the file system's view to the POSIX check, while the other functions
 * work on text alone.
 */
#include "rules/store/rule_storage_paths.h"

#include <system_error>

namespace nurv {

namespace {

char ruleStoragePathLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ruleStoragePathDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Every piece between separators, empty ones included.
template <typename Visit>
bool ruleStoragePathEverySegment(std::string_view text, char separator, Visit visit) {
    std::size_t start = 0;
    while (true) {
        // "a//b" visits "a", an empty piece and "b", and a trailing separator gives a final empty
        // piece. That is how the path checks refuse doubled and trailing separators.
        const std::size_t end = text.find(separator, start);
        if (!visit(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))) {
            return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace

std::string normalizeRulePath(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    // "C:/Rules/" becomes "c:\rules". Only ASCII letters are lowered.
    for (char c : path) text.push_back(c == '/' ? '\\' : ruleStoragePathLower(c));
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

bool hasDotDotSegment(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    // Only a whole segment counts: "a\..\b" is found, "a..b" is not.
    return !ruleStoragePathEverySegment(text, '/', [](std::string_view segment) { return segment != ".."; });
}

bool isSafeRulePathSegment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..") return false;
    // Windows drops trailing dots and spaces, so such a name could denote another file; a colon
    // there marks a drive or an alternate stream.
    if (segment.back() == '.' || segment.back() == ' ') return false;
    return segment.find(':') == std::string_view::npos;
}

bool isSafeAbsoluteRulePath(std::string_view path, std::string_view absolutePath) {
    if (normalizeRulePath(path) != normalizeRulePath(absolutePath)) return false;
    if (path.find('/') != std::string_view::npos) return false;
    if (path.starts_with("\\\\") || path.starts_with("\\\\?\\")) return false;
    if (path.size() < 3 || !ruleStoragePathDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
    // For a bare "C:\" the rest is one empty segment, so a drive root is refused.
    return ruleStoragePathEverySegment(path.substr(3), '\\', isSafeRulePathSegment);
}

bool isSafeAbsolutePosixRulePath(std::string_view path) {
    if (path.size() < 2 || path[0] != '/') return false;
    return ruleStoragePathEverySegment(path.substr(1), '/', isSafeRulePathSegment);
}

// Case is kept, unlike in normalizeRulePath, and "/" stays "/" instead of becoming empty.
std::string normalizeRulePathHere(std::string_view path) {
    std::string text(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isSafeRuleStorageRoot(const std::filesystem::path& folder) {
    const std::string text = folder.string();
    if (!isSafeAbsolutePosixRulePath(text)) return false;
    if (text.size() > kRuleStorageRootMaxLength || hasDotDotSegment(text)) return false;
    std::error_code error;
    // The status is that of the path itself, so a link to a folder is refused here.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) || error) return false;
    // Catches links higher up: if /data links to /mnt, then /data/rules resolves to /mnt/rules and
    // the comparison fails.
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    if (error) return false;
    return normalizeRulePathHere(resolved.string()) == normalizeRulePathHere(text);
}

}  // namespace nurv
