#pragma once
// Reading character.json: everything of a character but its pixels and sounds, checked, each
// problem named by the manifest entry ("character.animations[2].frames[0].duration").

#include "acs/Types.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <stdexcept>

namespace tool::folder {

// A folder that cannot be built: the message names the entry or file and the problem.
class FolderError : public std::runtime_error
{
public:
    explicit FolderError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct Manifest
{
    acs::CharacterData character; // images and sounds empty
    QJsonArray images;            // per image: a PNG's name, null (no image) or an empty size
    QStringList sounds;           // WAV file names
};

Manifest readManifest(const QByteArray& text);

} // namespace tool::folder
