#pragma once

#include "PreviewContent.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <optional>

class ElidedLabel;
class ProgressPane;
class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// The in-app preview: a window of its own, above the window that owns it,
// showing one entry at a time (a picture scaled to fit, the first lines of a
// text, or the entry's facts). The entry is read in the background; a newer
// request drops what an older one was still reading, and neither closing the
// window (Escape, Space, or its close button, which clear the entry shown) nor
// destroying it waits for a read.
class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* owner = nullptr);
    ~PreviewWindow() override;

    // Shows the entry (none closes the window).
    void showFile(const std::optional<QString>& path);
    const std::optional<QString>& file() const { return file_; }

    // What is shown now; none while the entry is still being read.
    std::optional<PreviewContent::Kind> shownKind() const;
    QString shownText() const;
    QStringList shownFacts() const; // "label: value" lines

    void waitForReadingForTesting();

signals:
    void fileChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static bool closesPreview(const QKeyEvent* event);
    void present(const PreviewContent& content);
    // The keyboard on the page shown where it takes it (the text scrolls by
    // it), else on the window itself.
    void keepKeyboard();
    QList<std::pair<QString, QString>> facts() const;
    void setFile(const std::optional<QString>& path);

    std::optional<QString> file_;
    std::optional<PreviewContent> content_;
    int generation_ = 0;
    QPointer<QFutureWatcher<PreviewContent>> pending_; // the latest read, until it is shown

    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    ProgressPane* reading_ = nullptr;
    QWidget* picture_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QWidget* facts_ = nullptr;
    QFormLayout* factsForm_ = nullptr;
};
