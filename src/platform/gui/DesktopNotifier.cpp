/*
 * Posts desktop notifications through the session bus's Notifications service and remembers, for
 * each identifier, the id the server returned, so a later post with that identifier replaces the
 * earlier notification. The call is asynchronous: a watcher waits for the answer, and `outcome`,
 * when given, hears true once the server answers. When the bus is not connected, or the call fails
 * or times out, the fallback is asked to show the text instead, and `outcome` hears whether it
 * did.
 */
#include "DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// A service that takes longer than this to answer counts as absent.
constexpr int notifyAnswerTimeoutMs = 10000;

}

DesktopNotifier::DesktopNotifier(Fallback fallback, QObject* parent)
    : DesktopNotifier(std::move(fallback), QDBusConnection::sessionBus(), parent)
{
}

DesktopNotifier::DesktopNotifier(Fallback fallback, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), fallback_(std::move(fallback)), bus_(bus)
{
}

void DesktopNotifier::post(const QString& identifier, const QString& title, const QString& body, Outcome outcome)
{
    if (!bus_.isConnected()) {
        showInstead(title, body, outcome);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << QStringLiteral("Pulvo")              // app_name
         << shown_.value(identifier, 0u)          // replaces_id: 0 shows a new one
         << QStringLiteral("pulvo")              // app_icon
         << title                                // summary
         << body                                 // body (shown as plain text: nothing here is markup)
         << QStringList()                        // actions
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("pulvo")}}
         << qint32(-1);                          // expire_timeout: the server's default
    // Parented to this notifier, so an unanswered watcher goes with it; the handler deletes it
    // once finished.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, notifyAnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, identifier, title, body, outcome = std::move(outcome)] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                // A timeout after notifyAnswerTimeoutMs also arrives here as an error.
                if (reply.isError()) {
                    showInstead(title, body, outcome);
                    return;
                }
                // For example, a first post sends 0, the server answers 7, and the next post with
                // that identifier sends 7 to replace it.
                shown_.insert(identifier, reply.value());
                if (outcome)
                    outcome(true);
            });
}

void DesktopNotifier::showInstead(const QString& title, const QString& body, const Outcome& outcome) const
{
    // Without a fallback, shown is false, so `outcome` still hears exactly once.
    const bool shown = fallback_ && fallback_(title, body);
    if (outcome)
        outcome(shown);
}
