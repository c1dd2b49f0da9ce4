/*
 * Converts between character data and the text used in a character folder: numbered paths for
 * image and sound files, GUIDs and colours as strings, and names for transitions and mouth shapes.
 * The GUID and colour printers write forms their parsers accept, and the parsers return an empty
 * optional instead of throwing when text does not match.
 */
#include "CharacterFolder.h"

#include <QRegularExpression>

namespace tool::folder {

QString imagePath(size_t index)
{
    // Four digits with leading zeros, so index 7 gives images/0007.png; indices above 9999 simply
    // get more digits.
    return QStringLiteral("images/%1.png").arg(index, 4, 10, QLatin1Char('0'));
}

QString soundPath(size_t index)
{
    return QStringLiteral("sounds/%1.wav").arg(index, 4, 10, QLatin1Char('0'));
}

// Prints the braced 8-4-4-4-12 form in lowercase hex; the hyphen after the first two data4 bytes
// separates the fourth group.
QString guidText(const acs::Guid& g)
{
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(g.data1, 8, 16, QLatin1Char('0'))
                       .arg(g.data2, 4, 16, QLatin1Char('0'))
                       .arg(g.data3, 4, 16, QLatin1Char('0'));
    for (size_t i = 0; i < g.data4.size(); ++i) {
        if (i == 2)
            text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(g.data4[i], 2, 16, QLatin1Char('0'));
    }
    return text + QLatin1Char('}');
}

QString colorText(const acs::Rgb& c)
{
    return QStringLiteral("#%1%2%3")
        .arg(c.red, 2, 16, QLatin1Char('0'))
        .arg(c.green, 2, 16, QLatin1Char('0'))
        .arg(c.blue, 2, 16, QLatin1Char('0'));
}

std::optional<acs::Guid> parseGuid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\{([0-9a-fA-F]{8})-([0-9a-fA-F]{4})-([0-9a-fA-F]{4})-([0-9a-fA-F]{4})-(["
                       "0-9a-fA-F]{12})\\}$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    acs::Guid guid;
    guid.data1 = match.captured(1).toUInt(nullptr, 16);
    guid.data2 = uint16_t(match.captured(2).toUInt(nullptr, 16));
    guid.data3 = uint16_t(match.captured(3).toUInt(nullptr, 16));
    // The last two groups are joined into 16 hex digits and split into the eight data4 bytes, two
    // digits each.
    const QString rest = match.captured(4) + match.captured(5);
    for (size_t i = 0; i < guid.data4.size(); ++i)
        guid.data4[i] = uint8_t(rest.mid(qsizetype(2 * i), 2).toUInt(nullptr, 16));
    return guid;
}

std::optional<acs::Rgb> parseColor(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // After the pattern check the six digits always fit, so #1a2b3c yields 0x1A, 0x2B and 0x3C.
    const uint value = text.mid(1).toUInt(nullptr, 16);
    return acs::Rgb{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

const char* transitionName(acs::Transition transition)
{
    // None and any value not listed are written as "none".
    switch (transition) {
    case acs::Transition::Return:
        return "return";
    case acs::Transition::ExitBranches:
        return "exit-branches";
    case acs::Transition::None:
        break;
    }
    return "none";
}

const char* mouthName(acs::Mouth mouth)
{
    static const char* const names[acs::MouthKinds] = {"closed", "wide1",  "wide2", "wide3",
                                                       "wide4",  "medium", "narrow"};
    const auto index = size_t(mouth);
    // Values outside the table fall back to "closed".
    return index < std::size(names) ? names[index] : "closed";
}

} // namespace tool::folder
