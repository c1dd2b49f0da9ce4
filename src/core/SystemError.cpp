/*
 * Maps errno values to short Russian phrases through a fixed table searched in order, with
 * fallbacks for zero and for unlisted codes. The reporting variant also writes the system's
 * English text to the warning log.
 */
#include "core/SystemError.h"

#include <QtGlobal>
#include <array>
#include <cerrno>
#include <cstring>

namespace core {

namespace {

struct Reason
{
    int error;
    const char* text; // UTF-8
};

// The failures a user can meet when the program writes, creates or opens a file.
constexpr std::array Reasons{
    Reason{ENOSPC, "на диске нет места"},
    Reason{EDQUOT, "превышена дисковая квота"},
    Reason{EFBIG, "файл слишком велик"},
    Reason{EACCES, "нет доступа"},
    Reason{EPERM, "действие запрещено"},
    Reason{EROFS, "файловая система только для чтения"},
    Reason{ENOENT, "нет такого файла или папки"},
    Reason{EISDIR, "на этом месте папка"},
    Reason{ENOTDIR, "часть пути — не папка"},
    Reason{EEXIST, "такой файл уже есть"},
    Reason{ENAMETOOLONG, "слишком длинное имя"},
    Reason{ELOOP, "символические ссылки замкнуты в круг"},
    Reason{EIO, "ошибка ввода-вывода"},
    Reason{EMFILE, "открыто слишком много файлов"},
    Reason{ENFILE, "открыто слишком много файлов"},
    Reason{ENOMEM, "не хватает памяти"},
    Reason{EBUSY, "файл занят"},
    Reason{ETXTBSY, "файл занят"},
    Reason{EXDEV, "нельзя перенести файл на другой диск"},
};

} // namespace

QString systemErrorText(int error)
{
    // The table is searched before the zero check, and EMFILE/ENFILE and EBUSY/ETXTBSY share a
    // phrase.
    for (const Reason& reason : Reasons) {
        if (reason.error == error)
            return QString::fromUtf8(reason.text);
    }
    // Zero comes up when the failing call set no errno after a caller reset it, as the autostart
    // code does before each step.
    if (error == 0)
        return QStringLiteral("причина неизвестна");
    // Any other code is shown by number: 123 gives "системная ошибка 123".
    return QStringLiteral("системная ошибка %1").arg(error);
}

QString reportedSystemError(int error, const QString& subject)
{
    // strerror is called only for non-zero codes. The English text goes to the log, and the
    // Russian phrase goes back to the caller.
    qWarning("Velmora: %s: %s", qUtf8Printable(subject),
             error == 0 ? "unknown error" : std::strerror(error));
    return systemErrorText(error);
}

} // namespace core
