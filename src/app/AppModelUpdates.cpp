#include "AppModel.h"

#include "app/AppInfo.h"
#include "platform/Notifier.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"

#include <QPointer>

namespace {

constexpr qint64 bytesPerGB = 1000000000;
// Free space must rise this far above the threshold before another episode can begin.
constexpr qint64 rearmMargin = 2000000000;

}

std::optional<qint64> AppModel::lowSpaceThreshold() const
{
    qint64 threshold = 0;
    qint64 rearmed = 0;
    // Only a hand-edited setting gets here; such a threshold is never reached.
    if (__builtin_mul_overflow(lowSpaceGB_, bytesPerGB, &threshold)
        || __builtin_add_overflow(threshold, rearmMargin, &rearmed))
        return std::nullopt;
    return threshold;
}

void AppModel::checkLowSpace()
{
    if (phase_ != Phase::idle)
        return;
    setDisk(services_.currentDisk());
    const std::optional<qint64> threshold = lowSpaceThreshold();
    if (!threshold)
        return;
    const qint64 available = disk_.available;
    if (available < *threshold) {
        if (lowSpaceNotified_)
            return;
        // Marked before the notice goes out, so that a check while its outcome
        // is awaited posts nothing more; with alerts off the episode is handled.
        setLowSpaceNotified(true);
        const quint64 episode = ++lowSpaceEpisode_;
        if (!lowSpaceAlert_)
            return;
        // Where neither the desktop nor the tray could show it, the episode
        // stays open and a later check tries again.
        const auto outcome = [model = QPointer<AppModel>(this), episode](bool shown) {
            if (!shown && model && model->lowSpaceEpisode_ == episode)
                model->setLowSpaceNotified(false);
        };
        if (!services_.notifier) {
            outcome(false);
            return;
        }
        services_.notifier->post(
            QStringLiteral("lowSpace"),
            L10n::text(QStringLiteral("Spazio su disco quasi esaurito"), QStringLiteral("Disk almost full")),
            L10n::text(QStringLiteral("Restano ") + formatBytes(available)
                           + QStringLiteral(" liberi. Apri Pulvo per fare spazio."),
                       QStringLiteral("Only ") + formatBytes(available)
                           + QStringLiteral(" left. Open Pulvo to free up space.")),
            outcome);
    } else if (available > *threshold + rearmMargin && lowSpaceNotified_) {
        setLowSpaceNotified(false);
    }
}

QFuture<Updater::Outcome> AppModel::checkForUpdates(bool userInitiated)
{
    if (!userInitiated) {
        if (didAutoCheckUpdate_)
            return QtFuture::makeReadyFuture(Updater::Outcome::upToDate());
        // Set before fetching, so a failed automatic check is not repeated in this run.
        assign(didAutoCheckUpdate_, true, &AppModel::didAutoCheckUpdateChanged);
    }
    return updater_->check(AppInfo::version()).then(this, [this, userInitiated](Updater::Outcome outcome) {
        if (outcome.kind != Updater::Outcome::Kind::update)
            return outcome;
        if (!userInitiated) {
            if (settings_.skippedUpdateVersion() == outcome.release->version)
                return Updater::Outcome::upToDate();
        }
        setAvailableUpdate(outcome.release);
        return outcome;
    });
}

void AppModel::checkForUpdatesFromMenu()
{
    updater_->check(AppInfo::version()).then(this, [this](const Updater::Outcome& outcome) {
        switch (outcome.kind) {
        case Updater::Outcome::Kind::update:
            setAvailableUpdate(outcome.release); // the banner is the answer
            break;
        case Updater::Outcome::Kind::failed:
            emit updateAlert(
                L10n::text(QStringLiteral("Impossibile controllare ora"), QStringLiteral("Can't check right now")),
                L10n::text(QStringLiteral("Non riesco a contattare il sito degli aggiornamenti. Controlla la "
                                          "connessione e riprova."),
                           QStringLiteral("Can't reach the update site. Check your connection and try again.")));
            break;
        case Updater::Outcome::Kind::upToDate:
            emit updateAlert(
                L10n::text(QStringLiteral("Pulvo è aggiornato"), QStringLiteral("Pulvo is up to date")),
                L10n::text(QStringLiteral("Hai già l'ultima versione (") + AppInfo::version() + QStringLiteral(")."),
                           QStringLiteral("You already have the latest version (") + AppInfo::version()
                               + QStringLiteral(").")));
            break;
        }
    });
}

void AppModel::skipUpdate()
{
    if (availableUpdate_)
        settings_.write(StoredSettings::Key::skippedUpdateVersion, availableUpdate_->version);
    setAvailableUpdate(std::nullopt);
}

void AppModel::dismissUpdate()
{
    setAvailableUpdate(std::nullopt);
}
