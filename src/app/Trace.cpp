/*
 * Turns the engine's calls and events, the assistant's transitions, message boxes and the settings
 * window into lines stamped with milliseconds since the trace began. The constructor connects the
 * agent's signals. onCall writes each call and numbers any request it returns; for a Load it
 * connects that character's requestFinished, so onFinished can write the matching end line.
 * Numbers live in m_numbers, keyed by the request's address, with a weak pointer that tells a live
 * request from a later one at a reused address. Every line goes through write.
 */
#include "app/Trace.h"

#include "behaviour/Assistant.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

namespace app {

namespace {

// Maps a finished request's status to the word after its end number; Pending, InProgress and any
// value not listed fall through to "unfinished".
QString outcomeOf(agent::RequestStatus status)
{
    switch (status) {
    case agent::RequestStatus::Done:
        return QStringLiteral("done");
    case agent::RequestStatus::Interrupted:
        return QStringLiteral("interrupted");
    case agent::RequestStatus::Failed:
        return QStringLiteral("failed");
    case agent::RequestStatus::Pending:
    case agent::RequestStatus::InProgress:
        break;
    }
    return QStringLiteral("unfinished");
}

} // namespace

Trace::Trace(std::unique_ptr<QIODevice> output, const core::Clock& clock, agent::Agent& agent,
             QObject* parent)
    : QObject(parent), m_output(std::move(output)), m_clock(clock), m_agent(agent),
      m_start(clock.now())
{
    connect(&agent, &agent::Agent::callMade, this, &Trace::onCall);
    connect(&agent, &agent::Agent::Command, this, [this](const agent::UserInputPtr& input) {
        write(QStringLiteral("event Command ") + quoted(input ? input->Name : QString()));
    });
    connect(&agent, &agent::Agent::Hide, this, [this](const QString&, agent::HideCause cause) {
        write(QStringLiteral("event Hide ") + (cause == agent::HideCause::User
                                                   ? QStringLiteral("user")
                                                   : QStringLiteral("program")));
    });
    connect(&agent, &agent::Agent::Shown, this, [this] { write(QStringLiteral("event Shown")); });
    connect(&agent, &agent::Agent::menuShown, this,
            [this](const QString&, const QStringList& items) {
                QString line = QStringLiteral("event MenuShown");
                // An empty caption marks a separator and is written as a bare -, unquoted, so it
                // cannot be taken for a caption.
                for (const QString& item : items)
                    line += u' ' + (item.isEmpty() ? QStringLiteral("-") : quoted(item));
                write(line);
            });
    connect(&agent, &agent::Agent::DblClick, this, [this](const QString&, int button) {
        write(QStringLiteral("event DblClick ") + QString::number(button));
    });
    connect(&agent, &agent::Agent::DragComplete, this, [this](const QString& id) {
        QString where;
        // The position is added only for an ID the agent still has loaded; otherwise the line ends
        // after DragComplete.
        if (m_agent.Characters().ids().contains(id)) {
            const agent::CharacterPtr character = m_agent.Characters().Character(id);
            where = u' ' + QString::number(character->Left()) + u' ' +
                    QString::number(character->Top());
        }
        write(QStringLiteral("event DragComplete") + where);
    });
}

Trace::~Trace() = default;

void Trace::observe(behaviour::Assistant& assistant)
{
    connect(&assistant, &behaviour::Assistant::stateEntered, this,
            [this](const QString& name) { write(QStringLiteral("state ") + name); });
    connect(&assistant, &behaviour::Assistant::fileRefused, this,
            [this](const QString&, const QString& detail) {
                write(QStringLiteral("refused ") + quoted(detail));
            });
    connect(&assistant, &behaviour::Assistant::catalogueChanged, this,
            [this](const QStringList& items) {
                QString line = QStringLiteral("chooser");
                for (const QString& item : items)
                    line += u' ' + quoted(item);
                write(line);
            });
}

void Trace::message(const QString& text)
{
    write(QStringLiteral("message ") + quoted(text));
}

void Trace::window(bool shown)
{
    write(shown ? QStringLiteral("window shown") : QStringLiteral("window away"));
}

std::unique_ptr<Trace> Trace::fromEnvironment(const core::Clock& clock, agent::Agent& agent)
{
    const QString path = qEnvironmentVariable("VELMORA_TRACE");
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    // Append keeps earlier runs' lines in the same file; on failure the program goes on untraced,
    // and only stderr says so.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "velmora: cannot write the trace to %s: %s\n", qPrintable(path),
                     qPrintable(file->errorString()));
        return nullptr;
    }
    return std::make_unique<Trace>(std::move(file), clock, agent);
}

QString Trace::quoted(const QString& text)
{
    QString result;
    // Room for the text and its two quotes; every escaped character adds one more. For example a"b
    // comes out as "a\"b", six characters.
    result.reserve(text.size() + 2);
    result += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            result += QStringLiteral("\\\\");
            break;
        case u'"':
            result += QStringLiteral("\\\"");
            break;
        case u'\n':
            result += QStringLiteral("\\n");
            break;
        case u'\r':
            result += QStringLiteral("\\r");
            break;
        case u'\t':
            result += QStringLiteral("\\t");
            break;
        default:
            result += c;
        }
    }
    result += u'"';
    return result;
}

void Trace::write(const QString& text)
{
    // The stamp is the clock's distance from m_start: with m_start 1000 and now 1120 the line
    // begins "120 ".
    const QByteArray line =
        (QString::number(m_clock.now() - m_start) + u' ' + text + u'\n').toUtf8();
    m_output->write(line);
    // Each line reaches the file at once: the trace must survive a program that is killed.
    if (auto* file = qobject_cast<QFile*>(m_output.get()))
        file->flush();
}

void Trace::onCall(const agent::Call& call)
{
    QString line = QStringLiteral("call ") + call.method;
    const bool unload = call.method == QLatin1String("Unload");
    if (unload) {
        // The character's own name says more than the ID every character is loaded under.
        const auto loaded = m_loaded.constFind(call.characterId);
        // An ID this trace never saw loaded, such as one loaded before it began, is written as the
        // ID itself.
        line += u' ' + quoted(loaded != m_loaded.cend() ? loaded->name : call.characterId);
    }
    for (const QVariant& value : call.arguments)
        line += u' ' + argument(value);
    // A returned request takes the next number; a call without one that failed shows the engine's
    // message instead, and a call with neither ends after its arguments.
    if (call.request)
        line += QStringLiteral(" -> #") + QString::number(number(call.request));
    else if (!call.error.isEmpty())
        line += QStringLiteral(" -> error ") + quoted(call.error);
    write(line);
    // A refused call changes nothing the trace follows: a failed Load connects nothing and a
    // failed Unload keeps the name.
    if (!call.error.isEmpty())
        return;

    if (unload) {
        if (const auto loaded = m_loaded.constFind(call.characterId); loaded != m_loaded.cend()) {
            // Cut here, so no end lines are written for that character's requests after its
            // Unload.
            disconnect(loaded->finished);
            m_loaded.erase(loaded);
        }
    } else if (call.method == QLatin1String("Load")) {
        // Its requests' ends are followed from now on.
        const agent::CharacterPtr character = m_agent.Characters().Character(call.characterId);
        Loaded& loaded = m_loaded[call.characterId];
        // m_loaded[] makes an empty entry on a first Load; on a repeated Load of the same ID the
        // old connection is cut first, so each end is written once, not once per Load.
        disconnect(loaded.finished);
        loaded.name = character->Name();
        loaded.finished =
            connect(character.get(), &agent::Character::requestFinished, this, &Trace::onFinished);
    }
}

QString Trace::argument(const QVariant& value) const
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return quoted(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
        return QString::number(value.toInt());
    default:
        break;
    }
    // A request argument, as a Stop's, is named by its number; null is written as none.
    if (value.canConvert<agent::RequestPtr>()) {
        const agent::RequestPtr request = value.value<agent::RequestPtr>();
        if (!request)
            return QStringLiteral("none");
        const auto found = m_numbers.constFind(request.get());
        // The address alone is not enough: an entry whose weak pointer is dead or points elsewhere
        // belongs to an earlier request at the same address, so this request has no number.
        if (found != m_numbers.cend() && found->request.lock() == request)
            return u'#' + QString::number(found->number);
        return QStringLiteral("#?"); // made before the trace started
    }
    return value.toString();
}

int Trace::number(const agent::RequestPtr& request)
{
    const int number = ++m_lastNumber;
    // A request is named by its number as long as someone holds it (a Stop may name it).
    if (m_numbers.size() >= m_pruneAt) {
        // Pruning runs only when the table reaches m_pruneAt, and sets the next threshold to twice
        // what survives, at least 64: with 64 entries and 10 alive, 54 go and the next prune is at
        // 64; with 40 alive, at 80.
        m_numbers.removeIf([](const auto& entry) { return entry.value().request.expired(); });
        m_pruneAt = std::max<qsizetype>(64, 2 * m_numbers.size());
    }
    m_numbers.insert(request.get(), {request, number});
    return number;
}

void Trace::onFinished(const agent::RequestPtr& request)
{
    if (!request)
        return;
    const auto found = m_numbers.constFind(request.get());
    // Requests without a number, and dead entries at a reused address, write no end line.
    if (found == m_numbers.cend() || found.value().request.lock() != request)
        return;
    write(QStringLiteral("end #") + QString::number(found.value().number) + u' ' +
          outcomeOf(request->status()));
}

} // namespace app
