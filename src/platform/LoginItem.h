#pragma once

#include <QString>
#include <optional>

// Opening the application at login: the XDG autostart entry
// `$XDG_CONFIG_HOME/autostart/pulvo.desktop`, the only record of the choice.
namespace LoginItem {

// The entry's location ($XDG_CONFIG_HOME when it is absolute, else ~/.config).
QString entryPath();
// Whether the desktop will start the application at login: the entry exists
// and is not hidden or disabled.
bool isEnabled();
// Writes (atomically) or removes the entry for the running executable; the
// error's description on failure.
std::optional<QString> setEnabled(bool enabled);
// The entry's text for an executable; none when the path cannot be written
// into a desktop entry faithfully (control characters).
std::optional<QString> desktopEntry(const QString& executable);

}
