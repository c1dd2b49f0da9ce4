#pragma once
// A character as a folder an author can edit: character.json (everything but pixels and
// sounds), images/NNNN.png (indexed, the transparent colour with alpha 0) and sounds/NNNN.wav
// (the stored RIFF/WAVE bytes). `extract` writes such a folder, `build` reads one.

#include "acs/Types.h"

#include <QString>

namespace tool::folder {

inline const QString ManifestName = QStringLiteral("character.json");
constexpr int ManifestVersion = 1;

QString imagePath(size_t index);
QString soundPath(size_t index);

QString guidText(const acs::Guid& guid);
QString colorText(const acs::Rgb& color);
// Empty when the text is not of the form guidText/colorText write.
std::optional<acs::Guid> parseGuid(const QString& text);
std::optional<acs::Rgb> parseColor(const QString& text);

const char* transitionName(acs::Transition transition);
const char* mouthName(acs::Mouth mouth);

} // namespace tool::folder
