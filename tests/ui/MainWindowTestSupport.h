#pragma once

#include "WidgetTestSupport.h"
#include "app/AppTestSupport.h"
#include "ui/main/MainWindow.h"

#include <QAbstractButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

// A real model on faked services, and the main window on it, in English.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        L10n::setItalianForTesting(false);
        SettingsStore::setFolderForTesting(home("config"));
    }

    ~MainWindowTest() override
    {
        gate.open();
        if (model)
            AppTest::waitIdle(*model);
        window.reset();
        model.reset();
    }

    // The stored settings as a fresh reader sees them.
    static std::unique_ptr<SettingsStore> stored() { return SettingsStore::application(); }

    AppModel& makeModel()
    {
        AppModel::Services services = fakes.services();
        // Nothing listens there: the start-up update check fails at once.
        services.updateBaseURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        model = std::make_unique<AppModel>(std::move(services));
        return *model;
    }

    // The window, shown and active (shortcuts need an active window).
    MainWindow& showWindow()
    {
        if (!model)
            makeModel();
        window = std::make_unique<MainWindow>(*model);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
        return *window;
    }

    // The window's one child of type T named `name`.
    template <typename T = QWidget>
    T* part(const QString& name) const
    {
        return namedChild<T>(*window, name);
    }

    // A completed scan that found the items.
    void scanned(const QList<CleanItem>& items) { AppTest::scanResult(*model, fakes, items); }

    // A scan that reports progress, then waits at the gate.
    void holdScan(std::optional<double> fraction = 0.25)
    {
        fakes.scan = [this, fraction](const ScanOptions&, const Scanner::Report& report) {
            report(QStringLiteral("Measuring…"), fraction);
            gate.wait();
            return ScanResult{};
        };
        model->startScan();
        ASSERT_TRUE(gate.arrivedInTime());
        AppTest::waitFor([this] { return model->progressMessage() == QStringLiteral("Measuring…"); });
    }

    // A cleanup that reports progress, then waits at the gate.
    void holdCleanup()
    {
        fakes.deleteItems = [this](const QList<CleanItem>& items, Disposal, const QStringList&,
                                   const Deleter::Progress& progress) {
            progress(QStringLiteral("Deleting a…"));
            gate.wait();
            Deleter::Outcome outcome;
            for (const CleanItem& item : items)
                outcome.deletedIDs.append(item.id);
            return outcome;
        };
        model->performDelete();
        ASSERT_TRUE(gate.arrivedInTime());
        AppTest::waitFor([this] { return model->progressMessage() == QStringLiteral("Deleting a…"); });
    }

    void finishHeldWork()
    {
        gate.open();
        AppTest::waitIdle(*model);
    }

    // A button's shortcut holds it down for a short press animation and
    // clicks it when the button comes up: wait for that, however slow the
    // machine. A shortcut that fired nothing leaves no button down.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(window.get()),
                        Qt::Key(key), modifiers);
        EXPECT_TRUE(AppTest::waitFor([] {
            const QList<QAbstractButton*> buttons = findButtons();
            return std::none_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isDown(); });
        }));
        QCoreApplication::processEvents();
    }

    static QList<QAbstractButton*> findButtons()
    {
        QList<QAbstractButton*> buttons;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                buttons << button;
        return buttons;
    }

    void pressSequence(const QKeySequence& sequence)
    {
        const QKeyCombination combination = sequence[0];
        press(combination.key(), combination.keyboardModifiers());
    }

    WidgetTestApp app; // before every other member: widgets need it
    TestSupport::FixtureHome home;
    AppTest::Fakes fakes;
    AppTest::Gate gate;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};
