// The pictures compiled into the program, the help page (with its pictures beside it in the
// program folder) and the desktop entry.

#include "acs/CharacterFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

QByteArray readSource(const QString& relative)
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/resources/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class ProgramFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initResources(); }

    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("icon");
        QTest::newRow("background") << ":/pictures/background.png" << 273 << 337 << false;
        QTest::newRow("help") << ":/pictures/help.png" << 16 << 16 << true;
        for (const char* menu : {"exit", "settings", "web", "paste", "cut", "copy"}) {
            const QString path = QStringLiteral(":/pictures/menu-%1.png").arg(QLatin1String(menu));
            QTest::newRow(menu) << path << 16 << 16 << true;
        }
        for (const int size : {16, 22, 32, 48, 64, 128, 256}) {
            const QString path = QStringLiteral(":/icons/velmora-%1.png").arg(size);
            QTest::newRow(qPrintable(path)) << path << size << size << true;
        }
    }

    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, icon);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(width, height));
        if (icon) {
            // Icons have a transparent surround and fill a good part of their square.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            int visible = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    visible += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            }
            QVERIFY(visible >= width * height / 4);
        }
    }

    // Black labels stay readable over the upper part, the yellow credit line over the bottom.
    void backgroundKeepsTextReadable()
    {
        const QImage background(QStringLiteral(":/pictures/background.png"));
        for (int y = 0; y < 260; y += 13)
            QVERIFY2(qGray(background.pixel(136, y)) > 190, qPrintable(QString::number(y)));
        QVERIFY(qGray(background.pixel(136, 320)) < 140);
    }

    void helpPageIsUtf8AndExplainsScripts()
    {
        const QByteArray bytes = readSource(QStringLiteral("Help.htm"));
        QVERIFY(!bytes.isEmpty());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        QVERIFY(!utf8.hasError());
        QVERIFY(text.contains(QLatin1String("<meta charset=\"utf-8\">"), Qt::CaseInsensitive));
        for (const QString& needle :
             {QStringLiteral("%ИМЯ-В%"), QStringLiteral("%ИМЯ-И%"), QStringLiteral("$stop"),
              QStringLiteral("$rest"), QStringLiteral("Windows-1251"), QStringLiteral("UTF-8"),
              // where an installed copy's user puts characters
              QStringLiteral("~/.local/share/velmora/characters/"),
              QStringLiteral("$XDG_DATA_HOME/velmora/characters/"),
              // the menu's own items: "Скрыть" ends the program, and how to come back
              QStringLiteral("«Озвучивать речь»"), QStringLiteral("«Звуковые эффекты»"),
              QStringLiteral("завершается</b>"),
              QStringLiteral("Чтобы вернуть персонажа после «Скрыть»"), QStringLiteral("UTF-16")})
            QVERIFY2(text.contains(needle), qPrintable(needle));
    }

    // The page lists the bundled character's animations, all of them.
    void helpPageListsTheOwlsAnimations()
    {
        const QString text = QString::fromUtf8(readSource(QStringLiteral("Help.htm")));
        const auto owl = acs::CharacterFile::open(
            (testsupport::sourceDir() + QStringLiteral("/resources/characters/Owl.acs"))
                .toStdString());
        for (const acs::AnimationEntry& entry : owl.animations()) {
            const QString name =
                QStringLiteral("<code>%1</code>").arg(QString::fromStdU16String(entry.name));
            QVERIFY2(text.contains(name), qPrintable(name));
        }
    }

    // Every picture the page shows is beside it in the built program folder (and so installed
    // with it), of the size the page gives, and small.
    void helpPagePicturesAreBesideIt()
    {
        const QString text = QString::fromUtf8(readSource(QStringLiteral("Help.htm")));
        const QRegularExpression img(
            QStringLiteral("<img src=\"([^\"/]+)\" width=\"(\\d+)\" height=\"(\\d+)\""));
        const QDir programFolder(qEnvironmentVariable("VELMORA_BUILD_DIR"));
        int pictures = 0;
        for (const QRegularExpressionMatch& match : img.globalMatch(text)) {
            const QString path = programFolder.filePath(match.captured(1));
            const QImage picture(path);
            QVERIFY2(!picture.isNull(), qPrintable(path));
            QCOMPARE(picture.size(), QSize(match.captured(2).toInt(), match.captured(3).toInt()));
            QVERIFY(QFileInfo(path).size() <= 60 * 1024);
            ++pictures;
        }
        QCOMPARE(pictures, int(text.count(QStringLiteral("<img"))));
        QVERIFY(pictures >= 1);
    }

    void desktopEntry()
    {
        const QString text = QString::fromUtf8(readSource(QStringLiteral("velmora.desktop")));
        const QStringList lines = text.split(u'\n');
        for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Velmora",
                                 "Exec=velmora", "Icon=velmora", "Categories=Utility;"})
            QVERIFY2(lines.contains(QLatin1String(line)), line);
        QVERIFY(text.contains(QLatin1String("Comment[ru]=")));
    }
};

QTEST_GUILESS_MAIN(ProgramFilesTest)
#include "ProgramFilesTest.moc"
