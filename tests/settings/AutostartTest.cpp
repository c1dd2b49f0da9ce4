// The autostart entry: present and not switched off exactly when start at login is on, its
// Exec line starts exactly the given executable, whatever characters the path holds, and a
// failed write keeps the entry that was there.
#include "settings/Autostart.h"

#include "FileSizeLimit.h"
#include "support/TestCharacters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>
#include <stdexcept>

using settings::Autostart;

namespace {

// Reads an Exec value back as a desktop environment would: first the string escapes, then the
// quoting of arguments and the %% field code. Empty optional: not valid.
std::optional<QStringList> execArguments(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The first pass undoes the desktop-entry string escapes (\s, \n, \t, \r and \\). Any
        // other escape, or a backslash at the very end, makes the whole value invalid. For
        // example, the "quote" row's value `"/a\\"b"` becomes `"/a\"b"` here.
        if (value[i] != u'\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case u's':
            unescaped += u' ';
            break;
        case u'n':
            unescaped += u'\n';
            break;
        case u't':
            unescaped += u'\t';
            break;
        case u'r':
            unescaped += u'\r';
            break;
        case u'\\':
            unescaped += u'\\';
            break;
        default:
            return std::nullopt;
        }
    }
    // The second pass splits the unescaped text into arguments. Arguments are separated by single
    // spaces, and each must be wholly quoted. From the example above, it turns `"/a\"b"` into the
    // one argument `/a"b`.
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // `any` marks that an argument was opened by a quote. So `""` still yields an empty argument,
    // while a run of spaces adds nothing.
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\') {
                // Inside quotes, a backslash may only come before ", `, $ or another backslash.
                // This is why `$` in the "dollar and backtick" row needs a doubled backslash in
                // the Exec value.
                if (++i == unescaped.size())
                    return std::nullopt;
                const QChar next = unescaped[i];
                if (next != u'"' && next != u'`' && next != u'$' && next != u'\\')
                    return std::nullopt;
                current += next;
            } else if (c == u'%') {
                // A lone % would be a field code the desktop replaces, such as %f. Only %% stands
                // for a literal percent, as in the "percent" row, where /100%/%f becomes
                // "/100%%/%%f".
                if (++i == unescaped.size() || unescaped[i] != u'%')
                    return std::nullopt; // a field code
                current += u'%';
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (any)
                arguments.append(current);
            current.clear();
            any = false;
        } else if (c == u'"') {
            inQuotes = any = true;
        } else {
            return std::nullopt; // only whole-quoted arguments are produced
        }
    }
    // A quote left open at the end makes the value invalid.
    if (inQuotes)
        return std::nullopt;
    if (any)
        arguments.append(current);
    return arguments;
}

// Returns the raw text after the first line starting with "Exec=", still escaped, and empty if the
// file cannot be read or has no such line. Lines are split on '\n' only. An empty result parses to
// an empty list, not to nullopt, so the comparisons against a one-element list still fail for a
// missing entry.
QString execLine(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

} // namespace

class AutostartTest : public QObject
{
    Q_OBJECT

private slots:
    void execArgument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "/usr/bin/velmora"
                               << "\"/usr/bin/velmora\"";
        QTest::newRow("spaces") << "/opt/My Apps/velmora"
                                << "\"/opt/My Apps/velmora\"";
        QTest::newRow("Cyrillic") << "/home/я/Помощник/velmora"
                                  << "\"/home/я/Помощник/velmora\"";
        QTest::newRow("shell characters") << "/a;b|c&d>e<f'g(h)*?#~"
                                          << "\"/a;b|c&d>e<f'g(h)*?#~\"";
        QTest::newRow("quote") << "/a\"b"
                               << "\"/a\\\\\"b\"";
        QTest::newRow("dollar and backtick") << "/$HOME/`id`"
                                             << "\"/\\\\$HOME/\\\\`id\\\\`\"";
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
        QTest::newRow("percent") << "/100%/%f"
                                 << "\"/100%%/%%f\"";
        // A real line break and tab in the path come out as the string escapes \n and \t, and the
        // first pass turns them back into those characters.
        QTest::newRow("line break and tab") << "/a\nb\tc"
                                            << "\"/a\\nb\\tc\"";
    }

    void execArgument()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        // Checks both the exact text and the round trip: reading the value back must give exactly
        // one argument, equal to the path.
        QCOMPARE(Autostart::execArgument(path), value);
        QCOMPARE(execArguments(value), std::optional(QStringList{path}));
    }

    void enableAndDisable()
    {
        testsupport::IsolatedEnvironment env;
        Autostart autostart;
        const QString entry = env.configHome() + QStringLiteral("/autostart/velmora.desktop");
        QCOMPARE(autostart.entryPath(), entry);
        QVERIFY(!autostart.isEnabled());
        // The autostart folder does not exist yet, so enable() has to create it.
        QVERIFY(!QFileInfo::exists(QFileInfo(entry).absolutePath()));

        // The space forces quoting, and the $ forces a backslash escape. The Cyrillic letters must
        // survive the UTF-8 round trip.
        const QString executable = QStringLiteral("/opt/Вельмора $1/velmora");
        autostart.enable(executable); // creates the missing autostart folder
        QVERIFY(autostart.isEnabled());
        QCOMPARE(execArguments(execLine(entry)), std::optional(QStringList{executable}));
        // Only the entry is in the folder, so the write leaves no temporary or hidden file behind.
        QCOMPARE(QDir(QFileInfo(entry).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("velmora.desktop")});

        // Enabling again writes the current path.
        autostart.enable(QStringLiteral("/usr/bin/velmora"));
        // A second enable() replaces the Exec line with the new path.
        QCOMPARE(execLine(entry), QStringLiteral("\"/usr/bin/velmora\""));

        autostart.disable();
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFileInfo::exists(entry));
        // Removing an entry that is already gone must not throw, or the test would fail here.
        autostart.disable(); // nothing to remove
    }

    // The desktop's own tools switch an entry off and keep the file.
    void switchedOffByTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        // The head carries neither Hidden nor the GNOME key, so each row differs only in the line
        // it adds.
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=velmora\n";
        QTest::newRow("the program's own")
            << Autostart::entryText(QStringLiteral("/usr/bin/velmora")) << true;
        QTest::newRow("Hidden=true") << head + "Hidden=true\n" << false;
        QTest::newRow("Hidden=false") << head + "Hidden=false\n" << true;
        QTest::newRow("GNOME switch off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        // This row matches the first row's text except for the changed key. If entryText() lacked
        // "X-GNOME-Autostart-enabled=true", the replace would do nothing, and the row would expect
        // false for an entry the first row shows as enabled.
        QTest::newRow("GNOME switch off after the program's own")
            << Autostart::entryText(QStringLiteral("/usr/bin/velmora"))
                   .replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false")
            << false;
        // Spaces around '=' are trimmed, and a CRLF line end still counts.
        QTest::newRow("spaces around the sign") << head + "Hidden = true\r\n" << false;
        // Hidden=true counts only in the [Desktop Entry] group. Under an action group it is
        // ignored.
        QTest::newRow("in another group") << head + "[Desktop Action Quit]\nHidden=true\n" << true;
    }

    void switchedOffByTheDesktop()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        testsupport::IsolatedEnvironment env;
        Autostart autostart;
        // The entry is written directly, not through enable(), so the folder has to be made here.
        QVERIFY(QDir().mkpath(QFileInfo(autostart.entryPath()).absolutePath()));
        QVERIFY(testsupport::writeBytes(autostart.entryPath(), text));
        QCOMPARE(autostart.isEnabled(), enabled);
    }

    // A removed program leaves an entry the desktop skips instead of failing at every login.
    void entryNamesTheProgramToTry()
    {
        const QString text =
            QString::fromUtf8(Autostart::entryText(QStringLiteral("/opt/Вельмора 2/a\\b/velmora")));
        // TryExec holds the path without quotes. Only the string escape applies, so a\b appears as
        // a\\b, while the space and the Cyrillic letters stay as they are.
        QVERIFY2(text.contains(QStringLiteral("\nTryExec=/opt/Вельмора 2/a\\\\b/velmora\n")),
                 qPrintable(text));
    }

    // A full disk must not replace a good entry with a cut one.
    void failedWriteKeepsTheEntry()
    {
        testsupport::IsolatedEnvironment env;
        Autostart autostart;
        // This write runs in the test process with no size limit and leaves the good entry that
        // must survive.
        autostart.enable(QStringLiteral("/usr/bin/velmora"));
        QFile file(autostart.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // The 16-byte limit and the ignored SIGXFSZ apply only in the forked child, so this
        // process can read the file afterwards without them. The child returns true only if
        // enable() throws a runtime_error whose text is exactly the expected message, with the
        // entry path put in for %1. A successful enable() or any other message returns false, and
        // the child exits with 1.
        QCOMPARE(testsupport::withFileSizeLimit(
                     16,
                     [&] {
                         try {
                             autostart.enable(QStringLiteral("/opt/velmora/velmora"));
                         } catch (const std::runtime_error& e) {
                             return QString::fromUtf8(e.what()) ==
                                    QStringLiteral("Не удалось записать файл "
                                                   "автозапуска «%1»: файл "
                                                   "слишком велик.")
                                        .arg(autostart.entryPath());
                         }
                         return false;
                     }),
                 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes must be the same as before the failed write.
        QCOMPARE(file.readAll(), before);
    }

    void failureNamesTheFile()
    {
        testsupport::IsolatedEnvironment env;
        // A file where the autostart folder should be.
        QFile blocker(env.configHome() + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Autostart autostart;
        try {
            autostart.enable(QStringLiteral("/usr/bin/velmora"));
            QFAIL("enable() did not fail");
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            // The message must name the blocking path, here the folder path rather than the entry.
            QVERIFY2(message.contains(blocker.fileName()), qPrintable(message));
        }
        // After the failure, isEnabled() must still report false.
        QVERIFY(!autostart.isEnabled());
    }
};

QTEST_GUILESS_MAIN(AutostartTest)
#include "AutostartTest.moc"
