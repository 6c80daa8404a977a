#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QToolButton;

// Small pieces the main window's bars share.
namespace Controls {

// A one-pixel horizontal rule in a faint shade of the text colour, visible on
// light and dark palettes alike.
QWidget* divider(QWidget* parent);

// Buttons a little larger than the platform's default size.
void makeLarge(QPushButton* button, double scale = 1.0);

// A borderless button drawn as a link, in the palette's link colour.
QToolButton* linkButton(const QString& text, QWidget* parent);

// The foreground of a label or button set to a tone of the text colour.
void setSecondary(QWidget* widget);

}

// A filled button in the colour given (the accent colour unless set), with
// white text and icon: the window's prominent actions (Download, the welcome
// pane's Scan, Delete). Disabled, it is drawn dimmed like any disabled button.
class ProminentButton final : public QPushButton {
    Q_OBJECT
public:
    ProminentButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    ProminentButton(const QString& text, QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<QColor> fill_;
    bool hovered_ = false;
};

// A segmented choice: equal segments side by side in one rounded frame, the
// chosen one filled with the accent colour. Each segment is a button of its
// own (focus, arrow keys, accessible name), exclusive within the control.
class SegmentedControl final : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QAbstractButton* segment(int index) const;
    int count() const;

signals:
    // The user chose another segment.
    void chosen(int index);

private:
    QButtonGroup* group_ = nullptr;
};
