// velmora-acs play FILE [--at X,Y] [--speak TEXT] [--hold] [--no-idle] ANIMATION...: shows the
// character through the engine with its top-left corner at X,Y (default: where the program
// first places a character: 200 pixels in from the screen's lower right corner when it fits
// there, else as far as it must to lie inside the screen), plays the animations in order, speaks TEXT, then hides it
// and exits. With --hold it stays (idling unless --no-idle) until hidden from its menu.

#include "Command.h"
#include "ToolSupport.h"
#include "agent/Agent.h"
#include "agent/CharacterEngine.h"
#include "agent/EngineOptions.h"
#include "agent/Placement.h"
#include "agent/VoiceDriver.h"
#include "agent/audio/LinkedAudio.h"

#include <QApplication>
#include <limits>

namespace tool {

namespace {

QPoint parsePosition(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    const int x = parts.size() == 2 ? parts[0].trimmed().toInt(&okX) : 0;
    const int y = parts.size() == 2 ? parts[1].trimmed().toInt(&okY) : 0;
    if (!okX || !okY || x < -32768 || x > 32767 || y < -32768 || y > 32767)
        throw UsageError(QStringLiteral("bad position \"%1\" (expected X,Y)").arg(text));
    return {x, y};
}

} // namespace

int runPlay(const QStringList& args)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw UsageError(QStringLiteral("play needs the graphical application"));
    QStringList rest = args;
    const bool hold = rest.removeAll(QStringLiteral("--hold")) > 0;
    const bool noIdle = rest.removeAll(QStringLiteral("--no-idle")) > 0;
    const Arguments arguments(rest, {QStringLiteral("--at"), QStringLiteral("--speak")});
    const QString file = arguments.positional(0, "FILE");

    // Sounds and voices from the audio code linked into the tool, not from the program's module.
    agent::EngineOptions options;
    options.audio = std::make_shared<agent::audio::LinkedAudio>();
    options.speechDriver = agent::voiceDrivers(options); // speak aloud, as the program does
    if (noIdle)
        options.idleFirstDelayMs = options.idleIntervalMs = std::numeric_limits<int32_t>::max();
    agent::Agent control(options);
    control.Characters().Load(QStringLiteral("play"), file);
    const agent::CharacterPtr character = control.Characters().Character(QStringLiteral("play"));

    QPoint at;
    if (const auto position = arguments.option(QStringLiteral("--at"))) {
        at = parsePosition(*position);
    } else {
        const acs::CharacterInfo& info = character->engine().file().info();
        at = agent::firstPosition({info.width, info.height}, agent::currentDesktop());
    }
    character->SetLeft(static_cast<int16_t>(at.x()));
    character->SetTop(static_cast<int16_t>(at.y()));

    character->Show(false);
    for (qsizetype i = 1; i < arguments.positionalCount(); ++i)
        character->Play(arguments.positional(int(i), "ANIMATION"));
    if (const auto text = arguments.option(QStringLiteral("--speak")))
        character->Speak(*text);
    if (!hold)
        character->Hide(false);
    QObject::connect(&control, &agent::Agent::Hide, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return QApplication::exec();
}

} // namespace tool
