#pragma once
#include "acs/Error.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace agent {

// The one error the control throws. Its message says in Russian what failed
// (the program shows it to the user as it stands).
class AgentError : public std::runtime_error
{
public:
    explicit AgentError(const QString& message,
                        std::optional<acs::ErrorCode> fileError = std::nullopt)
        : std::runtime_error(message.toStdString()), m_message(message), m_fileError(fileError)
    {
    }
    const QString& message() const { return m_message; }
    // Why the character file was refused, when that is the failure: for a phrase of the
    // program's own (characters::loadFailurePhrase).
    std::optional<acs::ErrorCode> fileError() const { return m_fileError; }

private:
    QString m_message;
    std::optional<acs::ErrorCode> m_fileError;
};

} // namespace agent
