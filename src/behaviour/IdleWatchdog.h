#pragma once
// The idle watchdog: with a period of N seconds it asks the character to play its rest
// animation every N + 1 seconds, interrupting whatever the idle character does on its own.

#include "core/AssistantState.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace behaviour {

class IdleWatchdog : public QObject
{
    Q_OBJECT
public:
    // `saveOptions` stores the settings after every change of the period.
    IdleWatchdog(app::AssistantState& state, std::function<void()> saveOptions,
                 QObject* parent = nullptr);

    // One tick of the watchdog (every second while it has something to count).
    void tick();

    // Key filter of the period field: only the digits 0 to 9 and backspace pass.
    static bool acceptsPeriodKey(QChar key);

    // Change handling of the period field. Returns the text the field must be given instead
    // (empty when the text is not a number), or the text itself when it stands.
    QString idlePeriodEdited(const QString& text);

    // Start-up has finished: the watchdog may count from now on.
    void startCounting();

private:
    void updateTimer();

    app::AssistantState& m_state;
    std::function<void()> m_saveOptions;
    // Ticks only while a period is set and start-up has finished: an idle program with the
    // watchdog off wakes up for nothing.
    QTimer m_timer;
};

} // namespace behaviour
