#include "SheetWidgets.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// Keeps a label's text colour in its tone when the palette changes (a dark
// desktop palette set while the window is open).
class ToneKeeper final : public QObject {
public:
    static inline const QString name = QStringLiteral("pulvo_tone");

    ToneKeeper(QLabel* label, TextStyles::Tone tone) : QObject(label), label_(label), tone_(tone)
    {
        setObjectName(name);
        apply();
    }

    void setTone(TextStyles::Tone tone)
    {
        tone_ = tone;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && event->type() == QEvent::PaletteChange && !applying_)
            apply();
        return false;
    }

private:
    void apply()
    {
        applying_ = true;
        QPalette palette = label_->palette();
        // The tone is taken from the colours the label inherits, never from
        // the ones set here before, so that tones do not compound.
        const QPalette inherited = label_->parentWidget() ? label_->parentWidget()->palette()
                                                          : QApplication::palette(label_);
        palette.setColor(QPalette::WindowText, TextStyles::color(inherited, tone_));
        label_->setPalette(palette);
        applying_ = false;
    }

    QLabel* label_;
    TextStyles::Tone tone_;
    bool applying_ = false;
};

}

namespace SheetWidgets {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

void setTone(QLabel* label, TextStyles::Tone tone)
{
    // Without a meta-object of its own the keeper is found by its name.
    if (auto* keeper = label->findChild<QObject*>(ToneKeeper::name, Qt::FindDirectChildrenOnly)) {
        static_cast<ToneKeeper*>(keeper)->setTone(tone);
        return;
    }
    if (tone == TextStyles::Tone::primary)
        return;
    label->installEventFilter(new ToneKeeper(label, tone));
}

QLabel* label(const QString& text, TextStyles::Tone tone, bool wrap, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    setTone(label, tone);
    return label;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

QFont headline(const QFont& base)
{
    return TextStyles::semibold(base);
}

}
