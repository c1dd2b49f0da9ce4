#pragma once
// What all characters of one control share: the options (clock, random source, language)
// and the sound output.
//
// Three classes carry "engine" or "agent" in their names: Agent (Agent.h) is the front the
// program calls, Engine is what all loaded characters share, CharacterEngine plays one
// character.

#include "agent/EngineOptions.h"
#include "agent/SoundPlayer.h"

#include <QObject>
#include <cstdint>

namespace agent {

class Engine final : public QObject
{
    Q_OBJECT
public:
    explicit Engine(EngineOptions options);

    const EngineOptions& options() const { return m_options; }
    core::Clock& clock() { return *m_options.clock; }
    int random(int lo, int hi) const { return m_options.random(lo, hi); }
    uint16_t languageId() const { return m_languageId; }
    SoundPlayer& sound() { return m_sound; }
    // The user's "Озвучивать речь" switch: off, every speech is paced without a voice, and
    // the one under way falls silent at once.
    bool speechAloud() const { return m_speechAloud; }
    void setSpeechAloud(bool on);
    // A character is on screen: the audio module is got ready when its frame sounds will play
    // or speech aloud will give it a voice.
    void prepareAudioFor(bool hasSounds, bool hasVoice);

signals:
    void speechSilenced();

private:
    EngineOptions m_options;
    uint16_t m_languageId;
    SoundPlayer m_sound;
    bool m_speechAloud = true;
};

} // namespace agent
