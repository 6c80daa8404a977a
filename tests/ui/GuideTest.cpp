// The help window's texts and its buttons.
#include "WidgetTestSupport.h"
#include "app/Vendor.h"
#include "model/L10n.h"
#include "ui/help/Guide.h"
#include "ui/help/GuideView.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Collects each section's title in order, so a whole list of sections can be checked against one
// expected list.
QStringList titles(const QList<Guide::Section>& sections)
{
    QStringList result;
    for (const Guide::Section& section : sections)
        result << section.title;
    return result;
}

// Returns the first push button anywhere under the window whose text matches exactly, or nullptr
// when none does.
QPushButton* buttonNamed(const QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Two calls give the same titles and bodies in the same order, but each section's id differs
// between the calls, so ids are made anew on every call.
TEST(Guide, SectionsComeInOrderWithFreshIdsEachTime)
{
    // The language is process-wide and other tests switch it, so English is set first to keep
    // these titles independent of test order.
    L10n::setItalianForTesting(false);
    const QList<Guide::Section> first = Guide::sections();
    const QList<Guide::Section> second = Guide::sections();
    EXPECT_EQ(titles(first), QStringList({"What Pulvo is", "How to use it", "Safety: what it never touches",
                                          "What it scans", "Updates", "Privacy", "Permissions", "Support"}));
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_EQ(first[i].title, second[i].title);
        EXPECT_EQ(first[i].body, second[i].body);
    }
    // The last section's text is built from the vendor's email and name, so the expected text is
    // built the same way.
    EXPECT_EQ(first.last().body, "For any problem, write to " + Vendor::email() + ". Pulvo is distributed by "
                                     + Vendor::name() + ".");
    // The steps are lines of their own.
    EXPECT_EQ(first[1].body.count('\n'), 3);
}

TEST(Guide, ItalianSections)
{
    // Switched before the sections are built: the texts are picked when they are made.
    L10n::setItalianForTesting(true);
    const QList<Guide::Section> sections = Guide::sections();
    EXPECT_EQ(titles(sections), QStringList({"Cos'è Pulvo", "Come si usa", "Sicurezza: cosa non tocca mai",
                                             "Cosa analizza", "Aggiornamenti", "Privacy", "Permessi", "Assistenza"}));
    // The Italian steps quote the button's label in guillemets.
    EXPECT_TRUE(sections[1].body.contains(QStringLiteral("«Analizza»")));
    EXPECT_EQ(sections.last().body, "Per qualsiasi problema scrivi a " + Vendor::email()
                                        + ". Pulvo è distribuito da " + Vendor::name() + ".");
}

// The window keeps a fixed size of 560 by 620 when shown.
TEST(GuideView, KeepsItsSizeOpensItsLinksAndReturnCloses)
{
    L10n::setItalianForTesting(false);
    WidgetTestApp app;
    GuideView view;
    view.show();
    EXPECT_EQ(view.size(), QSize(560, 620));
    EXPECT_EQ(view.windowTitle(), "Pulvo Help");

    // Both schemes are routed to the recorder, so a click records its address instead of starting
    // a browser or mail program.
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &opened, "open");
    QTest::mouseClick(buttonNamed(view, "Online guide"), Qt::LeftButton);
    QTest::mouseClick(buttonNamed(view, "Email support"), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_TRUE(opened.urls[0].path().endsWith("/guide.html"));
    EXPECT_EQ(opened.urls[1].scheme(), "mailto");
    // Unset again, so later tests see the default handlers.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

    // Return closes the window, also with the focus on another button.
    QPushButton* guide = buttonNamed(view, "Online guide");
    // Return on a focused button closes the window; the count staying at 2 shows it did not also
    // click that button.
    guide->setFocus();
    QTest::keyClick(guide, Qt::Key_Return);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(opened.urls.size(), 2);
}

// The help window in English, shown and active.
struct English {
    // Listed as the first base, so it runs before the test's members are built and the view is
    // made in English.
    English() { L10n::setItalianForTesting(false); }
};

class ShownGuide : public English, public ::testing::Test {
protected:
    // The window is shown and made active before each test, so key clicks reach the focused
    // button.
    ShownGuide()
    {
        view.show();
        QApplication::setActiveWindow(&view);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    WidgetTestApp app;
    GuideView view;
};

// Escape closes the help window as it closes a dialog, wherever the focus is.
TEST_F(ShownGuide, EscapeCloses)
{
    // The view is shown again on each round because the previous Escape hid it.
    for (const char* focused : {"Online guide", "Close"}) {
        view.show();
        QPushButton* button = buttonNamed(view, focused);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Escape);
        EXPECT_FALSE(view.isVisible()) << focused;
    }
}

// Tab goes only to the buttons, where its focus shows; the page keys scroll
// the sections from any of them (the arrows move between the buttons).
TEST_F(ShownGuide, TabGoesToTheButtonsAndTheKeysScrollTheSections)
{
    // Three Tabs from Close come back to Close after the two other buttons, so nothing else in the
    // window takes the focus.
    QPushButton* close = buttonNamed(view, "Close");
    close->setFocus();
    QStringList stops;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        stops << (button ? button->text() : QStringLiteral("something else"));
    }
    EXPECT_EQ(stops, QStringList({"Online guide", "Email support", "Close"}));
    QScrollBar* scroll = view.findChild<QScrollArea*>()->verticalScrollBar();
    // The page keys can only be checked if the sections are taller than the area that shows them.
    ASSERT_GT(scroll->maximum(), 0);
    // The keys go to the Close button, yet the section area scrolls.
    QTest::keyClick(close, Qt::Key_PageDown);
    EXPECT_GT(scroll->value(), 0);
    QTest::keyClick(close, Qt::Key_End);
    EXPECT_EQ(scroll->value(), scroll->maximum());
    QTest::keyClick(close, Qt::Key_Home);
    EXPECT_EQ(scroll->value(), 0);
}

// The Italian link has its own label and leads to the Italian page.
TEST(GuideView, TheItalianGuideLinkOpensTheItalianPage)
{
    L10n::setItalianForTesting(true);
    WidgetTestApp app;
    GuideView view;
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QTest::mouseClick(buttonNamed(view, "Guida online"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_TRUE(opened.urls[0].path().endsWith("/guida.html"));
}

}
