// The entry of the module velmora-audio: the program finds the audio backend here by the
// interface AudioLibrary asks for.

#include "agent/audio/AudioBackend.h"

#include <QObject>

namespace agent::audio {

class AudioPlugin final : public QObject, public AudioBackend
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELMORA_AUDIO_MODULE_IID)
    Q_INTERFACES(agent::AudioModule)
};

} // namespace agent::audio

#include "AudioPlugin.moc"
