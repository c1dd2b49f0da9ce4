// Velmora: an animated assistant on the desktop.

#include "agent/Agent.h"
#include "app/Launch.h"
#include "app/Program.h"
#include "app/Trace.h"
#include "core/Clock.h"
#include "core/ErrorGuard.h"
#include "core/Names.h"
#include "core/Version.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <cstdio>
#include <exception>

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
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto early =
            app::answerBeforeStart(arguments, app::LaunchEnvironment::fromProcess())) {
        std::fputs(early->output.toLocal8Bit().constData(), stdout);
        std::fputs(early->error.toLocal8Bit().constData(), stderr);
        return early->status;
    }
    // A Wayland client cannot place its windows or keep them on top by itself: use XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    defaultMessageHandler = qInstallMessageHandler(withoutSoundServerNotice);

    QApplication application(argc, argv);
    if (!app::installQtTranslation(application))
        std::fputs("Velmora: Qt's Russian translation (qtbase_ru.qm) is not installed; Qt's own "
                   "texts stay in English.\n",
                   stderr);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QString::fromLatin1(core::ProgramVersion));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false); // the window hides to the tray
    // The windows' icon comes with the settings window, after the character's first frame.
    application.setProperty("applicationTitle", core::ApplicationTitle);

    ui::MessageBoxes messages;
    core::setErrorReporter([&messages](const QString& message, std::function<void()> afterClose) {
        messages.show(message, std::move(afterClose));
    });
    core::setDetailedReporter([&messages](const QString& message, const QString& details,
                                          std::function<void()> afterClose) {
        messages.show(message, details, std::move(afterClose));
    });

    // One clock for the program and its engine.
    const auto clock = std::make_shared<core::SystemClock>();
    agent::Agent agent(clock);
    app::ProgramOptions options;
    options.programFolder = QApplication::applicationDirPath();
    options.executablePath = app::commandPath(QApplication::applicationFilePath());
    options.agent = &agent;
    options.clock = clock.get();
    options.ask = [&messages](const QString& question, std::function<void(bool)> answered) {
        messages.ask(question, std::move(answered));
    };

    const auto trace = app::Trace::fromEnvironment(*clock, agent);
    app::Program program(options);
    QObject::connect(&program, &app::Program::sessionEnding, &messages,
                     &ui::MessageBoxes::closeAll);
    // exit(), not quit(): quit() first asks the open windows to close, and the settings
    // window, minimised where there is no tray, refuses that as it refuses its close box.
    // A message said on the way out (a departure that failed) is read first.
    QObject::connect(
        &program, &app::Program::finished, &messages,
        [&messages] { messages.whenAllClosed([] { QApplication::exit(0); }); },
        Qt::QueuedConnection);
    if (trace) {
        trace->observe(program.assistant());
        QObject::connect(&messages, &ui::MessageBoxes::opened, trace.get(), &app::Trace::message);
        QObject::connect(&program, &app::Program::windowShownChanged, trace.get(),
                         &app::Trace::window);
    }
    // Without its lock the program does not run: it says why on stderr and in a box, and ends
    // with an error status when the box is closed.
    try {
        if (!program.start())
            return 0;
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        std::fprintf(stderr, "Velmora: %s\n", qUtf8Printable(message));
        core::reportError(message, [] { QApplication::exit(1); });
        return QApplication::exec();
    }
    // The start-up's queued work (the character's first turn: its window made and mapped) runs
    // before exec(), which first connects Qt's accessibility to the session bus: the window
    // system maps and exposes the window meanwhile instead of after it. Only the program's own
    // timers and posted events: a signal or a click waits for the loop, where quitting works.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    const int status = QApplication::exec();
    core::setErrorReporter({});
    core::setDetailedReporter({});
    return status;
}
