#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <optional>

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
