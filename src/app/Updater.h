#pragma once

#include "app/Release.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

// The check for a newer version: one GET of "version.json" on the site,
// decoded and compared with the running version. The feed is outside input:
// it is fetched only from an https address (plain http only from a loopback
// address handed in by a test), only a 2xx answer of at most 64 KB is decoded,
// and every problem ends as `failed` with no detail kept.
class Updater final : public QObject {
    Q_OBJECT

public:
    // What one check found.
    struct Outcome {
        enum class Kind { update, upToDate, failed };
        Kind kind = Kind::failed;
        std::optional<Release> release; // set exactly for `update`

        static Outcome update(Release release) { return {Kind::update, std::move(release)}; }
        static Outcome upToDate() { return {Kind::upToDate, std::nullopt}; }
        static Outcome failed() { return {Kind::failed, std::nullopt}; }
        bool operator==(const Outcome&) const = default;
    };

    // Larger answers are cut off and count as failed.
    static constexpr qint64 maxFeedBytes = 64 * 1024;
    // A transfer that exchanges no data for this long is abandoned.
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    // `baseURL` empty: the configured site, else the built-in one. Tests hand
    // in a loopback http address and a short time-out.
    explicit Updater(QUrl baseURL = {}, std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);
    // Abandons running checks; their futures end cancelled.
    ~Updater() override;

    // "version.json" resolved against the site base address; none when it cannot be formed.
    std::optional<QUrl> feedURL() const;
    // Fetches and decodes the feed without blocking; the future is fulfilled
    // on this object's thread.
    QFuture<Outcome> check(const QString& current);

    // The numbers of a version text split at ".", "-" and "_" (empty pieces
    // dropped); a piece that is no decimal integer counts 0.
    static QList<qint64> versionParts(const QString& version);
    // Whether `candidate` is a later version than `current` (missing parts count 0).
    static bool isNewer(const QString& candidate, const QString& current);
    // An https address with a host, or a plain http address of a loopback IP.
    static bool isPermittedFeedAddress(const QUrl& url);

private:
    QUrl base_;
    std::chrono::milliseconds timeout_;
    QNetworkAccessManager* network_;
};
