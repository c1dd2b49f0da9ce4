// Taking a dropped character file into the user's characters folder: what each file would
// do (copy, replace, nothing, refusal), the copy itself, and errors that name the file and the
// folder and leave the folder as it was.

#include "characters/CharacterInstaller.h"

#include "characters/LoadFailureText.h"
#include "support/TestCharacters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Kind = characters::InstallPlan::Kind;
// Registers Kind with Qt's meta-type system, so the data rows can carry it through addColumn<Kind>
// and QFETCH(Kind, ...).
Q_DECLARE_METATYPE(Kind)

class CharacterInstallerTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before every row of every test, so each row gets a fresh temporary root
    // and no file from one row reaches the next.
    void init();
    void plan_data();
    void plan();
    void installCopiesWholeFilesOnly_data();
    void installCopiesWholeFilesOnly();
    void failuresNameTheFileAndLeaveTheFolder_data();
    void failuresNameTheFileAndLeaveTheFolder();

private:
    // Writes a test character with the given English name at path and returns path. It aborts the
    // whole run with qFatal rather than failing one row, since nothing after it can work without
    // the file.
    QString character(const QString& path, const QString& name);
    // Replacing the pointer in init destroys the previous QTemporaryDir, which removes that row's
    // files.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_sources; // where the dropped files come from
    QString m_folder;  // the user's characters folder, not made yet
};

namespace {

// Given to every installer; the failure reasons this file expects are Russian text.
constexpr uint16_t Russian = 0x0419;

// A file that cannot be opened reads as an empty array, so a missing target compares equal before
// and after planning.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the folder, hidden files too: a partial copy left behind shows here.
QStringList folderEntries(const QString& folder)
{
    // Sorted by name, so two listings of the same folder compare equal.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

void CharacterInstallerTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Only the sources folder is created here. The characters folder keeps just its path, so rows
    // can check who creates it.
    m_sources = m_root->filePath(QStringLiteral("downloads"));
    // Two levels sit under the root before the characters folder, so a copy into a folder not made
    // yet must create that whole chain.
    m_folder = m_root->filePath(QStringLiteral("data/velmora/characters"));
    QVERIFY(QDir().mkpath(m_sources));
}

QString CharacterInstallerTest::character(const QString& path, const QString& name)
{
    testsupport::TestCharacterRecipe recipe;
    recipe.englishName = name;
    if (!testsupport::writeTestCharacter(path, recipe))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void CharacterInstallerTest::plan_data()
{
    QTest::addColumn<QString>("dropped");  // "character" or "garbage" or "truncated"
    QTest::addColumn<QString>("inFolder"); // what the folder holds of the same name
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("reason");
    // Each row gives the planned kind and, for refusals only, the reason text; every other row
    // expects an empty reason.
    QTest::newRow("new character, no folder yet") << "character"
                                                  << "" << Kind::Copy << "";
    QTest::newRow("a file of the same name") << "character"
                                             << "other" << Kind::Replace << "";
    QTest::newRow("the folder's own file") << "character"
                                           << "itself" << Kind::AlreadyThere << "";
    // A link in the folder that points at the dropped file counts as the same file, so nothing is
    // copied.
    QTest::newRow("a link to it in the folder") << "character"
                                                << "link" << Kind::AlreadyThere << "";
    // The refusal reuses the wording for a character that fails to load, here for a bad signature.
    QTest::newRow("not a character file")
        << "garbage"
        << "" << Kind::Refused << characters::loadFailurePhrase(acs::ErrorCode::BadSignature);
    // A file cut to half its size is refused as out of bounds, and the Morgana file already in the
    // folder must stay as it was.
    QTest::newRow("cut short, the folder's file stays")
        << "truncated"
        << "other" << Kind::Refused << characters::loadFailurePhrase(acs::ErrorCode::OutOfBounds);
}

void CharacterInstallerTest::plan()
{
    QFETCH(QString, dropped);
    QFETCH(QString, inFolder);
    QFETCH(Kind, kind);
    QFETCH(QString, reason);
    const QString target = QDir(m_folder).filePath(QStringLiteral("Merlin.acs"));
    QString source = QDir(m_sources).filePath(QStringLiteral("Merlin.acs"));
    // A valid Merlin file is always written first. "garbage" then overwrites it with 4096 'x'
    // bytes and "truncated" halves its size, so every row still drops a file named Merlin.acs.
    character(source, QStringLiteral("Merlin"));
    if (dropped == u"garbage") {
        QVERIFY(testsupport::writeBytes(source, QByteArray(4096, 'x')));
    } else if (dropped == u"truncated") {
        QVERIFY(QFile(source).resize(QFileInfo(source).size() / 2));
    }
    // The folder is made only when a row puts something in it, so the last check can show that
    // planning never creates the folder.
    if (!inFolder.isEmpty())
        QVERIFY(QDir().mkpath(m_folder));
    if (inFolder == u"other") {
        character(target, QStringLiteral("Morgana"));
    } else if (inFolder == u"itself") {
        // The dropped file is moved into the folder, so the source and the target become the same
        // path.
        QVERIFY(QFile::rename(source, target));
        source = target;
    } else if (inFolder == u"link") {
        QVERIFY(QFile::link(source, target));
    }
    const QByteArray before = contents(target);

    const characters::CharacterInstaller installer(m_folder, Russian);
    const characters::InstallPlan plan = installer.plan(source);

    QCOMPARE(plan.kind, kind);
    QCOMPARE(plan.source, source);
    QCOMPARE(plan.target, target);
    // The name comes from the dropped file: in the "other" row the target holds Morgana, yet the
    // plan must still say Merlin.
    QCOMPARE(plan.characterName, kind == Kind::Refused ? QString() : QStringLiteral("Merlin"));
    QCOMPARE(plan.refusal.reason, reason);
    if (kind == Kind::Refused)
        QCOMPARE(plan.refusal.path, source);
    QCOMPARE(contents(target), before); // planning writes nothing
    QCOMPARE(QFileInfo::exists(m_folder), !inFolder.isEmpty());
}

void CharacterInstallerTest::installCopiesWholeFilesOnly_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("into a folder not made yet") << false;
    QTest::newRow("over a file of the same name") << true;
}

void CharacterInstallerTest::installCopiesWholeFilesOnly()
{
    QFETCH(bool, replacing);
    const QString source =
        character(QDir(m_sources).filePath(QStringLiteral("Merlin.acs")), QStringLiteral("Merlin"));
    if (replacing) {
        QVERIFY(QDir().mkpath(m_folder));
        // A different character at the target makes the content check after install prove that the
        // old file was overwritten.
        character(QDir(m_folder).filePath(QStringLiteral("Merlin.acs")), QStringLiteral("Morgana"));
    }
    const characters::CharacterInstaller installer(m_folder, Russian);
    const characters::InstallPlan plan = installer.plan(source);
    QCOMPARE(plan.kind, replacing ? Kind::Replace : Kind::Copy);

    installer.install(plan);

    // Exactly one entry means no temporary or backup file is left beside the copy.
    QCOMPARE(folderEntries(m_folder), QStringList{QStringLiteral("Merlin.acs")});
    QCOMPARE(contents(plan.target), contents(source));
    QVERIFY(QFileInfo::exists(source)); // copied, not moved
    // The source keeps its own path after the copy, so planning it again sees a different file of
    // the same name.
    QCOMPARE(installer.plan(source).kind, Kind::Replace);
}

void CharacterInstallerTest::failuresNameTheFileAndLeaveTheFolder_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the characters folder is a file") << "folder is a file"
                                                     << "часть пути — не папка";
    QTest::newRow("a folder where the file would go") << "folder at the target"
                                                      << "на этом месте папка";
    QTest::newRow("the dropped file has gone") << "source gone"
                                               << "нет такого файла или папки";
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "нет доступа";
}

void CharacterInstallerTest::failuresNameTheFileAndLeaveTheFolder()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const QString source =
        character(QDir(m_sources).filePath(QStringLiteral("Merlin.acs")), QStringLiteral("Merlin"));
    const QString target = QDir(m_folder).filePath(QStringLiteral("Merlin.acs"));
    const characters::CharacterInstaller installer(m_folder, Russian);
    // The plan is made before any fault is set up, so install has to cope with a filesystem that
    // changed after planning.
    const characters::InstallPlan plan = installer.plan(source);
    // Only the parent of the characters folder is created, leaving each fault free to decide what
    // stands at m_folder.
    QVERIFY(QDir().mkpath(QFileInfo(m_folder).absolutePath()));
    if (fault == u"folder is a file") {
        QVERIFY(testsupport::writeBytes(m_folder, "a file"));
    } else if (fault == u"folder at the target") {
        // mkpath makes the characters folder and also a folder at the very path the copy would
        // take.
        QVERIFY(QDir().mkpath(target));
    } else if (fault == u"source gone") {
        QVERIFY(QFile::remove(source));
    } else if (fault == u"read-only folder") {
        QVERIFY(QDir().mkpath(m_folder));
        // The owner keeps read and execute but loses write.
        QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner));
        if (QFileInfo(m_folder).isWritable())
            QSKIP("the user can write anywhere (root): the other rows fail the copy instead");
    }
    // When m_folder is not a directory (the "folder is a file" row), there is nothing to list and
    // nothing is compared afterwards.
    const QStringList before =
        QFileInfo(m_folder).isDir() ? folderEntries(m_folder) : QStringList();

    QString message;
    // If install throws nothing, message stays empty and the comparison below fails, showing the
    // expected text.
    try {
        installer.install(plan);
    } catch (const std::runtime_error& e) {
        message = QString::fromUtf8(e.what());
    }
    // Write permission is restored before any check can end the row early, so the read-only folder
    // cannot block the temporary directory's removal.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Each message names the source, then the folder, then the reason, each in guillemets, and
    // ends with a period.
    QCOMPARE(message, QStringLiteral("Не удалось скопировать персонажа из файла «%1» в папку "
                                     "«%2»: %3.")
                          .arg(source, m_folder, reason));
    if (QFileInfo(m_folder).isDir())
        QCOMPARE(folderEntries(m_folder), before); // no partial copy left behind
}

// Builds main around a QCoreApplication, which is enough because these tests need no GUI.
QTEST_GUILESS_MAIN(CharacterInstallerTest)
#include "CharacterInstallerTest.moc"
