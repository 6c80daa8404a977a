/*
 * Builds the disk map screen: a toolbar with parent, breadcrumb, total, measure-again and
 * choose-folder controls, above a stack of three pages (measuring progress, the map with its
 * legend, an empty state). Model signals lead to rebuildBreadcrumbs and refreshState, which pick
 * the page and pass new nodes to the canvas. Canvas signals lead to model loads, Quick Look, the
 * file manager or the clipboard. refreshLegendInfo describes either the keyboard's tile or the
 * hovered entry. shownFolder_ holds the folder on screen, so that leaving it for the parent makes
 * its tile current.
 */
#include "DiskMapView.h"

#include "DiskMapAccessible.h"
#include "DiskMapCanvas.h"
#include "ui/kit/Divider.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/FolderDialog.h"
#include "ui/kit/EmptyStatePane.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/ProgressPane.h"
#include "ui/kit/StandardButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/ToolButton.h"
#include "TileColors.h"
#include "ui/kit/TextStyles.h"
#include "diskmap/KindColor.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "platform/gui/FileManager.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A 10 x 10 rounded swatch of a legend colour.
class Swatch final : public QWidget {
public:
    // The size is fixed so every swatch in the legend row is the same.
    Swatch(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor color_;
};

// An icon-only button; its text is its tooltip and accessible name.
QToolButton* iconButton(const QString& symbol, const QString& text, QWidget* parent)
{
    // There is no visible text, so the text serves only as tooltip and accessible name.
    auto* button = new ToolButton(parent);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

QString crumbLabel(const QString& path)
{
    // The home folder shows as a tilde and the root as a slash; any other path shows its display
    // name.
    if (path == FS::home())
        return QStringLiteral("~");
    if (path == QLatin1String("/"))
        return QStringLiteral("/");
    return FS::displayName(path);
}

}

DiskMapView::DiskMapView(DiskMapModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    // Installed before the canvas is created.
    DiskMapAccessible::install();
    canvas_ = new DiskMapCanvas(this);
    canvas_->setObjectName(QStringLiteral("diskMapCanvas"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeToolbar());
    layout->addWidget(new Divider(this));

    // Pages are added in the order measuring, map, empty; refreshState switches between them.
    content_ = new QStackedWidget(this);
    measuring_ = new ProgressPane(content_);
    measuring_->setObjectName(QStringLiteral("measuringPane"));

    mapPage_ = new QWidget(content_);
    auto* mapLayout = new QVBoxLayout(mapPage_);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(0);
    auto* mapFrame = new QVBoxLayout;
    mapFrame->setContentsMargins(8, 8, 8, 8);
    mapFrame->addWidget(canvas_);
    mapLayout->addLayout(mapFrame, 1);
    mapLayout->addWidget(new Divider(mapPage_));
    mapLayout->addWidget(makeLegend());

    empty_ = new EmptyStatePane(QStringLiteral("folder"),
                                L10n::text(QStringLiteral("Cartella vuota o non leggibile"),
                                           QStringLiteral("Empty or unreadable folder")),
                                content_);
    empty_->setObjectName(QStringLiteral("emptyState"));

    content_->addWidget(measuring_);
    content_->addWidget(mapPage_);
    content_->addWidget(empty_);
    layout->addWidget(content_, 1);

    // The exchange gives preferCurrent the folder just left while shownFolder_ becomes the new
    // one. Example: going up from /a/b to /a puts the keyboard on /a/b's tile. When the map goes
    // into a subfolder instead, the path left is not among the new entries, so setNodes falls back
    // to its other choices.
    connect(&model_, &DiskMapModel::currentChanged, this, [this] {
        // Back in the parent, the keyboard is on the folder it came from.
        canvas_->preferCurrent(std::exchange(shownFolder_, model_.current()));
        rebuildBreadcrumbs();
        refreshState();
    });
    connect(&model_, &DiskMapModel::nodesChanged, this, &DiskMapView::refreshState);
    connect(&model_, &DiskMapModel::loadingChanged, this, &DiskMapView::refreshState);
    connect(&model_, &DiskMapModel::progressChanged, this, &DiskMapView::refreshState);
    connect(canvas_, &DiskMapCanvas::hoveredChanged, this, &DiskMapView::refreshLegendInfo);
    connect(canvas_, &DiskMapCanvas::currentChanged, this, &DiskMapView::refreshLegendInfo);
    connect(canvas_, &DiskMapCanvas::parentRequested, this, [this] {
        // The button's state is the guard: it is disabled at the root and while measuring.
        if (upButton_->isEnabled())
            model_.goUp();
    });
    // A crumb click makes the same call; Measure again passes true instead.
    connect(canvas_, &DiskMapCanvas::openFolderRequested, this, [this](const QString& path) { model_.load(path, false); });
    connect(canvas_, &DiskMapCanvas::previewRequested, this, &DiskMapView::previewRequested);
    connect(canvas_, &DiskMapCanvas::revealRequested, this, [](const QString& path) { FileManager::reveal(path); });
    connect(canvas_, &DiskMapCanvas::copyPathRequested, this, [](const QString& path) {
        // The path itself; only a byte that is not UTF-8, which no text can
        // carry, is written as it shows, not turned into a replacement character unseen.
        QGuiApplication::clipboard()->setText(NativePath::clipboardText(path));
    });

    // Set before the first refresh, so the first folder change prefers the folder really shown.
    shownFolder_ = model_.current();
    rebuildBreadcrumbs();
    refreshState();
}

QWidget* DiskMapView::makeToolbar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);

    upButton_ = iconButton(QStringLiteral("chevron.left"),
                           L10n::text(QStringLiteral("Cartella superiore"), QStringLiteral("Parent folder")), bar);
    upButton_->setObjectName(QStringLiteral("parentFolderButton"));
    connect(upButton_, &QToolButton::clicked, &model_, &DiskMapModel::goUp);

    breadcrumbArea_ = new QScrollArea(bar);
    breadcrumbArea_->setObjectName(QStringLiteral("breadcrumbs"));
    // No stop of Tab's, where its focus could not be seen: Tab goes to its crumbs.
    breadcrumbArea_->setFocusPolicy(Qt::NoFocus);
    breadcrumbArea_->setFrameShape(QFrame::NoFrame);
    // Scroll bars stay hidden; rebuildBreadcrumbs scrolls the strip to its end itself.
    breadcrumbArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    breadcrumbArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    breadcrumbArea_->setWidgetResizable(true);
    breadcrumbArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    breadcrumbArea_->viewport()->setAutoFillBackground(false);

    total_ = new ElidedLabel(bar);
    total_->setObjectName(QStringLiteral("totalLabel"));
    // The total is never shortened.
    total_->setElideMode(Qt::ElideNone);
    TextStyles::setTone(total_, TextStyles::Tone::secondary);

    measureButton_ = iconButton(QStringLiteral("arrow.clockwise"),
                                L10n::text(QStringLiteral("Misura di nuovo"), QStringLiteral("Measure again")), bar);
    measureButton_->setObjectName(QStringLiteral("measureAgainButton"));
    connect(measureButton_, &QToolButton::clicked, this, [this] { model_.load(model_.current(), true); });

    chooseButton_ = new StandardButton(L10n::text(QStringLiteral("Scegli cartella…"), QStringLiteral("Choose folder…")), bar);
    chooseButton_->setObjectName(QStringLiteral("chooseFolderButton"));
    connect(chooseButton_, &QPushButton::clicked, &model_, &DiskMapModel::chooseFolder);

    row->addWidget(upButton_);
    row->addWidget(breadcrumbArea_, 1);
    row->addWidget(total_);
    row->addWidget(measureButton_);
    row->addWidget(chooseButton_);
    return bar;
}

QWidget* DiskMapView::makeLegend()
{
    auto* legend = new QWidget(mapPage_);
    legend->setObjectName(QStringLiteral("legend"));
    legend->setFont(TextStyles::caption(font()));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(14);
    // One swatch and label per legend colour, left of the stretch.
    for (const LegendEntry& entry : legendEntries()) {
        auto* item = new QHBoxLayout;
        item->setSpacing(4);
        item->addWidget(new Swatch(TileColors::color(entry.color), legend));
        auto* label = new QLabel(entry.label, legend);
        label->setTextFormat(Qt::PlainText);
        item->addWidget(label);
        row->addLayout(item);
    }
    row->addStretch(1);

    hoverInfo_ = new QWidget(legend);
    hoverInfo_->setObjectName(QStringLiteral("legendHover"));
    auto* info = new QHBoxLayout(hoverInfo_);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(6);
    hoverPath_ = new ElidedLabel(hoverInfo_);
    hoverPath_->setElideMode(Qt::ElideMiddle);
    hoverSize_ = new QLabel(hoverInfo_);
    hoverSize_->setTextFormat(Qt::PlainText);
    hoverSize_->setFont(TextStyles::semibold(legend->font()));
    info->addWidget(hoverPath_, 1);
    info->addWidget(hoverSize_);
    // The hint takes the place of the hover information whenever nothing is described.
    hint_ = new ElidedLabel(L10n::text(QStringLiteral("Clic o Invio apre una cartella · clic destro o Maiusc+F10 per altre azioni"),
                                       QStringLiteral("Click or Return opens a folder · right-click or Shift+F10 for more")),
                            Qt::ElideRight, legend);
    hint_->setObjectName(QStringLiteral("legendHint"));
    TextStyles::setTone(hint_, TextStyles::Tone::secondary);
    // Both give way to the swatches when the window is narrow.
    hoverInfo_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(hoverInfo_, 0);
    row->addWidget(hint_, 0);
    refreshLegendInfo();
    return legend;
}

void DiskMapView::setFullDiskAccess(bool granted)
{
    // Only the empty page's description depends on this, and it is set on the next refreshState.
    fullDiskAccess_ = granted;
    refreshState();
}

DiskMapModel::FolderChooser DiskMapView::folderDialog(QWidget* parent)
{
    // Only the first chosen folder counts; a cancelled dialog, which returns no folders, gives no
    // folder.
    return [parent](const QString& directory, const QString& prompt) -> std::optional<QString> {
        const QStringList chosen = FolderDialog::choose(parent, directory, prompt, FolderDialog::Selection::one);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.first();
    };
}

void DiskMapView::rebuildBreadcrumbs()
{
    // A new strip is built each time, instead of the old crumbs being edited.
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const QStringList chain = model_.breadcrumbs();
    const QFont chevronFont = TextStyles::caption2(font());
    // The chevrons are square and as high as a caption2 line, drawn in the icon's disabled mode.
    const int chevronSize = QFontMetrics(chevronFont).height();
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (i > 0) {
            auto* chevron = new QLabel(strip);
            QPixmap pixmap = Symbols::icon(QStringLiteral("chevron.right"))
                                 .pixmap(QSize(chevronSize, chevronSize), devicePixelRatioF(), QIcon::Disabled);
            chevron->setPixmap(pixmap);
            row->addWidget(chevron);
        }
        const QString path = chain[i];
        auto* crumb = new ToolButton(strip);
        crumb->setText(PlainText::actionText(crumbLabel(path)));
        PlainText::setToolTip(crumb, FS::displayPath(path));
        crumb->setAccessibleName(FS::displayPath(path));
        crumb->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The last crumb is the folder shown, in semibold.
        if (i == chain.size() - 1)
            crumb->setFont(TextStyles::semibold(font()));
        connect(crumb, &QToolButton::clicked, this, [this, path] { model_.load(path, false); });
        row->addWidget(crumb);
    }
    row->addStretch(1);
    // The old strip may hold the button whose click led here: it goes once
    // that click has been handled.
    if (QWidget* old = breadcrumbArea_->takeWidget())
        old->deleteLater();
    breadcrumbArea_->setWidget(strip);
    // New crumbs would come last in Tab's order: they go where they show,
    // before the rest of the toolbar and the map.
    TabOrder::followLayout(this);
    // The area is exactly as high as the strip, as its scroll bars are off.
    breadcrumbArea_->setFixedHeight(strip->sizeHint().height());
    // The folder shown is at the end: keep it in view.
    breadcrumbArea_->horizontalScrollBar()->setValue(breadcrumbArea_->horizontalScrollBar()->maximum());
    // Repeated once the event loop has laid out the new strip, whose width sets the scroll range.
    QMetaObject::invokeMethod(
        breadcrumbArea_, [area = breadcrumbArea_] { area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum()); },
        Qt::QueuedConnection);
}

void DiskMapView::refreshState()
{
    const bool loading = model_.loading();
    // Up is disabled at the root and while measuring. The total stays hidden while measuring, but
    // its text is updated anyway.
    upButton_->setEnabled(model_.current() != QLatin1String("/") && !loading);
    measureButton_->setEnabled(!loading);
    chooseButton_->setEnabled(!loading);
    total_->setVisible(!loading);
    total_->setText(formatBytes(model_.total()));

    if (loading) {
        measuring_->setMessage(L10n::text(QStringLiteral("Misuro "), QStringLiteral("Measuring ")) + model_.progress()
                               + QStringLiteral("…"));
        content_->setCurrentWidget(measuring_);
    } else if (!model_.nodes().isEmpty()) {
        content_->setCurrentWidget(mapPage_);
    } else {
        empty_->setDescription(fullDiskAccess_ ? QString()
                                               : L10n::text(QStringLiteral("Alcune cartelle richiedono l'Accesso completo al disco."),
                                                            QStringLiteral("Some folders require Full Disk Access.")));
        content_->setCurrentWidget(empty_);
    }
    // setNodes is called only when the lists differ. It resets the press, lays out again, moves
    // the current tile and sends a reorder to assistive tools, so progress signals with the same
    // nodes change none of that.
    if (canvas_->nodes() != model_.nodes() || canvas_->others() != model_.others())
        canvas_->setNodes(model_.nodes(), model_.others());
    refreshLegendInfo();
}

void DiskMapView::refreshLegendInfo()
{
    // The tile the keyboard moved to, while it leads (the others tile by
    // what it holds); else the entry under the pointer.
    std::optional<std::pair<QString, qint64>> shown;
    // The others tile has no entry, so it is described by its title and summed size.
    if (const std::optional<qsizetype> tile = canvas_->keyboardTile()) {
        const DiskMapCanvas::Tile& keyed = canvas_->tiles().at(*tile);
        const DiskMapModel::Node* node = canvas_->entryOf(*tile);
        shown = {node ? FS::displayPath(node->url) : keyed.title, keyed.size};
    } else if (const std::optional<QString>& hovered = canvas_->hovered()) {
        // The hovered path is looked up in the model's nodes; a path no longer among them shows
        // nothing.
        for (const DiskMapModel::Node& node : model_.nodes()) {
            if (node.url == *hovered) {
                shown = {FS::displayPath(node.url), node.size};
                break;
            }
        }
    }
    if (shown) {
        hoverPath_->setText(shown->first);
        hoverSize_->setText(formatBytes(shown->second));
    }
    // Exactly one of the hover information and the hint is visible.
    hoverInfo_->setVisible(shown.has_value());
    hint_->setVisible(!shown);
}

void DiskMapView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The pointer may be anywhere now, so a hover left over from before is dropped.
    canvas_->clearHovered();
    // An empty map that is not being measured is loaded when shown, using the current folder.
    if (model_.nodes().isEmpty() && !model_.loading())
        model_.load(model_.current(), false);
}

void DiskMapView::hideEvent(QHideEvent* event)
{
    // Cleared so that no stale hover drives the legend while the view is hidden.
    canvas_->clearHovered();
    QWidget::hideEvent(event);
}
