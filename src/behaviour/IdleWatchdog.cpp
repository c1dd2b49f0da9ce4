#include "behaviour/IdleWatchdog.h"

#include "core/ErrorGuard.h"

namespace behaviour {

IdleWatchdog::IdleWatchdog(app::AssistantState& state, std::function<void()> saveOptions,
                           QObject* parent)
    : QObject(parent), m_state(state), m_saveOptions(std::move(saveOptions))
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { app::guarded([this] { tick(); }); });
}

void IdleWatchdog::tick()
{
    if (m_state.IdlePeriod <= 0 || !m_state.Started)
        return;
    ++m_state.IdleCounter;
    if (m_state.IdleCounter <= m_state.IdlePeriod)
        return;
    m_state.IdleCounter = 0;
    if (!app::isBlank(m_state.RestAnimation) && m_state.Character)
        m_state.LastRequest = m_state.Character->Play(m_state.RestAnimation);
}

bool IdleWatchdog::acceptsPeriodKey(QChar key)
{
    return (key >= u'0' && key <= u'9') || key.unicode() == 8;
}

QString IdleWatchdog::idlePeriodEdited(const QString& text)
{
    QString result = text;
    if (text.isEmpty()) {
        m_state.IdlePeriod = 0;
    } else {
        bool ok = false;
        const int period = text.toInt(&ok, 10);
        if (ok) {
            m_state.IdlePeriod = period;
        } else {
            m_state.IdlePeriod = 0;
            result.clear();
        }
    }
    m_state.IdleCounter = 0;
    updateTimer();
    m_saveOptions();
    return result;
}

void IdleWatchdog::startCounting()
{
    updateTimer();
}

void IdleWatchdog::updateTimer()
{
    const bool counting = m_state.IdlePeriod > 0 && m_state.Started;
    if (counting && !m_timer.isActive())
        m_timer.start();
    else if (!counting)
        m_timer.stop();
}

} // namespace behaviour
