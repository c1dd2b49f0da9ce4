// Velmora: an animated assistant on the desktop.

#include "core/AssistantState.h"
#include "agent/Clock.h"
#include "core/ErrorGuard.h"
#include "app/Program.h"
#include "behaviour/Waiter.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    // A Wayland client cannot place its windows or keep them on top by itself: use XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.0.0"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false); // the window hides to the tray
    application.setProperty("applicationTitle", app::ApplicationTitle);

    app::setErrorReporter([](const QString& message) {
        // Timers keep running under a message box: an error that repeats on every tick must
        // not pile boxes on top of each other.
        static bool showing = false;
        if (showing) {
            qWarning("%s", qUtf8Printable(message));
            return;
        }
        showing = true;
        QMessageBox::critical(nullptr, app::ApplicationTitle, message);
        showing = false;
    });

    agent::SystemClock clock;
    agent::Agent agent;
    behaviour::EventLoopWaiter waiter;
    app::ProgramOptions options;
    options.programFolder = QApplication::applicationDirPath();
    options.executablePath = QApplication::applicationFilePath();
    options.agent = &agent;
    options.clock = &clock;
    options.waiter = &waiter;

    app::Program program(options);
    QObject::connect(&program, &app::Program::finished, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    if (!program.start())
        return 0;
    return application.exec();
}
