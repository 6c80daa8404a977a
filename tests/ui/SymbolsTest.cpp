// Symbols come from the icon theme where it has them, else they are drawn.
#include "WidgetTestSupport.h"
#include "ui/kit/Symbols.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Renders the icon at 16×16 and returns at the first pixel with any alpha. A fully transparent or
// empty image gives false.
bool hasInk(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(Symbols, TheDiskMapSymbolsComeFromTheThemeWhenItIsInstalled)
{
    WidgetTestApp app;
    // Set up before any theme lookup.
    Symbols::setUpTheme();
    for (const char* symbol : {"chevron.left", "chevron.right", "arrow.clockwise", "folder"}) {
        const QString name = Symbols::themeName(QString::fromLatin1(symbol));
        ASSERT_FALSE(name.isEmpty()) << symbol;
        // The whole test is skipped at the first symbol the installed theme lacks; symbols checked
        // before it have already passed.
        if (!QIcon::hasThemeIcon(name))
            GTEST_SKIP() << "no icon theme with " << name.toStdString() << " installed";
        // An icon named after the theme entry shows it came from the theme.
        EXPECT_EQ(Symbols::icon(QString::fromLatin1(symbol)).name(), name) << symbol;
        EXPECT_TRUE(hasInk(Symbols::icon(QString::fromLatin1(symbol)))) << symbol;
    }
}

TEST(Symbols, EverySymbolHasADrawnStandIn)
{
    WidgetTestApp app;
    for (const char* symbol : {"chevron.left", "chevron.right", "arrow.clockwise", "folder", "no.such.symbol"})
        EXPECT_TRUE(hasInk(Symbols::drawnIcon(QString::fromLatin1(symbol)))) << symbol;
    // An unknown symbol has no theme name, yet icon still returns something with ink.
    EXPECT_TRUE(Symbols::themeName(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(hasInk(Symbols::icon(QStringLiteral("no.such.symbol"))));
}

}
