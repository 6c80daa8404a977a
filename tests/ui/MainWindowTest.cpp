#include "app/AppModel.h"
#include "fixtures/TestSupport.h"
#include "platform/SettingsStore.h"
#include "ui/MainWindow.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MainWindow, OpensTitledWithTheProductName)
{
    WidgetTestApp app;
    TestSupport::FixtureHome home;
    SettingsStore::setFolderForTesting(home("settings"));
    AppModel model;
    MainWindow window(model);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Pulvo");
    EXPECT_TRUE(window.isVisible());
    EXPECT_GE(window.minimumWidth(), 860);
    EXPECT_GE(window.minimumHeight(), 600);
}

}
