#pragma once

#include <QDialog>
#include <functional>
class AppModel;

class OnboardingSheet final : public QDialog {
    Q_OBJECT
public:
    // relaunch starts a new instance of the application and quits this one.
    OnboardingSheet(AppModel& model, std::function<void()> relaunch, QWidget* parent);
};
