#include "characters/Catalogue.h"

#include "acs/CharacterFile.h"
#include "acs/Error.h"
#include "acs/NameReader.h"
#include "characters/DescriptionFile.h"
#include "characters/LoadFailureText.h"
#include "characters/ShownName.h"
#include "core/Names.h"
#include "settings/SettingsSchema.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace characters {

namespace {

const QString CharacterSuffix = QStringLiteral(".acs");
const QString DescriptionSuffix = QStringLiteral(".txt");

// The key under which names that differ only in letter case meet: each character folded as
// QString::compare(..., Qt::CaseInsensitive) folds it.
QString caseKey(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (const char32_t c : name.toUcs4())
        key += QChar::fromUcs4(QChar::toCaseFolded(c));
    return key;
}

// A name the catalogue takes for a character file: ".acs" in any letter case, not hidden.
bool isCharacterFileName(const QString& name)
{
    return !name.startsWith(u'.') && name.endsWith(CharacterSuffix, Qt::CaseInsensitive) &&
           name.size() > CharacterSuffix.size();
}

// The files of one folder (regular files and links to them, hidden ones too), listed once so
// that finding a name in any letter case does not list the folder again for every name.
class FolderFiles
{
public:
    explicit FolderFiles(const QString& folder) : m_dir(folder)
    {
        for (const QString& entry :
             m_dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort)) {
            m_exact.insert(entry);
            QString& chosen = m_byKey[caseKey(entry)];
            // One fixed choice among "A.TXT" and "a.txt": the first in code unit order.
            if (chosen.isEmpty() || entry < chosen)
                chosen = entry;
        }
    }

    // The character files among them, in no particular order. Hidden (dot) files are left out.
    QStringList unsortedCharacterFiles() const
    {
        QStringList names;
        for (const QString& name : m_exact) {
            if (isCharacterFileName(name))
                names.append(name);
        }
        return names;
    }

    // The character files among them, as listCharacterFiles gives them.
    QStringList characterFiles() const
    {
        // As a sorted list would order them: by the locale's collation ignoring case, with one
        // collation key per name. Names that differ only in case keep a fixed order between
        // them.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        struct Name
        {
            QCollatorSortKey key;
            QString name;
        };
        std::vector<Name> found;
        for (QString& name : unsortedCharacterFiles())
            found.push_back({collator.sortKey(name.toCaseFolded()), std::move(name)});
        std::sort(found.begin(), found.end(), [](const Name& a, const Name& b) {
            const int order = a.key.compare(b.key);
            return order != 0 ? order < 0 : a.name < b.name;
        });
        QStringList names;
        names.reserve(qsizetype(found.size()));
        for (Name& entry : found)
            names.append(std::move(entry.name));
        return names;
    }

    // The file named `name` in any letter case, the exact spelling first; empty when none.
    QString find(const QString& name) const
    {
        if (m_exact.contains(name))
            return m_dir.filePath(name);
        const auto it = m_byKey.constFind(caseKey(name));
        return it == m_byKey.cend() ? QString() : m_dir.filePath(*it);
    }

private:
    QDir m_dir;
    QSet<QString> m_exact;
    QHash<QString, QString> m_byKey;
};

} // namespace

QString CatalogueEntry::descriptionFile() const
{
    return findDescriptionFile(QFileInfo(characterFile).absolutePath(), fileBase);
}

QStringList displayNames(const Catalogue& catalogue)
{
    QHash<QString, int> uses;
    for (const CatalogueEntry& entry : catalogue)
        ++uses[entry.displayName];
    QStringList names;
    names.reserve(catalogue.size());
    for (const CatalogueEntry& entry : catalogue) {
        if (uses.value(entry.displayName) > 1)
            names << entry.displayName + QStringLiteral(" (") + entry.fileBase + u')';
        else
            names << entry.displayName;
    }
    return names;
}

namespace {

// Orders the entries as the chooser lists them: by display name in the user's locale, ignoring
// case, numbers by their value; entries of the same name stay in the order of their files.
void sortByDisplayName(Catalogue& catalogue)
{
    // Collation keys made once per entry, not for every comparison of the sort.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<std::pair<QCollatorSortKey, CatalogueEntry>> keyed;
    keyed.reserve(size_t(catalogue.size()));
    for (CatalogueEntry& entry : catalogue)
        keyed.emplace_back(collator.sortKey(entry.displayName), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    catalogue.clear();
    for (auto& [key, entry] : keyed)
        catalogue.append(std::move(entry));
}

} // namespace

QStringList listCharacterFiles(const QString& folder)
{
    return FolderFiles(folder).characterFiles();
}

QStringList characterFilesWithForeignNames(const QString& folder)
{
    // QDir does not list names that are not UTF-8, so the folder is read here byte for byte.
    namespace fs = std::filesystem;
    const auto hasCharacterSuffix = [](std::string_view name) {
        constexpr std::string_view suffix = ".acs";
        if (name.size() <= suffix.size())
            return false;
        name.remove_prefix(name.size() - suffix.size());
        return std::equal(name.begin(), name.end(), suffix.begin(), [](char c, char wanted) {
            return (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == wanted;
        });
    };
    QStringList names;
    std::error_code error;
    for (fs::directory_iterator it(QFileInfo(folder).filesystemFilePath(), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name.starts_with('.') || !hasCharacterSuffix(name))
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(QByteArrayView(name.data(), qsizetype(name.size())));
        std::error_code typeError;
        if (utf8.hasError() && it->is_regular_file(typeError))
            names.append(decoded);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QString findDescriptionFile(const QString& folder, const QString& fileBase)
{
    // The exact spelling wins over any other letter case, so when it is there the folder need
    // not be listed: a folder of a thousand characters is not read for one description.
    const QString exact = QDir(folder).filePath(fileBase + DescriptionSuffix);
    if (QFileInfo(exact).isFile())
        return exact;
    return FolderFiles(folder).find(fileBase + DescriptionSuffix);
}

QString userCharacterFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/velmora/characters");
}

std::variant<QString, RefusedFile> readCharacterFileName(const QString& path, uint16_t languageId)
{
    // A file read only for its name costs a fraction of loading it (no engine, no window, almost
    // no allocations), which counts with hundreds of files; a file that the quick read does not
    // take is opened in full after all, for the format's own verdict and message.
    const std::filesystem::path location = QFileInfo(path).filesystemFilePath();
    if (const std::optional<std::u16string> name = acs::readNameOnly(location, languageId))
        return QString::fromStdU16String(*name);
    // Opened in full for the format's verdict: what is wrong, as a code and in English.
    try {
        const acs::CharacterFile file = acs::CharacterFile::open(location);
        return QString::fromStdU16String(file.name(languageId));
    } catch (const acs::Error& e) {
        return RefusedFile{path, loadFailurePhrase(e.code()), QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        return RefusedFile{path, loadFailurePhrase(acs::ErrorCode::CannotRead),
                           QString::fromUtf8(e.what())};
    }
}

namespace {

// Thrown for a file the program cannot use.
struct Refusal
{
    RefusedFile file;
};

// The character's own name in `languageId`, as the engine reads it when it loads the file.
// Throws Refusal.
QString readName(const QString& path, uint16_t languageId)
{
    auto name = readCharacterFileName(path, languageId);
    if (auto* refused = std::get_if<RefusedFile>(&name))
        throw Refusal{std::move(*refused)};
    return std::get<QString>(std::move(name));
}

// The entry of the character file `file` of `folder`: its name read quickly and the name the
// chooser shows (its description found by `findDescription` of the file's base name). Throws
// Refusal.
template <typename FindDescription>
CatalogueEntry readEntry(const QDir& folder, const QString& file, uint16_t languageId,
                         const settings::SettingsStore& store,
                         const FindDescription& findDescription, QStringList& problems)
{
    CatalogueEntry entry;
    entry.fileBase = file.chopped(CharacterSuffix.size());
    entry.characterFile = folder.filePath(file);
    entry.characterName = readName(entry.characterFile, languageId);
    const QString key = settings::schema::characterKey(entry.characterName);
    entry.displayName =
        chooserName(entry.characterName, store.keyExists(key),
                    settings::schema::read(store, key, settings::schema::NominativeName), [&] {
                        const QString description = findDescription(entry.fileBase);
                        if (description.isEmpty())
                            return QString();
                        try {
                            return Head(readFirstLine(description));
                        } catch (const std::exception& e) {
                            // The character stays; only its description cannot be used.
                            problems.append(QString::fromUtf8(e.what()));
                            return QString();
                        }
                    });
    return entry;
}

// The entries of one folder, in the order of its sorted files.
Catalogue scanFolder(const QString& folderPath, uint16_t languageId,
                     const settings::SettingsStore& store, CatalogueScan& scan)
{
    Catalogue entries;
    const QDir folder(folderPath);
    const FolderFiles files(folderPath);
    QStringList& problems = scan.problems;
    for (const QString& file : characterFilesWithForeignNames(folderPath))
        problems.append(loadFailureMessage(
            folder.filePath(file),
            QStringLiteral("в имени файла есть байты не в кодировке UTF-8, переименуйте его.")));
    for (const QString& file : files.characterFiles()) {
        try {
            entries.append(readEntry(
                folder, file, languageId, store,
                [&files](const QString& base) { return files.find(base + DescriptionSuffix); },
                problems));
        } catch (const Refusal& refusal) {
            scan.refused.append(refusal.file);
        }
    }
    return entries;
}

} // namespace

std::optional<CatalogueEntry> readCatalogueEntry(const QString& characterFile,
                                                 const QStringList& folders, uint16_t languageId,
                                                 const settings::SettingsStore& store)
{
    const QFileInfo info(characterFile);
    const QString file = info.fileName();
    if (!isCharacterFileName(file) || !info.isFile())
        return std::nullopt;
    const auto folder = std::find_if(folders.cbegin(), folders.cend(), [&](const QString& path) {
        return QDir(path).filePath(file) == characterFile;
    });
    if (folder == folders.cend())
        return std::nullopt;
    const QDir dir(*folder);
    std::optional<CatalogueEntry> entry;
    try {
        QStringList problems; // told by the scan that follows
        entry = readEntry(
            dir, file, languageId, store,
            [&dir](const QString& base) { return findDescriptionFile(dir.path(), base); },
            problems);
    } catch (const Refusal&) {
        return std::nullopt;
    }
    // A character of the same name in an earlier folder hides it: only the names are read there.
    for (auto earlier = folders.cbegin(); earlier != folder; ++earlier) {
        const QDir other(*earlier);
        for (const QString& name : FolderFiles(*earlier).unsortedCharacterFiles()) {
            try {
                if (readName(other.filePath(name), languageId) == entry->characterName)
                    return std::nullopt;
            } catch (const Refusal&) {
                // Not a character: it hides nothing.
            }
        }
    }
    return entry;
}

CatalogueScan scanCharacterFiles(const QStringList& folders, uint16_t languageId,
                                 const settings::SettingsStore& store)
{
    const settings::SettingsStore::ReadOnce readOnce(store);
    CatalogueScan scan;
    for (const QString& folder : folders) {
        // Names held by earlier folders; within one folder several files may hold the same
        // character, as before.
        QSet<QString> earlier;
        for (const CatalogueEntry& entry : scan.entries)
            earlier.insert(entry.characterName);
        for (CatalogueEntry& entry : scanFolder(folder, languageId, store, scan)) {
            if (!earlier.contains(entry.characterName))
                scan.entries.append(std::move(entry));
        }
    }
    sortByDisplayName(scan.entries);
    return scan;
}

KeptEntry keepEntry(Catalogue& catalogue, const CatalogueEntry& kept)
{
    const auto same = [&kept](const CatalogueEntry& entry) {
        return entry.characterFile == kept.characterFile &&
               entry.characterName == kept.characterName;
    };
    auto found = std::find_if(catalogue.begin(), catalogue.end(), same);
    const bool scanned = found != catalogue.end();
    if (scanned) {
        *found = kept;
    } else {
        catalogue.append(kept);
        sortByDisplayName(catalogue);
        found = std::find_if(catalogue.begin(), catalogue.end(), same);
    }
    return {static_cast<int>(found - catalogue.begin()), scanned};
}

} // namespace characters
