#include "ui/MainWindow.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

TEST(MainWindow, OpensTitledWithTheProductName)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Pulvo");
    EXPECT_TRUE(window.isVisible());
    EXPECT_GE(window.minimumWidth(), 860);
    EXPECT_GE(window.minimumHeight(), 600);
}

}
