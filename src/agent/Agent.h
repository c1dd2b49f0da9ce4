#pragma once
// The Agent control: what the program sees of the character engine. Names follow the
// control's own interface (Characters.Load, Character.Play, Commands.Add, ...). Every call
// returns at once; requests run later, in order, on the UI thread. Failures throw AgentError.
//
// Three classes carry "engine" or "agent" in their names: Agent (Agent.h) is the front the
// program calls, Engine is what all loaded characters share, CharacterEngine plays one
// character.

#include "agent/AgentError.h"
#include "agent/Requests.h"
#include "core/Clock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace agent {

class Engine; // what all characters share: options, sound output
class Characters;
class CharacterEngine; // one loaded character's player, window and balloon
struct EngineOptions;  // clock, random source, language, sound, delays (EngineOptions.h)

// What the Command event passes: the chosen command's Name.
struct UserInput
{
    QString Name;
    QString CharacterID;
};
using UserInputPtr = std::shared_ptr<UserInput>;

// A loaded character. Held by shared pointer; after Unload every call throws AgentError.
class Character : public QObject
{
    Q_OBJECT
public:
    ~Character() override;

    QString Name() const;
    int16_t Left() const;
    int16_t Top() const;
    void SetLeft(int16_t left);
    void SetTop(int16_t top);
    bool Visible() const;
    agent::Commands& Commands();

    RequestPtr Play(const QString& animation); // unknown animation: throws at the call
    RequestPtr Speak(const QString& text);
    RequestPtr Show(bool fast);
    RequestPtr Hide(bool fast);
    void Stop(const RequestPtr& request); // finished or null requests are ignored

    // The engine behind this character (tests and the tool look inside through it).
    CharacterEngine& engine();

signals:
    // Every request as it is queued, for observers such as tests.
    void requestQueued(agent::RequestPtr request);
    // A request that ran has finished; requests removed from the queue unrun are not reported.
    void requestFinished(agent::RequestPtr request);
    // Every call made of this character, once it has returned or thrown.
    void called(const agent::Call& call);

private:
    friend class agent::Characters;
    explicit Character(std::unique_ptr<CharacterEngine> engine);
    void checkLoaded() const;
    void unload();
    // Tells this character's observers (and through them the control's) about a call.
    void report(Call call);
    auto observers()
    {
        return [this](Call call) { report(std::move(call)); };
    }

    // The engine goes with deleteLater: Unload may come from inside one of its own events.
    struct EngineDeleter
    {
        void operator()(CharacterEngine* engine) const;
    };
    std::unique_ptr<CharacterEngine, EngineDeleter> m_engine;
    bool m_unloaded = false;
};
using CharacterPtr = std::shared_ptr<Character>;

class Agent;

// The control's character collection: at most one character per ID.
class Characters
{
public:
    explicit Characters(Agent& agent) : m_agent(agent) {}
    ~Characters();
    // LoadKey is the .acs file's full path. Throws when the ID is in use or the file is bad.
    RequestPtr Load(const QString& characterId, const QString& loadKey);
    CharacterPtr Character(const QString& characterId) const; // throws when not loaded
    void Unload(const QString& characterId);
    // All loaded characters' IDs.
    QStringList ids() const;

private:
    RequestPtr load(const QString& characterId, const QString& loadKey);
    auto observers(); // tells the control's observers about a call

    Agent& m_agent;
    std::map<QString, CharacterPtr> m_loaded;
};

class Agent : public QObject
{
    Q_OBJECT
public:
    // The program's engine, on the program's clock.
    explicit Agent(std::shared_ptr<core::Clock> clock, QObject* parent = nullptr);
    Agent(const EngineOptions& options, QObject* parent = nullptr); // tests: fake clock, no sound
    ~Agent() override;

    agent::Characters& Characters() { return m_characters; }

    Engine& engine();

    // Speech aloud for characters whose file has a voice, and frame sounds; both on until the
    // program sets them (from the user's stored choice) or the user switches them in a
    // character's menu, which raises AudioSwitched and makes the same calls. Sounds apply from
    // the next one; speech aloud switched off silences the speech under way at once.
    bool SpeechAloud() const;
    void SetSpeechAloud(bool on);
    bool SoundEffects() const;
    void SetSoundEffects(bool on);

signals:
    void Command(agent::UserInputPtr userInput);
    void Hide(const QString& characterId, agent::HideCause cause);
    // The character is on the screen: its window has painted its first frame since it was
    // shown (after a Show, or the first frame of its showing animation).
    void Shown(const QString& characterId);
    // The user double-clicked the character with `button` (1 left, 2 right, 4 middle).
    void DblClick(const QString& characterId, int button);
    // The user dragged the character to a new place (read it from Left and Top).
    void DragComplete(const QString& characterId);
    // Character files dropped onto the character (paths of local files ending in ".acs").
    void FilesDropped(const QString& characterId, const QStringList& characterFiles);
    // The user switched "Озвучивать речь" or "Звуковые эффекты" in a character's menu; the
    // engine already applies the new values.
    void AudioSwitched(bool speechAloud, bool soundEffects);
    // Every call made of the control and of its characters, once it has returned or thrown,
    // for observers such as the program's trace.
    void callMade(const agent::Call& call);
    // A character's menu opened with these captions, in order; an empty one is a separator.
    void menuShown(const QString& characterId, const QStringList& items);

private:
    friend class agent::Characters;
    std::unique_ptr<Engine> m_engine;
    agent::Characters m_characters{*this};
};

} // namespace agent
