// The treemap widget: which tiles it draws, where labels go, and which tile
// the pointer and clicks hit.
#include "WidgetTestSupport.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/diskmap/DiskMapCanvas.h"

#include <QImage>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Node = DiskMapModel::Node;

QList<Node> equalNodes(int count, qint64 size = 4096)
{
    QList<Node> nodes;
    for (int i = 0; i < count; ++i)
        nodes.append({QStringLiteral("/h/entry%1").arg(i), size, false});
    return nodes;
}

class DiskMapCanvasTest : public ::testing::Test {
protected:
    WidgetTestApp app;
};

TEST_F(DiskMapCanvasTest, AtMost120TilesAndOneForTheOthers)
{
    L10n::setItalianForTesting(false);
    DiskMapCanvas canvas;
    canvas.resize(2000, 1500);

    canvas.setNodes(equalNodes(120));
    EXPECT_EQ(canvas.tiles().size(), 120);
    EXPECT_EQ(canvas.tiles().last().node, 119);

    QList<Node> nodes = equalNodes(121);
    nodes.last().size = 3000;
    canvas.setNodes(nodes);
    ASSERT_EQ(canvas.tiles().size(), 121);
    const DiskMapCanvas::Tile& others = canvas.tiles().last();
    EXPECT_EQ(others.node, -1);
    ASSERT_TRUE(others.labelled);
    EXPECT_EQ(others.name, "1 others"); // no singular form
    EXPECT_EQ(others.sizeText, formatBytes(3000));

    canvas.setNodes(equalNodes(125));
    EXPECT_EQ(canvas.tiles().size(), 121);
    EXPECT_EQ(canvas.tiles().last().name, "5 others");
    EXPECT_EQ(canvas.tiles().last().sizeText, formatBytes(5 * 4096));
}

// Entries that together pass the largest count (a file system may report
// anything): the others tile holds at the largest count instead of wrapping
// into a negative size.
TEST_F(DiskMapCanvasTest, TheOthersSizeHoldsAtTheLargestCount)
{
    L10n::setItalianForTesting(false);
    DiskMapCanvas canvas;
    canvas.resize(2000, 1500);
    canvas.setNodes(equalNodes(125, std::numeric_limits<qint64>::max() / 4));
    ASSERT_EQ(canvas.tiles().size(), 121);
    EXPECT_EQ(canvas.tiles().last().sizeText, formatBytes(std::numeric_limits<qint64>::max()));
}

TEST_F(DiskMapCanvasTest, TheOthersLabelInItalian)
{
    L10n::setItalianForTesting(true);
    DiskMapCanvas canvas;
    canvas.resize(2000, 1500);
    canvas.setNodes(equalNodes(1234));
    EXPECT_EQ(canvas.tiles().last().name, "Altri 1114"); // digits without grouping
}

// White label pixels inside the tile, where nothing else is white.
int whitePixels(DiskMapCanvas& canvas)
{
    QImage image(canvas.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    canvas.render(&image);
    int count = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            count += qRed(image.pixel(x, y)) > 240 && qGreen(image.pixel(x, y)) > 240 && qBlue(image.pixel(x, y)) > 240;
    return count;
}

TEST_F(DiskMapCanvasTest, LabelsNeedAnInnerTileAbove70By34)
{
    const struct {
        QSize canvas; // one tile fills it; its inner rectangle is 2 points smaller
        bool labelled;
    } cases[] = {
        {{73, 37}, true},  // 71 x 35
        {{72, 42}, false}, // 70 x 40
        {{82, 36}, false}, // 80 x 34
    };
    for (const auto& c : cases) {
        DiskMapCanvas canvas;
        canvas.resize(c.canvas);
        canvas.setNodes({{QStringLiteral("/h/video.mov"), 5000000, false}});
        ASSERT_EQ(canvas.tiles().size(), 1);
        EXPECT_EQ(canvas.tiles()[0].labelled, c.labelled) << c.canvas.width() << "x" << c.canvas.height();
        EXPECT_EQ(whitePixels(canvas) > 0, c.labelled) << c.canvas.width() << "x" << c.canvas.height();
    }
}

TEST_F(DiskMapCanvasTest, LongNamesAreShortenedInTheMiddle)
{
    DiskMapCanvas canvas;
    canvas.resize(120, 60);
    canvas.setNodes({{QStringLiteral("/h/A document whose name is far too long.pdf"), 5000000, false}});
    const QString name = canvas.tiles()[0].name;
    EXPECT_TRUE(name.contains(QChar(0x2026))) << name.toStdString();
    EXPECT_TRUE(name.startsWith('A'));
    EXPECT_TRUE(name.endsWith(QStringLiteral("pdf")));
}

// Sizes 6, 6, 4, 3, 2, 2, 1 in 600 x 400: two columns of 300 x 200 on the
// left, a row of heights 700/3 from x = 300, then three tiles below it.
QList<Node> knownLayout()
{
    QList<Node> nodes;
    const qint64 sizes[] = {6, 6, 4, 3, 2, 2, 1};
    for (int i = 0; i < 7; ++i)
        nodes.append({QStringLiteral("/h/n%1").arg(i), sizes[i] * 1000000, i % 2 == 0});
    return nodes;
}

TEST_F(DiskMapCanvasTest, ThePointerHitsTheTileWhoseLeftOrTopEdgeItIsOn)
{
    DiskMapCanvas canvas;
    canvas.resize(600, 400);
    canvas.setNodes(knownLayout());
    QSignalSpy changed(&canvas, &DiskMapCanvas::hoveredChanged);
    const struct {
        QPointF at;
        std::optional<QString> hovered;
    } cases[] = {
        {{0, 0}, "/h/n0"},
        {{299.5, 199.5}, "/h/n0"},
        {{300, 0}, "/h/n2"},  // the right edge of tile 0 is tile 2's left edge
        {{0, 200}, "/h/n1"},  // the bottom edge of tile 0 is tile 1's top edge
        {{599.5, 399.5}, "/h/n6"},
        {{600, 10}, std::nullopt},
    };
    for (const auto& c : cases) {
        sendMouse(&canvas, QEvent::MouseMove, c.at);
        EXPECT_EQ(canvas.hovered(), c.hovered) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(changed.count(), 5);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&canvas, &leave);
    EXPECT_EQ(canvas.hovered(), std::nullopt);
}

TEST_F(DiskMapCanvasTest, AClickOpensAFolderOrAsksForAPreviewOfAFile)
{
    DiskMapCanvas canvas;
    canvas.resize(600, 400);
    canvas.setNodes(knownLayout());
    QSignalSpy open(&canvas, &DiskMapCanvas::openFolderRequested);
    QSignalSpy preview(&canvas, &DiskMapCanvas::previewRequested);

    click(&canvas, {300, 0}); // tile 2, a folder
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.first().first().toString(), "/h/n2");
    click(&canvas, {0, 200}); // tile 1, a file
    ASSERT_EQ(preview.count(), 1);
    EXPECT_EQ(preview.first().first().toString(), "/h/n1");

    // Pressed on one tile and released on another is no click.
    sendMouse(&canvas, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    sendMouse(&canvas, QEvent::MouseButtonRelease, {10, 390}, Qt::LeftButton);
    EXPECT_EQ(open.count() + preview.count(), 2);
}

TEST_F(DiskMapCanvasTest, TheOthersTileIsNeverHotAndHasNoActions)
{
    DiskMapCanvas canvas;
    canvas.resize(600, 400);
    QList<Node> nodes = equalNodes(121);
    canvas.setNodes(nodes);
    const QPointF inOthers = canvas.tiles().last().rect.center();
    sendMouse(&canvas, QEvent::MouseMove, canvas.tiles().first().rect.center());
    EXPECT_EQ(canvas.hovered(), "/h/entry0");
    sendMouse(&canvas, QEvent::MouseMove, inOthers);
    EXPECT_EQ(canvas.hovered(), std::nullopt);

    QSignalSpy open(&canvas, &DiskMapCanvas::openFolderRequested);
    QSignalSpy preview(&canvas, &DiskMapCanvas::previewRequested);
    click(&canvas, inOthers);
    EXPECT_EQ(open.count() + preview.count(), 0);
    EXPECT_EQ(canvas.menuFor(120), nullptr);
}

TEST_F(DiskMapCanvasTest, TheContextMenuOffersOpeningOnlyForFolders)
{
    L10n::setItalianForTesting(false);
    DiskMapCanvas canvas;
    canvas.resize(600, 400);
    canvas.setNodes(knownLayout());
    const auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << action->text();
        delete menu;
        return list;
    };
    EXPECT_EQ(texts(canvas.menuFor(0)), QStringList({"Open in map", "Show in Finder", "Quick Look", "Copy path"}));
    EXPECT_EQ(texts(canvas.menuFor(1)), QStringList({"Show in Finder", "Quick Look", "Copy path"}));

    QSignalSpy reveal(&canvas, &DiskMapCanvas::revealRequested);
    QSignalSpy preview(&canvas, &DiskMapCanvas::previewRequested);
    QSignalSpy copy(&canvas, &DiskMapCanvas::copyPathRequested);
    QMenu* menu = canvas.menuFor(2);
    for (QAction* action : menu->actions())
        action->trigger();
    delete menu;
    EXPECT_EQ(reveal.value(0).value(0).toString(), "/h/n2");
    EXPECT_EQ(preview.value(0).value(0).toString(), "/h/n2"); // offered for folders too
    EXPECT_EQ(copy.value(0).value(0).toString(), "/h/n2");
}

TEST_F(DiskMapCanvasTest, TheContextMenuInItalian)
{
    L10n::setItalianForTesting(true);
    DiskMapCanvas canvas;
    canvas.resize(600, 400);
    canvas.setNodes(knownLayout());
    QMenu* menu = canvas.menuFor(0);
    QStringList list;
    for (QAction* action : menu->actions())
        list << action->text();
    delete menu;
    EXPECT_EQ(list, QStringList({"Apri nella mappa", "Mostra nel Finder", "Anteprima rapida", "Copia percorso"}));
}

}
