#include "ScreenFit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// What a desktop's frame usually takes, in the window's own units: a title
// bar of about two lines of text and thin borders.
QMargins frameAllowance(const QWidget* window)
{
    const int border = 4;
    return {border, 2 * window->fontMetrics().height() + border, border, border};
}

// The frame around the window: as the desktop tells it once it has framed
// the window; until then (and where it never frames it) the allowance.
QMargins frameOf(const QWidget* window)
{
    QMargins frame;
    if (const QWindow* handle = window->windowHandle())
        frame = handle->frameMargins();
    return frame.isNull() ? frameAllowance(window) : frame;
}

// A window placed by the program (over its owner, say) keeps the middle it
// was placed at, as far as its new size lets it stay on the screen. It is
// placed by its contents, not by its frame: before a window is first shown
// the desktop has not told the frame's size, and a position of the frame
// then reaches the desktop as the contents', which put a window that fills
// the room's height with its title bar above the screen.
void keepPlacedOnScreen(QWidget* window, const QSize& placedSize)
{
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    const QRect space = ScreenFit::room(window);
    const QMargins frame = frameOf(window);
    QRect placed(window->pos() + QPoint(frame.left(), frame.top()), placedSize);
    QRect area(QPoint(0, 0), window->size());
    area.moveCenter(placed.center());
    area.moveRight(std::min(area.right(), space.right()));
    area.moveBottom(std::min(area.bottom(), space.bottom()));
    area.moveLeft(std::max(area.left(), space.left()));
    area.moveTop(std::max(area.top(), space.top()));
    window->setGeometry(area);
}

// Fits the window at each show; the first show opens it at its preferred size.
class ScreenFitKeeper final : public QObject {
public:
    ScreenFitKeeper(QWidget* window, std::function<ScreenFit::Sizes()> sizes)
        : QObject(window), window_(window), sizes_(std::move(sizes))
    {
        setObjectName(QStringLiteral("screenFit"));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous()) {
            ScreenFit::Sizes sizes = sizes_();
            if (shown_ && !sizes.fixed)
                sizes.preferred = window_->size();
            shown_ = true;
            ScreenFit::fit(window_, sizes);
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<ScreenFit::Sizes()> sizes_;
    bool shown_ = false;
};

}

namespace ScreenFit {

QRect room(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().marginsRemoved(frameOf(window)) : QRect();
}

void fit(QWidget* window, const Sizes& sizes)
{
    const QSize space = room(window).size();
    // What the controls need: below it they would overlap or be cut.
    const QSize need = window->minimumSizeHint().expandedTo(QSize(0, 0));
    const auto within = [&](QSize wanted) { return wanted.boundedTo(space).expandedTo(need); };
    const QSize size = within(sizes.preferred);
    const QSize placedSize = window->size();
    if (sizes.fixed && size == sizes.preferred) {
        window->setFixedSize(size);
    } else {
        window->setMinimumSize(sizes.minimum.isValid() ? within(sizes.minimum).boundedTo(size) : need);
        window->setMaximumSize(sizes.fixed ? sizes.preferred.expandedTo(size) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        window->resize(size);
    }
    keepPlacedOnScreen(window, placedSize);
}

void keep(QWidget* window, std::function<Sizes()> sizes)
{
    new ScreenFitKeeper(window, std::move(sizes));
}

void keep(QWidget* window, const Sizes& sizes)
{
    keep(window, [sizes] { return sizes; });
}

}
