#pragma once
// Takes a character file the user brings (dropped onto the program) into the user's characters
// folder. The file is checked as the catalogue checks it, so a file the chooser would refuse is
// never copied; the copy is written beside its final name and renamed into place, so the
// folder never holds half a character. No user interface: the caller asks the questions.

#include "characters/RefusedFiles.h"

#include <QString>
#include <cstdint>

namespace characters {

// What taking one file in would do.
struct InstallPlan
{
    enum class Kind
    {
        Copy,         // no file of its name in the folder yet
        Replace,      // a file of its name is there: the user is asked first
        AlreadyThere, // the file is the folder's own: nothing to copy
        Refused,      // the program cannot use it: not copied
    };
    Kind kind = Kind::Refused;
    QString source;
    QString target;        // the folder's file of the same name
    QString characterName; // the character's own name; empty when refused
    RefusedFile refusal;   // when refused: the file and why, as the start-up tells it
};

class CharacterInstaller
{
public:
    // `folder` is created when the first file is copied; `languageId` chooses the name read.
    CharacterInstaller(QString folder, uint16_t languageId);

    const QString& folder() const { return m_folder; }

    // Reads the file's character name and finds what taking it in would do. Reads, never
    // writes.
    InstallPlan plan(const QString& source) const;

    // Copies the plan's source to its target, replacing a file there. Throws
    // std::runtime_error with a message for the user naming the file, the folder and the
    // reason; the folder is then as it was.
    void install(const InstallPlan& plan) const;

private:
    QString m_folder;
    uint16_t m_languageId;
};

} // namespace characters
