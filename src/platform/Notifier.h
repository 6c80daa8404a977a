#pragma once

#include <QString>

// Posts the user notifications of the model (the low-space warning). The
// desktop's implementation lives with the other GUI services; tests give a
// recording one.
class Notifier {
public:
    virtual ~Notifier() = default;

    // Shows a notification at once; a later one with the same identifier
    // replaces the earlier one instead of piling up. The outcome is not reported.
    virtual void post(const QString& identifier, const QString& title, const QString& body) = 0;
    // Asked each time the user turns the low-space alert on. Desktops that
    // need no permission to notify do nothing here.
    virtual void requestAuthorization() {}
};
