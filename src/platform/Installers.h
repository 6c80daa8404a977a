#pragma once

#include <QString>

// The system's installer applications, which the system folder of
// applications may hold and which may be removed from there.
namespace Installers {

// Whether an application bundle is a macOS installer: named like one, and
// its bundle identifier marks it as one.
[[nodiscard]] bool isMacOSInstaller(const QString& path);

}
