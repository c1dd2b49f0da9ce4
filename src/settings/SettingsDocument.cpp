/*
 * Holds the settings text in memory as a map of keys, indexed by case-folded path, each holding
 * values indexed by case-folded name, and writes it back in the same quoted form. parse() splits
 * the bytes into lines, decodes each one separately and tracks the current section; the optional
 * ValueCheck can drop values, and dropped or broken lines are counted through noteUnreadable().
 * Lookups and changes all pass through normalizeKeyPath() and case folding, so "a\\B" and "A\B"
 * reach one entry. quoted() and unquote() agree on the same four escapes.
 */
#include "settings/SettingsDocument.h"

#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace settings {

namespace {

const QChar KeySeparator = u'\\';
const QString DwordPrefix = QStringLiteral("dword:");

QString folded(const QString& s)
{
    return s.toCaseFolded();
}

// Escapes only the four characters that unquote() reads back, so a serialized name or string
// parses to the same text; every other character is written as it is.
QString quoted(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}

// A quoted string starting at `pos` (on its opening quote); on success `pos` moves past the
// closing quote.
std::optional<QString> unquote(QStringView line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != u'"')
        return std::nullopt;
    QString out;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            pos = i + 1;
            return out;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash at the end of the line, or before any letter other than the four escapes,
        // fails the whole string, and so does a missing closing quote.
        if (++i == line.size())
            return std::nullopt;
        switch (line[i].unicode()) {
        case u'"':
            out += u'"';
            break;
        case u'\\':
            out += u'\\';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<qint32> parseDword(QStringView text)
{
    // At most eight hex digits, so the shift cannot overflow 32 bits. The bits are then taken as
    // signed: "fffffe70" gives 0xFFFFFE70, which is -400.
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        // QChar::isDigit() also accepts non-ASCII digits; the < 0x80 test keeps this to '0'..'9'.
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - u'0'
                          : (c >= u'a' && c <= u'f')        ? c.unicode() - u'a' + 10
                          : (c >= u'A' && c <= u'F')        ? c.unicode() - u'A' + 10
                                                            : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<quint32>(digit);
    }
    return static_cast<qint32>(value);
}

struct ValueLine
{
    QString name;
    SettingsData data;
};

std::optional<ValueLine> parseValueLine(QStringView line)
{
    qsizetype pos = 0;
    auto name = unquote(line, pos);
    // The '=' must follow the closing quote directly; a space between them makes the line
    // unreadable.
    if (!name || pos >= line.size() || line[pos] != u'=')
        return std::nullopt;
    ++pos;
    if (line.sliced(pos).startsWith(DwordPrefix, Qt::CaseInsensitive)) {
        const auto number = parseDword(line.sliced(pos + DwordPrefix.size()));
        if (!number)
            return std::nullopt;
        return ValueLine{*name, *number};
    }
    auto text = unquote(line, pos);
    // A string value must end the line, so any text after its closing quote rejects the line.
    if (!text || pos != line.size())
        return std::nullopt;
    return ValueLine{*name, *text};
}

} // namespace

QString normalizeKeyPath(const QString& key)
{
    // Leading, trailing and doubled separators vanish: "\A\\B\" becomes "A\B", and a path made
    // only of separators becomes empty.
    QStringList parts = key.split(KeySeparator, Qt::SkipEmptyParts);
    for (QString& part : parts) {
        for (QChar& c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QChar::ReplacementCharacter;
        }
    }
    return parts.join(KeySeparator);
}

SettingsDocument SettingsDocument::parse(QByteArrayView bytes, const ValueCheck& usable)
{
    // Without this, the decoder would keep the BOM as U+FEFF, trimmed() would not remove it, and
    // the first line would not be read as a section.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    SettingsDocument document;
    SettingsKey* current = nullptr; // values before any valid section line are skipped
    bool changed = false;
    // Each line is decoded by itself, so that bytes which are not UTF-8 are told apart from a
    // U+FFFD that the file really holds. A LF byte is never part of a longer UTF-8 sequence.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    int lineNumber = 0;
    for (qsizetype start = 0; start < bytes.size(); ++lineNumber) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        // Resetting keeps an incomplete sequence at the end of one line out of the next, and
        // leaves hasError() about this line only.
        decoder.resetState();
        const QString decoded = decoder.decode(bytes.sliced(start, end - start));
        start = end + 1;
        // trimmed() also drops the CR of a CRLF line ending.
        const QStringView line = QStringView(decoded).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        bool understood = !decoder.hasError();
        if (line.startsWith(u'[')) {
            // Every section line ends the previous section, even one that cannot be read, so the
            // values after a broken header are skipped instead of landing in the key above.
            current = nullptr;
            if (line.endsWith(u']')) {
                const QString path = normalizeKeyPath(line.sliced(1, line.size() - 2).toString());
                if (!path.isEmpty())
                    current = &document.ensureKey(path, changed);
            }
            if (!current)
                understood = false;
        } else if (auto value = current ? parseValueLine(line) : std::nullopt;
                   value && (!usable || usable(current->path, value->name, value->data))) {
            // A name given twice: the later line wins, as a .reg import would have it.
            SettingsValue& slot = current->values[folded(value->name)];
            // The first spelling is kept: "X"=... and then "x"=... store the later data under the
            // name "X".
            if (slot.name.isEmpty())
                slot.name = value->name;
            slot.data = std::move(value->data);
        } else {
            understood = false;
        }
        if (!understood)
            document.noteUnreadable(lineNumber + 1);
    }
    return document;
}

void SettingsDocument::noteUnreadable(int lineNumber)
{
    // Only the first unreadable line number is kept; later ones only raise the count.
    if (m_unreadableLines++ == 0)
        m_firstUnreadableLine = lineNumber;
}

QByteArray SettingsDocument::serialize() const
{
    QString out = QStringLiteral("; Velmora settings\n");
    // Keys come out in the order of their folded paths, not in the order they were read or
    // created.
    for (const auto& [foldedPath, key] : m_keys) {
        out += u'\n';
        out += u'[' + key.path + QStringLiteral("]\n");
        for (const auto& [foldedName, value] : key.values) {
            out += quoted(value.name) + u'=';
            if (const auto* text = std::get_if<QString>(&value.data))
                out += quoted(*text);
            else
                out += DwordPrefix +
                       QStringLiteral("%1").arg(static_cast<quint32>(std::get<qint32>(value.data)),
                                                8, 16, QChar(u'0'));
            out += u'\n';
        }
    }
    return out.toUtf8();
}

bool SettingsDocument::keyExists(const QString& key) const
{
    const QString path = folded(normalizeKeyPath(key));
    if (path.isEmpty() || m_keys.contains(path))
        return true;
    // A listed subkey implies its parents.
    const QString prefix = path + KeySeparator;
    // Any folded path that starts with "path\" sorts at or after the prefix, so the first key from
    // lower_bound is the only one to check. For example, "Software" exists when only
    // "Software\Velmora v2" is listed.
    const auto below = m_keys.lower_bound(prefix);
    return below != m_keys.end() && below->first.startsWith(prefix);
}

const SettingsData* SettingsDocument::value(const QString& key, const QString& name) const
{
    // Needs the key itself to be listed; a key that exists only through its subkeys holds no
    // values.
    const auto k = m_keys.find(folded(normalizeKeyPath(key)));
    if (k == m_keys.end())
        return nullptr;
    const auto v = k->second.values.find(folded(name));
    return v == k->second.values.end() ? nullptr : &v->second.data;
}

SettingsKey& SettingsDocument::ensureKey(const QString& normalizedPath, bool& changed)
{
    // An existing key keeps its first spelling and its values untouched.
    auto [it, inserted] = m_keys.try_emplace(folded(normalizedPath));
    if (inserted) {
        it->second.path = normalizedPath;
        changed = true;
    }
    return it->second;
}

bool SettingsDocument::createKey(const QString& key)
{
    const QString path = normalizeKeyPath(key);
    bool changed = false;
    if (path.isEmpty())
        return changed;
    // Lists each parent: "A\B\C" ensures "A", then "A\B", then the full path.
    for (qsizetype end = path.indexOf(KeySeparator); end >= 0;
         end = path.indexOf(KeySeparator, end + 1))
        ensureKey(path.left(end), changed);
    ensureKey(path, changed);
    return changed;
}

bool SettingsDocument::setValue(const QString& key, const QString& name, const SettingsData& data)
{
    const QString path = normalizeKeyPath(key);
    if (path.isEmpty())
        return false; // the root holds no values; the store refuses such writes
    bool changed = createKey(path);
    SettingsKey& k = ensureKey(path, changed);
    // A new value takes the given spelling of its name, while an existing one keeps its old
    // spelling and only its data may change.
    auto [it, inserted] = k.values.try_emplace(folded(name), SettingsValue{name, data});
    if (inserted)
        return true;
    // Equal data still reports a change when a parent key or the key itself was just added.
    if (it->second.data == data)
        return changed;
    it->second.data = data;
    return true;
}

bool SettingsDocument::removeValue(const QString& key, const QString& name)
{
    const auto k = m_keys.find(folded(normalizeKeyPath(key)));
    // Removing the last value of a key leaves the key listed.
    return k != m_keys.end() && k->second.values.erase(folded(name)) > 0;
}

} // namespace settings
