// The trace's lines, from a whole program on the real engine (offscreen, manual clock).

#include "app/Trace.h"

#include "agent/Agent.h"
#include "agent/CharacterEngine.h"
#include "agent/Placement.h"
#include "app/Program.h"
#include "core/Names.h"
#include "support/ProgramFixture.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"
#include "ui/SettingsWindow.h"

#include <QBuffer>
#include <QDir>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A program with two characters, cat (current on a first start) and owl, and a trace made
// before the program, as the program's main makes it.
struct TracedProgram
{
    TracedProgram()
    {
        testsupport::addCharacter(env, QStringLiteral("cat"), QStringLiteral("Cat"),
                                  "Кошка|Кошку\nShow|Hide|RestPose\nWave|Помахать \"%ИМЯ-И%\"\n");
        testsupport::addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"),
                                  "Сова|Сову\nShow|Hide|RestPose\n");
        fixture = std::make_unique<testsupport::ProgramFixture>(
            env, QStringList{QStringLiteral("true")}, [this](testsupport::ProgramFixture& f) {
                f.clock->advance(1234); // the trace counts from its own start
                auto device = std::make_unique<QBuffer>();
                device->open(QIODevice::WriteOnly);
                output = device.get();
                trace = std::make_unique<app::Trace>(std::move(device), *f.clock, f.agent);
            });
        trace->observe(fixture->assistant());
    }

    app::Program& program() { return *fixture->program; }
    agent::Agent& agent() { return fixture->agent; }
    core::ManualClock& clock() { return *fixture->clock; }
    agent::Character& character() { return *fixture->assistant().character(); }
    // Starts the program and lets start-up end.
    void start()
    {
        QVERIFY(program().start());
        clock().advance(3000);
    }

    // The lines written since the last call. The catalogue may read each name through a Load
    // and an Unload; such pairs are left out, and requests are numbered without them, so that
    // the lines do not depend on how names are read.
    QStringList takeLines()
    {
        const QString text = QString::fromUtf8(output->data().mid(m_read));
        m_read = output->data().size();
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QStringList result;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(QLatin1String(" call Load ")) && i + 1 < lines.size() &&
                lines[i + 1].contains(QLatin1String(" call Unload "))) {
                ++i;
                continue;
            }
            result << renumbered(lines[i]);
        }
        return result;
    }

    testsupport::IsolatedEnvironment env;
    QBuffer* output = nullptr;
    std::unique_ptr<app::Trace> trace; // outlives the program, as in the program's main
    std::unique_ptr<testsupport::ProgramFixture> fixture;

private:
    QString renumbered(QString line)
    {
        static const QRegularExpression number(QStringLiteral("#(\\d+)"));
        const QRegularExpressionMatch match = number.match(line);
        if (!match.hasMatch())
            return line;
        const int written = match.captured(1).toInt();
        if (!m_numbers.contains(written))
            m_numbers.insert(written, int(m_numbers.size()) + 1);
        return line.replace(match.capturedStart(1), match.capturedLength(1),
                            QString::number(m_numbers.value(written)));
    }

    qsizetype m_read = 0;
    QMap<int, int> m_numbers; // as written → counted without the catalogue's pairs
};

// The lines without their times, for comparing sequences.
QStringList withoutTimes(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines)
        result << line.section(u' ', 1);
    return result;
}

// Each of `expected` is in `lines`, in this order.
void verifyInOrder(const QStringList& lines, const QStringList& expected)
{
    qsizetype at = 0;
    for (const QString& line : expected) {
        at = lines.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral(" missing or out of order in:\n") +
                                     lines.join(u'\n')));
    }
}

} // namespace

class TraceTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void quotesTextArguments_data();
    void quotesTextArguments();
    void startUpCallsAsMadeWithTheirEnds();
    void shownOncePerShowing();
    void userEvents_data();
    void userEvents();
    void callsAndTheirErrors_data();
    void callsAndTheirErrors();
    void switchDepartsUnloadsLoadsAndShows();
    void closingEndsWithTheUnload();
    void fromEnvironment_data();
    void fromEnvironment();

private:
    QByteArray m_oldRuntime;
    std::unique_ptr<QTemporaryDir> m_runtime;
};

void TraceTest::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
}

void TraceTest::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    m_runtime.reset();
}

void TraceTest::quotesTextArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringLiteral("Think") << QStringLiteral("\"Think\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("cyrillic") << QStringLiteral("Привет, Сова!")
                              << QStringLiteral("\"Привет, Сова!\"");
    // A script of several lines stays on one line, and quotes cannot end it early.
    QTest::newRow("script") << QStringLiteral("Play(Think)\r\nSpeak(\"a\\b\")\t")
                            << QStringLiteral("\"Play(Think)\\r\\nSpeak(\\\"a\\\\b\\\")\\t\"");
}

void TraceTest::quotesTextArguments()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(app::Trace::quoted(text), line);
}

void TraceTest::startUpCallsAsMadeWithTheirEnds()
{
    TracedProgram p;
    p.start();
    // The window paints when the window system asks it to, here once events are processed:
    // only then is the character on the screen.
    QTRY_VERIFY(p.output->data().endsWith(" event Shown\n"));
    const QString cat = QDir(p.env.programFolder()).filePath(QStringLiteral("cat.acs"));
    const QSize screen = agent::currentDesktop().monitors.first().geometry.size();
    // Times count from the trace's start, not from the clock's; the appearance animation has
    // two frames of 100 ms; start-up ends on the first tick. The menu's captions have the
    // names in them. The chooser's items are listed as they are told to it.
    const QStringList expected = {
        QStringLiteral("0 call SetSpeechAloud true"),
        QStringLiteral("0 call SetSoundEffects true"),
        QStringLiteral("0 chooser \"Кошка\" \"Сова\""),
        QStringLiteral("0 call Load \"%1\" -> #1").arg(cat),
        QStringLiteral("0 call SetLeft %1").arg(screen.width() - 200),
        QStringLiteral("0 call SetTop %1").arg(screen.height() - 200),
        QStringLiteral("0 call Commands.RemoveAll"),
        QStringLiteral("0 call Commands.Add \"Wave\" \"Помахать \\\"Кошка\\\"\" false true true"),
        QStringLiteral("0 call Show \"fast\" -> #2"),
        QStringLiteral("0 call Play \"Show\" -> #3"),
        QStringLiteral("0 end #2 done"),
        QStringLiteral("200 end #3 done"),
        QStringLiteral("500 state started"),
        QStringLiteral("3000 event Shown")};
    QCOMPARE(p.takeLines(), expected);
}

void TraceTest::shownOncePerShowing()
{
    TracedProgram p;
    p.start();
    QTRY_VERIFY(p.output->data().endsWith(" event Shown\n"));
    p.takeLines();
    // Frames painted while it stays on the screen are not its appearance.
    p.character().Play(QStringLiteral("Wave"));
    for (int i = 0; i < 5; ++i) {
        p.clock().advance(100);
        QTest::qWait(10);
    }
    p.character().Hide(true);
    p.clock().advance(100);
    QTest::qWait(50);
    QVERIFY(!p.output->data().endsWith(" event Shown\n"));
    p.character().Show(true);
    p.clock().advance(100);
    QTRY_VERIFY(p.output->data().endsWith(" event Shown\n"));
    const QStringList lines = withoutTimes(p.takeLines());
    QCOMPARE(lines.count(QStringLiteral("event Shown")), 1);
    verifyInOrder(lines,
                  {QStringLiteral("call Hide \"fast\" -> #5"), QStringLiteral("event Hide program"),
                   QStringLiteral("call Show \"fast\" -> #6"), QStringLiteral("event Shown")});
}

enum class UserEvent
{
    Command,
    HiddenByUser,
    DoubleClick,
    Drag,
    Menu,
};
Q_DECLARE_METATYPE(UserEvent)

void TraceTest::userEvents_data()
{
    QTest::addColumn<UserEvent>("event");
    QTest::addColumn<QStringList>("lines");
    // A command's script is traced, then what it asks of the character: the last request
    // (the appearance animation, #3) stopped, then its own.
    QTest::newRow("command") << UserEvent::Command
                             << QStringList{QStringLiteral("event Command \"Wave\""),
                                            QStringLiteral("call Stop #3"),
                                            QStringLiteral("call Play \"Wave\" -> #4")};
    QTest::newRow("hidden by the user")
        << UserEvent::HiddenByUser
        << QStringList{QStringLiteral("event Hide user"), QStringLiteral("state closing")};
    QTest::newRow("double click") << UserEvent::DoubleClick
                                  << QStringList{QStringLiteral("event DblClick 1")};
    QTest::newRow("drag") << UserEvent::Drag
                          << QStringList{QStringLiteral("call SetLeft 300"),
                                         QStringLiteral("call SetTop 200"),
                                         QStringLiteral("event DragComplete 300 200")};
    // The captions as the menu shows them: the commands with the names put in, a separator,
    // the engine's own items.
    QTest::newRow("menu") << UserEvent::Menu
                          << QStringList{QStringLiteral(
                                 "event MenuShown \"Помахать \\\"Кошка\\\"\" - "
                                 "\"Озвучивать речь\" \"Звуковые эффекты\" \"Скрыть\"")};
}

void TraceTest::userEvents()
{
    QFETCH(UserEvent, event);
    QFETCH(QStringList, lines);
    TracedProgram p;
    p.start();
    p.takeLines();
    switch (event) {
    case UserEvent::Command:
        emit p.agent().Command(std::make_shared<agent::UserInput>(
            agent::UserInput{QStringLiteral("Wave"), core::CharacterId}));
        break;
    case UserEvent::HiddenByUser:
        emit p.agent().Hide(core::CharacterId, agent::HideCause::User);
        break;
    case UserEvent::DoubleClick:
        emit p.agent().DblClick(core::CharacterId, 1);
        break;
    case UserEvent::Drag:
        p.character().SetLeft(300);
        p.character().SetTop(200);
        emit p.agent().DragComplete(core::CharacterId);
        break;
    case UserEvent::Menu:
        p.character().engine().openMenu(QPoint(10, 10))->hide();
        break;
    }
    const QStringList written = p.takeLines();
    QVERIFY2(written.size() >= lines.size(), qPrintable(written.join(u'\n')));
    // Written when it happened: three seconds after the start.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(written[i], QStringLiteral("3000 ") + lines[i]);
}

enum class DirectCall
{
    UnknownAnimation,
    Speak,
    Hide,
    StopARequest,
    StopBeforeItRuns,
    StopNothing,
    AddCommand,
    SoundEffects,
    LoadTwice,
    UnloadUnknown,
    AfterUnload,
};
Q_DECLARE_METATYPE(DirectCall)

void TraceTest::callsAndTheirErrors_data()
{
    QTest::addColumn<DirectCall>("call");
    QTest::addColumn<QString>("line"); // the last line written
    QTest::newRow("unknown animation")
        << DirectCall::UnknownAnimation
        << QStringLiteral("call Play \"Fly\" -> error \"У персонажа «Cat» нет анимации «Fly»\"");
    QTest::newRow("speak") << DirectCall::Speak << QStringLiteral("call Speak \"Hi\" -> #4");
    QTest::newRow("hide") << DirectCall::Hide << QStringLiteral("call Hide \"\" -> #4");
    // A request is named by its number also once it has finished.
    QTest::newRow("stop a request") << DirectCall::StopARequest << QStringLiteral("call Stop #3");
    // Stopped while it waits for its turn, it ends all the same.
    QTest::newRow("stop a request before it runs")
        << DirectCall::StopBeforeItRuns << QStringLiteral("end #4 interrupted");
    QTest::newRow("stop nothing") << DirectCall::StopNothing << QStringLiteral("call Stop none");
    QTest::newRow("add a command")
        << DirectCall::AddCommand
        << QStringLiteral("call Commands.Add \"Think\" \"Думать\" true false true");
    QTest::newRow("sound effects")
        << DirectCall::SoundEffects << QStringLiteral("call SetSoundEffects false");
    QTest::newRow("load twice") << DirectCall::LoadTwice
                                << QStringLiteral("call Load \"owl.acs\" -> error "
                                                  "\"Персонаж с идентификатором «Tavrix» уже "
                                                  "загружен\"");
    QTest::newRow("unload unknown") << DirectCall::UnloadUnknown
                                    << QStringLiteral("call Unload \"nobody\" -> error \"Персонаж "
                                                      "с идентификатором «nobody» не загружен\"");
    QTest::newRow("after unload")
        << DirectCall::AfterUnload
        << QStringLiteral(
               "call SetLeft 5 -> error \"Персонаж выгружен, обращение к нему невозможно\"");
}

void TraceTest::callsAndTheirErrors()
{
    QFETCH(DirectCall, call);
    QFETCH(QString, line);
    TracedProgram p;
    p.start();
    p.takeLines();
    agent::Characters& characters = p.agent().Characters();
    const agent::CharacterPtr character = characters.Character(core::CharacterId);
    try {
        switch (call) {
        case DirectCall::UnknownAnimation:
            character->Play(QStringLiteral("Fly"));
            break;
        case DirectCall::Speak:
            character->Speak(QStringLiteral("Hi"));
            break;
        case DirectCall::Hide:
            character->Hide(false);
            break;
        case DirectCall::StopARequest:
            character->Stop(p.program().assistant().lastRequest());
            break;
        case DirectCall::StopBeforeItRuns:
            character->Stop(character->Play(QStringLiteral("Wave")));
            p.clock().runDue();
            break;
        case DirectCall::StopNothing:
            character->Stop(nullptr);
            break;
        case DirectCall::AddCommand:
            character->Commands().Add(QStringLiteral("Think"), QStringLiteral("Думать"), true,
                                      false, true);
            break;
        case DirectCall::SoundEffects:
            p.agent().SetSoundEffects(false);
            break;
        case DirectCall::LoadTwice:
            characters.Load(core::CharacterId, QStringLiteral("owl.acs"));
            break;
        case DirectCall::UnloadUnknown:
            characters.Unload(QStringLiteral("nobody"));
            break;
        case DirectCall::AfterUnload:
            characters.Unload(core::CharacterId);
            character->SetLeft(5);
            break;
        }
    } catch (const agent::AgentError&) {
        // The error goes on to the caller after the trace has its line.
    }
    const QStringList lines = withoutTimes(p.takeLines());
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), line);
}

void TraceTest::switchDepartsUnloadsLoadsAndShows()
{
    TracedProgram p;
    p.start();
    p.takeLines();
    emit p.program().window().characterChosen(1);
    p.clock().advance(5000);
    const QStringList lines = withoutTimes(p.takeLines());
    const QString owl = QDir(p.env.programFolder()).filePath(QStringLiteral("owl.acs"));
    // Each in this order, with the numbers going on from the first character's.
    verifyInOrder(
        lines,
        {QStringLiteral("state switching"), QStringLiteral("state departing"),
         QStringLiteral("call Stop #3"), QStringLiteral("call Play \"Hide\" -> #4"),
         QStringLiteral("call Hide \"fast\" -> #5"), QStringLiteral("call Unload \"Cat\""),
         QStringLiteral("call Load \"%1\" -> #6").arg(owl),
         QStringLiteral("call Commands.RemoveAll"), QStringLiteral("call Show \"fast\" -> #7"),
         QStringLiteral("call Play \"Show\" -> #8"), QStringLiteral("state running")});
    // The departing character's requests still report their ends, the new one's too.
    for (const QString& end : {QStringLiteral("end #4 done"), QStringLiteral("end #8 done")})
        QVERIFY2(lines.contains(end), qPrintable(end));
}

void TraceTest::closingEndsWithTheUnload()
{
    TracedProgram p;
    p.start();
    p.takeLines();
    emit p.program().window().dismissRequested();
    p.clock().advance(5000);
    const QStringList lines = withoutTimes(p.takeLines());
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines.first(), QStringLiteral("state closing"));
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("call Unload \"Cat\""),
                                                       QStringLiteral("state finished")}));
}

void TraceTest::fromEnvironment_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("file"); // in a temporary folder
    QTest::addColumn<bool>("traced");
    QTest::newRow("not set") << false << QString() << false;
    QTest::newRow("a file") << true << QStringLiteral("trace.txt") << true;
    QTest::newRow("cannot be opened") << true << QStringLiteral("missing/trace.txt") << false;
}

void TraceTest::fromEnvironment()
{
    QFETCH(bool, set);
    QFETCH(QString, file);
    QFETCH(bool, traced);
    QTemporaryDir folder;
    const QString path = folder.filePath(file);
    // Lines of an earlier run stay: the trace appends.
    if (traced)
        QVERIFY(testsupport::writeBytes(path, "1 state started\n"));
    const QByteArray old = qgetenv("VELMORA_TRACE");
    if (set)
        qputenv("VELMORA_TRACE", path.toUtf8());
    else
        qunsetenv("VELMORA_TRACE");
    {
        TracedProgram p;
        const auto trace = app::Trace::fromEnvironment(p.clock(), p.agent());
        QCOMPARE(trace != nullptr, traced);
        if (trace)
            trace->observe(p.program().assistant());
        QVERIFY(p.program().start());
        p.clock().advance(1000);
    }
    qputenv("VELMORA_TRACE", old);
    if (traced) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        QVERIFY(text.startsWith("1 state started\n0 call "));
        QVERIFY(text.contains("\n0 call Load \""));
        QVERIFY(text.contains("\n500 state started\n"));
    }
}

QTEST_MAIN(TraceTest)
#include "TraceTest.moc"
