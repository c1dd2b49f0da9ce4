// The trace's lines, from a whole program on the real engine (offscreen, manual clock).

#include "app/Trace.h"

#include "agent/Agent.h"
#include "app/Program.h"
#include "core/ErrorGuard.h"
#include "core/Names.h"
#include "support/QuietEngine.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"
#include "ui/SettingsWindow.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A program with two characters, cat (current on a first start) and owl, and a trace.
struct TracedProgram
{
    TracedProgram()
        : clock(std::make_shared<agent::ManualClock>()),
          agent(testsupport::quietEngine(clock, 0x0419))
    {
        add(QStringLiteral("cat"), QStringLiteral("Cat"),
            "Кошка|Кошку\nShow|Hide|RestPose\nWave|Помахать \"%ИМЯ-И%\"\n");
        add(QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\nShow|Hide|RestPose\n");
        core::setErrorReporter([this](const QString& message, std::function<void()> afterClose) {
            messages << message;
            if (afterClose)
                afterClose();
        });
        app::ProgramOptions options;
        options.programFolder = env.programFolder();
        options.executablePath = QDir(env.programFolder()).filePath(QStringLiteral("velmora"));
        options.agent = &agent;
        options.clock = clock.get();
        options.watchSessionEnd = false;
        options.coin = [] { return 0; };
        clock->advance(1234); // the trace counts from its own start
        auto device = std::make_unique<QBuffer>();
        device->open(QIODevice::WriteOnly);
        output = device.get();
        trace = std::make_unique<app::Trace>(std::move(device), *clock, agent);
        program = std::make_unique<app::Program>(options);
        trace->observe(program->assistant());
    }
    ~TracedProgram() { core::setErrorReporter({}); }

    void add(const QString& base, const QString& name, const QByteArray& description)
    {
        testsupport::TestCharacterRecipe recipe;
        recipe.englishName = name;
        QVERIFY(testsupport::writeTestCharacter(
            QDir(env.programFolder()).filePath(base + QStringLiteral(".acs")), recipe));
        QVERIFY(testsupport::writeBytes(
            QDir(env.programFolder()).filePath(base + QStringLiteral(".txt")), description));
    }

    // The lines written since the last call.
    QStringList takeLines()
    {
        const QString text = QString::fromUtf8(output->data().mid(m_read));
        m_read = output->data().size();
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

    testsupport::IsolatedEnvironment env;
    std::shared_ptr<agent::ManualClock> clock;
    agent::Agent agent;
    QStringList messages;
    QBuffer* output = nullptr;
    std::unique_ptr<app::Trace> trace;
    std::unique_ptr<app::Program> program;

private:
    qsizetype m_read = 0;
};

// The lines without their times, for comparing sequences.
QStringList withoutTimes(const QStringList& lines)
{
    QStringList result;
    for (const QString& line : lines)
        result << line.section(u' ', 1);
    return result;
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
    void startUpCallsNumberedWithTheirEnds();
    void userEvents_data();
    void userEvents();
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

void TraceTest::startUpCallsNumberedWithTheirEnds()
{
    TracedProgram p;
    QVERIFY(p.program->start());
    p.clock->advance(3000);
    // The window paints when the window system asks it to, here once events are processed:
    // only then is the character on the screen.
    QTRY_VERIFY(p.output->data().endsWith(" event Shown\n"));
    const QString cat = QDir(p.env.programFolder()).filePath(QStringLiteral("cat.acs"));
    // Times count from the trace's start, not from the clock's; the appearance animation has
    // two frames of 100 ms; start-up ends on the first tick.
    const QStringList expected = {QStringLiteral("0 call Load \"%1\" -> #1").arg(cat),
                                  QStringLiteral("0 call Show \"fast\" -> #2"),
                                  QStringLiteral("0 call Play \"Show\" -> #3"),
                                  QStringLiteral("0 end #2 done"),
                                  QStringLiteral("200 end #3 done"),
                                  QStringLiteral("500 state started"),
                                  QStringLiteral("3000 event Shown")};
    QCOMPARE(p.takeLines(), expected);
}

enum class UserEvent
{
    Command,
    HiddenByUser,
    DoubleClick,
    Drag,
};
Q_DECLARE_METATYPE(UserEvent)

void TraceTest::userEvents_data()
{
    QTest::addColumn<UserEvent>("event");
    QTest::addColumn<QStringList>("lines");
    // A command's script is traced, then what it asks of the character.
    QTest::newRow("command") << UserEvent::Command
                             << QStringList{QStringLiteral("event Command \"Wave\""),
                                            QStringLiteral("call Play \"Wave\" -> #4")};
    QTest::newRow("hidden by the user")
        << UserEvent::HiddenByUser
        << QStringList{QStringLiteral("event Hide user"), QStringLiteral("state closing")};
    QTest::newRow("double click") << UserEvent::DoubleClick
                                  << QStringList{QStringLiteral("event DblClick 1")};
    QTest::newRow("drag") << UserEvent::Drag
                          << QStringList{QStringLiteral("event DragComplete 300 200")};
}

void TraceTest::userEvents()
{
    QFETCH(UserEvent, event);
    QFETCH(QStringList, lines);
    TracedProgram p;
    QVERIFY(p.program->start());
    p.clock->advance(3000);
    p.takeLines();
    switch (event) {
    case UserEvent::Command:
        emit p.agent.Command(std::make_shared<agent::UserInput>(
            agent::UserInput{QStringLiteral("Wave"), core::CharacterId}));
        break;
    case UserEvent::HiddenByUser:
        emit p.agent.Hide(core::CharacterId, agent::HideCause::User);
        break;
    case UserEvent::DoubleClick:
        emit p.agent.DblClick(core::CharacterId, 1, 0, 5, 6);
        break;
    case UserEvent::Drag:
        p.program->assistant().character()->SetLeft(300);
        p.program->assistant().character()->SetTop(200);
        emit p.agent.DragComplete(core::CharacterId, 1, 0, 5, 6);
        break;
    }
    const QStringList written = p.takeLines();
    QVERIFY2(written.size() >= lines.size(), qPrintable(written.join(u'\n')));
    // Written when it happened: three seconds after the start.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(written[i], QStringLiteral("3000 ") + lines[i]);
}

void TraceTest::switchDepartsUnloadsLoadsAndShows()
{
    TracedProgram p;
    QVERIFY(p.program->start());
    p.clock->advance(3000);
    p.takeLines();
    emit p.program->window().characterChosen(1);
    p.clock->advance(5000);
    const QStringList lines = withoutTimes(p.takeLines());
    const QString owl = QDir(p.env.programFolder()).filePath(QStringLiteral("owl.acs"));
    // Each in this order, with the numbers going on from the first character's.
    const QStringList expected = {QStringLiteral("state switching"),
                                  QStringLiteral("state departing"),
                                  QStringLiteral("call Play \"Hide\" -> #4"),
                                  QStringLiteral("call Hide \"fast\" -> #5"),
                                  QStringLiteral("call Unload \"Cat\""),
                                  QStringLiteral("call Load \"%1\" -> #6").arg(owl),
                                  QStringLiteral("call Show \"fast\" -> #7"),
                                  QStringLiteral("call Play \"Show\" -> #8"),
                                  QStringLiteral("state running")};
    qsizetype at = 0;
    for (const QString& line : expected) {
        at = lines.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral(" missing or out of order in:\n") +
                                     lines.join(u'\n')));
    }
    // The departing character's requests still report their ends, the new one's too.
    for (const QString& end : {QStringLiteral("end #4 done"), QStringLiteral("end #8 done")})
        QVERIFY2(lines.contains(end), qPrintable(end));
}

void TraceTest::closingEndsWithTheUnload()
{
    TracedProgram p;
    QVERIFY(p.program->start());
    p.clock->advance(3000);
    p.takeLines();
    emit p.program->window().dismissRequested();
    p.clock->advance(5000);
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
        const auto trace = app::Trace::fromEnvironment(*p.clock, p.agent);
        QCOMPARE(trace != nullptr, traced);
        if (trace)
            trace->observe(p.program->assistant());
        QVERIFY(p.program->start());
        p.clock->advance(1000);
    }
    qputenv("VELMORA_TRACE", old);
    if (traced) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        QVERIFY(text.startsWith("1 state started\n0 call Load "));
        QVERIFY(text.contains("\n500 state started\n"));
    }
}

QTEST_MAIN(TraceTest)
#include "TraceTest.moc"
