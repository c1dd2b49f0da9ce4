#pragma once
// Finds, before the user does, what in a description file will not work with its character:
// unknown animations in line 2 or in scripts, malformed scripts, empty captions.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace characters {

struct DescriptionProblem
{
    int line = 0; // 1-based
    QString message;
};

// `lines` as the program reads the whole file; `hasAnimation` answers for the character.
std::vector<DescriptionProblem>
checkDescription(const QStringList& lines,
                 const std::function<bool(const QString& animation)>& hasAnimation);

} // namespace characters
