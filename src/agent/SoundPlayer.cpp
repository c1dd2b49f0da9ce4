#include "agent/SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sndfile.h>

namespace agent {

int DecodedSound::frames() const
{
    const int bytesPerFrame = format.bytesPerFrame();
    return bytesPerFrame > 0 ? static_cast<int>(pcm.size() / bytesPerFrame) : 0;
}

namespace {

// libsndfile reads from this memory block through its virtual I/O interface.
struct MemoryFile
{
    std::span<const uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target = file->position + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    if (target < 0 || target > size)
        return -1;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void* buffer, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t n =
        std::clamp<sf_count_t>(size - file->position, 0, std::max<sf_count_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

// A bound on decoded size: frame sounds are short effects.
constexpr sf_count_t MaxSoundBytes = 32 << 20;

} // namespace

DecodedSoundPtr decodeWave(std::span<const uint8_t> riff)
{
    MemoryFile file{riff};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* handle = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!handle)
        return nullptr;
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> guard(handle, sf_close);
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 ||
        info.samplerate > 192000 || info.frames < 0 ||
        info.frames > MaxSoundBytes / (2 * info.channels))
        return nullptr;

    auto sound = std::make_shared<DecodedSound>();
    sound->format.setSampleRate(info.samplerate);
    sound->format.setChannelCount(info.channels);
    sound->format.setSampleFormat(QAudioFormat::Int16);
    sound->pcm.resize(static_cast<qsizetype>(info.frames * info.channels * 2));
    const sf_count_t read =
        sf_readf_short(handle, reinterpret_cast<short*>(sound->pcm.data()), info.frames);
    if (read < 0)
        return nullptr;
    sound->pcm.resize(static_cast<qsizetype>(read * info.channels * 2));
    return sound;
}

SoundPlayer::SoundPlayer(bool enabled, QObject* parent) : QObject(parent), m_enabled(enabled) {}

SoundPlayer::~SoundPlayer() = default;

int SoundPlayer::playing() const
{
    return static_cast<int>(findChildren<QAudioSink*>(Qt::FindDirectChildrenOnly).size());
}

void SoundPlayer::play(const DecodedSoundPtr& sound)
{
    if (!m_enabled || !sound || sound->pcm.isEmpty())
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(sound->format))
        return;
    // Each sound gets its own sink and buffer; both go away when it has played or failed.
    auto* sink = new QAudioSink(device, sound->format, this);
    auto* buffer = new QBuffer(sink);
    buffer->setData(sound->pcm);
    buffer->open(QIODevice::ReadOnly);
    connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            sink->disconnect();
            sink->stop();
            sink->deleteLater();
        }
    });
    sink->start(buffer);
    if (sink->error() != QAudio::NoError) {
        sink->disconnect();
        sink->deleteLater();
    }
}

} // namespace agent
