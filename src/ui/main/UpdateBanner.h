#pragma once

#include "app/Release.h"

#include <QWidget>

class AppModel;
class ClampedLabel;
class QLabel;
class QPushButton;

// Offers the newer version the model holds: its title and notes (plain text,
// at most two lines), and Skip, Later and Download. Hidden while no release
// is offered.
class UpdateBanner final : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBanner(AppModel& model, QWidget* parent = nullptr);

    // "Pulvo 2.0 is available".
    static QString titleFor(const Release& release);

    QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void download();

    AppModel& model_;
    QLabel* title_ = nullptr;
    ClampedLabel* notes_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* download_ = nullptr;
};
