// Character files dropped onto the settings window (anywhere on it, its fields too) or onto the
// character: checked, copied into the user's characters folder with a question before a file
// is replaced, then offered, and switched to through the assistant. The whole program on the
// real engine (offscreen, manual clock); the questions are answered by the test.

#include "agent/Agent.h"
#include "agent/CharacterEngine.h"
#include "agent/CharacterWindow.h"
#include "app/Program.h"
#include "characters/Catalogue.h"
#include "support/ProgramFixture.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"
#include "ui/SettingsWindow.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <variant>

using testsupport::addCharacter;
using testsupport::ProgramFixture;

// Runs the whole program against a temporary runtime folder that is set up again for each test
// function.
class CharacterDropTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void droppedCharactersAreTakenIn_data();
    void droppedCharactersAreTakenIn();

private:
    // Replaces XDG_RUNTIME_DIR for the duration of one test function.
    std::unique_ptr<QTemporaryDir> m_runtime;
    // The variable's earlier value, put back in cleanup.
    QByteArray m_oldRuntime;
};

namespace {

// "file.acs=Name" writes a character named Name; "file.acs=!" bytes no character file holds.
void writeFile(const QString& folder, const QString& entry)
{
    // Text before the first '=' is the file name; everything after it is the character's name or
    // "!".
    const QString file = entry.section(u'=', 0, 0);
    const QString name = entry.section(u'=', 1);
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(file);
    if (name == u"!") {
        // 4096 bytes of 'x', which the program must refuse as not a character file.
        QVERIFY(testsupport::writeBytes(path, QByteArray(4096, 'x')));
        return;
    }
    testsupport::TestCharacterRecipe recipe;
    recipe.englishName = name;
    QVERIFY(testsupport::writeTestCharacter(path, recipe));
}

// The user's characters folder as "file.acs=Name", each file read for its character's name.
QStringList folderContents(const QString& folder)
{
    QStringList found;
    // Sorted by name and including hidden files, so the listing fully describes the folder for
    // comparison.
    for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const auto name = characters::readCharacterFileName(QDir(folder).filePath(file), 0x0419);
        // Any result that is not a name is written as "!", the same mark writeFile uses for a
        // non-character file.
        found << file + u'=' +
                     (std::holds_alternative<QString>(name) ? std::get<QString>(name)
                                                            : QStringLiteral("!"));
    }
    return found;
}

void sendDrop(QObject* target, QWidget* window, const QStringList& files)
{
    // Sends a drag-enter and then a drop at the window's centre, each of which must be accepted as
    // a copy even though a move is also allowed.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    data.setText(files.join(u'\n')); // as file managers add
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction); // never a move: the user's file stays
}

} // namespace

// Each test function starts with a fresh runtime folder; the old variable is kept for cleanup.
void CharacterDropTest::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
}

void CharacterDropTest::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    m_runtime.reset();
}

void CharacterDropTest::droppedCharactersAreTakenIn_data()
{
    // The row's target chooses which widget receives the drop.
    QTest::addColumn<QString>("target");     // window, greeting, period or character
    QTest::addColumn<QStringList>("before"); // the user's folder; empty: not made yet
    // Dropped from elsewhere; "user:file.acs" drops the user folder's own file.
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("messages"); // "%1" stands for where the drops come from
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("stored"); // names stored by earlier runs: "Lynx=Рысь"

    const QString offerMerlin = QStringLiteral("Переключиться на персонажа «Merlin»?");
    const QString replaceMerlin =
        QStringLiteral("В папке персонажей уже есть файл «merlin.acs». Заменить его?");
    const QStringList merlin{QStringLiteral("merlin.acs=Merlin")};
    // The user's folder does not exist yet, so taking the drop must create it before copying.
    QTest::newRow("a new character: the folder made, copied, offered, switched to")
        << "window" << QStringList() << merlin << QList<bool>{true} << QStringList{offerMerlin}
        << QStringList() << merlin << "Merlin" << QStringList();
    // Declining the offer leaves the file copied and the cat as the current character.
    QTest::newRow("the offer declined: copied, the character stays")
        << "window" << QStringList() << merlin << QList<bool>{false} << QStringList{offerMerlin}
        << QStringList() << merlin << "Cat" << QStringList();
    QTest::newRow("onto the character")
        << "character" << QStringList() << merlin << QList<bool>{true} << QStringList{offerMerlin}
        << QStringList() << merlin << "Merlin" << QStringList();
    // Drops onto the greeting field must not type the file paths into it; this is checked after
    // the drop.
    QTest::newRow("onto the greeting: not typed into it")
        << "greeting" << QStringList() << merlin << QList<bool>{true} << QStringList{offerMerlin}
        << QStringList() << merlin << "Merlin" << QStringList();
    QTest::newRow("onto the idle period field")
        << "period" << QStringList() << merlin << QList<bool>{false} << QStringList{offerMerlin}
        << QStringList() << merlin << "Cat" << QStringList();
    // A file that is no character is neither copied nor asked about: only a message names it.
    QTest::newRow("not a character file: refused as at start-up, not copied")
        << "window" << QStringList() << QStringList{QStringLiteral("junk.acs=!")} << QList<bool>()
        << QStringList()
        << QStringList{QStringLiteral("Не удалось загрузить персонажа из файла «%1/junk.acs»: "
                                      "это не файл персонажа.")}
        << QStringList() << "Cat" << QStringList();
    // The folder's merlin.acs holds Morgana: the first answer agrees to replace it and the second
    // accepts the offer.
    QTest::newRow("replacing asked and agreed")
        << "window" << QStringList{QStringLiteral("merlin.acs=Morgana")} << merlin
        << QList<bool>{true, true} << QStringList{replaceMerlin, offerMerlin} << QStringList()
        << merlin << "Merlin" << QStringList();
    // Declining the replacement consumes the only answer; the old file stays and no offer follows.
    QTest::newRow("replacing declined: the folder's file stays, nothing offered")
        << "window" << QStringList{QStringLiteral("merlin.acs=Morgana")} << merlin
        << QList<bool>{false} << QStringList{replaceMerlin} << QStringList()
        << QStringList{QStringLiteral("merlin.acs=Morgana")} << "Cat" << QStringList();
    // anna.acs is asked about because it exists, bella.acs is new and not asked about, junk.acs is
    // refused; only Bella, the last usable file, is offered.
    QTest::newRow("several: a question per replacement, one offer of the last usable one")
        << "window" << QStringList{QStringLiteral("anna.acs=Alice")}
        << QStringList{QStringLiteral("anna.acs=Anna"), QStringLiteral("bella.acs=Bella"),
                       QStringLiteral("junk.acs=!")}
        << QList<bool>{true, true}
        << QStringList{QStringLiteral("В папке персонажей уже есть файл «anna.acs». Заменить "
                                      "его?"),
                       QStringLiteral("Переключиться на персонажа «Bella»?")}
        << QStringList{QStringLiteral("Не удалось загрузить персонажа из файла «%1/junk.acs»: "
                                      "это не файл персонажа.")}
        << QStringList{QStringLiteral("anna.acs=Anna"), QStringLiteral("bella.acs=Bella")}
        << "Bella" << QStringList();
    // A file already in the user's folder is neither copied nor asked about, only offered.
    QTest::newRow("the folder's own file: nothing copied, offered")
        << "window" << merlin << QStringList{QStringLiteral("user:merlin.acs")} << QList<bool>{true}
        << QStringList{offerMerlin} << QStringList() << merlin << "Merlin" << QStringList();
    // Owl's name clashes with the program folder's Owl, so the copy is kept but not listed: there
    // is no offer, only a message.
    QTest::newRow("a character the program folder holds: copied, told why it is not listed")
        << "window" << QStringList() << QStringList{QStringLiteral("owl2.acs=Owl")}
        << QList<bool>{true} << QStringList()
        << QStringList{QStringLiteral("Файл «owl2.acs» скопирован в папку персонажей, но в списке "
                                      "его не будет: персонаж с тем же именем «Owl» уже есть в "
                                      "папке программы.")}
        << QStringList{QStringLiteral("owl2.acs=Owl")} << "Cat" << QStringList();
    // The stored section for Lynx gives its shown name, which the offer must use instead of the
    // file's name.
    QTest::newRow("a new character's shown name: the one stored for it")
        << "window" << QStringList() << QStringList{QStringLiteral("lynx.acs=Lynx")}
        << QList<bool>{true} << QStringList{QStringLiteral("Переключиться на персонажа «Рысь»?")}
        << QStringList() << QStringList{QStringLiteral("lynx.acs=Lynx")} << "Lynx"
        << QStringList{QStringLiteral("Lynx=Рысь")};
}

void CharacterDropTest::droppedCharactersAreTakenIn()
{
    QFETCH(QString, target);
    QFETCH(QStringList, before);
    QFETCH(QStringList, dropped);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, after);
    QFETCH(QString, current);
    QFETCH(QStringList, stored);
    testsupport::IsolatedEnvironment env;
    // Earlier runs' settings: one section per stored pair, with both name values set to the stored
    // name.
    QByteArray settings("[Software]\n[Software\\Velmora v2]\n");
    for (const QString& names : stored) {
        settings += QStringLiteral("[Software\\Velmora v2\\%1]\n\"Имя-в-именительном\"=\"%2\"\n"
                                   "\"Имя-в-винительном\"=\"%2\"\n")
                        .arg(names.section(u'=', 0, 0), names.section(u'=', 1))
                        .toUtf8();
    }
    // The settings file is written before the program starts, so it is read at start-up.
    QVERIFY(QDir().mkpath(env.configHome() + QStringLiteral("/velmora")));
    QVERIFY(testsupport::writeBytes(env.configHome() + QStringLiteral("/velmora/settings.reg"),
                                    settings));
    // Two characters in the program's folder: the cat that every row starts from and the owl that
    // the clash row needs.
    addCharacter(env, QStringLiteral("cat"), QStringLiteral("Cat"), "Кошка|Кошку\n");
    addCharacter(env, QStringLiteral("owl"), QStringLiteral("Owl"), "Сова|Сову\n");
    const QString userFolder = env.userCharacterFolder();
    for (const QString& entry : before)
        writeFile(userFolder, entry);
    QTemporaryDir downloads;
    QStringList files;
    // "user:" entries point into the user's folder; every other entry is written to a separate
    // temporary downloads folder.
    for (const QString& entry : dropped) {
        if (entry.startsWith(u"user:")) {
            files << QDir(userFolder).filePath(entry.mid(5));
            continue;
        }
        writeFile(downloads.path(), entry);
        files << QDir(downloads.path()).filePath(entry.section(u'=', 0, 0));
    }
    ProgramFixture f(env);
    // The answers are given to the program's questions in the order they are asked.
    f.answers = answers;
    QVERIFY(f.start());
    // The cat first, whatever the user's folder holds.
    for (qsizetype i = 0; i < f.assistant().catalogue().size(); ++i) {
        if (f.assistant().catalogue()[i].characterName == u"Cat")
            f.assistant().switchTo(int(i));
    }
    f.wait(5000);
    QCOMPARE(f.assistant().currentCharacterName(), QStringLiteral("Cat"));
    ui::SettingsWindow& window = f.window();
    // Kept to check that the drop left the field unchanged.
    const QString period = window.idlePeriodEdit->text();

    QWidget* character = f.assistant().character()->engine().window();
    // Drops onto a QPlainTextEdit arrive at its viewport, so the greeting row sends its events
    // there.
    QObject* receiver = target == u"character"  ? static_cast<QObject*>(character)
                        : target == u"greeting" ? window.greetingEdit->viewport()
                        : target == u"period"   ? static_cast<QObject*>(window.idlePeriodEdit)
                                                : static_cast<QObject*>(&window);
    // The drop position is the centre of the character window for the character target, or of the
    // settings window otherwise.
    sendDrop(receiver, target == u"character" ? character : &window, files);
    // Gives the folder watch time to notice the copies and any switch time to finish before the
    // checks.
    f.wait(5000); // the folder watch settles, the switch runs its course

    QCOMPARE(f.questions, questions);
    // The refusal messages name the file by its full path in the downloads folder.
    for (QString& message : messages)
        message = message.arg(downloads.path());
    QCOMPARE(f.messages, messages);
    QCOMPARE(folderContents(userFolder), after);
    QCOMPARE(f.assistant().currentCharacterName(), current);
    // Neither field may take in the dropped text or lose its value.
    QVERIFY(window.greetingEdit->toPlainText().isEmpty());
    QCOMPARE(window.idlePeriodEdit->text(), period);
    // Every dropped source must still exist.
    for (const QString& file : files)
        QVERIFY(QFile::exists(file)); // copied, never moved
}

QTEST_MAIN(CharacterDropTest)
#include "CharacterDropTest.moc"
