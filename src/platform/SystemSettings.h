#pragma once

#include <QUrl>

// Pages of the system's own settings application.
namespace SystemSettings {
// Asks the system to show the page of a settings address and returns at once,
// without waiting for the user. A system without such pages shows nothing.
void open(const QUrl& address);
}
