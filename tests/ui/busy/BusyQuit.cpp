// A run of the application whose scan never ends, for the tests of quitting.
// It runs the real shell with a scanner that blocks: on opening the file named
// by its one argument (which a test puts on a file system that never
// answers), or, without one, on a promise never kept. It starts a scan and
// follows commands on its standard input, one a line: "set" changes a setting
// (the days after which temporary files count as old, to 9) and "quit" quits
// as the menu's Quit does. It says "blocked" once the scan waits and "set"
// once the setting was changed.
#include "ui/shell/PulvoApp.h"
#include "walk/TreeWalk.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <future>
#include <string>
#include <unistd.h>

namespace {

void say(const char* line)
{
    const std::string text = std::string(line) + '\n';
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QByteArray blockOn = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    AppModel::Services services = AppModel::Services::standard();
    services.scan = [blockOn](const ScanOptions&, const Scanner::Report&) {
        say("blocked");
        if (blockOn.isEmpty()) {
            std::promise<void> never;
            never.get_future().wait();
        } else if (const int fd = ::open(blockOn.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            ::close(fd);
        }
        return ScanResult{};
    };

    PulvoApp app;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string buffered;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        buffered.append(chunk, std::size_t(got));
        for (std::size_t end; (end = buffered.find('\n')) != std::string::npos; buffered.erase(0, end + 1)) {
            const std::string command = buffered.substr(0, end);
            if (command == "set") {
                app.model().setTempDays(9);
                say("set");
            } else if (command == "quit") {
                QCoreApplication::quit();
            }
        }
    });
    QTimer::singleShot(0, &app, [&app] { app.model().startScan(); });
    const int status = app.run(std::move(services));
    TreeWalk::shutdownPool();
    return status;
}
