// What the program keeps between runs: first run, the stored current character, the
// greeting, the start at login, per-character names and idle period, and the position.
#include "settings/StoredSettings.h"

#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <limits>

namespace {

// Key path under which the program stores its own values.
const QString Program = QStringLiteral("Software\\Velmora v2");
// Subkey holding the settings of the character Owl; each character's subkey is named after it.
const QString OwlKey = QStringLiteral("Software\\Velmora v2\\Owl");
// Dot appears twice, at indices 1 and 2, so loadProgram's choice between equal names can be
// checked.
const QStringList CharacterNames = {QStringLiteral("Owl"), QStringLiteral("Dot"),
                                    QStringLiteral("Dot")};

} // namespace

class StoredSettingsTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The members are built in declaration order: env comes first, so configHome is ready for
        // store's path, and settings is built from store, autostart and executable, all declared
        // before it.
        Fixture()
            : store(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"))),
              autostart(env.configHome()), settings(store, autostart, executable)
        {
        }

        // Writes raw text as the settings file, creating its folder first, so tests can read
        // content the program itself would never write.
        void writeSettings(const QByteArray& text)
        {
            QDir().mkpath(QFileInfo(store.filePath()).absolutePath());
            QVERIFY(testsupport::writeBytes(store.filePath(), text));
        }

        // Must stay the first member: the others take their paths from it in their initialisers.
        testsupport::IsolatedEnvironment env;
        const QString executable = QStringLiteral("/opt/Velmora 2/velmora");
        settings::SettingsStore store;
        settings::Autostart autostart;
        settings::StoredSettings settings;
    };

    // Settings as a save receives them: start at login as given, a greeting, Owl as the current
    // character, its two name forms, an idle period of 42, names marked as stored, and the
    // character's file.
    static settings::SavedSettings owlSettings(bool startAtLogin)
    {
        return {startAtLogin,
                QStringLiteral("Привет от %ИМЯ-В%"),
                QStringLiteral("Owl"),
                {QStringLiteral("Сова"), QStringLiteral("Сову")},
                42,
                true,
                QStringLiteral("/opt/Velmora 2/Owl.acs")};
    }

private slots:
    // With no settings file, every value takes its default and nothing is stored.
    void firstRun()
    {
        Fixture f;
        const settings::ProgramSettings loaded = f.settings.loadProgram(CharacterNames);
        QCOMPARE(loaded.startAtLogin, false);
        QCOMPARE(loaded.currentIndex, 0);
        QVERIFY(!loaded.greeting);
        QVERIFY(!f.settings.loadCharacter(QStringLiteral("Owl")));
        QVERIFY(!f.settings.storedPosition());
        // Loading must not create the settings file.
        QVERIFY(!QFileInfo::exists(f.store.filePath())); // loading writes nothing
    }

    // Each row is a set of values under the program key; index is the current character's expected
    // position in CharacterNames, and greeting the loaded text.
    void loadProgram_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("greeting");
        const QString before; // none stored
        // Dot is at both 1 and 2; the stored name picks the last entry, 2.
        QTest::newRow("second entry") << QByteArray("\"Текущий-персонаж\"=\"Dot\"") << 2
                                      << before; // the last entry of that name
        // A stored name with no matching character falls back to index 0.
        QTest::newRow("file removed") << QByteArray("\"Текущий-персонаж\"=\"Gone\"") << 0 << before;
        // Character names must match exactly: dot finds nothing, unlike key paths and value names,
        // which ignore case.
        QTest::newRow("letter case differs")
            << QByteArray("\"Текущий-персонаж\"=\"dot\"") << 0 << before;
        // A current character stored as a number reads as missing, so index 0.
        QTest::newRow("wrong type")
            << QByteArray("\"Текущий-персонаж\"=dword:00000001") << 0 << before;
        QTest::newRow("greeting") << QByteArray("\"Текст-приветствия\"=\"Я %ИМЯ-И%\"") << 0
                                  << QStringLiteral("Я %ИМЯ-И%");
        QTest::newRow("empty greeting")
            << QByteArray("\"Текст-приветствия\"=\"\"") << 0 << QString("");
        QTest::newRow("greeting of the wrong type")
            << QByteArray("\"Текст-приветствия\"=dword:00000001") << 0 << before;
    }

    // Puts the row's values under the program key and checks the index and greeting loadProgram
    // derives from them.
    void loadProgram()
    {
        QFETCH(QByteArray, values);
        QFETCH(int, index);
        QFETCH(QString, greeting);
        Fixture f;
        f.writeSettings("[Software\\Velmora v2]\n" + values + "\n");
        const settings::ProgramSettings loaded = f.settings.loadProgram(CharacterNames);
        QCOMPARE(loaded.currentIndex, index);
        QCOMPARE(loaded.greeting.value_or(QString()), greeting);
    }

    // A save writes the program values and the character's own subkey, and creates or removes the
    // autostart entry according to startAtLogin.
    void save()
    {
        Fixture f;
        f.settings.save(owlSettings(true));
        QCOMPARE(f.store.readString(Program, QStringLiteral("Текст-приветствия")),
                 QStringLiteral("Привет от %ИМЯ-В%"));
        QCOMPARE(f.store.readString(Program, QStringLiteral("Текущий-персонаж")),
                 QStringLiteral("Owl"));
        // storedCharacter gives the name and file together; an empty default is used when nothing
        // is stored, so the comparison fails instead of crashing.
        QCOMPARE(f.settings.storedCharacter().value_or(settings::StoredCharacter{}).file,
                 QStringLiteral("/opt/Velmora 2/Owl.acs"));
        QCOMPARE(f.store.readString(OwlKey, QStringLiteral("Имя-в-именительном")),
                 QStringLiteral("Сова"));
        QCOMPARE(f.store.readString(OwlKey, QStringLiteral("Имя-в-винительном")),
                 QStringLiteral("Сову"));
        QCOMPARE(f.store.readInteger(OwlKey, QStringLiteral("Без-простоя")), 42);
        // The autostart folder did not exist: it is created with the entry.
        QVERIFY(f.autostart.isEnabled());
        QFile entry(f.autostart.entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The Exec line quotes the executable path, since it holds a space.
        QVERIFY(entry.readAll().contains("\nExec=\"/opt/Velmora 2/velmora\"\n"));

        // Saving with start at login off removes the entry.
        f.settings.save(owlSettings(false));
        QVERIFY(!QFileInfo::exists(f.autostart.entryPath()));

        // The next start reads what was saved.
        const settings::ProgramSettings loaded = f.settings.loadProgram(CharacterNames);
        // The next start sees start at login off, because the entry was removed.
        QCOMPARE(loaded.startAtLogin, false);
        QCOMPARE(loaded.greeting.value_or(QString()), QStringLiteral("Привет от %ИМЯ-В%"));
        const auto owl = f.settings.loadCharacter(QStringLiteral("Owl"));
        QVERIFY(owl);
        QCOMPARE(owl->names,
                 (core::AssistantNames{QStringLiteral("Сова"), QStringLiteral("Сову")}));
        // The idle period read back is the 42 that was saved.
        QCOMPARE(owl->idlePeriod, std::optional<int>(42));
    }

    // The settings file and the autostart entry are saved independently: a part that cannot
    // be written says so in a message of its own, and the other part is saved all the same.
    void storedCharacter_data()
    {
        // Each row sets values under the program key; file is the character file that
        // storedCharacter should give, or empty when it should give nothing.
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("file"); // empty: none stored
        QTest::newRow("name and file")
            << QByteArray("\"Текущий-персонаж\"=\"Owl\"\n\"Файл-персонажа\"=\"/c/Owl.acs\"")
            << "/c/Owl.acs";
        // Only the name was stored, with no file, so nothing is returned.
        QTest::newRow("name alone, as earlier versions kept it")
            << QByteArray("\"Текущий-персонаж\"=\"Owl\"") << "";
        // A file with no character name is not enough either.
        QTest::newRow("file alone") << QByteArray("\"Файл-персонажа\"=\"/c/Owl.acs\"") << "";
        // An empty file string counts as no file.
        QTest::newRow("empty file")
            << QByteArray("\"Текущий-персонаж\"=\"Owl\"\n\"Файл-персонажа\"=\"\"") << "";
        QTest::newRow("file of the wrong type")
            << QByteArray("\"Текущий-персонаж\"=\"Owl\"\n\"Файл-персонажа\"=dword:00000001") << "";
    }

    // A character is stored only when both the name and a non-empty file string are present.
    void storedCharacter()
    {
        QFETCH(QByteArray, values);
        QFETCH(QString, file);
        Fixture f;
        f.writeSettings("[Software\\Velmora v2]\n" + values + "\n");
        const auto stored = f.settings.storedCharacter();
        QCOMPARE(stored.has_value(), !file.isEmpty());
        if (stored) {
            QCOMPARE(stored->name, QStringLiteral("Owl"));
            QCOMPARE(stored->file, file);
        }
    }

    // blocked says which folder path gets a plain file in the way; messages are the texts the save
    // must report, with {autostart} and {settings} standing for the folders; the two flags say
    // which part must still have been saved.
    void partsFailIndependently_data()
    {
        QTest::addColumn<QString>("blocked"); // what a file stands in the way of
        QTest::addColumn<bool>("greetingTooLong");
        QTest::addColumn<QStringList>("messages"); // with the folders as {autostart}, {settings}
        QTest::addColumn<bool>("fileSaved");
        QTest::addColumn<bool>("entrySaved");
        // Reports that the autostart folder could not be created because a file of that name
        // exists.
        const QString entryFailed = QStringLiteral(
            "Не удалось создать папку автозапуска «{autostart}»: такой файл уже есть.");
        const QString fileFailed = QStringLiteral("Не удалось сохранить настройки в файл "
                                                  "«{settings}/settings.reg»: не удалось создать "
                                                  "папку «{settings}» (такой файл уже есть).");
        // Reports a greeting too long to save, noting that the previous text was kept.
        const QString greetingFailed =
            QStringLiteral("Текст приветствия длиннее 100000 знаков не сохранён: сохранён "
                           "прежний текст.");
        QTest::newRow("autostart folder")
            << "autostart" << false << QStringList{entryFailed} << true << false;
        QTest::newRow("settings folder")
            << "velmora" << false << QStringList{fileFailed} << false << true;
        QTest::newRow("both") << "both" << false << QStringList{entryFailed, fileFailed} << false
                              << false;
        // An over-long greeting is refused, while the rest of the file and the entry are still
        // saved.
        QTest::newRow("greeting too long")
            << "" << true << QStringList{greetingFailed} << true << true;
    }

    void partsFailIndependently()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, greetingTooLong);
        QFETCH(QStringList, messages);
        QFETCH(bool, fileSaved);
        QFETCH(bool, entrySaved);
        Fixture f;
        const QString autostartFolder = QFileInfo(f.autostart.entryPath()).absolutePath();
        const QString settingsFolder = QFileInfo(f.store.filePath()).absolutePath();
        // A plain file at the autostart folder's path stops the folder from being created.
        if (blocked == u"autostart" || blocked == u"both")
            QVERIFY(testsupport::writeBytes(autostartFolder, "a file"));
        if (blocked == u"velmora" || blocked == u"both")
            QVERIFY(testsupport::writeBytes(settingsFolder, "a file"));
        // A first save stores the normal greeting, so the test can check that the refused one
        // leaves it in place.
        if (greetingTooLong)
            f.settings.save(owlSettings(false)); // the greeting kept afterwards

        settings::SavedSettings saved = owlSettings(true);
        saved.names.nominative = QStringLiteral("Филин");
        // One character over MaxGreetingLength.
        if (greetingTooLong)
            saved.greeting = QString(settings::MaxGreetingLength + 1, u'Ж');
        QStringList told;
        // SaveError carries every message from one save; a save that throws nothing leaves told
        // empty, which matches a row with no messages.
        try {
            f.settings.save(saved);
        } catch (const settings::SaveError& e) {
            told = e.messages();
        }
        // The placeholders are replaced with the real folders before the texts are compared.
        for (QString& message : messages) {
            message.replace(QStringLiteral("{autostart}"), autostartFolder);
            message.replace(QStringLiteral("{settings}"), settingsFolder);
        }
        QCOMPARE(told, messages);
        QCOMPARE(f.autostart.isEnabled(), entrySaved);
        const auto owl = f.settings.loadCharacter(QStringLiteral("Owl"));
        // The nominative was changed to Филин, so reading it back shows whether the settings file
        // was written.
        QCOMPARE(owl && owl->names.nominative == u"Филин", fileSaved);
        // When the greeting was refused, the one saved before is still stored.
        if (greetingTooLong)
            QCOMPARE(f.store.readString(Program, QStringLiteral("Текст-приветствия")),
                     QStringLiteral("Привет от %ИМЯ-В%"));
    }

    // An entry the user has not changed through the program is left as it is: the save made
    // at every start must not switch on an entry the desktop switched off, nor rewrite one.
    void entryLeftAsTheUserHasIt_data()
    {
        // Entries as the user or the desktop left them; enabled is the start-at-login state
        // loadProgram should read from each.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=/usr/bin/velmora\n";
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("switched off for GNOME") << head + "X-GNOME-Autostart-enabled=false\n"
                                                << false;
        // An extra key added by hand leaves the entry switched on.
        QTest::newRow("on, edited by the user") << head + "X-Delay=10\n" << true;
    }

    void entryLeftAsTheUserHasIt()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(f.autostart.entryPath()).absolutePath()));
        QVERIFY(testsupport::writeBytes(f.autostart.entryPath(), entry));
        // loadProgram reads the state from the entry, so Hidden=true and the GNOME switch count as
        // off.
        const bool startAtLogin = f.settings.loadProgram(CharacterNames).startAtLogin;
        QCOMPARE(startAtLogin, enabled);
        // Saving the state just read changes nothing, so the entry must stay byte for byte as it
        // was.
        f.settings.save(owlSettings(startAtLogin));
        QFile file(f.autostart.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), entry);
    }

    // A position whose save failed (a full disk) is written with the next save that works.
    void failedPositionIsSavedLater()
    {
        Fixture f;
        // A folder in the settings file's place makes the position save throw.
        QVERIFY(QDir().mkpath(f.store.filePath())); // a folder in the file's place
        QVERIFY_THROWS_EXCEPTION(settings::SaveError, f.settings.savePosition(300, 400));
        QVERIFY(QDir().rmdir(f.store.filePath()));
        // The next save that succeeds writes the position held back from the failed one.
        f.settings.save(owlSettings(false));
        QCOMPARE(f.settings.storedPosition(), std::optional<QPoint>(QPoint(300, 400)));
        // Written once: a later position replaces it.
        f.settings.savePosition(10, 20);
        f.settings.save(owlSettings(false));
        QCOMPARE(f.settings.storedPosition(), std::optional<QPoint>(QPoint(10, 20)));
    }

    // A position whose save failed, with no other save after it, is written at the run's end.
    void failedPositionIsSavedAtTheEnd()
    {
        Fixture f;
        f.settings.save(owlSettings(false));
        // The file is moved aside so a folder can take its place, then moved back, so the final
        // write starts from the saved content.
        QVERIFY(QFile::rename(f.store.filePath(), f.store.filePath() + QStringLiteral(".kept")));
        QVERIFY(QDir().mkpath(f.store.filePath())); // a folder in the file's place
        QVERIFY_THROWS_EXCEPTION(settings::SaveError, f.settings.savePosition(300, 400));
        QVERIFY(QDir().rmdir(f.store.filePath()));
        QVERIFY(QFile::rename(f.store.filePath() + QStringLiteral(".kept"), f.store.filePath()));
        // saveLeftovers writes the position held back from the failed save.
        f.settings.saveLeftovers();
        QCOMPARE(f.settings.storedPosition(), std::optional<QPoint>(QPoint(300, 400)));
        const auto owl = f.settings.loadCharacter(QStringLiteral("Owl"));
        // The pending position is added to the existing file, not written alone in its place.
        QVERIFY(owl); // the rest of the file kept
    }

    // Nothing a save writes is refused when read back: a period out of range is kept within it.
    void savedPeriodReadsBack_data()
    {
        // A saved period outside 0..999 is clamped before writing: -5 becomes 0 and 1000 becomes
        // 999, values loadCharacter accepts.
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("read");
        QTest::newRow("negative") << -5 << 0;
        QTest::newRow("above the range") << 1000 << 999;
        QTest::newRow("top of the range") << 999 << 999;
    }

    // Saves the row's idle period and checks what loadCharacter reads back.
    void savedPeriodReadsBack()
    {
        QFETCH(int, saved);
        Fixture f;
        settings::SavedSettings values = owlSettings(false);
        values.idlePeriod = saved;
        f.settings.save(values);
        const auto owl = f.settings.loadCharacter(QStringLiteral("Owl"));
        QVERIFY(owl);
        // Compares against the read column of the current row.
        QTEST(owl->idlePeriod.value_or(-1), "read");
    }

    // Names that stand in for unreadable ones are not written; those stored stay.
    void standInNamesAreNotStored()
    {
        // A first save stores the real names Сова and Сову.
        Fixture f;
        f.settings.save(owlSettings(false));
        settings::SavedSettings values = owlSettings(false);
        values.names = {QStringLiteral("Owl"), QStringLiteral("Owl")};
        // With namesStored false, the save leaves the stored names alone while still writing the
        // idle period.
        values.namesStored = false;
        values.idlePeriod = 7;
        f.settings.save(values);
        const auto owl = f.settings.loadCharacter(QStringLiteral("Owl"));
        QVERIFY(owl);
        QCOMPARE(owl->names,
                 (core::AssistantNames{QStringLiteral("Сова"), QStringLiteral("Сову")}));
        QCOMPARE(owl->idlePeriod, std::optional<int>(7));
    }

    // Each row is the content of Owl's subkey; a null array means no subkey at all. period -2
    // means loadCharacter returns nothing, -1 means settings without a period.
    void loadCharacter_data()
    {
        QTest::addColumn<QByteArray>("subkey"); // null: no subkey for the character
        QTest::addColumn<QString>("nominative");
        QTest::addColumn<QString>("accusative");
        QTest::addColumn<int>("period");
        const QByteArray names =
            "\"Имя-в-именительном\"=\"Сова\"\n\"Имя-в-винительном\"=\"Сову\"\n";
        // No subkey: no settings of its own (the period shown before stays, see the behaviour
        // tests). A period of -1 below: none stored, which switches the watchdog off.
        QTest::newRow("no subkey") << QByteArray() << ""
                                   << "" << -2;
        // 0x1e = 30.
        QTest::newRow("everything") << names + "\"Без-простоя\"=dword:0000001e"
                                    << "Сова"
                                    << "Сову" << 30;
        QTest::newRow("period 0") << names + "\"Без-простоя\"=dword:00000000"
                                  << "Сова"
                                  << "Сову" << 0;
        // 0x3e7 = 999, the highest period accepted.
        QTest::newRow("period 999") << QByteArray("\"Без-простоя\"=dword:000003e7") << ""
                                    << "" << 999;
        QTest::newRow("no period") << names << "Сова"
                                   << "Сову" << -1;
        // An empty but non-null array still writes the section line, so the character has settings
        // with every value missing.
        QTest::newRow("empty subkey") << QByteArray("") << ""
                                      << "" << -1;
        QTest::newRow("only the accusative") << QByteArray("\"Имя-в-винительном\"=\"Сову\"") << ""
                                             << "Сову" << -1;
        // Values that the period field could not hold, or of the wrong type, are missing.
        QTest::newRow("negative period") << QByteArray("\"Без-простоя\"=dword:fffffffb") << ""
                                         << "" << -1;
        // 0x3e8 = 1000, one above the range, so it reads as missing.
        QTest::newRow("period 1000") << QByteArray("\"Без-простоя\"=dword:000003e8") << ""
                                     << "" << -1;
        QTest::newRow("period as text") << QByteArray("\"Без-простоя\"=\"30\"") << ""
                                        << "" << -1;
        QTest::newRow("names as numbers") << QByteArray("\"Имя-в-именительном\"=dword:00000001\n"
                                                        "\"Имя-в-винительном\"=dword:00000002")
                                          << ""
                                          << "" << -1;
        // An unterminated string and a ten-digit dword are both dropped, but the section still
        // counts, so the character has settings.
        QTest::newRow("damaged lines") << QByteArray("\"Имя-в-именительном\"=\"Сова\n"
                                                     "\"Без-простоя\"=dword:1e1e1e1e1e\n")
                                       << ""
                                       << "" << -1;
    }

    void loadCharacter()
    {
        QFETCH(QByteArray, subkey);
        QFETCH(QString, nominative);
        QFETCH(QString, accusative);
        QFETCH(int, period); // -1: none stored; -2: no settings of its own at all
        Fixture f;
        QByteArray file = "[Software\\Velmora v2]\n\"Текущий-персонаж\"=\"Owl\"\n";
        // isNull, not isEmpty: an empty row must still produce the section line.
        if (!subkey.isNull())
            file += "[Software\\Velmora v2\\Owl]\n" + subkey + "\n";
        f.writeSettings(file);

        const auto loaded = f.settings.loadCharacter(QStringLiteral("Owl"));
        QCOMPARE(loaded.has_value(), period != -2);
        if (!loaded)
            return;
        QCOMPARE(loaded->names.nominative, nominative);
        QCOMPARE(loaded->names.accusative, accusative);
        // The row's period, with -1 standing for none stored.
        QCOMPARE(loaded->idlePeriod.value_or(-1), period);
    }

    // Positions are 16-bit signed numbers; each row passes left and top through savePosition and
    // reads them back as 32-bit integers.
    void savePosition_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("on screen") << 100 << 200;
        // Negative values are widened with the sign: -1 is stored as ffffffff, so the integer read
        // back is still -1.
        QTest::newRow("negative, widened with the sign") << -400 << -1;
        QTest::newRow("16-bit limits")
            << int(std::numeric_limits<int16_t>::min()) << int(std::numeric_limits<int16_t>::max());
    }

    // The int columns are narrowed to int16_t, the type savePosition is called with here.
    void savePosition()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        Fixture f;
        f.settings.savePosition(static_cast<int16_t>(left), static_cast<int16_t>(top));
        // The stored dword reads back as the same int value.
        QCOMPARE(f.store.readInteger(Program, QStringLiteral("X")), left);
        QCOMPARE(f.store.readInteger(Program, QStringLiteral("Y")), top);
    }

    // Each row is the content under the program key, with a null array meaning no section at all,
    // and position the expected result.
    void storedPosition_data()
    {
        // Where the character goes from here is the placement's business; these rows are
        // about reading the values back.
        QTest::addColumn<QByteArray>("values"); // under Software\Velmora v2; null: no key
        QTest::addColumn<std::optional<QPoint>>("position");
        const std::optional<QPoint> none;
        QTest::newRow("no key") << QByteArray() << none;
        QTest::newRow("no values") << QByteArray("") << none;
        // X alone is not a position; both coordinates must be present.
        QTest::newRow("X only") << QByteArray("\"X\"=dword:00000064") << none;
        // X stored as text makes the whole position missing, even though Y is good.
        QTest::newRow("X as text") << QByteArray("\"X\"=\"100\"\n\"Y\"=dword:00000064") << none;
        // 0x64 = 100 and 0x32 = 50.
        QTest::newRow("stored") << QByteArray("\"X\"=dword:00000064\n\"Y\"=dword:00000032")
                                << std::optional(QPoint(100, 50));
        // fffffe70 is -400 and fffffff6 is -10 read as signed 32 bits.
        QTest::newRow("negative") << QByteArray("\"X\"=dword:fffffe70\n\"Y\"=dword:fffffff6")
                                  << std::optional(QPoint(-400, -10));
        // Wider values are cut to 16 bits.
        QTest::newRow("cut to 16 bits") << QByteArray("\"X\"=dword:00010032\n\"Y\"=dword:fffeeed0")
                                        << std::optional(QPoint(50, -4400));
        // Only the low 16 bits count, as a signed number: 0x9c40 = 40000 becomes 40000 − 65536 =
        // -25536; in the row above, 0x00010032 keeps 0x0032 = 50, and 0xfffeeed0 keeps 0xeed0 =
        // 61136, i.e. −4400.
        QTest::newRow("16-bit wrap to negative")
            << QByteArray("\"X\"=dword:00009c40\n\"Y\"=dword:00000000")
            << std::optional(QPoint(-25536, 0));
    }

    void storedPosition()
    {
        QFETCH(QByteArray, values);
        QFETCH(std::optional<QPoint>, position);
        Fixture f;
        // For the no-key row no settings file is written at all.
        if (!values.isNull())
            f.writeSettings("[Software\\Velmora v2]\n" + values + "\n");
        QCOMPARE(f.settings.storedPosition(), position);
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(StoredSettingsTest)
#include "StoredSettingsTest.moc"
