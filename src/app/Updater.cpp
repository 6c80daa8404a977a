/*
 * Checks a feed for a newer release. check builds the feed address with feedURL and drops it
 * unless isPermittedFeedAddress accepts it. It then sends one uncached GET, and the reply's
 * handlers cap the body size, require a 2xx status, decode the body as a Release and compare its
 * version with the running one through isNewer and versionParts. The result goes out through a
 * shared promise that the finished handler completes. The destructor disconnects those handlers
 * before it aborts any replies still running.
 */
#include "Updater.h"

#include "app/Vendor.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <memory>

namespace {

// A decimal integer with an optional sign and digits only, inside the signed 64-bit range.
qint64 decimalOrZero(QStringView piece)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == QLatin1Char('+') || piece[i] == QLatin1Char('-'))) {
        negative = piece[i] == QLatin1Char('-');
        ++i;
    }
    // An empty piece or a lone sign gives 0.
    if (i == piece.size())
        return 0;
    qint64 value = 0;
    for (; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - '0';
        // Accumulated negatively so that the smallest 64-bit value still fits.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value))
            return 0;
    }
    // For "-12" the value runs 0, -1, -12 and is returned as it is; for "12" it ends at -12 and is
    // negated.
    if (negative)
        return value;
    // The positive counterpart of the smallest 64-bit value cannot be represented, so
    // "9223372036854775808" gives 0 while "-9223372036854775808" is kept.
    if (value == std::numeric_limits<qint64>::min())
        return 0;
    return -value;
}

}

Updater::Updater(QUrl baseURL, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), base_(baseURL.isEmpty() ? Vendor::siteURL() : std::move(baseURL)), timeout_(timeout),
      network_(new QNetworkAccessManager(this))
{
    // Redirects are followed except those that go from https to plain http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Updater::~Updater()
{
    // Aborting emits `finished`; the handlers are cut first so that no result is
    // reported from a half-destroyed owner. The dropped promises cancel their futures.
    const QList<QNetworkReply*> replies = network_->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

std::optional<QUrl> Updater::feedURL() const
{
    // A relative base has no scheme or host to resolve the feed against.
    if (!base_.isValid() || base_.isRelative())
        return std::nullopt;
    // The name is resolved as a relative reference, so a base path "/a/b" gives "/a/version.json"
    // while "/a/b/" gives "/a/b/version.json".
    const QUrl feed = base_.resolved(QUrl(QStringLiteral("version.json")));
    if (!feed.isValid())
        return std::nullopt;
    return feed;
}

bool Updater::isPermittedFeedAddress(const QUrl& url)
{
    if (Vendor::isHttpsAddress(url))
        return true;
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        return false;
    // A host name such as "localhost" makes a null address, so only literal loopback IPs pass.
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

QFuture<Updater::Outcome> Updater::check(const QString& current)
{
    // The promise is shared so that it outlives this call and lives as long as the reply handlers
    // that capture it.
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    const auto finish = [promise](Outcome outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    };

    const std::optional<QUrl> url = feedURL();
    // The future is returned already finished with the failure.
    if (!url || !isPermittedFeedAddress(*url)) {
        finish(Outcome::failed());
        return future;
    }

    QNetworkRequest request(*url);
    // The transfer timeout counts time without data, not the whole request.
    request.setTransferTimeout(int(timeout_.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network_->get(request);

    // The body is never allowed to grow past the cap: a declared length over it,
    // or more data than it, ends the transfer.
    auto oversized = std::make_shared<bool>(false);
    const auto guard = [reply, oversized] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        // Both the declared length and the bytes already buffered are checked, because a server
        // may send no length or a false one.
        if ((declared.isValid() && declared.toLongLong() > maxFeedBytes) || reply->bytesAvailable() > maxFeedBytes) {
            *oversized = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, guard);
    connect(reply, &QNetworkReply::readyRead, this, guard);
    connect(reply, &QNetworkReply::finished, this, [reply, oversized, finish, current] {
        // Deleted later because this runs inside the reply's own signal.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*oversized || reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            finish(Outcome::failed());
            return;
        }
        // One byte past the cap is read so that a body over the cap is caught here.
        const QByteArray body = reply->read(maxFeedBytes + 1);
        if (body.size() > maxFeedBytes) {
            finish(Outcome::failed());
            return;
        }
        const std::optional<Release> release = Release::decode(body);
        if (!release) {
            finish(Outcome::failed());
            return;
        }
        finish(isNewer(release->version, current) ? Outcome::update(*release) : Outcome::upToDate());
    });
    return future;
}

QList<qint64> Updater::versionParts(const QString& version)
{
    QList<qint64> parts;
    qsizetype start = 0;
    // The loop runs to i == size so the final piece is flushed: "1.10-beta" gives [1, 10, 0].
    for (qsizetype i = 0; i <= version.size(); ++i) {
        if (i < version.size() && version[i] != QLatin1Char('.') && version[i] != QLatin1Char('-')
            && version[i] != QLatin1Char('_'))
            continue;
        // Consecutive separators leave empty pieces, which are dropped: "1..2" gives [1, 2].
        if (i > start)
            parts.append(decimalOrZero(QStringView(version).mid(start, i - start)));
        start = i + 1;
    }
    return parts;
}

bool Updater::isNewer(const QString& candidate, const QString& current)
{
    const QList<qint64> a = versionParts(candidate);
    const QList<qint64> b = versionParts(current);
    // The shorter list is padded with zeros, so "1.2" and "1.2.0" are equal (false), and "1.10"
    // beats "1.9".
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}
