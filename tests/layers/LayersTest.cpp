// The layers of src/: every include runs down to a lower floor (the widget kit
// below every window, the shell above them all), and no two files include
// each other in a loop. Checked on the sources themselves, and on small trees
// that show each kind of fault being found.
#include "LayerCheck.h"
#include "fixtures/TestSupport.h"

#include <gtest/gtest.h>

TEST(SourceLayers, EveryIncludeRunsDownAndNoneLoops)
{
    const LayerCheck::Report report = LayerCheck::check(QStringLiteral(PULVO_SOURCE_DIR));
    // A wrong folder, or a reader that matched nothing, would pass unseen.
    ASSERT_GT(report.files, 100);
    ASSERT_GT(report.includes, report.files);
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(u'\n').toStdString();
}

TEST(SourceLayers, EachKindOfFaultIsFound)
{
    // Files that stand in every tree: each includes only what lies below it.
    const QList<QPair<QString, QByteArray>> sound = {
        {QStringLiteral("model/Value.h"), "#pragma once\n"},
        {QStringLiteral("app/Model.h"), "#pragma once\n#include \"model/Value.h\"\n"},
        {QStringLiteral("ui/kit/Label.h"), "#pragma once\n#include \"model/Value.h\"\n#include <QLabel>\n"},
        {QStringLiteral("ui/main/Window.h"), "#pragma once\n"},
        {QStringLiteral("ui/main/Window.cpp"),
         "#include \"Window.h\"\n\n#include \"app/BuildConfig.h\"\n#include \"app/Model.h\"\n"
         "#include \"ui/kit/Label.h\"\n\n#include <QWidget>\n"},
        {QStringLiteral("ui/sheets/Sheet.h"), "#pragma once\n#include \"ui/kit/Label.h\"\n"},
        {QStringLiteral("main.cpp"), "#include \"ui/main/Window.h\"\n"},
    };
    const struct {
        const char* what;
        QList<QPair<QString, QByteArray>> files;
        QStringList faults;
    } cases[] = {
        {"a sound tree", {}, {}},
        {"a lower layer including a higher one",
         {{QStringLiteral("model/Names.cpp"), "#include \"Value.h\"\n#include \"app/Model.h\"\n"}},
         {QStringLiteral("model/Names.cpp includes app/Model.h: model/ may not reach app/")}},
        {"the kit including the application, also a header the build makes",
         {{QStringLiteral("ui/kit/Button.cpp"), "#include \"Label.h\"\n#include \"app/Model.h\"\n#include \"app/BuildConfig.h\"\n"}},
         {QStringLiteral("ui/kit/Button.cpp includes app/Model.h: ui/kit/ may not reach app/"),
          QStringLiteral("ui/kit/Button.cpp includes app/BuildConfig.h: ui/kit/ may not reach app/")}},
        {"the kit including a window, through a relative path and angle brackets",
         {{QStringLiteral("ui/kit/Button.cpp"), "#include \"../main/Window.h\"\n#  include <ui/main/Window.h>\n"}},
         {QStringLiteral("ui/kit/Button.cpp includes ../main/Window.h: ui/kit/ may not reach ui/main/"),
          QStringLiteral("ui/kit/Button.cpp includes ui/main/Window.h: ui/kit/ may not reach ui/main/")}},
        {"folders side by side",
         {{QStringLiteral("ui/results/List.h"), "#pragma once\n#include \"ui/sheets/Sheet.h\"\n"}},
         {QStringLiteral("ui/results/List.h includes ui/sheets/Sheet.h: ui/results/ may not reach ui/sheets/")}},
        {"two classes that include each other's headers",
         {{QStringLiteral("model/Other.h"), "#pragma once\n"},
          {QStringLiteral("model/Other.cpp"), "#include \"Other.h\"\n#include \"Value.h\"\n"},
          {QStringLiteral("model/Value.cpp"), "#include \"Value.h\"\n#include \"model/Other.h\"\n"}},
         {QStringLiteral("these include each other in a loop: model/Other, model/Value")}},
        {"a folder with no floor",
         {{QStringLiteral("extras/Tool.cpp"), "#include \"model/Value.h\"\n"}},
         {QStringLiteral("extras/ has no floor among the layers")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::ScratchDir tree;
        for (const auto& [path, text] : sound + c.files)
            TestSupport::writeText(tree(path), text);
        const LayerCheck::Report report = LayerCheck::check(tree.path());
        EXPECT_EQ(report.faults.join(u'\n').toStdString(), c.faults.join(u'\n').toStdString());
    }
}
