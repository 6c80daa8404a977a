#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <functional>

// User notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). A notification posted
// again under the same identifier replaces the one shown before. Where no
// service answers (no session bus, no notification daemon), the fallback
// shows the text instead, such as the tray icon's message balloon; the
// outcome is false when it could not either.
class DesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    // Shows the text some other way; false where it cannot.
    using Fallback = std::function<bool(const QString& title, const QString& body)>;

    explicit DesktopNotifier(Fallback fallback, QObject* parent = nullptr);
    // Tests talk to a bus of their own.
    DesktopNotifier(Fallback fallback, const QDBusConnection& bus, QObject* parent = nullptr);

    // Sends the notification without waiting for the answer; the outcome
    // follows it.
    void post(const QString& identifier, const QString& title, const QString& body, Outcome outcome) override;

private:
    void showInstead(const QString& title, const QString& body, const Outcome& outcome) const;

    Fallback fallback_;
    QDBusConnection bus_;
    QHash<QString, uint> shown_; // our identifier -> the service's id of the notification shown
};
