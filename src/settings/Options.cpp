#include "settings/Options.h"

#include "settings/SettingsSchema.h"

#include <cstdint>

namespace settings {

namespace {

// A character placed this far from the screen's right and bottom edges; a stored position
// closer than RestoreLimit to them is pulled back there.
constexpr int DefaultInset = 200;
constexpr int RestoreLimit = 100;

} // namespace

Options::Options(app::AssistantState& state, const characters::Catalogue& catalogue,
                 OptionsControls& controls, SettingsStore& store, Autostart& autostart,
                 QString executablePath)
    : m_state(state), m_catalogue(catalogue), m_controls(controls), m_store(store),
      m_autostart(autostart), m_executablePath(std::move(executablePath))
{
}

void Options::loadProgramSettings()
{
    m_controls.setAutostartChecked(m_autostart.isEnabled());

    m_state.CurrentIndex = 0;
    m_state.CurrentCharacter = m_catalogue.CharacterName.value(0);
    if (m_store.keyExists(schema::ProgramKey)) {
        if (const auto current =
                schema::read(m_store, schema::ProgramKey, schema::CurrentCharacter)) {
            // The last entry with that name, as several files may hold the same character.
            const auto index = m_catalogue.CharacterName.lastIndexOf(*current);
            if (index >= 0) {
                m_state.CurrentIndex = static_cast<int>(index);
                m_state.CurrentCharacter = *current;
            }
        }
        if (const auto greeting = schema::read(m_store, schema::ProgramKey, schema::GreetingText))
            m_controls.setGreetingText(*greeting);
    }
    m_controls.selectCharacter(m_state.CurrentIndex);
}

void Options::save()
{
    if (m_controls.autostartChecked())
        m_autostart.enable(m_executablePath);
    else
        m_autostart.disable();

    schema::write(m_store, schema::ProgramKey, schema::GreetingText, m_controls.greetingText());
    schema::write(m_store, schema::ProgramKey, schema::CurrentCharacter, m_state.CurrentCharacter);

    const QString key = schema::characterKey(m_state.CurrentCharacter);
    schema::write(m_store, key, schema::NominativeName, m_state.NominativeName);
    schema::write(m_store, key, schema::AccusativeName, m_state.AccusativeName);
    schema::write(m_store, key, schema::IdlePeriod, m_state.IdlePeriod);
}

void Options::loadCharacterSettings()
{
    m_state.NominativeName.clear();
    m_state.AccusativeName.clear();
    const QString key = schema::characterKey(m_state.CurrentCharacter);
    if (!m_store.keyExists(key))
        return;
    if (auto name = schema::read(m_store, key, schema::NominativeName))
        m_state.NominativeName = *name;
    if (auto name = schema::read(m_store, key, schema::AccusativeName))
        m_state.AccusativeName = *name;
    // A period outside 0..999 (a hand-edited file) counts as missing: the watchdog is off.
    const auto period = schema::read(m_store, key, schema::IdlePeriod);
    m_state.IdlePeriod = period.value_or(schema::IdlePeriod.fallback);
    m_controls.setPeriodText(m_state.IdlePeriod == 0 ? QString()
                                                     : QString::number(m_state.IdlePeriod));
}

void Options::savePosition()
{
    if (!m_state.Character)
        return;
    // Signed 16-bit coordinates, stored widened with their sign.
    schema::write(m_store, schema::ProgramKey, schema::PositionX,
                  qint32{m_state.Character->Left()});
    schema::write(m_store, schema::ProgramKey, schema::PositionY, qint32{m_state.Character->Top()});
}

void Options::restorePosition()
{
    agent::Character& character = *m_state.Character;
    const QSize screen = m_controls.screenSize();
    const auto left = static_cast<int16_t>(screen.width() - DefaultInset);
    const auto top = static_cast<int16_t>(screen.height() - DefaultInset);

    const auto x = m_store.keyExists(schema::ProgramKey)
                       ? schema::read(m_store, schema::ProgramKey, schema::PositionX)
                       : std::nullopt;
    const auto y = x ? schema::read(m_store, schema::ProgramKey, schema::PositionY) : std::nullopt;
    if (!x || !y) {
        character.SetLeft(left);
        character.SetTop(top);
        return;
    }
    // Wider stored values are cut to 16 bits.
    character.SetLeft(static_cast<int16_t>(*x));
    character.SetTop(static_cast<int16_t>(*y));
    // Only the right and bottom edges are guarded; small and negative positions stay.
    if (character.Left() >= screen.width() - RestoreLimit)
        character.SetLeft(left);
    if (character.Top() >= screen.height() - RestoreLimit)
        character.SetTop(top);
}

} // namespace settings
