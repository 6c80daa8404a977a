#pragma once

#include <QString>

// The running application's own identity.
namespace AppInfo {
// The version the product was built as ("1.0" when the build gave none); the
// update check compares the feed against it and the About row shows it.
QString version();
}
