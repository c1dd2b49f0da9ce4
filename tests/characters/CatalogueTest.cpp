// The catalogue: which files are listed and in which order, and where each display name
// comes from (stored settings, the description file, or the character's own name).
#include "characters/Catalogue.h"
#include "support/QuietEngine.h"

#include "agent/Agent.h"
#include "agent/EngineOptions.h"
#include "settings/SettingsStore.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>
#include <stdexcept>

using characters::Catalogue;

namespace {

struct Fixture
{
    Fixture() : store(QDir(env.configHome()).filePath(QStringLiteral("velmora/settings.reg")))
    {
        state.ProgramFolder = env.programFolder();
    }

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

    Catalogue scan() { return characters::scanCharacterFiles(state, agent, store); }

    testsupport::IsolatedEnvironment env;
    app::AssistantState state;
    agent::Agent agent{testsupport::quietEngine()};
    settings::SettingsStore store;
};

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void listing()
    {
        Fixture f;
        // Created in an order that is neither the sorted one nor the byte order.
        for (const char* name :
             {"charlie.acs", "Alpha.acs", "bravo.acs", "alpha2.acs", "Delta.acs", "echo.acs"})
            QVERIFY(testsupport::writeBytes(f.path(QString::fromLatin1(name)), "x"));
        // Not listed: hidden files and folders, folders named *.acs, other suffixes, and
        // upper-case suffixes (every reader builds the path as base name + ".acs").
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral(".hidden.acs")), "x"));
        QVERIFY(QDir().mkdir(f.path(QStringLiteral("folder.acs"))));
        QVERIFY(QDir().mkdir(f.path(QStringLiteral(".hidden-folder.acs"))));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("LOUD.ACS")), "x"));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("notes.acs.bak")), "x"));
        QVERIFY(testsupport::writeBytes(f.path(QStringLiteral("Alpha.txt")), "x"));
        QCOMPARE(characters::listCharacterFiles(f.env.programFolder()),
                 (QStringList{"Alpha.acs", "alpha2.acs", "bravo.acs", "charlie.acs", "Delta.acs",
                              "echo.acs"}));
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
        QCOMPARE(catalogue.DisplayName, QStringList{displayName});
        QCOMPARE(catalogue.CharacterName, QStringList{"Owl"});
        QCOMPARE(catalogue.FileBase, QStringList{"owl"});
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
        QCOMPARE(catalogue.FileBase, (QStringList{"One", "two", "Сова"}));
        QCOMPARE(catalogue.CharacterName, (QStringList{"Twin", "Twin", "Owl"}));
        QCOMPARE(catalogue.DisplayName, (QStringList{"Близнец", "Близнец", "Owl"}));

        // The scan leaves the last character's objects behind, unloaded: the identifier is free.
        QVERIFY(f.state.Character);
        QVERIFY(f.state.LastRequest);
        QVERIFY_THROWS_EXCEPTION(agent::AgentError, f.state.Character->Name());
        QCOMPARE(characters::readCharacterName(f.state, f.agent, f.path(QStringLiteral("One.acs"))),
                 QStringLiteral("Twin"));
    }

    void emptyFolder()
    {
        Fixture f;
        QCOMPARE(f.scan().size(), 0);
    }

    void errorsEndTheScan_data()
    {
        QTest::addColumn<QString>("broken"); // the file named in the message
        QTest::newRow("damaged character file") << "b.acs";
        QTest::newRow("unreadable description") << "a.txt";
    }

    void errorsEndTheScan()
    {
        QFETCH(QString, broken);
        Fixture f;
        QVERIFY(f.addCharacter(QStringLiteral("a.acs"), QStringLiteral("A")));
        QVERIFY(f.addCharacter(QStringLiteral("b.acs"), QStringLiteral("B")));
        if (broken.endsWith(QStringLiteral(".acs")))
            QVERIFY(testsupport::writeBytes(f.path(broken), "not a character"));
        else
            QVERIFY(QDir().mkdir(f.path(broken)));
        try {
            f.scan();
            QFAIL("the scan did not fail");
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(broken), qPrintable(message));
        }
    }
};

QTEST_MAIN(CatalogueTest)
#include "CatalogueTest.moc"
