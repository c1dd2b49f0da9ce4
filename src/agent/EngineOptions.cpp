/*
 * Provides default engine services: a system clock, a random source with a seeded generator, and
 * the audio and codec libraries. It also maps a locale to a Windows language id. Two territory or
 * script cases are checked first, then the table, then a fallback. systemLanguageId() feeds this
 * mapping with the first UI language of the system locale.
 */
#include "agent/EngineOptions.h"

#include "agent/AudioLibrary.h"
#include "agent/CodecLibrary.h"

#include <QLocale>
#include <QStringList>
#include <array>
#include <random>
#include <utility>

namespace agent {

EngineServices::EngineServices()
    : clock(std::make_shared<core::SystemClock>()),
      random([engine = std::make_shared<std::mt19937>(std::random_device{}())](int lo, int hi) {
          return std::uniform_int_distribution<int>(lo, hi)(*engine);
      }),
      audio(std::make_shared<AudioLibrary>()), codecs(std::make_shared<CodecLibrary>())
{
}

namespace {

struct LanguageId
{
    QLocale::Language language;
    uint16_t id;
};

// Windows language ids of the languages a character file is likely to carry (the primary
// language with its default sub-language).
constexpr std::array<LanguageId, 40> LanguageIds{{
    {QLocale::Arabic, 0x0401},          {QLocale::Bulgarian, 0x0402},
    {QLocale::Catalan, 0x0403},         {QLocale::Czech, 0x0405},
    {QLocale::Danish, 0x0406},          {QLocale::German, 0x0407},
    {QLocale::Greek, 0x0408},           {QLocale::English, 0x0409},
    {QLocale::Spanish, 0x0C0A},         {QLocale::Finnish, 0x040B},
    {QLocale::French, 0x040C},          {QLocale::Hebrew, 0x040D},
    {QLocale::Hungarian, 0x040E},       {QLocale::Icelandic, 0x040F},
    {QLocale::Italian, 0x0410},         {QLocale::Japanese, 0x0411},
    {QLocale::Korean, 0x0412},          {QLocale::Dutch, 0x0413},
    {QLocale::NorwegianBokmal, 0x0414}, {QLocale::Polish, 0x0415},
    {QLocale::Portuguese, 0x0416},      {QLocale::Romanian, 0x0418},
    {QLocale::Russian, 0x0419},         {QLocale::Croatian, 0x041A},
    {QLocale::Slovak, 0x041B},          {QLocale::Albanian, 0x041C},
    {QLocale::Swedish, 0x041D},         {QLocale::Thai, 0x041E},
    {QLocale::Turkish, 0x041F},         {QLocale::Indonesian, 0x0421},
    {QLocale::Ukrainian, 0x0422},       {QLocale::Belarusian, 0x0423},
    {QLocale::Slovenian, 0x0424},       {QLocale::Estonian, 0x0425},
    {QLocale::Latvian, 0x0426},         {QLocale::Lithuanian, 0x0427},
    {QLocale::Vietnamese, 0x042A},      {QLocale::Basque, 0x042D},
    {QLocale::Chinese, 0x0804},         {QLocale::NorwegianNynorsk, 0x0814},
}};

} // namespace

uint16_t windowsLanguageId(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    // Portuguese in Portugal gets its own id; Portuguese elsewhere falls through to the table
    // entry.
    if (language == QLocale::Portuguese && locale.territory() == QLocale::Portugal)
        return 0x0816;
    // Chinese in traditional script gets its own id; other Chinese takes the table entry.
    if (language == QLocale::Chinese && locale.script() == QLocale::TraditionalChineseScript)
        return 0x0404;
    // Linear search; the first entry for the language wins.
    for (const LanguageId& entry : LanguageIds) {
        if (entry.language == language)
            return entry.id;
    }
    // A language missing from the table gets the same id as the English entry.
    return 0x0409;
}

uint16_t systemLanguageId()
{
    const QStringList languages = QLocale::system().uiLanguages();
    // The first UI language wins, so "ru-RU" maps through Russian to the table's Russian id; an
    // empty list falls back to the system locale itself.
    return windowsLanguageId(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
}

} // namespace agent
