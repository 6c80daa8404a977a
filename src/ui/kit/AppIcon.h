#pragma once

#include <QIcon>

// The application's own icon, compiled in: the windows, the tray's fallback
// and the onboarding sheet's draggable icon show it.
namespace AppIcon {
QIcon icon();
}
