// The settings operations: first run, the stored current character, the greeting, the start
// at login, per-character names and idle period, and the character's position.
#include "settings/Options.h"
#include "support/QuietEngine.h"

#include "agent/Agent.h"
#include "agent/EngineOptions.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <limits>

namespace {

// Program is the key for program-wide values. Each character has a subkey under it named by its
// CharacterName; OwlKey is the subkey for "Owl".
const QString Program = QStringLiteral("Software\\Velmora v2");
const QString OwlKey = QStringLiteral("Software\\Velmora v2\\Owl");

// Records what Options writes to the controls and serves what it reads from them. periodTextSets
// counts calls to setPeriodText, so a test can tell a field left alone from one set to the same
// text.
class FakeControls : public settings::OptionsControls
{
public:
    bool autostartChecked() const override { return autostart; }
    void setAutostartChecked(bool on) override { autostart = on; }
    QString greetingText() const override { return greeting; }
    void setGreetingText(const QString& text) override { greeting = text; }
    void setPeriodText(const QString& text) override
    {
        periodText = text;
        ++periodTextSets;
    }
    void selectCharacter(int index) override { selected = index; }
    QSize screenSize() const override { return screen; }

    bool autostart = false;
    // This is non-empty, so a test can see whether loading replaced the greeting.
    QString greeting = QStringLiteral("Greeting shown before");
    // "7" matches the IdlePeriod of 7 that loadCharacterOptions sets, so an untouched field stays
    // consistent.
    QString periodText = QStringLiteral("7");
    int periodTextSets = 0;
    int selected = -1;
    // The default screen gives the default position 1720, 880: 200 in from the right and bottom
    // edges.
    QSize screen{1920, 1080};
};

} // namespace

class OptionsTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Members are built in declaration order. env must come before store and autostart, which
        // take its config folder. options is handed state, catalogue, controls, store, autostart
        // and executable, which are all declared above it.
        Fixture()
            : store(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"))),
              autostart(env.configHome()),
              options(state, catalogue, controls, store, autostart, executable)
        {
            // Entries 1 and 2 share the CharacterName "Dot", so a stored "Dot" tests which
            // duplicate is chosen.
            catalogue.DisplayName = {QStringLiteral("Сова"), QStringLiteral("Точка"),
                                     QStringLiteral("Точка 2")};
            catalogue.CharacterName = {QStringLiteral("Owl"), QStringLiteral("Dot"),
                                       QStringLiteral("Dot")};
            catalogue.FileBase = {QStringLiteral("owl"), QStringLiteral("dot"),
                                  QStringLiteral("dot2")};
            state.ProgramFolder = env.programFolder();
            state.CurrentCharacter = QStringLiteral("Owl");
        }

        void writeSettings(const QByteArray& text)
        {
            QDir().mkpath(QFileInfo(store.filePath()).absolutePath());
            QVERIFY(testsupport::writeBytes(store.filePath(), text));
        }

        // Loads a small character so that positions can be set and read.
        void loadCharacter()
        {
            // Writes a small test character into the program folder, connects the agent and loads
            // it. state.Character then points at it, which savePosition and restorePosition need.
            const QString path = QDir(env.programFolder()).filePath(QStringLiteral("owl.acs"));
            QVERIFY(testsupport::writeTestCharacter(path));
            agent.SetConnected(true);
            state.LastRequest = agent.Characters().Load(app::CharacterId, path);
            state.Character = agent.Characters().Character(app::CharacterId);
        }

        testsupport::IsolatedEnvironment env;
        const QString executable = QStringLiteral("/opt/Velmora 2/velmora");
        app::AssistantState state;
        characters::Catalogue catalogue;
        FakeControls controls;
        settings::SettingsStore store;
        settings::Autostart autostart;
        settings::Options options;
        agent::Agent agent{testsupport::quietEngine()};
    };

private slots:
    void firstRun()
    {
        Fixture f;
        f.options.loadProgramSettings();
        QCOMPARE(f.controls.autostart, false);
        QCOMPARE(f.state.CurrentIndex, 0);
        QCOMPARE(f.state.CurrentCharacter, QStringLiteral("Owl"));
        QCOMPARE(f.controls.selected, 0);
        QCOMPARE(f.controls.greeting, QStringLiteral("Greeting shown before"));
        // With no settings file, loading only shows the defaults and leaves the index at 0.
        QVERIFY(!QFileInfo::exists(f.store.filePath())); // loading writes nothing

        f.loadCharacter();
        f.options.restorePosition();
        // The default position is 1920 - 200 and 1080 - 200.
        QCOMPARE(f.state.Character->Left(), 1720);
        QCOMPARE(f.state.Character->Top(), 880);
    }

    void storedCurrentCharacter_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("greeting");
        const QString before = QStringLiteral("Greeting shown before");
        // "Dot" matches entries 1 and 2. The expected index 2 shows the last match wins.
        QTest::newRow("second entry") << QByteArray("\"Текущий-персонаж\"=\"Dot\"") << 2
                                      << before; // the last entry of that name
        // A stored name missing from the catalogue falls back to entry 0 and leaves the greeting
        // as it was.
        QTest::newRow("file removed") << QByteArray("\"Текущий-персонаж\"=\"Gone\"") << 0 << before;
        // Name matching is case-sensitive.
        QTest::newRow("letter case differs")
            << QByteArray("\"Текущий-персонаж\"=\"dot\"") << 0 << before;
        QTest::newRow("wrong type")
            << QByteArray("\"Текущий-персонаж\"=dword:00000001") << 0 << before;
        // The greeting is shown exactly as stored, with the %ИМЯ-И% placeholder left in place.
        QTest::newRow("greeting") << QByteArray("\"Текст-приветствия\"=\"Я %ИМЯ-И%\"") << 0
                                  << QStringLiteral("Я %ИМЯ-И%");
        // A stored empty greeting is different from a missing one: it replaces the text shown
        // before.
        QTest::newRow("empty greeting")
            << QByteArray("\"Текст-приветствия\"=\"\"") << 0 << QString("");
        QTest::newRow("greeting of the wrong type")
            << QByteArray("\"Текст-приветствия\"=dword:00000001") << 0 << before;
    }

    void storedCurrentCharacter()
    {
        QFETCH(QByteArray, values);
        QFETCH(int, index);
        QFETCH(QString, greeting);
        Fixture f;
        f.writeSettings("[Software\\Velmora v2]\n" + values + "\n");
        f.options.loadProgramSettings();
        QCOMPARE(f.state.CurrentIndex, index);
        // The current name is taken from the catalogue at the chosen index, so a fallback also
        // resets it, to "Owl".
        QCOMPARE(f.state.CurrentCharacter, f.catalogue.CharacterName[index]);
        QCOMPARE(f.controls.selected, index);
        QCOMPARE(f.controls.greeting, greeting);
    }

    void saveOptions()
    {
        Fixture f;
        f.state.NominativeName = QStringLiteral("Сова");
        f.state.AccusativeName = QStringLiteral("Сову");
        f.state.IdlePeriod = 42;
        f.controls.greeting = QStringLiteral("Привет от %ИМЯ-В%");
        f.controls.autostart = true;
        // save() writes the greeting and the current character under Program, and the names and
        // period under the character's subkey. It then enables or disables autostart to match the
        // checkbox.
        f.options.save();

        QCOMPARE(f.store.readString(Program, QStringLiteral("Текст-приветствия")),
                 QStringLiteral("Привет от %ИМЯ-В%"));
        QCOMPARE(f.store.readString(Program, QStringLiteral("Текущий-персонаж")),
                 QStringLiteral("Owl"));
        QCOMPARE(f.store.readString(OwlKey, QStringLiteral("Имя-в-именительном")),
                 QStringLiteral("Сова"));
        QCOMPARE(f.store.readString(OwlKey, QStringLiteral("Имя-в-винительном")),
                 QStringLiteral("Сову"));
        QCOMPARE(f.store.readInteger(OwlKey, QStringLiteral("Без-простоя")), 42);
        // The autostart folder did not exist: it is created with the entry.
        QVERIFY(f.autostart.isEnabled());
        QFile entry(f.autostart.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The Exec line uses the executable handed to Options, quoted because of the space.
        QVERIFY(entry.readAll().contains("\nExec=\"/opt/Velmora 2/velmora\"\n"));

        f.controls.autostart = false;
        f.options.save();
        // With the box unchecked, save() removes the entry.
        QVERIFY(!QFileInfo::exists(f.autostart.entryPath()));

        // The next start shows what was saved.
        f.controls.greeting.clear();
        f.options.loadProgramSettings();
        QCOMPARE(f.controls.autostart, false);
        QCOMPARE(f.controls.greeting, QStringLiteral("Привет от %ИМЯ-В%"));
    }

    void loadCharacterOptions_data()
    {
        QTest::addColumn<QByteArray>("subkey"); // null: no subkey for the character
        QTest::addColumn<QString>("nominative");
        QTest::addColumn<QString>("accusative");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("periodText");
        const QByteArray names =
            "\"Имя-в-именительном\"=\"Сова\"\n\"Имя-в-винительном\"=\"Сову\"\n";
        // A character seen for the first time keeps the period shown before.
        QTest::newRow("no subkey") << QByteArray() << ""
                                   << "" << 7 << "7";
        // 0x1e is 30, and the period field shows the same number as text.
        QTest::newRow("everything") << names + "\"Без-простоя\"=dword:0000001e"
                                    << "Сова"
                                    << "Сову" << 30 << "30";
        // A period of 0 shows as an empty field rather than "0".
        QTest::newRow("period 0 shows empty") << names + "\"Без-простоя\"=dword:00000000"
                                              << "Сова"
                                              << "Сову" << 0 << "";
        // 0x3e7 is 999, the largest period these rows accept.
        QTest::newRow("period 999") << QByteArray("\"Без-простоя\"=dword:000003e7") << ""
                                    << "" << 999 << "999";
        // A present subkey without a period gives 0 and an empty field. This differs from a
        // missing subkey, where the previous 7 stays.
        QTest::newRow("no period") << names << "Сова"
                                   << "Сову" << 0 << "";
        QTest::newRow("empty subkey") << QByteArray("") << ""
                                      << "" << 0 << "";
        // Each name is read on its own. A missing nominative becomes empty even when the
        // accusative is present.
        QTest::newRow("only the accusative") << QByteArray("\"Имя-в-винительном\"=\"Сову\"") << ""
                                             << "Сову" << 0 << "";
        // Values that the period field could not hold, or of the wrong type, are missing.
        QTest::newRow("negative period") << QByteArray("\"Без-простоя\"=dword:fffffffb") << ""
                                         << "" << 0 << "";
        // 0x3e8 is 1000, one past 999. Like the negative row (0xfffffffb, that is -5), it reads as
        // missing and gives 0.
        QTest::newRow("period 1000") << QByteArray("\"Без-простоя\"=dword:000003e8") << ""
                                     << "" << 0 << "";
        QTest::newRow("period as text") << QByteArray("\"Без-простоя\"=\"30\"") << ""
                                        << "" << 0 << "";
        // Names stored as dwords are ignored and come out empty.
        QTest::newRow("names as numbers") << QByteArray("\"Имя-в-именительном\"=dword:00000001\n"
                                                        "\"Имя-в-винительном\"=dword:00000002")
                                          << ""
                                          << "" << 0 << "";
        // The first line never closes its quote, and the dword has ten hex digits instead of
        // eight. Neither value is read.
        QTest::newRow("damaged lines") << QByteArray("\"Имя-в-именительном\"=\"Сова\n"
                                                     "\"Без-простоя\"=dword:1e1e1e1e1e\n")
                                       << ""
                                       << "" << 0 << "";
    }

    void loadCharacterOptions()
    {
        QFETCH(QByteArray, subkey);
        QFETCH(QString, nominative);
        QFETCH(QString, accusative);
        QFETCH(int, period);
        QFETCH(QString, periodText);
        Fixture f;
        // Old names and a period are set first, so each row shows whether loading overwrote them.
        f.state.NominativeName = f.state.AccusativeName = QStringLiteral("Прежний");
        f.state.IdlePeriod = 7;
        QByteArray file = "[Software\\Velmora v2]\n\"Текущий-персонаж\"=\"Owl\"\n";
        if (!subkey.isNull())
            file += "[Software\\Velmora v2\\Owl]\n" + subkey + "\n";
        f.writeSettings(file);

        f.options.loadCharacterSettings();
        QCOMPARE(f.state.NominativeName, nominative);
        QCOMPARE(f.state.AccusativeName, accusative);
        QCOMPARE(f.state.IdlePeriod, period);
        QCOMPARE(f.controls.periodText, periodText);
        // The period field is set exactly once when the subkey exists, and never when it does not.
        QCOMPARE(f.controls.periodTextSets, subkey.isNull() ? 0 : 1);
    }

    void newCharacterInheritsThePeriod()
    {
        Fixture f;
        f.state.CurrentCharacter = QStringLiteral("Dot");
        f.state.IdlePeriod = 42;
        // "Dot" has no stored subkey, so the 42 already in state is kept.
        f.options.loadCharacterSettings();
        QCOMPARE(f.state.IdlePeriod, 42);
        f.options.save();
        // save() then writes the inherited period under the new character's own subkey.
        QCOMPARE(
            f.store.readInteger(Program + QStringLiteral("\\Dot"), QStringLiteral("Без-простоя")),
            42);
    }

    void savePosition_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("on screen") << 100 << 200;
        // Negative coordinates are stored as signed dwords and read back unchanged.
        QTest::newRow("negative, widened with the sign") << -400 << -1;
        // The extremes -32768 and 32767 must survive the round trip.
        QTest::newRow("16-bit limits")
            << int(std::numeric_limits<int16_t>::min()) << int(std::numeric_limits<int16_t>::max());
    }

    void savePosition()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        Fixture f;
        f.loadCharacter();
        f.state.Character->SetLeft(static_cast<int16_t>(left));
        f.state.Character->SetTop(static_cast<int16_t>(top));
        f.options.savePosition();
        QCOMPARE(f.store.readInteger(Program, QStringLiteral("X")), left);
        QCOMPARE(f.store.readInteger(Program, QStringLiteral("Y")), top);
    }

    void restorePosition_data()
    {
        QTest::addColumn<QByteArray>("values"); // under Software\Velmora v2; null: no key
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        const QSize fullHd(1920, 1080);
        // Without both X and Y as dwords, the position falls back to the default: no key, no
        // values, X only, and X stored as text all give 1720, 880.
        QTest::newRow("no key") << QByteArray() << fullHd << 1720 << 880;
        QTest::newRow("no values") << QByteArray("") << fullHd << 1720 << 880;
        QTest::newRow("X only") << QByteArray("\"X\"=dword:00000064") << fullHd << 1720 << 880;
        QTest::newRow("X as text")
            << QByteArray("\"X\"=\"100\"\n\"Y\"=dword:00000064") << fullHd << 1720 << 880;
        QTest::newRow("stored") << QByteArray("\"X\"=dword:00000064\n\"Y\"=dword:00000032")
                                << fullHd << 100 << 50;
        // Only the right and bottom edges are guarded.
        QTest::newRow("negative") << QByteArray("\"X\"=dword:fffffe70\n\"Y\"=dword:fffffff6")
                                  << fullHd << -400 << -10;
        // A coordinate at or past the screen size minus 100 is reset to the screen size minus 200.
        // Here X = 1820 ≥ 1820 becomes 1720, while Y = 979 < 980 is kept.
        QTest::newRow("at width - 100") << QByteArray("\"X\"=dword:0000071c\n\"Y\"=dword:000003d3")
                                        << fullHd << 1720 << 979; // 1820, 979
        // Y = 980 reaches 1080 - 100, so it becomes 880. X = 1819 stays.
        QTest::newRow("at height - 100") << QByteArray("\"X\"=dword:0000071b\n\"Y\"=dword:000003d4")
                                         << fullHd << 1819 << 880; // 1819, 980
        // On 800 × 600, X = 750 ≥ 700 becomes 600, and Y = 600 ≥ 500 becomes 400.
        QTest::newRow("beyond a small screen")
            << QByteArray("\"X\"=dword:000002ee\n\"Y\"=dword:00000258") << QSize(800, 600) << 600
            << 400; // 750, 600
        // Wider values are cut to 16 bits.
        QTest::newRow("cut to 16 bits")
            << QByteArray("\"X\"=dword:00010032\n\"Y\"=dword:fffeeed0") << fullHd << 50 << -4400;
        // Only the low 16 bits are kept, read as signed. In the row above, 0x00010032 keeps 0x0032
        // = 50, and 0xfffeeed0 keeps 0xeed0 = -4400. Here 0x9c40 = 40000 becomes 40000 - 65536 =
        // -25536. The edge check runs after the cut, because 40000 would otherwise have been reset
        // to 1720.
        QTest::newRow("16-bit wrap to negative")
            << QByteArray("\"X\"=dword:00009c40\n\"Y\"=dword:00000000") << fullHd << -25536 << 0;
    }

    void restorePosition()
    {
        QFETCH(QByteArray, values);
        QFETCH(QSize, screen);
        QFETCH(int, left);
        QFETCH(int, top);
        Fixture f;
        if (!values.isNull())
            f.writeSettings("[Software\\Velmora v2]\n" + values + "\n");
        // The screen size is read from the controls, so it has to be set before restorePosition().
        f.controls.screen = screen;
        f.loadCharacter();
        f.options.restorePosition();
        QCOMPARE(int(f.state.Character->Left()), left);
        QCOMPARE(int(f.state.Character->Top()), top);
    }
};

QTEST_MAIN(OptionsTest)
#include "OptionsTest.moc"
