// Velmora: an animated assistant on the desktop.

#include "agent/Agent.h"
#include "agent/Clock.h"
#include "app/Program.h"
#include "app/Trace.h"
#include "core/ErrorGuard.h"
#include "core/Names.h"
#include "ui/MessageBoxes.h"

#include <QApplication>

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
    application.setProperty("applicationTitle", core::ApplicationTitle);

    ui::MessageBoxes messages;
    core::setErrorReporter([&messages](const QString& message, std::function<void()> afterClose) {
        messages.show(message, std::move(afterClose));
    });

    agent::SystemClock clock;
    agent::Agent agent;
    app::ProgramOptions options;
    options.programFolder = QApplication::applicationDirPath();
    options.executablePath = QApplication::applicationFilePath();
    options.agent = &agent;
    options.clock = &clock;

    const auto trace = app::Trace::fromEnvironment(clock, agent);
    app::Program program(options);
    QObject::connect(&program, &app::Program::sessionEnding, &messages,
                     &ui::MessageBoxes::closeAll);
    QObject::connect(&program, &app::Program::finished, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    if (trace)
        trace->observe(program.assistant());
    if (!program.start())
        return 0;
    const int status = QApplication::exec();
    core::setErrorReporter({});
    return status;
}
