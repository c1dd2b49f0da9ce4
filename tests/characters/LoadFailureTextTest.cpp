// Why a character file cannot be used, in Russian for the user: a phrase of its own for every
// reader error, the older format in the words users are given.

#include "characters/LoadFailureText.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class LoadFailureTextTest : public QObject
{
    Q_OBJECT

private slots:
    void everyCodeHasItsOwnRussianPhrase()
    {
        QSet<QString> phrases;
        for (int code = 0; code <= int(acs::ErrorCode::CannotWrite); ++code) {
            const QString phrase = characters::loadFailurePhrase(acs::ErrorCode(code));
            QVERIFY2(phrase.contains(QRegularExpression(QStringLiteral("^[а-яё]"))),
                     acs::errorCodeName(acs::ErrorCode(code)));
            QVERIFY2(!phrase.endsWith(QLatin1Char('.')), qUtf8Printable(phrase));
            phrases.insert(phrase);
        }
        QCOMPARE(phrases.size(), int(acs::ErrorCode::CannotWrite) + 1);
    }

    void olderFormat()
    {
        QCOMPARE(QStringLiteral("Miku.acs: %1.")
                     .arg(characters::loadFailurePhrase(acs::ErrorCode::OlderFormat)),
                 QStringLiteral("Miku.acs: это персонаж старого формата (составной документ "
                                "OLE2), программа его не читает."));
    }
};

QTEST_GUILESS_MAIN(LoadFailureTextTest)
#include "LoadFailureTextTest.moc"
