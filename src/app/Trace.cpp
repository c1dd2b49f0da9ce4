#include "app/Trace.h"

#include "behaviour/Assistant.h"
#include "core/Names.h"

#include <QFile>
#include <cstdio>

namespace app {

namespace {

QString methodOf(agent::Request::Kind kind)
{
    switch (kind) {
    case agent::Request::Kind::Load:
        return QStringLiteral("Load");
    case agent::Request::Kind::Play:
        return QStringLiteral("Play");
    case agent::Request::Kind::Speak:
        return QStringLiteral("Speak");
    case agent::Request::Kind::Show:
        return QStringLiteral("Show");
    case agent::Request::Kind::Hide:
        return QStringLiteral("Hide");
    }
    return QStringLiteral("?");
}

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

Trace::Trace(std::unique_ptr<QIODevice> output, const agent::Clock& clock, agent::Agent& agent,
             QObject* parent)
    : QObject(parent), m_output(std::move(output)), m_clock(clock), m_agent(agent),
      m_start(clock.now())
{
    connect(&agent, &agent::Agent::Command, this, [this](const agent::UserInputPtr& input) {
        write(QStringLiteral("event Command ") + quoted(input ? input->Name : QString()));
    });
    connect(&agent, &agent::Agent::Hide, this, [this](const QString&, agent::HideCause cause) {
        write(QStringLiteral("event Hide ") + (cause == agent::HideCause::User
                                                   ? QStringLiteral("user")
                                                   : QStringLiteral("program")));
    });
    connect(&agent, &agent::Agent::Shown, this, [this] { write(QStringLiteral("event Shown")); });
    connect(&agent, &agent::Agent::DblClick, this, [this](const QString&, int button) {
        write(QStringLiteral("event DblClick ") + QString::number(button));
    });
    connect(&agent, &agent::Agent::DragComplete, this, [this] {
        QString where;
        if (m_character && m_assistant && m_assistant->hasCharacter() &&
            m_assistant->character() == m_character)
            where = u' ' + QString::number(m_character->Left()) + u' ' +
                    QString::number(m_character->Top());
        write(QStringLiteral("event DragComplete") + where);
    });
}

Trace::~Trace() = default;

void Trace::observe(behaviour::Assistant& assistant)
{
    m_assistant = &assistant;
    connect(&assistant, &behaviour::Assistant::namesChanged, this, [this] {
        noteUnloaded();
        follow(m_assistant->character());
    });
    connect(&assistant, &behaviour::Assistant::stateEntered, this, [this](const QString& name) {
        noteUnloaded();
        write(QStringLiteral("state ") + name);
    });
}

void Trace::message(const QString& text)
{
    write(QStringLiteral("message ") + quoted(text));
}

std::unique_ptr<Trace> Trace::fromEnvironment(const agent::Clock& clock, agent::Agent& agent)
{
    const QString path = qEnvironmentVariable("VELMORA_TRACE");
    if (path.isEmpty())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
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
    const QByteArray line =
        (QString::number(m_clock.now() - m_start) + u' ' + text + u'\n').toUtf8();
    m_output->write(line);
    // Each line reaches the file at once: the trace must survive a program that is killed.
    if (auto* file = qobject_cast<QFile*>(m_output.get()))
        file->flush();
}

void Trace::noteUnloaded()
{
    if (!m_character)
        return;
    const agent::Characters& loaded = m_agent.Characters();
    if (loaded.ids().contains(core::CharacterId) &&
        loaded.Character(core::CharacterId) == m_character)
        return;
    write(QStringLiteral("call Unload ") + quoted(m_characterName));
    disconnect(m_queued);
    disconnect(m_finished);
    m_character.reset();
    m_numbers.clear();
}

void Trace::follow(const agent::CharacterPtr& character)
{
    if (!character || character == m_character || !m_assistant->hasCharacter())
        return;
    disconnect(m_queued);
    disconnect(m_finished);
    m_numbers.clear();
    m_character = character;
    m_characterName = character->Name();
    // The load is the one request made before the character existed to be followed.
    if (const agent::RequestPtr& load = m_assistant->lastRequest();
        load && load->kind() == agent::Request::Kind::Load)
        write(call(load));
    m_queued = connect(character.get(), &agent::Character::requestQueued, this, &Trace::onQueued);
    m_finished =
        connect(character.get(), &agent::Character::requestFinished, this, &Trace::onFinished);
}

QString Trace::call(const agent::RequestPtr& request)
{
    const int number = ++m_lastNumber;
    if (!request->finished()) {
        // Requests taken off the queue unrun never finish: forget them once they are gone.
        if (m_numbers.size() >= 64)
            m_numbers.removeIf([](const auto& entry) { return entry.value().request.expired(); });
        m_numbers.insert(request.get(), {request, number});
    }
    return QStringLiteral("call ") + methodOf(request->kind()) + u' ' +
           quoted(request->argument()) + QStringLiteral(" -> #") + QString::number(number);
}

void Trace::onQueued(const agent::RequestPtr& request)
{
    if (request)
        write(call(request));
}

void Trace::onFinished(const agent::RequestPtr& request)
{
    if (!request)
        return;
    const auto found = m_numbers.constFind(request.get());
    if (found == m_numbers.cend() || found.value().request.lock() != request)
        return;
    const int number = found.value().number;
    m_numbers.erase(found);
    write(QStringLiteral("end #") + QString::number(number) + u' ' + outcomeOf(request->status()));
}

} // namespace app
