// The entry of the module velmora-speech: the program finds espeak-ng's synthesizer here by the
// interface AudioLibrary asks for.

#include "agent/audio/EspeakSynthesizer.h"

#include <QObject>

namespace agent::audio {

class SpeechPlugin final : public QObject, public EspeakModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELMORA_SYNTHESIS_MODULE_IID)
    Q_INTERFACES(agent::SynthesisModule)
};

} // namespace agent::audio

#include "SpeechPlugin.moc"
