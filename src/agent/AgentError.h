#pragma once
#include <QString>
#include <stdexcept>

namespace agent {

// The one error the control throws. Its message says in Russian what failed
// (the program shows it to the user as it stands).
class AgentError : public std::runtime_error
{
public:
    explicit AgentError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace agent
