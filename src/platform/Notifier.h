#pragma once

#include <QString>

#include <functional>

// Posts the user notifications of the model (the low-space warning). The
// desktop's implementation lives with the other GUI services; tests give a
// recording one.
class Notifier {
public:
    // Told once, on the notifier's thread, whether the notification reached
    // something that shows it; possibly before post() returns.
    using Outcome = std::function<void(bool shown)>;

    virtual ~Notifier() = default;

    // Shows a notification at once; a later one with the same identifier
    // replaces the earlier one instead of piling up. Whether the user saw it
    // is beyond knowing: `outcome` hears false only when nothing could show it.
    virtual void post(const QString& identifier, const QString& title, const QString& body, Outcome outcome) = 0;
    // Asked each time the user turns the low-space alert on. Desktops that
    // need no permission to notify do nothing here.
    virtual void requestAuthorization() {}
};
