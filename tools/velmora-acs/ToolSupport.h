#pragma once
// Shared pieces of the velmora-acs subcommands: argument parsing, opening a character within
// the reader's limits, an on-demand image cache, composing frames into QImages and writing
// sounds.

#include "acs/CharacterFile.h"
#include "acs/Composer.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <stdexcept>

namespace tool {

// Wrong command line: main prints the message and the usage.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Positional arguments and `--name value` / `-o value` options.
class Arguments
{
public:
    Arguments(const QStringList& args, const QStringList& optionsWithValue);
    QString positional(int index, const char* what) const;
    qsizetype positionalCount() const { return m_positional.size(); }
    std::optional<QString> option(const QString& name) const;
    void requireCount(qsizetype count) const;

private:
    QStringList m_positional;
    std::map<QString, QString> m_options;
};

// Parses a decimal or 0x-prefixed number within [0, max].
uint32_t parseNumber(const QString& text, uint32_t max, const char* what);

acs::CharacterFile openCharacter(const QString& path);

// The options that set the reader's limits, to accept beside a command's own:
// --max-image-bytes, --max-string-units, --max-sound-bytes.
QStringList withLimitOptions(QStringList options);
// Opens the FILE argument within the limits its options give (the reader's defaults otherwise).
acs::CharacterFile openCharacter(const Arguments& arguments);

// Decoded images read on demand; images that do not exist or are of kind 0 give nullptr.
class ImageCache
{
public:
    explicit ImageCache(const acs::CharacterFile& file) : m_file(file) {}
    const acs::Image* find(uint32_t index);
    acs::ImageLookup lookup()
    {
        return [this](uint32_t index) { return find(index); };
    }

private:
    const acs::CharacterFile& m_file;
    std::map<uint32_t, acs::Image> m_images;
};

size_t findAnimation(const acs::CharacterFile& file, const QString& name);
QImage toQImage(const acs::Canvas& canvas, const acs::CharacterInfo& info);
void savePng(const QImage& image, const QString& path);

QString fromU16(const std::u16string& text);

// A sound as a 16-bit PCM WAVE file of the same rate and channels.
QByteArray pcmWaveFile(const acs::Sound& sound);
// Writes `bytes` to `path` whole or not at all.
void saveFile(const QByteArray& bytes, const QString& path);

} // namespace tool
