#pragma once
// What a drag from a file manager brings that the program can take: character files.

#include <QStringList>

class QDropEvent;
class QMimeData;

namespace core {

// The local files among the drag's URLs whose names end in ".acs" in any letter case and do
// not start with a dot (the files a characters folder lists), as paths.
QStringList droppedCharacterFiles(const QMimeData& data);

// For a window's drag enter, drag move and drop events: a drag that brings character files is
// accepted as a copy (a file manager that proposed a move must not delete the user's file),
// any other is ignored, so no drop cursor shows. Returns the files.
QStringList takeCharacterFiles(QDropEvent& event);

} // namespace core
