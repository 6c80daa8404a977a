#pragma once

#include <QLabel>
#include <QPalette>
#include <QString>

// A symbol alone in a colour of the palette (the tint colour unless told
// otherwise), as the header's drive and the welcome pane's sparkles are drawn;
// drawn again when the palette changes, so it follows a desktop turning dark.
class TintedSymbolLabel final : public QLabel {
    Q_OBJECT
public:
    TintedSymbolLabel(const QString& symbol, int side, QWidget* parent = nullptr,
                      QPalette::ColorRole role = QPalette::Highlight);

protected:
    void changeEvent(QEvent* event) override;

private:
    void draw();

    QString symbol_;
    int side_;
    QPalette::ColorRole role_;
};
