#pragma once
// Where report texts are copied: the system clipboard behind an interface,
// so that tests record what was written and can make the write fail.

#include <string>

namespace nurv {

inline constexpr const char* kClipboardUnavailableText = "Буфер обмена недоступен";

class ReportClipboard {
public:
    virtual ~ReportClipboard() = default;
    // Throws when the text could not be written.
    virtual void writeText(const std::string& text) = 0;
};

// The application's clipboard; a missing clipboard or one that does not hold
// the text afterwards counts as a failed write.
class SystemReportClipboard final : public ReportClipboard {
public:
    void writeText(const std::string& text) override;
};

// The application's one system clipboard writer.
ReportClipboard& systemReportClipboard();

}  // namespace nurv
