#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QProcess>
#include <QProxyStyle>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyleOption>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

// A QApplication for one test case (each case runs as its own process).
class WidgetTestApp {
public:
    WidgetTestApp() : app(argc, argv) {}

private:
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QApplication app;
};

// Mouse events at exact (fractional) positions, as a pointer delivers them.
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& at, Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget* widget, const QPointF& at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// The one child (at any depth) of `parent` of type T named `name`. None, or
// more than one, ends the test with the name in its message instead of
// leaving a null pointer for a later line to crash on.
template <typename T = QWidget>
T* namedChild(const QObject& parent, const QString& name)
{
    const QList<T*> found = parent.findChildren<T*>(name);
    if (found.size() != 1) {
        throw std::logic_error(std::to_string(found.size()) + " children of type " + T::staticMetaObject.className()
                               + " named \"" + name.toStdString() + "\" under " + parent.metaObject()->className());
    }
    return found.first();
}

// The button among `parent`'s children whose text is `text`; none fails the test.
template <typename T = QAbstractButton>
T* buttonWithText(const QObject& parent, const QString& text)
{
    for (T* candidate : parent.findChildren<T*>())
        if (candidate->text() == text)
            return candidate;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Lets the layouts and repaints that the last change queued run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The texts of a menu's entries in order, a separator as "—".
inline QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Fusion that keeps the keyboard's focus rings it was asked to draw: where,
// in what colour, and whether as the keyboard's (State_KeyboardFocusChange).
class FocusRingRecorder final : public QProxyStyle {
public:
    struct Ring {
        QRect rect;
        QColor ink;
        bool byKeyboard = false;
    };

    FocusRingRecorder() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect)
            rings.append({option->rect, option->palette.color(QPalette::Highlight),
                          option->state.testFlag(State_KeyboardFocusChange)});
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    mutable QList<Ring> rings;
};

// Receives the addresses that would be handed to the desktop, once installed
// with QDesktopServices::setUrlHandler(scheme, &receiver, "open").
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A private session bus for one test, started before the application: the
// process's own session bus from then on. Without dbus-daemon the address
// stays empty.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(process.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~PrivateSessionBus()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    QString address;
};
