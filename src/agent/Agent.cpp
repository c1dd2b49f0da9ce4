/*
 * Implements the scripting-facing object model. `Agent` owns the Engine, `Characters` loads and
 * tracks characters by id, and each `Character` forwards calls to its CharacterEngine. Changing
 * calls run through `reported`, which passes a Call record to an observer callback whether the
 * work returns or throws, so observers see each such call with its request or its error.
 * `Characters::load` opens the character file, builds the engine and connects the engine's signals
 * to Agent's signals tagged with the character id. After `unload`, a Character refuses every
 * checked call through `checkLoaded`.
 */
#include "agent/Agent.h"

#include "agent/CharacterEngine.h"
#include "agent/Engine.h"
#include "agent/VoiceDriver.h"

#include <QFileInfo>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace agent {

namespace {

// Runs `work` for `call` and hands the call to `report` with the request it returned, or with
// the error it threw, which then goes on to the caller.
template <typename Report, typename Work>
auto reported(Call call, const Report& report, Work&& work) -> decltype(work())
{
    using Result = decltype(work());
    // A void call has no result, so the Call is reported after `work` returns normally.
    if constexpr (std::is_void_v<Result>) {
        try {
            work();
        } catch (const AgentError& error) {
            call.error = error.message();
            report(std::move(call));
            // The error is rethrown after it has been recorded, so the caller still sees the
            // failure.
            throw;
        }
        report(std::move(call));
    } else {
        // `optional` lets a Result with no default constructor wait until after the try block; it
        // is filled only on success.
        std::optional<Result> result;
        try {
            result.emplace(work());
        } catch (const AgentError& error) {
            call.error = error.message();
            report(std::move(call));
            throw;
        }
        // Only request-returning calls store their request in the Call; other results are returned
        // without being recorded.
        if constexpr (std::is_same_v<Result, RequestPtr>)
            call.request = *result;
        report(std::move(call));
        return std::move(*result);
    }
}

} // namespace

void Commands::RemoveAll()
{
    // `m_report` is installed by the owning Character and cleared in its destructor, so command
    // changes made afterwards are not reported.
    m_items.clear();
    if (m_report)
        m_report(Call{{}, QStringLiteral("Commands.RemoveAll"), {}, {}, {}});
}

CommandPtr Commands::Add(const QString& name, const QString& caption, bool voice, bool enabled,
                         bool visible)
{
    // The same shared Command is kept in the list and returned, so the caller's later changes
    // affect the listed entry.
    auto command = std::make_shared<Command>(Command{name, caption, voice, enabled, visible});
    m_items.push_back(command);
    if (m_report)
        m_report(Call{
            {}, QStringLiteral("Commands.Add"), {name, caption, voice, enabled, visible}, {}, {}});
    return command;
}

// ---------------------------------------------------------------------------------------------

void Character::EngineDeleter::operator()(CharacterEngine* engine) const
{
    // The engine is unloaded at once but deleted later from the event loop. This is why the
    // destructor clears the hook that captures `this`.
    engine->unload();
    engine->deleteLater();
}

Character::Character(std::unique_ptr<CharacterEngine> engine) : m_engine(engine.release())
{
    connect(m_engine.get(), &CharacterEngine::requestQueued, this, &Character::requestQueued);
    connect(m_engine.get(), &CharacterEngine::requestFinished, this, &Character::requestFinished);
    // The hook captures `this`, so every command change reported before destruction gets this
    // character's id through `report`.
    m_engine->commands().m_report = [this](Call call) { report(std::move(call)); };
}

Character::~Character()
{
    m_engine->commands().m_report = nullptr; // the engine outlives us until deleteLater
}

void Character::report(Call call)
{
    // Calls are built with an empty id and are stamped here with the engine's id before emission.
    call.characterId = m_engine->id();
    emit called(call);
}

void Character::checkLoaded() const
{
    // `m_unloaded` is only ever set, never cleared, so once a character is unloaded every checked
    // member throws.
    if (m_unloaded)
        throw AgentError(QStringLiteral("Персонаж выгружен, обращение к нему невозможно"));
}

void Character::unload()
{
    // Repeated unloads return early, so the engine is unloaded only once.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_engine->unload();
}

QString Character::Name() const
{
    checkLoaded();
    return m_engine->name();
}

int16_t Character::Left() const
{
    checkLoaded();
    return m_engine->left();
}

int16_t Character::Top() const
{
    checkLoaded();
    return m_engine->top();
}

void Character::SetLeft(int16_t left)
{
    // `checkLoaded` runs inside the reported work, so a call on an unloaded character is also
    // reported with its error.
    reported(Call{{}, QStringLiteral("SetLeft"), {int(left)}, {}, {}}, observers(), [&] {
        checkLoaded();
        m_engine->setLeft(left);
    });
}

void Character::SetTop(int16_t top)
{
    reported(Call{{}, QStringLiteral("SetTop"), {int(top)}, {}, {}}, observers(), [&] {
        checkLoaded();
        m_engine->setTop(top);
    });
}

bool Character::Visible() const
{
    checkLoaded();
    return m_engine->visible();
}

agent::Commands& Character::Commands()
{
    checkLoaded();
    return m_engine->commands();
}

RequestPtr Character::Play(const QString& animation)
{
    return reported(Call{{}, QStringLiteral("Play"), {animation}, {}, {}}, observers(), [&] {
        checkLoaded();
        return m_engine->play(animation);
    });
}

RequestPtr Character::Speak(const QString& text)
{
    return reported(Call{{}, QStringLiteral("Speak"), {text}, {}, {}}, observers(), [&] {
        checkLoaded();
        return m_engine->speak(text);
    });
}

// Show and Hide report Fast as their requests name it: "fast", or "" without.
RequestPtr Character::Show(bool fast)
{
    const QString how = fast ? QStringLiteral("fast") : QString();
    return reported(Call{{}, QStringLiteral("Show"), {how}, {}, {}}, observers(), [&] {
        checkLoaded();
        return m_engine->show(fast);
    });
}

RequestPtr Character::Hide(bool fast)
{
    const QString how = fast ? QStringLiteral("fast") : QString();
    return reported(Call{{}, QStringLiteral("Hide"), {how}, {}, {}}, observers(), [&] {
        checkLoaded();
        return m_engine->hide(fast);
    });
}

void Character::Stop(const RequestPtr& request)
{
    // The request is wrapped in a QVariant so the Call can carry it as an argument.
    reported(Call{{}, QStringLiteral("Stop"), {QVariant::fromValue(request)}, {}, {}}, observers(),
             [&] {
                 checkLoaded();
                 m_engine->stop(request);
             });
}

CharacterEngine& Character::engine()
{
    checkLoaded();
    return *m_engine;
}

// ---------------------------------------------------------------------------------------------

Characters::~Characters()
{
    // Unloads each character still loaded. Pointers held elsewhere stay valid, but their calls
    // then throw.
    for (auto& [id, character] : m_loaded)
        character->unload();
}

auto Characters::observers()
{
    // Calls made through Characters are emitted on the owning Agent's `callMade`.
    return [this](const Call& call) { emit m_agent.callMade(call); };
}

RequestPtr Characters::Load(const QString& characterId, const QString& loadKey)
{
    return reported(Call{characterId, QStringLiteral("Load"), {loadKey}, {}, {}}, observers(),
                    [&] { return load(characterId, loadKey); });
}

RequestPtr Characters::load(const QString& characterId, const QString& loadKey)
{
    // A duplicate id is refused before any file is opened.
    if (m_loaded.count(characterId) != 0)
        throw AgentError(
            QStringLiteral("Персонаж с идентификатором «%1» уже загружен").arg(characterId));
    std::optional<acs::CharacterFile> file;
    const std::filesystem::path path = QFileInfo(loadKey).filesystemFilePath();
    try {
        // Any std::exception from opening becomes an AgentError. The code is kept only when the
        // exception is an acs::Error.
        file.emplace(acs::CharacterFile::open(path));
    } catch (const std::exception& error) {
        // The format's messages start with the file's path, which this one names already.
        std::string_view reason = error.what();
        // For path "/x/a.acs", a message "/x/a.acs: …" keeps only the text after the prefix,
        // because the new message already names the load key.
        if (const std::string prefix = path.string() + ": "; reason.starts_with(prefix))
            reason.remove_prefix(prefix.size());
        const auto* formatError = dynamic_cast<const acs::Error*>(&error);
        throw AgentError(QStringLiteral("Не удалось загрузить персонажа из файла «%1»: %2")
                             .arg(loadKey, QString::fromUtf8(reason.data(), static_cast<qsizetype>(
                                                                                reason.size()))),
                         formatError ? std::optional(formatError->code()) : std::nullopt);
    }
    auto engine =
        std::make_unique<CharacterEngine>(m_agent.engine(), characterId, std::move(*file));
    // A raw pointer is kept because the engine moves into the Character, which keeps it alive for
    // these connections.
    CharacterEngine* events = engine.get();
    auto character = CharacterPtr(new agent::Character(std::move(engine)));
    Agent* agent = &m_agent;
    // Each lambda captures the id by value, so signals still carry it after `load` returns. Using
    // `agent` as the context object drops the connections when the Agent is destroyed.
    QObject::connect(
        events, &CharacterEngine::hidden, agent,
        [agent, characterId](HideCause cause) { emit agent->Hide(characterId, cause); });
    QObject::connect(events, &CharacterEngine::appeared, agent,
                     [agent, characterId] { emit agent->Shown(characterId); });
    QObject::connect(
        events, &CharacterEngine::commandChosen, agent, [agent, characterId](const QString& name) {
            emit agent->Command(std::make_shared<UserInput>(UserInput{name, characterId}));
        });
    QObject::connect(
        events, &CharacterEngine::doubleClicked, agent,
        [agent, characterId](int button) { emit agent->DblClick(characterId, button); });
    QObject::connect(events, &CharacterEngine::audioSwitched, agent,
                     [agent](bool speech, bool effects) {
                         // The setters emit `callMade`, so they are called only when a value
                         // actually changes. AudioSwitched is emitted in every case.
                         if (speech != agent->SpeechAloud())
                             agent->SetSpeechAloud(speech);
                         if (effects != agent->SoundEffects())
                             agent->SetSoundEffects(effects);
                         emit agent->AudioSwitched(speech, effects);
                     });
    QObject::connect(events, &CharacterEngine::dragCompleted, agent,
                     [agent, characterId] { emit agent->DragComplete(characterId); });
    QObject::connect(events, &CharacterEngine::filesDropped, agent,
                     [agent, characterId](const QStringList& files) {
                         emit agent->FilesDropped(characterId, files);
                     });
    QObject::connect(events, &CharacterEngine::menuShown, agent,
                     [agent, characterId](const QStringList& items) {
                         emit agent->menuShown(characterId, items);
                     });
    QObject::connect(character.get(), &Character::called, agent, &Agent::callMade);
    m_loaded.emplace(characterId, character);
    // Loading happens synchronously, so the returned request is already Done.
    auto request = std::make_shared<Request>(Request::Kind::Load, loadKey);
    request->setStatus(RequestStatus::Done);
    return request;
}

CharacterPtr Characters::Character(const QString& characterId) const
{
    // A lookup is not reported; an unknown id throws.
    auto it = m_loaded.find(characterId);
    if (it == m_loaded.end())
        throw AgentError(
            QStringLiteral("Персонаж с идентификатором «%1» не загружен").arg(characterId));
    return it->second;
}

void Characters::Unload(const QString& characterId)
{
    reported(Call{characterId, QStringLiteral("Unload"), {}, {}, {}}, observers(), [&] {
        auto it = m_loaded.find(characterId);
        if (it == m_loaded.end())
            throw AgentError(
                QStringLiteral("Персонаж с идентификатором «%1» не загружен").arg(characterId));
        // The pointer is copied before `erase`, so the Character lives through its own `unload`.
        CharacterPtr character = it->second;
        m_loaded.erase(it);
        character->unload();
    });
}

QStringList Characters::ids() const
{
    QStringList result;
    for (const auto& [id, character] : m_loaded)
        result << id;
    return result;
}

// ---------------------------------------------------------------------------------------------

namespace {
// The program's engine: speech aloud for characters with a voice.
EngineOptions programOptions(std::shared_ptr<core::Clock> clock)
{
    EngineOptions options;
    options.clock = std::move(clock);
    // `voiceDrivers` is given the options after the clock has been set in them.
    options.speechDriver = voiceDrivers(options);
    return options;
}
} // namespace

Agent::Agent(std::shared_ptr<core::Clock> clock, QObject* parent)
    : Agent(programOptions(std::move(clock)), parent)
{
}

Agent::Agent(const EngineOptions& options, QObject* parent)
    : QObject(parent), m_engine(std::make_unique<Engine>(options))
{
}

Agent::~Agent() = default;

Engine& Agent::engine()
{
    return *m_engine;
}

bool Agent::SpeechAloud() const
{
    return m_engine->speechAloud();
}

void Agent::SetSpeechAloud(bool on)
{
    m_engine->setSpeechAloud(on);
    // Agent-level calls carry no character id.
    emit callMade(Call{{}, QStringLiteral("SetSpeechAloud"), {on}, {}, {}});
}

bool Agent::SoundEffects() const
{
    // Sound effects are on exactly when the engine's sound is not muted.
    return !m_engine->sound().muted();
}

void Agent::SetSoundEffects(bool on)
{
    m_engine->sound().setMuted(!on);
    emit callMade(Call{{}, QStringLiteral("SetSoundEffects"), {on}, {}, {}});
}

} // namespace agent
