#pragma once
// Which edition the running executable is, told by its file name alone, and
// the names that keep editions and instance scopes apart.

#include <QString>
#include <QStringList>

#include <string>

namespace nurv::host {

enum class HostEdition { demo, cloud, stable };

// The edition a file name selects: "NURV_Demo" the demo edition, "NURV" the
// cloud edition, anything else the stable edition. Compared ordinally and
// without letter case; a trailing ".exe" is ignored on both sides, since
// executables here carry no suffix.
HostEdition editionOfFileName(const QString& fileName);

// True when the running executable's file name equals `fileName` as above.
bool IsRunningAsExecutable(const QString& fileName);
bool IsDemoEdition();
bool IsCloudEdition();
// Read again on every call, from the running executable's file name.
HostEdition currentHostEdition();

// `base`, the edition's suffix ("_NurvDemo", "_NurvCloud", nothing for the
// stable edition) and "_" + `scope` when the scope has 1 to 127 characters.
QString ScopedInstanceName(const QString& base, HostEdition edition, const QString& scope);
// The same for the running executable and KARISTO_INSTANCE_SCOPE.
QString ScopedInstanceName(const QString& base);

inline constexpr const char* kInstanceLockBase = "Local\\KaristoVantle_4F6243AA_44C1_4A95_A643_48A032D4BCA1";
inline constexpr const char* kShowExistingWindowBase = "NURV_STABLE_SHOW_EXISTING_WINDOW_4F6243AA";

// The command line without the program's own path.
QStringList ReadCommandLineArguments();

// The two switches the host reads: whole arguments in exact letter case.
struct HostSwitches {
    bool probe = false;       // "--remote-desktop-capture-probe"
    bool background = false;  // "--background"
};
HostSwitches readHostSwitches(const QStringList& arguments);

// The main window's title in `edition` (the one the application expects).
QString mainWindowTitle(HostEdition edition);

// UTF-16 to UTF-8; a text with an unpaired surrogate gives the empty text.
std::string WideToUtf8(const QString& text);
// UTF-8 to UTF-16; false when `bytes` is not well-formed UTF-8 (overlong
// forms, surrogates and values above U+10FFFF are not).
bool Utf8ToWide(const std::string& bytes, QString& text);

}  // namespace nurv::host
