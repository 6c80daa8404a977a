#pragma once

#include "WidgetTestSupport.h"
#include "app/AppTestSupport.h"

#include <QAbstractButton>
#include <QWidget>

// A widget application first, then the model fixture of the application tests
// (a fixture home and settings folder, English texts, fakes for every service).
struct WidgetApplication {
    WidgetTestApp app;
};

class SheetTest : public WidgetApplication, public AppTest::ModelTest {
protected:
    template <typename T = QWidget>
    static T* child(const QObject& parent, const char* name)
    {
        T* found = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The button among `parent`'s children whose text is `text`.
    template <typename T = QAbstractButton>
    static T* button(const QObject& parent, const QString& text)
    {
        return buttonWithText<T>(parent, text);
    }

    // The named children that are shown (rows being replaced are hidden first).
    template <typename T = QWidget>
    static QList<T*> shown(const QWidget& parent, const char* name)
    {
        QList<T*> result;
        for (T* found : parent.findChildren<T*>(QString::fromLatin1(name)))
            if (found->isVisibleTo(&parent))
                result.append(found);
        return result;
    }
};
