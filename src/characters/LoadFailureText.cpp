/*
 * Turns an acs::ErrorCode from the character reader into a short Russian phrase for users, and
 * wraps such a phrase and the file's path into the full failure sentence.
 */
#include "characters/LoadFailureText.h"

namespace characters {

QString loadFailurePhrase(acs::ErrorCode code)
{
    // Each reading failure has its own phrase; CannotWrite, and any value that matches no case,
    // leave the switch and get the write failure phrase at the end.
    switch (code) {
    case acs::ErrorCode::CannotRead:
        return QStringLiteral("файл не открывается или не читается");
    case acs::ErrorCode::BadSignature:
        return QStringLiteral("это не файл персонажа");
    case acs::ErrorCode::OlderFormat:
        return QStringLiteral(
            "это персонаж старого формата (составной документ OLE2), программа его не читает");
    case acs::ErrorCode::Truncated:
        return QStringLiteral("файл обрезан: данные кончаются раньше, чем должны");
    case acs::ErrorCode::OutOfBounds:
        return QStringLiteral("файл повреждён: ссылка указывает за пределы данных");
    case acs::ErrorCode::LimitExceeded:
        return QStringLiteral("файл требует больше памяти, чем программа отводит персонажу");
    case acs::ErrorCode::BadValue:
        return QStringLiteral("файл повреждён: в нём недопустимое значение");
    case acs::ErrorCode::EmptyAnimation:
        return QStringLiteral("в файле есть анимация без кадров");
    case acs::ErrorCode::TrailingBytes:
        return QStringLiteral("файл повреждён: в блоке данных лишние байты");
    case acs::ErrorCode::BadCompression:
        return QStringLiteral("файл повреждён: сжатые изображения не распаковываются");
    case acs::ErrorCode::BadRegion:
        return QStringLiteral("файл повреждён: неверный контур персонажа");
    case acs::ErrorCode::Unsupported:
        return QStringLiteral("в файле данные в виде, который программа не поддерживает");
    case acs::ErrorCode::CannotWrite:
        break;
    }
    return QStringLiteral("файл не записывается");
}

QString loadFailureMessage(const QString& path, const QString& reason)
{
    // The reason is inserted as given, with no full stop added; refusalMessage appends one itself
    // before calling this.
    return QStringLiteral("Не удалось загрузить персонажа из файла «%1»: %2").arg(path, reason);
}

} // namespace characters
