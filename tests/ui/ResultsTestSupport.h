#pragma once

// A real application model with faked services, behind the widgets of the
// results pane. The QApplication is made first, then the model.
#include "WidgetTestSupport.h"
#include "app/AppTestSupport.h"
#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "platform/SettingsStore.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"
#include "ui/results/ResultsView.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

// The list's view, found by its name, and the rows that it shows.
inline ResultsView* viewOf(const ResultsList& list)
{
    return namedChild<ResultsView>(list, QStringLiteral("resultsView"));
}

inline ResultsModel* rowsOf(const ResultsList& list)
{
    auto* rows = qobject_cast<ResultsModel*>(viewOf(list)->model());
    if (!rows)
        throw std::logic_error("the results view shows no result rows");
    return rows;
}

class ResultsTest : public ::testing::Test {
protected:
    ResultsTest()
    {
        L10n::setItalianForTesting(false);
        SettingsStore::setFolderForTesting(home("config"));
        model = std::make_unique<AppModel>(fakes.services());
    }

    // A finished scan that found the items, with warnings.
    void scan(const QList<CleanItem>& items, const QStringList& warnings = {}, bool needsFullDiskAccess = false)
    {
        fakes.scan = [items, warnings, needsFullDiskAccess](const ScanOptions&, const Scanner::Report&) {
            return ScanResult{items, warnings, needsFullDiskAccess};
        };
        model->startScan();
        ASSERT_TRUE(AppTest::waitIdle(*model));
    }

    WidgetTestApp app;
    TestSupport::FixtureHome home;
    AppTest::Fakes fakes;
    std::unique_ptr<AppModel> model;
};
