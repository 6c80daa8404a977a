// The treemap widget: which tiles it draws, where labels go, which tile the
// pointer and clicks hit, and the keyboard's way through the tiles.
#include "WidgetTestSupport.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/kit/ContextMenuKey.h"

#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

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

// The known layout and one more small entry, in an active window with the
// keyboard brought to the map by Tab.
class DiskMapKeysTest : public DiskMapCanvasTest {
protected:
    DiskMapKeysTest()
    {
        L10n::setItalianForTesting(false);
        canvas.resize(600, 400);
        canvas.setNodes(knownLayout());
        canvas.show();
        QApplication::setActiveWindow(&canvas);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&canvas));
        canvas.clearFocus(); // the window gave it the focus when it opened
        canvas.setFocus(Qt::TabFocusReason);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&canvas, key, modifiers);
    }

    DiskMapCanvas canvas;
};

TEST_F(DiskMapKeysTest, ArrowsHomeAndEndMoveTheCurrentTile)
{
    ASSERT_EQ(canvas.current(), 0);
    EXPECT_TRUE(canvas.showsFocusRing());
    const struct {
        Qt::Key key;
        qsizetype to;
    } steps[] = {
        {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3}, // the map's edge
        {Qt::Key_Down, 5},  {Qt::Key_Left, 4},  {Qt::Key_Left, 1},  {Qt::Key_Up, 0},
        {Qt::Key_End, 6},   {Qt::Key_Home, 0},
    };
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(canvas.current(), step.to) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(canvas.keyboardTile(), step.to);
    }
    // A click moves the current tile and takes the ring away; a key brings it back.
    sendMouse(&canvas, QEvent::MouseButtonPress, canvas.tiles()[4].rect.center(), Qt::LeftButton);
    sendMouse(&canvas, QEvent::MouseButtonRelease, canvas.tiles()[4].rect.center(), Qt::LeftButton);
    EXPECT_EQ(canvas.current(), 4);
    EXPECT_FALSE(canvas.showsFocusRing());
    EXPECT_EQ(canvas.keyboardTile(), std::nullopt);
    press(Qt::Key_Right);
    EXPECT_EQ(canvas.current(), 5);
    EXPECT_TRUE(canvas.showsFocusRing());
}

TEST_F(DiskMapKeysTest, ReturnAndSpaceActOnTheCurrentTileAndBackspaceAsksForTheParent)
{
    QSignalSpy open(&canvas, &DiskMapCanvas::openFolderRequested);
    QSignalSpy preview(&canvas, &DiskMapCanvas::previewRequested);
    QSignalSpy parent(&canvas, &DiskMapCanvas::parentRequested);
    press(Qt::Key_Return); // tile 0, a folder: opened, as by a click
    press(Qt::Key_Space);  // Quick Look, offered for folders too
    press(Qt::Key_Down);
    press(Qt::Key_Enter); // tile 1, a file: Quick Look, as by a click
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(open.value(0).value(0).toString(), "/h/n0");
    ASSERT_EQ(preview.count(), 2);
    EXPECT_EQ(preview.value(0).value(0).toString(), "/h/n0");
    EXPECT_EQ(preview.value(1).value(0).toString(), "/h/n1");
    press(Qt::Key_Backspace);
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(parent.count(), 2);
    EXPECT_EQ(canvas.current(), 1); // Alt+Up is no arrow
}

// The others tile is reached like any other, and does nothing when worked.
TEST_F(DiskMapKeysTest, TheOthersTileIsReachedAndHasNoActions)
{
    canvas.setNodes(equalNodes(125));
    press(Qt::Key_End);
    ASSERT_EQ(canvas.current(), 120);
    EXPECT_EQ(canvas.tiles()[120].title, "5 others");
    QSignalSpy open(&canvas, &DiskMapCanvas::openFolderRequested);
    QSignalSpy preview(&canvas, &DiskMapCanvas::previewRequested);
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    press(Qt::Key_Menu);
    EXPECT_EQ(open.count() + preview.count(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The menu key and Shift+F10 open the current tile's menu at the tile.
TEST_F(DiskMapKeysTest, TheMenuKeyAndShiftF10OpenTheTilesMenuAtTheTile)
{
    ContextMenuKey::install();
    press(Qt::Key_End); // tile 6, a folder
    const QRect tile = canvas.tiles()[6].rect.toAlignedRect().translated(canvas.mapToGlobal(QPoint(0, 0)));
    const auto openMenu = [this](bool shiftF10) {
        if (shiftF10) {
            press(Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), canvas.mapToGlobal(QPoint(0, 0)));
            QApplication::sendEvent(&canvas, &menuKey);
        }
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    for (const bool shiftF10 : {false, true}) {
        QMenu* menu = openMenu(shiftF10);
        ASSERT_NE(menu, nullptr) << shiftF10;
        EXPECT_EQ(menu->actions().first()->text(), "Open in map") << shiftF10;
        EXPECT_TRUE(tile.contains(menu->pos())) << shiftF10;
        menu->close();
    }
}

// The current tile wears the kit's ring: inside a large tile in the colour of
// its label, around a small one in the window's; none after a click.
TEST_F(DiskMapKeysTest, TheCurrentTileWearsTheKitsRingWhileTheKeyboardMovesIt)
{
    QList<Node> nodes = knownLayout();
    nodes.append({QStringLiteral("/h/tiny"), 1000, false});
    canvas.setNodes(nodes);
    FocusRingRecorder style;
    canvas.setStyle(&style);
    const auto ringsNow = [&] {
        style.rings.clear();
        canvas.grab();
        return style.rings;
    };
    const auto ringIn = [&](qsizetype tile) {
        const QList<FocusRingRecorder::Ring> rings = ringsNow();
        return rings.size() == 1 && canvas.tiles()[tile].inner.contains(QRectF(rings.first().rect))
            && rings.first().ink == Qt::white;
    };
    EXPECT_TRUE(ringIn(0));
    press(Qt::Key_Right);
    EXPECT_TRUE(ringIn(2));

    press(Qt::Key_End);
    ASSERT_EQ(canvas.current(), 7);
    ASSERT_LT(canvas.tiles()[7].inner.width(), 16);
    const QList<FocusRingRecorder::Ring> around = ringsNow();
    ASSERT_EQ(around.size(), 1);
    EXPECT_TRUE(QRectF(around.first().rect).contains(canvas.tiles()[7].rect));
    EXPECT_EQ(around.first().ink, canvas.palette().color(QPalette::Highlight));

    sendMouse(&canvas, QEvent::MouseButtonPress, canvas.tiles()[0].rect.center(), Qt::RightButton);
    EXPECT_TRUE(ringsNow().isEmpty());
    canvas.setStyle(nullptr);
}

}

