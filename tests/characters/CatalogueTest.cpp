// The catalogue: which files are listed and in which order, and where each display name
// comes from (stored settings, the description file, or the character's own name).
#include "characters/Catalogue.h"

#include "acs/CharacterFile.h"
#include "acs/Error.h"
#include "agent/Agent.h"
#include "agent/Engine.h"
#include "agent/EngineOptions.h"
#include "characters/FolderWatch.h"
#include "characters/LoadFailureText.h"
#include "core/Names.h"
#include "settings/SettingsStore.h"
#include "support/QuietEngine.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

using characters::Catalogue;

namespace {

// The character's own name as the engine gives it once the file is loaded: the scan's quick
// read must agree with it.
QString nameAsLoaded(agent::Agent& agent, const QString& path)
{
    agent.Characters().Load(core::CharacterId, path);
    QString name = agent.Characters().Character(core::CharacterId)->Name();
    agent.Characters().Unload(core::CharacterId);
    return name;
}

QStringList column(const Catalogue& catalogue, QString characters::CatalogueEntry::*field)
{
    QStringList values;
    for (const characters::CatalogueEntry& entry : catalogue)
        values << entry.*field;
    return values;
}

QStringList shownNames(const Catalogue& c)
{
    return column(c, &characters::CatalogueEntry::displayName);
}
QStringList characterNames(const Catalogue& c)
{
    return column(c, &characters::CatalogueEntry::characterName);
}
QStringList fileBases(const Catalogue& c)
{
    return column(c, &characters::CatalogueEntry::fileBase);
}

struct Fixture
{
    Fixture() : store(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg"))) {}

    QString path(const QString& fileName) const
    {
        return QDir(env.programFolder()).filePath(fileName);
    }

    bool addCharacter(const QString& fileName, const QString& characterName)
    {
        testsupport::TestCharacterRecipe recipe;
        recipe.englishName = characterName;
        return testsupport::writeTestCharacter(path(fileName), recipe);
    }

    characters::CatalogueScan scanWithProblems()
    {
        return characters::scanCharacterFiles({env.programFolder()}, agent.engine().languageId(),
                                              store);
    }
    Catalogue scan() { return scanWithProblems().entries; }

    testsupport::IsolatedEnvironment env;
    agent::Agent agent{testsupport::quietEngine()};
    settings::SettingsStore store;
};

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    // The chooser's order depends on the user's locale; these tests read as a Russian user's.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void listing()
    {
        Fixture f;
        // Created in an order that is neither the sorted one nor the byte order.
        for (const char* name :
             {"charlie.acs", "Alpha.acs", "bravo.acs", "alpha2.acs", "Delta.acs", "echo.acs"})
            QVERIFY(testsupport::writeBytes(f.path(QString::fromLatin1(name)), "x"));
        // Not listed: hidden files and folders, folders named *.acs, other suffixes. The
        // suffix counts in any letter case; the file keeps its real name.
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral(".hidden.acs")), "x"));
        QVERIFY(QDir().mkdir(f.path(QStringLiteral("folder.acs"))));
        QVERIFY(QDir().mkdir(f.path(QStringLiteral(".hidden-folder.acs"))));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("LOUD.ACS")), "x"));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("notes.acs.bak")), "x"));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("Alpha.txt")), "x"));
        QCOMPARE(characters::listCharacterFiles(f.env.programFolder()),
                 (QStringList{"Alpha.acs", "alpha2.acs", "bravo.acs", "charlie.acs", "Delta.acs",
                              "echo.acs", "LOUD.ACS"}));
    }

    void displayNames_data()
    {
        QTest::addColumn<QByteArray>("subkey");      // null: no subkey for the character
        QTest::addColumn<QByteArray>("description"); // null: no description file
        QTest::addColumn<QString>("displayName");
        const QByteArray owl = QStringLiteral("Сова|Сову\nShow|Hide").toUtf8();
        QTest::newRow("nothing") << QByteArray() << QByteArray() << "Owl";
        QTest::newRow("description") << QByteArray() << owl << "Сова";
        QTest::newRow("description in Windows-1251")
            << QByteArray() << QByteArray("\xD1\xEE\xE2\xE0|\xD1\xEE\xE2\xF3\r\n") << "Сова";
        QTest::newRow("name kept untrimmed") << QByteArray() << QByteArray(" Сова |x") << " Сова ";
        QTest::newRow("description starting with a bar")
            << QByteArray() << QByteArray("|Сову") << "Owl";
        QTest::newRow("blank name") << QByteArray() << QByteArray(" \t|Сову") << "Owl";
        QTest::newRow("empty description") << QByteArray() << QByteArray("") << "Owl";
        QTest::newRow("stored name")
            << QByteArray("\"Имя-в-именительном\"=\"Филин\"") << owl << "Филин";
        // A subkey without a stored name: the description file is not consulted.
        QTest::newRow("subkey without a name")
            << QByteArray("\"Без-простоя\"=dword:00000005") << owl << "Owl";
        QTest::newRow("stored name of the wrong type")
            << QByteArray("\"Имя-в-именительном\"=dword:00000001") << owl << "Owl";
    }

    void displayNames()
    {
        QFETCH(QByteArray, subkey);
        QFETCH(QByteArray, description);
        QFETCH(QString, displayName);
        Fixture f;
        QVERIFY(f.addCharacter(QStringLiteral("owl.acs"), QStringLiteral("Owl")));
        if (!description.isNull())
            QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("owl.txt")), description));
        if (!subkey.isNull()) {
            QDir().mkpath(QFileInfo(f.store.filePath()).absolutePath());
            QVERIFY(testsupport::writeBytes(f.store.filePath(),
                                            "[Software\\Velmora v2\\Owl]\n" + subkey + "\n"));
        }
        const Catalogue catalogue = f.scan();
        QCOMPARE(catalogue.size(), 1);
        QCOMPARE(shownNames(catalogue), QStringList{displayName});
        QCOMPARE(characterNames(catalogue), QStringList{"Owl"});
        QCOMPARE(fileBases(catalogue), QStringList{"owl"});
    }

    void columnsFollowTheSortedFiles()
    {
        Fixture f;
        QVERIFY(f.addCharacter(QStringLiteral("two.acs"), QStringLiteral("Twin")));
        QVERIFY(f.addCharacter(QStringLiteral("One.acs"), QStringLiteral("Twin")));
        QVERIFY(f.addCharacter(QStringLiteral("Сова.acs"), QStringLiteral("Owl")));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("two.txt")), "Второй|Второго"));
        // Both files report the same character: they share its subkey.
        f.store.writeString(QStringLiteral("Software\\Velmora v2\\Twin"),
                            QStringLiteral("Имя-в-именительном"), QStringLiteral("Близнец"));
        const Catalogue catalogue = f.scan();
        QCOMPARE(fileBases(catalogue), (QStringList{"One", "two", "Сова"}));
        QCOMPARE(characterNames(catalogue), (QStringList{"Twin", "Twin", "Owl"}));
        QCOMPARE(shownNames(catalogue), (QStringList{"Близнец", "Близнец", "Owl"}));

        // The scan leaves no character loaded: the identifier is free.
        QVERIFY(f.agent.Characters().ids().isEmpty());
        QCOMPARE(nameAsLoaded(f.agent, f.path(QStringLiteral("One.acs"))), QStringLiteral("Twin"));
    }

    // The program folder's characters, then the user's; on a clash of character names the
    // program folder's file wins. Each side is "file=Name,..." ; "-" for a missing folder.
    void userFolderAfterTheProgramFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("files"); // the catalogue's files, folder/base
        QTest::newRow("no user folder") << "owl=Owl"
                                        << "-" << QStringList{"program/owl"};
        QTest::newRow("user characters join, by shown name")
            << "owl=Owl"
            << "zeta=Zeta,cat=Cat" << QStringList{"program/owl", "user/cat", "user/zeta"};
        QTest::newRow("a clash keeps the program folder's")
            << "owl=Owl"
            << "a-owl=Owl,cat=Cat" << QStringList{"program/owl", "user/cat"};
        QTest::newRow("only the user's") << ""
                                         << "cat=Cat" << QStringList{"user/cat"};
        QTest::newRow("two user files of one character both stay")
            << ""
            << "a=Cat,b=Cat" << QStringList{"user/a", "user/b"};
    }

    void userFolderAfterTheProgramFolder()
    {
        QFETCH(QString, program);
        QFETCH(QString, user);
        QFETCH(QStringList, files);
        Fixture f;
        const QString userFolder = f.env.userCharacterFolder();
        const auto add = [](const QString& folder, const QString& list) {
            for (const QString& item : list.split(u',', Qt::SkipEmptyParts)) {
                testsupport::TestCharacterRecipe recipe;
                recipe.englishName = item.section(u'=', 1);
                QVERIFY(testsupport::writeTestCharacter(
                    QDir(folder).filePath(item.section(u'=', 0, 0) + QStringLiteral(".acs")),
                    recipe));
            }
        };
        add(f.env.programFolder(), program);
        if (user != u"-") {
            QVERIFY(QDir().mkpath(userFolder));
            add(userFolder, user);
            // Each user character's description file lies beside it, in the user's folder.
            for (const QString& item : user.split(u','))
                QVERIFY(testsupport::writeBytes(
                    QDir(userFolder).filePath(item.section(u'=', 0, 0) + QStringLiteral(".txt")),
                    "U-" + item.section(u'=', 0, 0).toUtf8() + "|x"));
        }
        QCOMPARE(characters::userCharacterFolder(), userFolder); // from XDG_DATA_HOME
        const Catalogue catalogue =
            characters::scanCharacterFiles({f.env.programFolder(), userFolder},
                                           f.agent.engine().languageId(), f.store)
                .entries;
        QStringList seen;
        for (const characters::CatalogueEntry& entry : catalogue) {
            const QString folder = QFileInfo(entry.characterFile).absolutePath();
            const bool fromUser = folder == userFolder;
            seen << (fromUser ? QStringLiteral("user/") : QStringLiteral("program/")) +
                        entry.fileBase;
            QCOMPARE(entry.displayName.startsWith(QStringLiteral("U-")), fromUser);
        }
        QCOMPARE(seen, files);
    }

    // Each item is "file=Name" or "file=Name=shown name" (from a description file).
    void chooserOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("by shown name, not by file name")
            << QStringList{"a=Zeta", "b=Alpha", "c=Mike"} << QStringList{"Alpha", "Mike", "Zeta"};
        QTest::newRow("ignoring case") << QStringList{"a=charlie", "b=Bravo", "c=alpha"}
                                       << QStringList{"alpha", "Bravo", "charlie"};
        QTest::newRow("Cyrillic in the alphabet's order")
            << QStringList{"a=A=Жук", "b=B=Ёж", "c=C=Еда", "d=D=Арбуз"}
            << QStringList{"Арбуз", "Еда", "Ёж", "Жук"};
        QTest::newRow("Cyrillic before Latin")
            << QStringList{"a=Owl", "b=B=Сова", "c=Cat"} << QStringList{"Сова", "Cat", "Owl"};
        QTest::newRow("numbers by value")
            << QStringList{"a=A=Марина 10", "b=B=Марина 2"} << QStringList{"Марина 2", "Марина 10"};
        QTest::newRow("the same name: the file's name in brackets")
            << QStringList{"Marina2=M2=Марина", "Owl=Owl", "Marina=M1=Марина", "Marina3=M3=Марина"}
            << QStringList{"Марина (Marina)", "Марина (Marina2)", "Марина (Marina3)", "Owl"};
        QTest::newRow("one character in two files")
            << QStringList{"b=Twin", "a=Twin"} << QStringList{"Twin (a)", "Twin (b)"};
    }

    void chooserOrder()
    {
        QFETCH(QStringList, files);
        Fixture f;
        for (const QString& file : files) {
            const QStringList parts = file.split(u'=');
            QVERIFY(f.addCharacter(parts[0] + QStringLiteral(".acs"), parts[1]));
            if (parts.size() > 2)
                QVERIFY(testsupport::writeBytes(f.path(parts[0] + QStringLiteral(".txt")),
                                                parts[2].toUtf8() + "|x"));
        }
        QTEST(characters::displayNames(f.scan()), "items");
    }

    void emptyFolder()
    {
        Fixture f;
        QCOMPARE(f.scan().size(), 0);
    }

    // A file that cannot be used is left out with its reason; the others stay.
    void unusableFilesAreLeftOut_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("named"); // in the one problem; empty: no problem
        QTest::newRow("damaged character file") << "b.acs" << QStringList{"a", "c"} << "b.acs";
        QTest::newRow("empty character file") << "b.acs" << QStringList{"a", "c"} << "b.acs";
        QTest::newRow("a folder named like a description file is none")
            << "a.txt" << QStringList{"a", "b", "c"} << "";
    }

    void unusableFilesAreLeftOut()
    {
        QFETCH(QString, broken);
        QFETCH(QStringList, listed);
        QFETCH(QString, named);
        Fixture f;
        QVERIFY(f.addCharacter(QStringLiteral("a.acs"), QStringLiteral("A")));
        QVERIFY(f.addCharacter(QStringLiteral("b.acs"), QStringLiteral("B")));
        QVERIFY(f.addCharacter(QStringLiteral("c.acs"), QStringLiteral("C")));
        if (QTest::currentDataTag() == QByteArrayView("empty character file"))
            QVERIFY(testsupport::writeBytes(f.path(broken), ""));
        else if (broken.endsWith(QStringLiteral(".acs")))
            QVERIFY(testsupport::writeBytes(f.path(broken), "not a character"));
        else
            QVERIFY(QDir().mkdir(f.path(broken)));
        const characters::CatalogueScan scan = f.scanWithProblems();
        QCOMPARE(fileBases(scan.entries), listed);
        QVERIFY(scan.problems.isEmpty());
        QCOMPARE(scan.refused.size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty()) {
            const characters::RefusedFile& refused = scan.refused[0];
            QCOMPARE(refused.path, f.path(broken));
            // The reason in Russian for the user, the format's own words for the log.
            try {
                static_cast<void>(
                    acs::CharacterFile::open(QFileInfo(f.path(broken)).filesystemFilePath()));
                QFAIL("the broken file opened");
            } catch (const acs::Error& e) {
                QCOMPARE(refused.reason, characters::loadFailurePhrase(e.code()));
                QCOMPARE(refused.detail, QString::fromUtf8(e.what()));
            }
        }
        QVERIFY(f.agent.Characters().ids().isEmpty());
    }

    // A file whose name is not UTF-8 (Latin-1 "Chéri", as an old archive leaves it) cannot be
    // opened by name: it is named in a problem, never passed over in silence. Hidden files
    // and folders with such names are left out as their UTF-8 namesakes are.
    void foreignFileNamesAreNamed()
    {
        Fixture f;
        QVERIFY(f.addCharacter(QStringLiteral("a.acs"), QStringLiteral("A")));
        const std::filesystem::path folder = QFileInfo(f.env.programFolder()).filesystemFilePath();
        std::ofstream(folder / "Ch\xe9ri.ACS") << "any";
        std::ofstream(folder / ".hidden \xff.acs") << "any";
        std::filesystem::create_directory(folder / "folder \xff.acs");
        std::ofstream(folder / "notes \xff.txt") << "any";
        const characters::CatalogueScan scan = f.scanWithProblems();
        QCOMPARE(fileBases(scan.entries), QStringList{"a"});
        QCOMPARE(scan.problems,
                 QStringList{QStringLiteral("Не удалось загрузить персонажа из файла «%1»: в "
                                            "имени файла есть байты не в кодировке UTF-8, "
                                            "переименуйте его.")
                                 .arg(f.path(QStringLiteral("Ch\uFFFDri.ACS")))});
    }

    // The character's own name in the engine's language, as loading the file gives it.
    void namesInTheEngineLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("English") << 0x0409 << "Owl";
        QTest::newRow("Russian") << 0x0419 << "Сова";
        QTest::newRow("Ukrainian, not in the file: English") << 0x0422 << "Owl";
    }

    void namesInTheEngineLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, name);
        Fixture f;
        testsupport::TestCharacterRecipe recipe;
        recipe.englishName = QStringLiteral("Owl");
        recipe.russianName = QStringLiteral("Сова");
        QVERIFY(testsupport::writeTestCharacter(f.path(QStringLiteral("owl.acs")), recipe));
        agent::Agent agent{
            testsupport::quietEngine(std::make_shared<core::ManualClock>(), uint16_t(language))};
        const Catalogue catalogue =
            characters::scanCharacterFiles({f.env.programFolder()}, agent.engine().languageId(),
                                           f.store)
                .entries;
        QCOMPARE(characterNames(catalogue), QStringList{name});
        QCOMPARE(nameAsLoaded(agent, f.path(QStringLiteral("owl.acs"))), name);
    }

    // The description file is found whatever the case of either suffix; the real names stay.
    void suffixesInAnyCase_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("description");
        QTest::newRow("upper-case character") << "OWL.ACS"
                                              << "OWL.txt";
        QTest::newRow("mixed case both") << "Owl.Acs"
                                         << "Owl.TXT";
        QTest::newRow("exact name preferred") << "owl.acs"
                                              << "owl.txt";
        QTest::newRow("Cyrillic name in other letters") << "Сова.acs"
                                                        << "СОВА.TXT";
    }

    void suffixesInAnyCase()
    {
        QFETCH(QString, character);
        QFETCH(QString, description);
        Fixture f;
        QVERIFY(f.addCharacter(character, QStringLiteral("Owl")));
        QVERIFY(testsupport::writeBytes(f.path(description), "Сова|Сову\n"));
        const Catalogue catalogue = f.scan();
        QCOMPARE(catalogue.size(), 1);
        QCOMPARE(catalogue[0].characterFile, f.path(character));
        QCOMPARE(catalogue[0].descriptionFile(), f.path(description));
        QCOMPARE(catalogue[0].displayName, QStringLiteral("Сова"));
    }

    // Without the exact spelling, one fixed choice among the others: the first in code order.
    void descriptionAmongCaseVariants()
    {
        Fixture f;
        QVERIFY(f.addCharacter(QStringLiteral("owl.acs"), QStringLiteral("Owl")));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("Owl.txt")), "Вторая|Вторую"));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("OWL.txt")), "Первая|Первую"));
        const Catalogue catalogue = f.scan();
        QCOMPARE(catalogue.size(), 1);
        QCOMPARE(catalogue[0].displayName, QStringLiteral("Первая"));
        QCOMPARE(catalogue[0].descriptionFile(), f.path(QStringLiteral("OWL.txt")));
    }

    // The user's characters folder is usually made after the program has started: making it
    // and then dropping a file into it are both noticed, each burst answered once. Other files
    // in the folder, such as a trace written there, are let pass.
    void folderWatchFollowsAFolderMadeLater()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QDir parent(home.path());
        const QDir folder(home.filePath(QStringLiteral("velmora/characters")));
        core::ManualClock clock;
        characters::FolderWatch watch(clock);
        QSignalSpy settled(&watch, &characters::FolderWatch::settled);
        watch.watch({folder.path()}, {});

        const struct
        {
            std::function<bool()> change;
            int settles;
        } steps[] = {
            {[&] { return parent.mkdir(QStringLiteral("velmora")); }, 0},
            {[&] { return parent.mkdir(QStringLiteral("velmora/characters")); }, 0},
            {[&] { return testsupport::writeBytes(folder.filePath("owl.acs"), "x"); }, 1},
            {[&] { return testsupport::writeBytes(folder.filePath("Owl.TXT"), "x"); }, 1},
            {[&] { return testsupport::writeBytes(folder.filePath("trace.log"), "x"); }, 0},
        };
        for (const auto& step : steps) {
            QVERIFY(step.change());
            // Waits for the system's report of the change, not for time to pass.
            QTRY_VERIFY(clock.pendingCount() > 0);
            clock.advance(characters::FolderWatch::QuietMs - 1);
            QCOMPARE(settled.size(), 0);
            clock.advance(1);
            QCOMPARE(settled.size(), step.settles);
            settled.clear();
        }
    }
};

QTEST_MAIN(CatalogueTest)
#include "CatalogueTest.moc"
