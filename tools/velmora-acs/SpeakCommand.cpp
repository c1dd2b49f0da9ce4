// velmora-acs speak FILE TEXT -o OUT.wav: the character's voice saying TEXT (speech markup
// allowed) into a WAVE file, and the timelines on standard output, one event a line:
// "MS word WORD" when a word is spoken and "MS mouth KIND" when the mouth changes.

#include "Command.h"
#include "ToolSupport.h"
#include "agent/audio/EspeakSynthesizer.h"
#include "agent/voice/PhonemeMouths.h"
#include "agent/voice/SpeechTimeline.h"
#include "agent/voice/VoiceChoice.h"

#include <QEventLoop>
#include <QSaveFile>
#include <QTextStream>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

namespace tool {
namespace {

// A mono 16-bit PCM WAVE file.
QByteArray waveFile(const agent::voice::SynthesizedSpeech& speech)
{
    // Mono 16-bit audio takes two bytes per sample, so 22050 samples give 44100 data bytes.
    const auto dataBytes = uint32_t(speech.samples.size() * sizeof(int16_t));
    QByteArray file;
    // WAVE header fields are little-endian, whatever the host's byte order.
    const auto u32 = [&](uint32_t v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        file.append(bytes, 4);
    };
    const auto u16 = [&](uint16_t v) {
        char bytes[2];
        qToLittleEndian(v, bytes);
        file.append(bytes, 2);
    };
    file.append("RIFF");
    // The RIFF size counts everything after this field: "WAVE" (4 bytes), the fmt chunk (24 bytes)
    // and the data header (8 bytes), making 36, plus the samples.
    u32(36 + dataBytes);
    file.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(uint32_t(speech.sampleRate));
    // Byte rate is the sample rate times 2 bytes per mono frame, so 22050 Hz gives 44100; block
    // align 2 and 16 bits follow.
    u32(uint32_t(speech.sampleRate) * 2);
    u16(2);
    u16(16);
    file.append("data");
    u32(dataBytes);
    for (const int16_t sample : speech.samples)
        u16(uint16_t(sample));
    return file;
}

agent::voice::SynthesizedSpeech synthesize(const agent::voice::SynthesisJob& job)
{
    agent::audio::EspeakSynthesizer synthesizer;
    agent::voice::SynthesizedSpeech result;
    QEventLoop loop;
    // The local loop ignores finished signals carrying other ids and returns only this job's
    // speech.
    const uint64_t id = synthesizer.synthesize(job);
    QObject::connect(&synthesizer, &agent::voice::Synthesizer::finished, &loop,
                     [&](quint64 finished, const agent::voice::SynthesizedSpeech& speech) {
                         if (finished == id) {
                             result = speech;
                             loop.quit();
                         }
                     });
    loop.exec();
    return result;
}

} // namespace

int runSpeak(const QStringList& args)
{
    const Arguments arguments(args, {QStringLiteral("-o")});
    arguments.requireCount(2);
    const acs::CharacterFile file = openCharacter(arguments.positional(0, "FILE"));
    const QString text = arguments.positional(1, "TEXT");
    const auto output = arguments.option(QStringLiteral("-o"));
    if (!output)
        throw UsageError(QStringLiteral("missing -o OUT.wav"));

    // The same parsed markup drives both the synthesis job and the timeline, so word positions
    // line up with the audio.
    const agent::voice::MarkedSpeech marked = agent::voice::parseSpeechMarkup(text);
    const agent::voice::SynthesizedSpeech speech =
        synthesize(agent::voice::speechJob(marked, file.info().voice));
    // A failed synthesis ends the command before any file is written.
    if (!speech.ok())
        throw std::runtime_error(speech.error.toStdString());

    // QSaveFile replaces the output only on commit, so a failed write leaves any earlier file
    // untouched.
    QSaveFile wave(*output);
    if (!wave.open(QIODevice::WriteOnly) || wave.write(waveFile(speech)) < 0 || !wave.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(*output, wave.errorString()).toStdString());

    const agent::voice::SpeechTimeline timeline = agent::voice::speechTimeline(marked, speech);
    QTextStream out(stdout);
    auto word = timeline.words.begin();
    auto mouth = timeline.mouths.begin();
    // A two-way merge on ms; at equal times the word comes first. With words at 0 and 300 and
    // mouths at 0 and 120, the output is 0 word, 0 mouth, 120 mouth, 300 word.
    while (word != timeline.words.end() || mouth != timeline.mouths.end()) {
        if (word != timeline.words.end() &&
            (mouth == timeline.mouths.end() || word->ms <= mouth->ms)) {
            out << word->ms << " word " << word->word << '\n';
            ++word;
        } else {
            out << mouth->ms << " mouth " << agent::voice::mouthName(mouth->mouth) << '\n';
            ++mouth;
        }
    }
    return 0;
}

} // namespace tool
