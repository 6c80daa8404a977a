#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>
class AppModel;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// Explains why Full Disk Access is needed and walks through granting it.
// While shown it probes the access every 1.5 seconds, so it turns into its
// granted form by itself. Continue and Later finish the onboarding and close
// it; Open System Settings leaves it open. 540 wide and as high as its
// content where the screen has room.
class OnboardingSheet final : public QDialog {
    Q_OBJECT
public:
    OnboardingSheet(AppModel& model, QWidget* parent);

    static constexpr std::chrono::milliseconds defaultPollInterval{1500};
    // Tests poll faster.
    void setPollInterval(std::chrono::milliseconds interval);
    bool isPolling() const { return poll_.isActive(); }

signals:
    // Relaunch Pulvo asks for a new instance of the application to replace
    // this one; never while a cleanup runs.
    void relaunchRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLayout* makeHeader();
    QWidget* makeSteps();
    QWidget* makeIconRow();
    QLayout* makeButtons();

    void refresh();
    void finish();

    AppModel& model_;
    QTimer poll_;

    QLabel* symbol_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* steps_ = nullptr;
    QWidget* iconRow_ = nullptr;
    QPushButton* relaunchButton_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* openSettings_ = nullptr;
    QPushButton* continue_ = nullptr;
};
