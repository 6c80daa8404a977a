/*
 * Builds the vendor's name, support address and web addresses from build-time values. The
 * configured server address is used only when it is an absolute https address with a host, else
 * the built-in site. Pages and the guide resolve against that choice, and the support mail link
 * carries a percent-encoded subject naming the product and version.
 */
#include "Vendor.h"

#include "app/AppInfo.h"
#include "app/BuildConfig.h"
#include "model/L10n.h"

namespace Vendor {

QString name()
{
    return QString::fromUtf8(BuildConfig::vendorName);
}

QString email()
{
    return QString::fromUtf8(BuildConfig::supportEmail);
}

bool isHttpsAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QUrl website()
{
    // The build refuses a site that is not an absolute https address.
    static const QUrl site(QString::fromUtf8(BuildConfig::siteURL), QUrl::StrictMode);
    // Parsed once, on the first call.
    return site;
}

std::optional<QUrl> serverBaseURL()
{
    const QString text = QString::fromUtf8(BuildConfig::serverURL);
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!isHttpsAddress(url))
        return std::nullopt;
    return url;
}

QUrl siteURL()
{
    return serverBaseURL().value_or(website());
}

QUrl resolvedOnSite(const QString& name)
{
    // A relative name replaces the last path segment of a base without a trailing slash.
    return siteURL().resolved(QUrl(name));
}

QUrl guideURL()
{
    return resolvedOnSite(L10n::isItalian() ? QStringLiteral("guida.html") : QStringLiteral("guide.html"));
}

QUrl supportMailURL()
{
    const QString subject = QStringLiteral("Pulvo ") + AppInfo::version();
    // The characters a URL query may hold stay as they are; everything else is percent-encoded.
    const QByteArray encoded = QUrl::toPercentEncoding(subject, "!$&'()*+,-./:;=?@_~");
    const QUrl withSubject(QStringLiteral("mailto:") + email() + QStringLiteral("?subject=")
                               + QString::fromLatin1(encoded),
                           QUrl::StrictMode);
    // When the address with a subject does not parse strictly, the plain mail link without a
    // subject is returned.
    if (withSubject.isValid())
        return withSubject;
    return QUrl(QStringLiteral("mailto:") + email());
}

}
