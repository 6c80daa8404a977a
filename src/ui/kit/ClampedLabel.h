#pragma once

#include <QString>
#include <QWidget>

// Plain text wrapped onto at most a given number of lines; what does not fit
// ends the last line with an ellipsis (the full text becomes the tooltip).
// Nothing in the text is read as markup. Its colour is the palette's text
// colour, so TextStyles::setTone gives it a tone.
class ClampedLabel final : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(int maxLines, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The lines as drawn at a width.
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    int maxLines_;
    QString text_;
};
