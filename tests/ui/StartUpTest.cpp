// What the start reads: the settings file once, for the language of the texts
// and for the model alike.
#include "SheetTestSupport.h"
#include "ui/main/MainWindow.h"
#include "ui/shell/PulvoApp.h"

#include <QMenu>
#include <QMenuBar>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the opens of one file from the moment it is made.
class OpenCounter {
public:
    explicit OpenCounter(const QString& path) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd, 0);
        // Closes are watched too: the kernel folds an event into the same one just before it.
        EXPECT_GE(::inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE), 0);
    }
    ~OpenCounter() { ::close(fd); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                counted += (event->mask & IN_OPEN) ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counted;
    }

private:
    int fd;
    int counted = 0;
};

class StartUp : public SheetTest {};

TEST_F(StartUp, TheSettingsFileIsReadOnceAndItsLanguageChoosesTheTexts)
{
    L10n::setItalianForTesting(std::nullopt); // decided from the file, as a real start does
    const QString path = SettingsStore::applicationPath();
    TestSupport::writeText(path, R"({"language": "it", "migratedFromQuillabrenz": true, "tempDays": 7})");
    OpenCounter counter(path);

    PulvoApp app;
    app.start(fakes.services());
    settle();
    EXPECT_EQ(counter.opens(), 1);
    EXPECT_TRUE(L10n::isItalian());
    EXPECT_EQ(namedChild<QMenu>(*app.mainWindow().menuBar(), "helpMenu")->title(), "&Aiuto");
    EXPECT_EQ(app.model().tempDays(), 7);
}

}
