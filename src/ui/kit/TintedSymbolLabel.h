#pragma once

#include "TintedSymbol.h"

#include <QLabel>
#include <QString>

// A symbol alone in the tint colour (the palette's highlight), as the header's
// drive and the welcome pane's sparkles are drawn; drawn again when the
// palette changes, so it follows a desktop turning dark.
class TintedSymbolLabel final : public QLabel {
    Q_OBJECT
public:
    TintedSymbolLabel(const QString& symbol, int side, QWidget* parent = nullptr,
                      TintedSymbol::Shape shape = TintedSymbol::Shape::theme);

protected:
    void changeEvent(QEvent* event) override;

private:
    void draw();

    QString symbol_;
    int side_;
    TintedSymbol::Shape shape_;
};
