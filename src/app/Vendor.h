#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The seller and the product's addresses: the settings sheet, the Help menu
// and the help window link to them, and the update check and the download
// fallback are formed from the site.
namespace Vendor {

// Shown after "Sold by" and in the help window's support section.
QString name();
// The support address named in the help window and used by the mail link.
QString email();
// The built-in site (an absolute https address fixed when building).
QUrl website();
// The configured site base address, when the build set one that is an
// absolute https address; anything else counts as absent.
std::optional<QUrl> serverBaseURL();
// The configured site, else the built-in one: the settings sheet's website link.
QUrl siteURL();
// The online guide in the active language ("guida.html" or "guide.html") on the site.
QUrl guideURL();
// A mail link to the support address whose subject names the product and version.
QUrl supportMailURL();

// An absolute https address with a host: the only kind the product opens or fetches from the web.
bool isHttpsAddress(const QUrl& url);
// A page name resolved against the configured or built-in site as a relative reference.
QUrl resolvedOnSite(const QString& name);

}
