#pragma once
// The characters found in the program folder and then in the user's own characters folder:
// for each character file, the name shown in the chooser, the character's own name (which
// keys its settings) and where its character and description files are. Built once at
// start-up and again whenever the folders change.

#include "characters/RefusedFiles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <variant>

namespace settings {
class SettingsStore;
}

namespace characters {

struct CatalogueEntry
{
    QString displayName;   // shown in the chooser
    QString characterName; // the character's own name inside its file; keys its settings
    QString fileBase;      // the file's name without ".acs", as the user wrote it
    QString characterFile; // full path of the .acs file
    // Full path of its description file, or empty when it has none. Looked up when needed,
    // since the user may add or remove it while the program runs.
    QString descriptionFile() const;
};

using Catalogue = QList<CatalogueEntry>;

// The chooser's items, in the catalogue's order: each display name, followed by the file's
// base name in brackets where several entries show the same name ("Марина (Marina2)").
QStringList displayNames(const Catalogue& catalogue);

// What a scan found: the usable characters, the character files it could not use, and one
// message for each other problem (a file name the program cannot open, a description file it
// cannot read).
struct CatalogueScan
{
    Catalogue entries;
    QList<RefusedFile> refused;
    QStringList problems;
};

// The character's own name in the file at `path` for the language `languageId`, read as the
// scan reads it: quickly (the header and tables alone, with every check that loading makes),
// and opened in full only for the verdict on a file the program cannot use, which comes back
// as the refusal the user is told of.
std::variant<QString, RefusedFile> readCharacterFileName(const QString& path, uint16_t languageId);

// The regular, non-hidden files of `folder` whose names end in ".acs" in any letter case,
// sorted by name ignoring case in the user's locale.
QStringList listCharacterFiles(const QString& folder);

// The regular, non-hidden files of `folder` ending in ".acs" whose names are not UTF-8 (made
// with another encoding, as in old archives): the program cannot open them by name. Each name
// is given with its foreign bytes shown as U+FFFD.
QStringList characterFilesWithForeignNames(const QString& folder);

// The description file of `fileBase` in `folder`: fileBase + ".txt", the suffix in any letter
// case; a regular file (or a link to one), never a folder. Empty when there is none.
QString findDescriptionFile(const QString& folder, const QString& fileBase);

// Where the user adds characters of their own to an installed copy, whose program folder is
// read-only: $XDG_DATA_HOME/velmora/characters (by default ~/.local/share/velmora/characters).
QString userCharacterFolder();

// Builds the catalogue from `folders` (a missing folder adds nothing), sorted by display name. A
// character file that cannot be loaded is left out and named in `refused`; the others stay.
// A character whose name an earlier folder already holds is left out: the program folder's
// own characters win over the user's. Names are read in `languageId` (a Windows language id), as
// the engine reads them.
CatalogueScan scanCharacterFiles(const QStringList& folders, uint16_t languageId,
                                 const settings::SettingsStore& store);

// The entry of one character file of `folders`, as a scan would make it, without reading the
// rest of its folder; none when `characterFile` is not a character file directly in one of
// them (its path spelt as the scan spells it), the file cannot be used, or an earlier folder
// holds a character of the same name (whose names alone are read for this). Problems with its
// description are left to the scan to tell.
std::optional<CatalogueEntry> readCatalogueEntry(const QString& characterFile,
                                                 const QStringList& folders, uint16_t languageId,
                                                 const settings::SettingsStore& store);

// Puts `kept`, the entry of the character on the desktop, into the catalogue of a new scan: it
// takes the place of the entry of the same file and character, keeping the name it shows;
// without one (its file removed or holding another character now) it joins the others in the
// chooser's order.
struct KeptEntry
{
    int index;    // of `kept` in the catalogue
    bool scanned; // the scan had found its file and character
};
KeptEntry keepEntry(Catalogue& catalogue, const CatalogueEntry& kept);

} // namespace characters
