// Velmora: an animated assistant on the desktop.

#include "agent/Agent.h"
#include "agent/Clock.h"
#include "app/Program.h"
#include "app/Trace.h"
#include "core/ErrorGuard.h"
#include "core/Names.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <cstdio>

namespace {

// Qt's PulseAudio backend says on every start that it found no sound server; the program then
// plays silently, which is all there is to say.
QtMessageHandler defaultMessageHandler = nullptr;

void withoutSoundServerNotice(QtMsgType type, const QMessageLogContext& context,
                              const QString& text)
{
    if (type == QtWarningMsg &&
        text.startsWith(QLatin1String("PulseAudioService: pa_context_connect")))
        return;
    defaultMessageHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[])
{
    // A Wayland client cannot place its windows or keep them on top by itself: use XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fputs("Velmora: нужен X-сервер (XWayland), а в этом сеансе Wayland его нет: "
                       "DISPLAY не задан.\nVelmora needs an X display (XWayland); this Wayland "
                       "session has none (DISPLAY is not set).\n",
                       stderr);
            return 1;
        }
    }
    defaultMessageHandler = qInstallMessageHandler(withoutSoundServerNotice);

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
    options.executablePath = app::commandPath(QApplication::applicationFilePath());
    options.agent = &agent;
    options.clock = &clock;

    const auto trace = app::Trace::fromEnvironment(clock, agent);
    app::Program program(options);
    QObject::connect(&program, &app::Program::sessionEnding, &messages,
                     &ui::MessageBoxes::closeAll);
    // exit(), not quit(): quit() first asks the open windows to close, and the settings
    // window, minimised where there is no tray, refuses that as it refuses its close box.
    QObject::connect(
        &program, &app::Program::finished, &application, [] { QApplication::exit(0); },
        Qt::QueuedConnection);
    if (trace) {
        trace->observe(program.assistant());
        QObject::connect(&messages, &ui::MessageBoxes::opened, trace.get(), &app::Trace::message);
        QObject::connect(&program, &app::Program::windowShownChanged, trace.get(),
                         &app::Trace::window);
    }
    if (!program.start())
        return 0;
    const int status = QApplication::exec();
    core::setErrorReporter({});
    return status;
}
