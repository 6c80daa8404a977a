/*
 * Checks an address against the allowed kinds and hands it to the desktop only when it passes.
 */
#include "ExternalLink.h"

#include "app/Vendor.h"

#include <QDesktopServices>

namespace ExternalLink {

bool isAllowed(const QUrl& url)
{
    if (url.scheme() == QLatin1String("mailto"))
        return url.isValid() && !url.path().isEmpty();
    return Vendor::isHttpsAddress(url);
}

void open(const QUrl& url)
{
    if (isAllowed(url))
        QDesktopServices::openUrl(url);
}

}
