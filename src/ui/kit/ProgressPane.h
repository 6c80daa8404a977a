#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class ElidedLabel;
class QProgressBar;
class QTimer;

// Fills the content area while something long runs: a spinner (no fraction)
// or a 320-point progress bar (a fraction from 0 to 1) above a one-line
// message in the secondary style, shortened in the middle beyond 520 points.
// The disk map shows it while a folder is measured, the main window during a
// scan and a cleanup.
class ProgressPane final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPane(QWidget* parent = nullptr);
    ProgressPane(const QString& message, std::optional<double> fraction, QWidget* parent = nullptr);

    QString message() const;
    std::optional<double> fraction() const { return fraction_; }
    void setMessage(const QString& message);
    // None shows the spinner; a fraction (0 included) shows the bar.
    void setFraction(std::optional<double> fraction);

    bool showsSpinner() const;
    QString shownMessage() const; // as drawn, shortened when too long

private:
    std::optional<double> fraction_;
    QWidget* spinner_ = nullptr;
    QProgressBar* bar_ = nullptr;
    ElidedLabel* message_ = nullptr;
    // The pane's own accessible name, which follows the message at a pace a
    // reader can speak (see setMessage).
    QTimer* nameTimer_ = nullptr;
    QString pendingName_;
};
