/*
 * Builds the help window as three stacked parts separated by dividers: a header with a tinted
 * symbol, a title and the version; a scroll area holding one heading and one body per guide
 * section; and a footer with three buttons. The two link buttons send fixed vendor addresses
 * through ExternalLink, which lets only https and mail links leave the application. The
 * constructor keeps the Close button and the scroll area in members, so that keyPressEvent can
 * press the one and scroll the other wherever the focus is.
 */
#include "GuideView.h"

#include "ExternalLink.h"
#include "Guide.h"
#include "app/AppInfo.h"
#include "app/Vendor.h"
#include "model/L10n.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/Divider.h"
#include "ui/kit/ScreenFit.h"
#include "ui/kit/SheetWidgets.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/TintedSymbol.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

GuideView::GuideView(QWidget* parent) : QWidget(parent)
{
    using L10n::text;
    // Installs the kit's accessibility factory before any widget of this window is built, so the
    // window's widgets get the kit's accessible interfaces when they are first queried.
    Accessibility::install();
    setWindowTitle(text(QStringLiteral("Guida di Pulvo"), QStringLiteral("Pulvo Help")));
    ScreenFit::keep(this, ScreenFit::Sizes{QSize(560, 620), {}, true});

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(10);
    auto* symbol = new QLabel(header);
    // The symbol's side is the title font's line height plus 4. For example, a 17-pixel line gives
    // a 21-pixel square symbol, tinted with the palette's highlight colour.
    const int symbolSide = QFontMetrics(TextStyles::title(font())).height() + 4;
    symbol->setPixmap(TintedSymbol::pixmap(QStringLiteral("sparkles"), symbolSide,
                                           palette().color(QPalette::Highlight), devicePixelRatioF()));
    headerRow->addWidget(symbol);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    QLabel* title = SheetWidgets::label(text(QStringLiteral("Guida di Pulvo"), QStringLiteral("Pulvo Help")));
    title->setFont(SheetWidgets::headline(font()));
    QLabel* version = SheetWidgets::label(text(QStringLiteral("Versione "), QStringLiteral("Version "))
                                              + AppInfo::version(),
                                          TextStyles::Tone::secondary);
    version->setFont(TextStyles::caption(font()));
    titles->addWidget(title);
    titles->addWidget(version);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);

    // Created without a parent because setWidget below hands its ownership to the scroll area.
    auto* content = new QWidget;
    auto* blocks = new QVBoxLayout(content);
    blocks->setContentsMargins(20, 20, 20, 20);
    blocks->setSpacing(20);
    // The section ids are not used here; each section adds only a headline label and a secondary,
    // word-wrapped body.
    for (const Guide::Section& section : Guide::sections()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(6);
        QLabel* heading = SheetWidgets::label(section.title);
        heading->setFont(SheetWidgets::headline(font()));
        QLabel* body = SheetWidgets::label(section.body, TextStyles::Tone::secondary, true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        block->addWidget(heading);
        block->addWidget(body);
        blocks->addLayout(block);
    }
    blocks->addStretch(1);
    auto* scroll = new QScrollArea(this);
    // Kept so that keyPressEvent can drive this area's vertical scroll bar.
    sections_ = scroll;
    // No stop of Tab's, where its focus could not be seen: the page keys
    // scroll it from anywhere in the window.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // Both the content and the viewport stay unpainted, so the window's own background shows
    // behind the sections.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 12, 12, 12);
    QPushButton* guide = SheetWidgets::button(text(QStringLiteral("Guida online"), QStringLiteral("Online guide")));
    QPushButton* mail = SheetWidgets::button(text(QStringLiteral("Scrivi all'assistenza"), QStringLiteral("Email support")));
    close_ = SheetWidgets::button(text(QStringLiteral("Chiudi"), QStringLiteral("Close")));
    close_->setDefault(true);
    footerRow->addWidget(guide);
    footerRow->addWidget(mail);
    footerRow->addStretch(1);
    footerRow->addWidget(close_);
    // If a vendor address is neither https nor a mail link with a path, ExternalLink drops it and
    // the click does nothing.
    connect(guide, &QPushButton::clicked, this, [] { ExternalLink::open(Vendor::guideURL()); });
    connect(mail, &QPushButton::clicked, this, [] { ExternalLink::open(Vendor::supportMailURL()); });
    // Close reaches this slot both from a click and from the Return and Enter handling below,
    // which calls click().
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(new Divider);
    layout->addWidget(scroll, 1);
    layout->addWidget(new Divider);
    layout->addWidget(footer);
    // Focus starts on Close, so the first Tab moves on from there and a Return at once closes the
    // window.
    close_->setFocus();
}

// Reaches here only for keys the focused child did not accept. The keys handled below return
// without calling the base class, so they are not passed on.
void GuideView::keyPressEvent(QKeyEvent* event)
{
    // Return presses Close wherever the focus is, as a default button does;
    // Escape closes the window as it closes a dialog.
    switch (event->key()) {
    // Return and the keypad's Enter both press Close, which emits clicked and closes the window
    // through the connection above.
    case Qt::Key_Return:
    case Qt::Key_Enter: close_->click(); return;
    case Qt::Key_Escape: close(); return;
    // A page step of a scroll area's scroll bar is about the height of its viewport, so each press
    // moves by one screenful of sections.
    case Qt::Key_PageUp: sections_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: sections_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    // Home and End jump to the top and the bottom of the sections, whatever the current scroll
    // position.
    case Qt::Key_Home: sections_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum); return;
    case Qt::Key_End: sections_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum); return;
    default: break;
    }
    // Any other key goes to the base class, which leaves it for the parent to handle.
    QWidget::keyPressEvent(event);
}
