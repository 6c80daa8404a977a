/*
 * Builds a centred column of a symbol pixmap, a wrapped title and an optional secondary
 * description, with stretches above and below. The title's font comes from the pane's font, and
 * the symbol's pixmap is rendered again when the font or palette changes. The constructor calls
 * changeEvent once with null so both are set before any event arrives.
 */
#include "EmptyStatePane.h"

#include "Symbols.h"
#include "TextStyles.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The symbol is 48 points square and rendered at the screen's pixel ratio.
constexpr int symbolSize = 48;
}

EmptyStatePane::EmptyStatePane(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent), symbol_(symbol)
{
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(title, this);
    // Plain text, so a title is never read as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    description_ = new QLabel(this);
    description_->setTextFormat(Qt::PlainText);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    TextStyles::setTone(description_, TextStyles::Tone::secondary);
    // Hidden until setDescription gives it text.
    description_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below keep the block vertically centred.
    layout->addStretch(1);
    layout->addWidget(icon_);
    layout->addSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The keyboard may rest on the pane when it replaces the one it was in:
    // a reader then reads what the pane says.
    setAccessibleName(title);
    // The null event takes the setup branch and skips the base handler, which must not receive
    // null.
    changeEvent(nullptr);
}

QString EmptyStatePane::title() const
{
    return title_->text();
}

QString EmptyStatePane::description() const
{
    return description_->text();
}

void EmptyStatePane::setDescription(const QString& description)
{
    description_->setText(description);
    // Hidden when empty, so the layout adds no spacing for it.
    description_->setVisible(!description.isEmpty());
    // The description is also what assistive tools read after the title.
    setAccessibleDescription(description);
}

void EmptyStatePane::changeEvent(QEvent* event)
{
    // The title's font follows the widget's own, the symbol its palette.
    if (!event || event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        title_->setFont(TextStyles::title(font()));
        paintSymbol();
    }
    if (event)
        QWidget::changeEvent(event);
}

void EmptyStatePane::paintSymbol()
{
    // Rendered at the device pixel ratio so the 48-point symbol stays sharp on high-density
    // screens.
    const QPixmap pixmap = Symbols::icon(symbol_).pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF());
    icon_->setPixmap(pixmap);
}
