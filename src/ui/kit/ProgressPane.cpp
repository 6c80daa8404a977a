#include "ProgressPane.h"

#include "ElidedLabel.h"
#include "Spinner.h"
#include "TextStyles.h"

#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

ProgressPane::ProgressPane(QWidget* parent) : ProgressPane(QString(), std::nullopt, parent) {}

ProgressPane::ProgressPane(const QString& message, std::optional<double> fraction, QWidget* parent) : QWidget(parent)
{
    spinner_ = new Spinner(32, this);
    spinner_->setAccessibleName(message);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(320);
    message_ = new ElidedLabel(this);
    message_->setElideMode(Qt::ElideMiddle);
    message_->setMaximumWidth(520);
    TextStyles::setTone(message_, TextStyles::Tone::secondary);
    nameTimer_ = new QTimer(this);
    nameTimer_->setSingleShot(true);
    nameTimer_->setInterval(2000);
    connect(nameTimer_, &QTimer::timeout, this, [this] {
        if (accessibleName() != pendingName_) {
            setAccessibleName(pendingName_);
            nameTimer_->start();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->addStretch(1);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addWidget(bar_, 0, Qt::AlignHCenter);
    layout->addWidget(message_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    setMessage(message);
    setFraction(fraction);
}

QString ProgressPane::message() const
{
    return message_->text();
}

void ProgressPane::setMessage(const QString& message)
{
    message_->setText(message);
    spinner_->setAccessibleName(message);
    bar_->setAccessibleName(message);
    // The keyboard rests on the pane while it fills a window's place: a
    // reader reads the message there, and speaks each change of it. While
    // sizes are measured the message changes with every item, so the name
    // follows it at most every two seconds, the latest message last.
    pendingName_ = message;
    if (!nameTimer_->isActive() || accessibleName().isEmpty()) {
        setAccessibleName(message);
        nameTimer_->start();
    }
}

void ProgressPane::setFraction(std::optional<double> fraction)
{
    fraction_ = fraction;
    spinner_->setVisible(!fraction);
    bar_->setVisible(bool(fraction));
    if (fraction) {
        const double clamped = std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : 0.0;
        bar_->setValue(int(std::lround(clamped * 1000)));
    }
}

bool ProgressPane::showsSpinner() const
{
    return !spinner_->isHidden();
}

QString ProgressPane::shownMessage() const
{
    return message_->shownText();
}
