#include "characters/LoadFailureText.h"

namespace characters {

QString loadFailurePhrase(acs::ErrorCode code)
{
    switch (code) {
    case acs::ErrorCode::CannotRead:
        return QStringLiteral("файл не удаётся прочитать");
    case acs::ErrorCode::BadSignature:
        return QStringLiteral("это не файл персонажа");
    case acs::ErrorCode::Truncated:
        return QStringLiteral(
            "файл обрывается раньше, чем должен (пустой или скачан не полностью)");
    case acs::ErrorCode::OutOfBounds:
    case acs::ErrorCode::BadValue:
    case acs::ErrorCode::TrailingBytes:
        return QStringLiteral("файл повреждён");
    case acs::ErrorCode::LimitExceeded:
        return QStringLiteral("файл слишком велик для программы");
    case acs::ErrorCode::BadCompression:
        return QStringLiteral("файл повреждён: испорчены сжатые картинки");
    case acs::ErrorCode::BadRegion:
        return QStringLiteral("файл повреждён: испорчена форма окна персонажа");
    case acs::ErrorCode::Unsupported:
        return QStringLiteral("программа не умеет воспроизводить его звуки");
    default:
        return QStringLiteral("файл не удаётся прочитать");
    }
}

} // namespace characters
