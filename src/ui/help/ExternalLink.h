#pragma once

#include <QUrl>

// Hands an address to the desktop (the browser, the mail program). Only web
// pages over https and mail links leave the application; anything else is
// dropped, like an address the desktop cannot open: nothing is shown.
namespace ExternalLink {
// Whether the address is one the application hands out.
bool isAllowed(const QUrl& url);
void open(const QUrl& url);
}
