#include "Accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// A plain widget: a window when it stands alone (a frame or a dialog, as
// the main window and the sheets are, never a filler), and focused only
// when it holds the focus itself. Qt counts a widget whose focus proxy has
// the focus as focused too, so a reader would hear two objects at once.
class PlainWidgetAccessible : public QAccessibleWidget {
public:
    explicit PlainWidgetAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client)
        : QAccessibleWidget(widget, role)
    {
    }

    QAccessible::Role role() const override
    {
        if (!widget()->isWindow())
            return QAccessibleWidget::role();
        switch (widget()->windowType()) {
        case Qt::Dialog:
        case Qt::Sheet: return QAccessible::Dialog;
        default: return QAccessible::Window;
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->focusProxy())
            state.focused = false;
        return state;
    }
};

// A combo box named by its label, its value the choice it shows. Qt names it
// by that choice on this platform, whatever its label or accessible name
// says, so a reader heard "Size, combo box" with nothing of what it sorts.
// Readers over AT-SPI find a combo box's choice in the selection of its list,
// which Qt 6.4 does not offer there: the choice is its description too,
// unless it has one of its own. Its one child is the list of its choices, as
// in Qt's own.
class LabelledComboBoxAccessible final : public QAccessibleWidget {
public:
    explicit LabelledComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Value: return comboBox()->isEditable() ? comboBox()->lineEdit()->text() : comboBox()->currentText();
        case QAccessible::Description: {
            const QString own = QAccessibleWidget::text(kind);
            return own.isEmpty() ? text(QAccessible::Value) : own;
        }
        default: return QAccessibleWidget::text(kind); // the name: the accessible name, else the label's text
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = comboBox()->view()->isVisible();
        state.editable = comboBox()->isEditable();
        return state;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(comboBox()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == comboBox()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction(), setFocusAction()};
    }
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }

private:
    QComboBox* comboBox() const { return static_cast<QComboBox*>(widget()); }
};

// An alert, read as Qt reads one (the title as its name, the question as its
// value, the details as its help) but without the marks that keep each name
// of its details in a direction run of its own on screen.
class AlertAccessible final : public QAccessibleWidget {
public:
    explicit AlertAccessible(QMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto* box = static_cast<const QMessageBox*>(widget());
        switch (kind) {
        case QAccessible::Name: {
            const QString title = QAccessibleWidget::text(kind);
            return title.isEmpty() ? Accessibility::readable(box->text()) : title;
        }
        case QAccessible::Value: return Accessibility::readable(box->text());
        case QAccessible::Help: return Accessibility::readable(box->informativeText());
        default: return Accessibility::readable(QAccessibleWidget::text(kind));
        }
    }
};

QAccessibleInterface* kitAccessible(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("QComboBox"))
        return new LabelledComboBoxAccessible(static_cast<QComboBox*>(widget));
    if (className == QLatin1String("QMessageBox"))
        return new AlertAccessible(static_cast<QMessageBox*>(widget));
    if (className == QLatin1String("ElidedLabel"))
        return new PlainWidgetAccessible(widget, QAccessible::StaticText);
    if (className == QLatin1String("Spinner"))
        return new PlainWidgetAccessible(widget, QAccessible::ProgressBar);
    if (className == QLatin1String("QDialogButtonBox"))
        return new PlainWidgetAccessible(widget, QAccessible::Grouping);
    if (className == QLatin1String("QWidget"))
        return new PlainWidgetAccessible(widget);
    return nullptr;
}

}

namespace Accessibility {

void install()
{
    // Qt installs a factory once; each application's end forgets them all.
    QAccessible::installFactory(kitAccessible);
}

QString readable(const QString& shown)
{
    QString read;
    read.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        char32_t c = shown.at(i).unicode();
        qsizetype length = 1;
        if (shown.at(i).isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(shown.at(i), shown.at(i + 1));
            length = 2;
        }
        if (QChar::category(c) != QChar::Other_Format)
            read.append(shown.mid(i, length));
        i += length - 1;
    }
    return read;
}

}
