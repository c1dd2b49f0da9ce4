/*
 * Runs one departure as a state. start() queues the hide request and arms a timeout; whichever
 * comes first, the hide finishing or the timeout, calls finish(), which disarms the other, unloads
 * the character and runs done.
 */
#include "behaviour/Departure.h"

#include "core/Names.h"

namespace behaviour {

Departure::~Departure()
{
    // Drops the engine connection so its lambda, which holds this, cannot run after destruction.
    QObject::disconnect(m_finished);
}

void Departure::start(ActiveCharacter& character, const QString& hideAnimation,
                      std::function<void()> done)
{
    agent::Character& target = character.character();
    target.Stop(character.lastRequest());
    if (!core::isBlank(hideAnimation))
        character.play(hideAnimation);
    else
        target.Hide(false);
    // Made in both cases: after a departure animation it hides the character without the
    // standard hiding animation once the animation has played.
    m_hide = target.Hide(true);
    character.remember(m_hide);

    // Set only after the engine calls that may throw, so a failed start leaves running() false.
    m_character = &character;
    m_done = std::move(done);
    m_finished = QObject::connect(&target, &agent::Character::requestFinished,
                                  [this](const agent::RequestPtr& request) {
                                      if (request == m_hide)
                                          m_unload = m_clock.schedule(0, [this] { finish(); });
                                  });
    m_timeout = m_clock.schedule(TimeoutMs, [this] { finish(); });
}

void Departure::finish()
{
    QObject::disconnect(m_finished);
    m_unload.cancel();
    m_timeout.cancel();
    m_hide.reset();
    // A second finish() finds no character and no done. done is taken out before it runs, so a
    // done that starts a new departure keeps its own callback.
    ActiveCharacter* character = std::exchange(m_character, nullptr);
    if (character)
        character->unload();
    if (auto done = std::exchange(m_done, {}))
        done();
}

} // namespace behaviour
