#include "behaviour/Assistant.h"

#include "agent/CharacterEngine.h"
#include "agent/Engine.h"
#include "behaviour/CommandMenu.h"
#include "characters/ShownName.h"
#include "core/ErrorGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace behaviour {

namespace {

QString messageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QStringList characterNamesOf(const characters::Catalogue& catalogue)
{
    QStringList names;
    names.reserve(catalogue.size());
    for (const characters::CatalogueEntry& entry : catalogue)
        names << entry.characterName;
    return names;
}

} // namespace

Assistant::Assistant(const Services& services, QObject* parent)
    : QObject(parent), m_agent(services.agent), m_clock(services.clock),
      m_settings(services.settings), m_window(services.window), m_coin(services.coin),
      m_character(services.agent),
      m_scripts(m_character, services.clock, [this] { afterScript(); }),
      m_watchdog(services.clock, [this] { playRestAnimation(); }), m_departure(services.clock),
      m_folderWatch(services.clock)
{
    connect(&m_folderWatch, &characters::FolderWatch::settled, this, [this] { followFolders(); });
    if (!m_coin)
        m_coin = [] { return static_cast<int>(QRandomGenerator::global()->bounded(2)); };
    connect(&m_agent, &agent::Agent::Hide, this,
            [this](const QString&, agent::HideCause cause) { onCharacterHidden(cause); });
    // The engine has switched them already; they are kept for the next start.
    connect(&m_agent, &agent::Agent::AudioSwitched, this, [this](bool speech, bool effects) {
        try {
            m_settings.saveSound({speech, effects});
        } catch (const std::exception& e) {
            tellSaveFailure(e);
        }
    });
}

Assistant::~Assistant() = default;

QString Assistant::currentCharacterName() const
{
    return m_current >= 0 && m_current < m_catalogue.size() ? m_catalogue[m_current].characterName
                                                            : QString();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void Assistant::start(const QStringList& characterFolders)
{
    // The values of the settings file are read from one reading of it, not one each.
    const settings::SettingsStore::ReadOnce readOnce(m_settings.store());
    const settings::SoundSettings sound = m_settings.loadSound();
    m_agent.SetSpeechAloud(sound.speechAloud);
    m_agent.SetSoundEffects(sound.soundEffects);

    m_characterFolders = characterFolders;
    // The character of the last run comes before the catalogue is read, which may take long
    // with hundreds of files; without one the catalogue is read first and chooses.
    if (!startWithStoredCharacter())
        startWithCatalogue();
}

bool Assistant::startWithStoredCharacter()
{
    const auto stored = m_settings.storedCharacter();
    if (!stored)
        return false;
    auto entry = characters::readCatalogueEntry(stored->file, m_characterFolders,
                                                m_agent.engine().languageId(), m_settings.store());
    if (!entry || entry->characterName != stored->name)
        return false;
    m_catalogue = {std::move(*entry)};
    m_current = 0;
    m_catalogueRead = false;
    takeProgramSettings(m_settings.loadProgram({stored->name}));
    try {
        loadCurrent();
    } catch (const std::exception&) {
        // Read first after all, the catalogue chooses, and the load there says what is wrong.
        m_catalogue.clear();
        m_current = -1;
        m_catalogueRead = true;
        return false;
    }
    m_catalogueAfterFrame = connect(
        &m_agent, &agent::Agent::Shown, this, [this] { readCatalogue(); },
        Qt::SingleShotConnection);
    m_startupTick = m_clock.schedule(StartupMs, [this] { endStartup(); });
    return true;
}

void Assistant::startWithCatalogue()
{
    m_folderWatch.watch(m_characterFolders, {}); // before the scan: no change goes unnoticed
    const characters::CatalogueScan scan = characters::scanCharacterFiles(
        m_characterFolders, m_agent.engine().languageId(), m_settings.store());
    tellProblems(scan.problems);
    tellRefusals(scan.refused);
    m_catalogue = scan.entries;
    m_chooserItems = characters::displayNames(m_catalogue);
    emit catalogueChanged(m_chooserItems);
    if (m_catalogue.isEmpty()) {
        m_transition = Transition::Finished;
        core::reportError(QStringLiteral("Файлы помощников не найдены в папке с программой!"),
                          [this] { emit finished(); });
        return;
    }

    const settings::ProgramSettings stored = m_settings.loadProgram(characterNamesOf(m_catalogue));
    takeProgramSettings(stored);
    m_current = chosenEntry(stored.currentIndex);
    emit currentChanged(m_current);
    watchFolders();

    try {
        loadCurrent();
    } catch (const std::exception& e) {
        // Start-up ends here: the window stays up and usable, and closing it ends the program.
        core::reportError(messageOf(e));
        return;
    }
    m_startupTick = m_clock.schedule(StartupMs, [this] { endStartup(); });
}

void Assistant::readCatalogue()
{
    if (m_catalogueRead || m_transition == Transition::Closing ||
        m_transition == Transition::Finished)
        return;
    disconnect(m_catalogueAfterFrame);
    m_catalogueRead = true;
    watchFolders(); // before the scan: no change goes unnoticed
    rescan(true);
}

int Assistant::chosenEntry(int byName) const
{
    // The very file of the last run where the catalogue holds it under that character's name:
    // one of several files of the same character stays chosen.
    if (const auto stored = m_settings.storedCharacter()) {
        for (qsizetype i = 0; i < m_catalogue.size(); ++i) {
            if (m_catalogue[i].characterFile == stored->file &&
                m_catalogue[i].characterName == stored->name)
                return int(i);
        }
    }
    return byName;
}

void Assistant::takeProgramSettings(const settings::ProgramSettings& stored)
{
    m_startAtLogin = stored.startAtLogin;
    emit startAtLoginChanged(m_startAtLogin);
    if (stored.greeting) {
        m_greeting = *stored.greeting;
        emit greetingChanged(m_greeting);
    }
}

void Assistant::tellProblems(const QStringList& problems)
{
    QStringList untold;
    for (const QString& problem : problems) {
        if (!m_told.contains(problem)) {
            m_told.insert(problem);
            untold << problem;
        }
    }
    if (!untold.isEmpty())
        core::reportError(untold.join(u'\n'));
}

QString Assistant::refusalMemory() const
{
    // Beside the settings file.
    return QFileInfo(m_settings.store().filePath())
        .dir()
        .filePath(QStringLiteral("refused-characters"));
}

void Assistant::tellRefusals(const QList<characters::RefusedFile>& files)
{
    m_refused = files;
    // The same files as at the previous start are not told of again.
    announceRefusals(files, characters::refusalsAreNew(refusalMemory(), files));
}

void Assistant::tellNewRefusals(const QList<characters::RefusedFile>& files)
{
    // Only the files refused for the first time while the program runs; all of them are
    // remembered for the next start.
    QList<characters::RefusedFile> fresh;
    for (const characters::RefusedFile& file : files) {
        const bool known =
            std::any_of(m_refused.cbegin(), m_refused.cend(), [&file](const auto& old) {
                return old.path == file.path && old.detail == file.detail;
            });
        if (!known)
            fresh << file;
    }
    m_refused = files;
    static_cast<void>(characters::refusalsAreNew(refusalMemory(), files));
    announceRefusals(fresh, !fresh.isEmpty());
}

void Assistant::announceRefusals(const QList<characters::RefusedFile>& files, bool tell)
{
    for (const characters::RefusedFile& file : files) {
        qWarning("velmora: %s", qUtf8Printable(file.detail));
        emit fileRefused(file.path, file.detail);
    }
    if (!tell)
        return;
    const characters::RefusalMessage message = characters::refusalMessage(files);
    if (message.details.isEmpty())
        core::reportError(message.text);
    else
        core::reportErrorWithDetails(message.text, message.details);
}

void Assistant::endStartup()
{
    readCatalogue(); // when the first frame has not come by now
    m_startupEnded = true;
    m_watchdog.setCounting(true);
    emit stateEntered(QStringLiteral("started"));
    emit startupFinished();
}

// ---------------------------------------------------------------------------------------------
// Loading a character

void Assistant::loadCurrent()
{
    try {
        loadCurrentCharacter();
    } catch (...) {
        m_scripts.cancel();
        m_restAfterScript = false;
        m_character.unload();
        throw;
    }
}

std::optional<characters::DescriptionText> Assistant::readDescription(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // The character comes without what cannot be read; the user learns why, once.
    const auto tell = [this](const QString& message) {
        if (!m_told.contains(message)) {
            m_told.insert(message);
            core::reportError(message);
        }
    };
    try {
        characters::DescriptionText description = characters::readDescription(path);
        if (!description.refused.isEmpty())
            tell(characters::refusedLinesMessage(path, description.refused));
        return description;
    } catch (const std::exception& e) {
        tell(messageOf(e));
        return std::nullopt;
    }
}

void Assistant::loadCurrentCharacter()
{
    const characters::CatalogueEntry& entry = m_catalogue[m_current];
    m_character.load(entry.characterFile);

    core::AssistantNames storedNames;
    if (const auto stored = m_settings.loadCharacter(entry.characterName)) {
        storedNames = stored->names;
        const int period = stored->idlePeriod.value_or(0);
        if (period != m_watchdog.period()) {
            m_watchdog.setPeriod(period);
            emit idlePeriodChanged(period);
        }
    }
    // A character seen for the first time keeps the period shown before; the save below
    // stores it for this character.

    const QString descriptionFile = entry.descriptionFile();
    const auto description = readDescription(descriptionFile);
    takeNames(storedNames, description, !descriptionFile.isEmpty());

    save();
    const QSize size = characterSize();
    const auto stored = m_settings.storedPosition();
    moveCharacter(stored ? agent::keptPosition(*stored, size, m_window.desktop())
                         : agent::firstPosition(size, m_window.desktop()));
    agent::Character& character = m_character.character();
    m_description = description ? characters::splitLines(description->text) : QStringList();
    updateCaptions();

    // With its own appearance animation the character comes at once and plays it; otherwise
    // the plain show brings it with the appearance of its file (animation and sound), which a
    // show on an already visible character would skip.
    if (!core::isBlank(m_animations.show)) {
        m_character.remember(character.Show(true));
        m_character.play(m_animations.show);
    } else {
        m_character.remember(character.Show(false));
    }
    greet(description                 ? DescriptionState::Read
          : descriptionFile.isEmpty() ? DescriptionState::Missing
                                      : DescriptionState::Unreadable);
}

void Assistant::takeNames(const core::AssistantNames& stored,
                          const std::optional<characters::DescriptionText>& description,
                          bool descriptionExists)
{
    const bool lineRead =
        description && (description->refused.isEmpty() || description->refused.front().number != 1);
    m_names = characters::loadedNames(
        m_catalogue[m_current].characterName, stored,
        lineRead ? std::optional(characters::firstLineOf(description->text)) : std::nullopt);
    // Names that a description file should have given, but could not, stand in until it can.
    m_namesStandIn = descriptionExists && !lineRead && m_names != stored;
}

void Assistant::updateCaptions()
{
    if (m_character.loaded())
        m_animations =
            rebuildCommandMenu(m_character.character().Commands(), m_description, m_names);
    if (m_current >= 0 && m_current < m_catalogue.size())
        m_catalogue[m_current].displayName = m_names.nominative;
    emit namesChanged(m_current, m_names);
    if (!m_catalogueRead)
        return; // the chooser is filled once the catalogue has been read
    // A new name may make two entries alike, or no longer alike; the current one's item, just
    // shown as its plain name, may need its file's name back.
    if (QStringList items = characters::displayNames(m_catalogue);
        items != m_chooserItems || items.value(m_current) != m_names.nominative) {
        m_chooserItems = std::move(items);
        emit catalogueChanged(m_chooserItems);
        emit currentChanged(m_current);
    }
}

void Assistant::greet(DescriptionState description)
{
    const QString descriptionName =
        u'"' + m_catalogue[m_current].fileBase + QStringLiteral(".txt") + u'"';
    if (description == DescriptionState::Unreadable) {
        // Its message box says what is wrong with the file; no advice about a file to create.
        return;
    }
    if (description == DescriptionState::Missing) {
        m_character.speak(QStringLiteral("Рекомендую создать для меня файл ") + descriptionName +
                          QStringLiteral(" с описанием команд!"));
    } else if (m_character.character().Commands().Count() == 0) {
        m_character.speak(QStringLiteral("Рекомендую добавить для меня команды в файл ") +
                          descriptionName + u'!');
    } else if (const QString greeting = core::substituteNames(m_greeting, m_names);
               !core::isBlank(greeting)) {
        m_character.speak(greeting);
    }
}

void Assistant::save()
{
    if (m_current < 0)
        return;
    try {
        m_settings.save({m_startAtLogin, m_greeting, currentCharacterName(), m_names,
                         m_watchdog.period(), !m_namesStandIn,
                         m_catalogue[m_current].characterFile});
        m_saveFailures.clear();
    } catch (const std::exception& e) {
        tellSaveFailure(e);
    }
}

void Assistant::tellSaveFailure(const std::exception& e)
{
    // Each failure said once: every keystroke in the greeting would say it again. A save's
    // parts fail independently, and a part that starts failing is told although another
    // part's failure was told before.
    const auto* parts = dynamic_cast<const settings::SaveError*>(&e);
    for (const QString& message : parts ? parts->messages() : QStringList{messageOf(e)}) {
        if (!m_saveFailures.contains(message)) {
            m_saveFailures += message;
            core::reportError(message);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// What the user asks for

void Assistant::rename(const core::AssistantNames& names)
{
    m_names = names;
    m_namesStandIn = false;
    if (m_character.loaded()) {
        const QString remark = m_coin() == 0
                                   ? QStringLiteral("Я тоже хочу тебя переименовать!")
                                   : QStringLiteral("А почему ") + m_names.nominative + u'?';
        core::guarded([&] { m_character.speak(remark); });
    }
    keepNames();
}

void Assistant::keepNames()
{
    // Saved and shown again after a rename and after a cancel alike; the menu's captions are
    // rebuilt from the description file as it is now.
    save();
    if (m_current >= 0) {
        const auto description = readDescription(m_catalogue[m_current].descriptionFile());
        m_description = description ? characters::splitLines(description->text) : QStringList();
    }
    updateCaptions();
}

void Assistant::setIdlePeriod(int seconds)
{
    m_watchdog.setPeriod(seconds);
    save(); // at once, also before start-up has ended
}

void Assistant::setGreeting(const QString& text)
{
    m_greeting = text;
    if (m_startupEnded)
        save();
}

void Assistant::setStartAtLogin(bool on)
{
    m_startAtLogin = on;
    if (m_startupEnded)
        save();
}

void Assistant::runCommand(const QString& script)
{
    if (m_transition != Transition::None || !m_character.loaded())
        return;
    m_scripts.run(script, m_animations.rest);
}

void Assistant::savePosition()
{
    if (!m_character.loaded())
        return;
    // A character dropped with too little of it on screen is brought back before it is kept.
    const agent::Character& character = m_character.character();
    const QPoint dropped(character.Left(), character.Top());
    const QPoint kept = agent::keptPosition(dropped, characterSize(), m_window.desktop());
    if (kept != dropped)
        moveCharacter(kept);
    try {
        m_settings.savePosition(static_cast<int16_t>(kept.x()), static_cast<int16_t>(kept.y()));
    } catch (const std::exception& e) {
        tellSaveFailure(e);
    }
}

QSize Assistant::characterSize() const
{
    const acs::CharacterInfo& info = m_character.character().engine().file().info();
    return {info.width, info.height};
}

void Assistant::moveCharacter(QPoint topLeft)
{
    agent::Character& character = m_character.character();
    character.SetLeft(static_cast<int16_t>(topLeft.x()));
    character.SetTop(static_cast<int16_t>(topLeft.y()));
}

void Assistant::afterScript()
{
    if (std::exchange(m_restAfterScript, false))
        playRestAnimation();
}

void Assistant::playRestAnimation()
{
    // Not inside a script's wait: its "$stop" and its order belong to it. The count goes on;
    // the rest animation comes when the script has ended.
    if (m_scripts.running()) {
        m_restAfterScript = true;
        return;
    }
    // Never a character that is not loaded (a failed switch, a departure under way).
    if (m_transition != Transition::None || !m_character.loaded() ||
        core::isBlank(m_animations.rest))
        return;
    core::guarded([&] { m_character.play(m_animations.rest); });
}

void Assistant::onCharacterHidden(agent::HideCause)
{
    // The departing character's own hide during a switch or a close changes nothing.
    if (m_transition == Transition::None)
        dismiss();
}

// ---------------------------------------------------------------------------------------------
// Switching

void Assistant::switchTo(int index)
{
    if (index == m_current || index < 0 || index >= m_catalogue.size() ||
        m_transition != Transition::None)
        return;
    m_transition = Transition::Switching;
    m_switchTarget = index;
    m_closeAsked = false;
    emit stateEntered(QStringLiteral("switching"));
    m_window.setInputEnabled(false);
    m_window.fadeOut([this] { afterSwitchFadeOut(); });
}

void Assistant::afterSwitchFadeOut()
{
    if (m_closeAsked) {
        depart([this] { finish(); });
        return;
    }
    depart([this] { afterSwitchDeparture(); });
}

void Assistant::afterSwitchDeparture()
{
    if (m_closeAsked) {
        finish(); // no other character comes once the program is closing
        return;
    }
    const int previous = m_current;
    m_current = m_switchTarget;
    try {
        loadCurrent();
    } catch (const std::exception& e) {
        core::reportError(messageOf(e));
        // Back to the character that was there, or to none if that fails too.
        m_current = previous;
        if (previous >= 0) {
            try {
                loadCurrent();
            } catch (const std::exception& again) {
                core::reportError(messageOf(again));
                m_current = -1;
            }
        }
    }
    emit currentChanged(m_current);
    m_window.fadeIn([this] { afterSwitchFadeIn(); });
}

void Assistant::afterSwitchFadeIn()
{
    m_window.setInputEnabled(true);
    m_transition = Transition::None;
    emit stateEntered(QStringLiteral("running"));
    if (m_closeAsked) {
        beginClosing();
        return;
    }
    if (std::exchange(m_rescanAfterSwitch, false))
        followFolders();
    else
        watchFolders(); // the new character's description file
}

// ---------------------------------------------------------------------------------------------
// Following the folders

void Assistant::watchFolders()
{
    const bool current = m_current >= 0 && m_current < m_catalogue.size();
    m_folderWatch.watch(m_characterFolders,
                        current ? m_catalogue[m_current].descriptionFile() : QString());
}

void Assistant::followFolders()
{
    switch (m_transition) {
    case Transition::None:
        break;
    case Transition::Switching:
        m_rescanAfterSwitch = true;
        return;
    case Transition::Closing:
    case Transition::Finished:
        return;
    }
    rescan(false);
    followDescription();
    watchFolders();
}

void Assistant::rescan(bool firstScan)
{
    characters::CatalogueScan scan = characters::scanCharacterFiles(
        m_characterFolders, m_agent.engine().languageId(), m_settings.store());
    tellProblems(scan.problems);
    if (firstScan)
        tellRefusals(scan.refused);
    else
        tellNewRefusals(scan.refused);
    if (m_current >= 0 && m_current < m_catalogue.size()) {
        // The character on the desktop stays, also when its file has gone, until it is
        // switched away.
        const characters::CatalogueEntry kept = m_catalogue[m_current];
        const characters::KeptEntry place = characters::keepEntry(scan.entries, kept);
        m_current = place.index;
        // Its entry goes with the next scan after it has been switched away.
        m_rescanAfterSwitch = !place.scanned;
    }
    m_catalogue = std::move(scan.entries);
    if (QStringList items = characters::displayNames(m_catalogue); items != m_chooserItems) {
        m_chooserItems = std::move(items);
        emit catalogueChanged(m_chooserItems);
        emit currentChanged(m_current);
    }
}

void Assistant::followDescription()
{
    if (m_current < 0 || !m_character.loaded())
        return;
    // Lines 2 and on, as at load; the names of line 1 only where no names are stored.
    const QString descriptionFile = m_catalogue[m_current].descriptionFile();
    const auto description = readDescription(descriptionFile);
    if (m_namesStandIn) {
        takeNames({}, description, !descriptionFile.isEmpty());
        if (!m_namesStandIn)
            save();
    }
    m_description = description ? characters::splitLines(description->text) : QStringList();
    updateCaptions();
}

// ---------------------------------------------------------------------------------------------
// Closing

void Assistant::dismiss()
{
    switch (m_transition) {
    case Transition::None:
        beginClosing();
        return;
    case Transition::Switching:
        m_closeAsked = true; // taken up after the step under way
        return;
    case Transition::Closing:
    case Transition::Finished:
        return;
    }
}

void Assistant::beginClosing()
{
    m_transition = Transition::Closing;
    emit stateEntered(QStringLiteral("closing"));
    m_startupTick.cancel();
    m_watchdog.setCounting(false);
    m_window.fadeOut([this] { depart([this] { finish(); }); });
}

void Assistant::depart(const std::function<void()>& then)
{
    m_scripts.cancel();
    m_restAfterScript = false;
    if (!m_character.loaded()) {
        m_character.unload();
        then();
        return;
    }
    emit stateEntered(QStringLiteral("departing"));
    try {
        m_departure.start(m_character, m_animations.hide, then);
    } catch (const std::exception& e) {
        // The departure animation cannot be played: the character goes at once.
        core::reportError(messageOf(e));
        m_character.unload();
        then();
    }
}

void Assistant::finish()
{
    m_transition = Transition::Finished;
    m_watchdog.setCounting(false);
    try {
        m_settings.saveLeftovers();
    } catch (const std::exception& e) {
        tellSaveFailure(e);
    }
    emit stateEntered(QStringLiteral("finished"));
    emit finished();
}

} // namespace behaviour
