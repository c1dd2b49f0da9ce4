#pragma once
// The values the engine and the program exchange: requests and their status, the entries of
// the character's menu, the calls made of the engine as its observers see them, and why a
// character was hidden. The front (Agent.h) and the engine's inner parts share them.

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace agent {

enum class RequestStatus
{
    Pending,
    InProgress,
    Done,
    Interrupted,
    Failed
};

// A queued piece of work: Load, Play, Speak, Show or Hide.
class Request
{
public:
    enum class Kind
    {
        Load,
        Play,
        Speak,
        Show,
        Hide
    };
    Request(Kind kind, QString argument) : m_kind(kind), m_argument(std::move(argument)) {}

    Kind kind() const { return m_kind; }
    // The animation for Play, the text for Speak, the file for Load, "fast"/"" for Show/Hide.
    const QString& argument() const { return m_argument; }
    RequestStatus status() const { return m_status; }
    bool finished() const
    {
        return m_status == RequestStatus::Done || m_status == RequestStatus::Interrupted ||
               m_status == RequestStatus::Failed;
    }
    void setStatus(RequestStatus status) { m_status = status; }

private:
    Kind m_kind;
    QString m_argument;
    RequestStatus m_status = RequestStatus::Pending;
};
using RequestPtr = std::shared_ptr<Request>;

// One entry of the character's context menu. Name is what Command reports back (the program
// keeps its command script there); Caption is what the menu shows.
struct Command
{
    QString Name;
    QString Caption;
    bool Voice = false;
    bool Enabled = true;
    bool Visible = true;
};
using CommandPtr = std::shared_ptr<Command>;

// One call made of the control, as its observers see it (the program's trace). Queries
// (Name, Left, Count, ...) are not reported: they change nothing.
struct Call
{
    QString characterId;    // empty for the control's own settings
    QString method;         // as the control names it: "Load", "SetLeft", "Commands.Add", ...
    QVariantList arguments; // QString, int or bool; a RequestPtr for Stop
    RequestPtr request;     // the request the call returned, if it returns one
    QString error;          // the AgentError's message when the call threw one
};

class Commands
{
public:
    void RemoveAll();
    CommandPtr Add(const QString& name, const QString& caption, bool voice, bool enabled,
                   bool visible);
    int Count() const { return static_cast<int>(m_items.size()); }
    const std::vector<CommandPtr>& items() const { return m_items; }

private:
    friend class Character; // which reports the calls
    std::vector<CommandPtr> m_items;
    std::function<void(Call)> m_report;
};

// Why a character was hidden.
enum class HideCause
{
    User = 1,    // the user chose "Скрыть" in the character's menu
    Program = 2, // a Hide request of the program
};

} // namespace agent
