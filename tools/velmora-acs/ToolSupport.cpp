/*
 * Implements the helpers shared by the velmora-acs subcommands. A command first builds Arguments,
 * which splits the command line into positional arguments and options that take a value.
 * openCharacter(Arguments) then reads any limit options and the FILE positional, and opens the
 * file within those limits. ImageCache feeds decoded images to the frame composer, toQImage turns
 * a composed canvas into an RGBA image, and the write helpers produce PNG and WAVE files.
 * Command-line mistakes raise UsageError; failures reading or writing files raise
 * std::runtime_error or the reader's own error.
 */
#include "ToolSupport.h"

#include "acs/ByteWriter.h"
#include "characters/LoadFailureText.h"

#include <QFile>
#include <QSaveFile>
#include <limits>

namespace tool {

Arguments::Arguments(const QStringList& args, const QStringList& optionsWithValue)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Anything starting with '-' and longer than one character is an option, so a lone "-" is
        // positional. The next argument is always taken as the value, even if it starts with '-'.
        // A repeated option keeps its last value.
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            if (!optionsWithValue.contains(arg))
                throw UsageError(QStringLiteral("unknown option %1").arg(arg));
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("option %1 needs a value").arg(arg));
            m_options[arg] = args[++i];
        } else {
            m_positional.append(arg);
        }
    }
}

QString Arguments::positional(int index, const char* what) const
{
    if (index >= m_positional.size())
        throw UsageError(QStringLiteral("missing %1").arg(QLatin1String(what)));
    return m_positional[index];
}

std::optional<QString> Arguments::option(const QString& name) const
{
    const auto it = m_options.find(name);
    if (it == m_options.end())
        return std::nullopt;
    return it->second;
}

void Arguments::requireCount(qsizetype count) const
{
    // This sets a maximum only. For example, requireCount(2) with three positionals names the
    // third as unexpected.
    if (m_positional.size() > count)
        throw UsageError(QStringLiteral("unexpected argument %1").arg(m_positional[count]));
}

uint32_t parseNumber(const QString& text, uint32_t max, const char* what)
{
    bool ok = false;
    // Base 0 lets Qt pick the base from the prefix, so "0x1F" gives 31. The comparison with max
    // happens in 64 bits, before narrowing.
    const qulonglong value = text.toULongLong(&ok, 0);
    if (!ok || value > max)
        throw UsageError(QStringLiteral("bad %1 \"%2\"").arg(QLatin1String(what), text));
    return static_cast<uint32_t>(value);
}

namespace {

// The older format is named for people, as the program names it; other errors keep the
// reader's technical message.
acs::CharacterFile openWithin(const QString& path, const acs::ReadLimits& limits)
{
    try {
        // The path is converted to the local file-name encoding that the reader's std::string path
        // expects.
        return acs::CharacterFile::open(QFile::encodeName(path).toStdString(), limits);
    } catch (const acs::Error& error) {
        // Errors other than the older format pass through unchanged.
        if (error.code() != acs::ErrorCode::OlderFormat)
            throw;
        throw std::runtime_error(
            QStringLiteral("%1: %2.")
                .arg(path, characters::loadFailurePhrase(acs::ErrorCode::OlderFormat))
                .toStdString());
    }
}

} // namespace

acs::CharacterFile openCharacter(const QString& path)
{
    // An empty ReadLimits keeps the reader's defaults.
    return openWithin(path, {});
}

namespace {

// Each option names one field of acs::ReadLimits.
const std::pair<QLatin1String, size_t acs::ReadLimits::*> LimitOptions[] = {
    {QLatin1String("--max-image-bytes"), &acs::ReadLimits::maxImageBytes},
    {QLatin1String("--max-string-units"), &acs::ReadLimits::maxStringUnits},
    {QLatin1String("--max-sound-bytes"), &acs::ReadLimits::maxSoundBytes},
};

} // namespace

QStringList withLimitOptions(QStringList options)
{
    for (const auto& [name, field] : LimitOptions)
        options << name;
    return options;
}

acs::CharacterFile openCharacter(const Arguments& arguments)
{
    acs::ReadLimits limits;
    for (const auto& [name, field] : LimitOptions) {
        // Each given option is parsed up to the uint32_t maximum and stored through its member
        // pointer; omitted options keep the defaults.
        if (const auto value = arguments.option(name))
            limits.*field = parseNumber(*value, std::numeric_limits<uint32_t>::max(), "limit");
    }
    const QString path = arguments.positional(0, "FILE");
    return openWithin(path, limits);
}

const acs::Image* ImageCache::find(uint32_t index)
{
    // Out-of-range indices return nullptr without reading anything.
    if (index >= m_file.imageCount())
        return nullptr;
    auto it = m_images.find(index);
    // Each image is read once, and absent ones are cached too, so frames that reuse images (as in
    // a strip) do not read them again.
    if (it == m_images.end())
        it = m_images.emplace(index, m_file.readImage(index)).first;
    // A cached entry that is not present still yields nullptr.
    return it->second.present ? &it->second : nullptr;
}

size_t findAnimation(const acs::CharacterFile& file, const QString& name)
{
    // The reader looks names up in UTF-16.
    const auto index = file.findAnimation(name.toStdU16String());
    if (!index)
        throw UsageError(QStringLiteral("no animation named \"%1\"").arg(name));
    return *index;
}

QImage toQImage(const acs::Canvas& canvas, const acs::CharacterInfo& info)
{
    // toArgb32 returns one uint32_t per pixel, row after row of canvas.width pixels. Each row is
    // copied through scanLine, then the image is converted from premultiplied ARGB to RGBA8888.
    const auto pixels = acs::toArgb32(canvas, info.palette, info.transparentIndex);
    QImage image(canvas.width, canvas.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < canvas.height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::copy_n(pixels.data() + size_t(y) * canvas.width, canvas.width, line);
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

void savePng(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG"))
        throw std::runtime_error(QStringLiteral("cannot write %1").arg(path).toStdString());
}

QString fromU16(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

QByteArray pcmWaveFile(const acs::Sound& sound)
{
    constexpr uint16_t Pcm = 1;
    constexpr uint16_t BytesPerSample = 2;
    // Samples are counted across all channels at two bytes each. One second of stereo at 22050 Hz
    // is 44100 samples, giving 88200 bytes, a frame size of 4 and a byte rate of 88200.
    const auto dataBytes = static_cast<uint32_t>(sound.samples.size() * BytesPerSample);
    const auto frameBytes = static_cast<uint16_t>(sound.channels * BytesPerSample);
    acs::ByteWriter out;
    const auto tag = [&out](const char* text) {
        out.bytes({reinterpret_cast<const uint8_t*>(text), 4});
    };
    tag("RIFF");
    // 36 covers "WAVE", the 24-byte fmt chunk and the 8-byte data header.
    out.u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    out.u32(16);
    out.u16(Pcm);
    out.u16(sound.channels);
    out.u32(sound.sampleRate);
    out.u32(sound.sampleRate * frameBytes);
    out.u16(frameBytes);
    out.u16(8 * BytesPerSample);
    tag("data");
    out.u32(dataBytes);
    for (const int16_t sample : sound.samples)
        out.i16(sample);
    const std::vector<uint8_t> bytes = out.take();
    return {reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())};
}

void saveFile(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    // A short write counts as failure, and QSaveFile then leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace tool
