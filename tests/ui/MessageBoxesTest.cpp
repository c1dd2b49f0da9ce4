// The message boxes: one at a time, what waits for all of them to be closed (the program's end
// after a message on the way out), and a long list behind the details button that stays within
// the screen, its button in reach.
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

class MessageBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    void whenAllClosed_data();
    void whenAllClosed();
    void longDetailsFitTheScreen_data();
    void longDetailsFitTheScreen();
    void questionsAreAnsweredInTurn_data();
    void questionsAreAnsweredInTurn();
};

namespace {

// Closes the box on screen as the user would, with its OK button.
bool closeTheBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            box->button(QMessageBox::Ok)->click();
            return true;
        }
    }
    return false;
}

QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

void MessageBoxesTest::whenAllClosed_data()
{
    QTest::addColumn<int>("open");         // boxes open when it is asked for
    QTest::addColumn<bool>("sessionEnds"); // the boxes go with the session instead
    QTest::newRow("no box: at once") << 0 << false;
    QTest::newRow("one box: once it is closed") << 1 << false;
    QTest::newRow("two boxes: once both are closed") << 2 << false;
    QTest::newRow("the session ends") << 2 << true;
}

void MessageBoxesTest::whenAllClosed()
{
    QFETCH(int, open);
    QFETCH(bool, sessionEnds);
    ui::MessageBoxes boxes;
    for (int i = 0; i < open; ++i)
        boxes.show(QStringLiteral("У персонажа «Owl» нет анимации «NoHide» %1").arg(i));
    int ran = 0;
    boxes.whenAllClosed([&] { ++ran; });
    if (sessionEnds) {
        QCOMPARE(ran, 0);
        boxes.closeAll();
    }
    for (int i = 0; i < open && !sessionEnds; ++i) {
        QCOMPARE(ran, 0);
        QVERIFY(closeTheBox());
    }
    QCOMPARE(ran, 1);
    QVERIFY(!boxes.showing());
}

void MessageBoxesTest::longDetailsFitTheScreen_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("15 files") << 15;
    QTest::newRow("40 files") << 40;
    QTest::newRow("1000 files") << 1000;
}

void MessageBoxesTest::longDetailsFitTheScreen()
{
    QFETCH(int, lines);
    QStringList details;
    for (int i = 0; i < lines; ++i)
        details << QStringLiteral("«character%1.acs»: файл обрывается раньше, чем должен.").arg(i);
    ui::MessageBoxes boxes;
    bool closed = false;
    boxes.show(
        QStringLiteral("Не удалось использовать %1 файлов персонажей из папки «/c».").arg(lines),
        details.join(u'\n'), [&closed] { closed = true; });
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(widget))
            box = found;
    }
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QRect screen = box->screen()->availableGeometry();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    QVERIFY(ok);
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::ActionRole)
            button->click(); // shows the details
    }
    QCoreApplication::processEvents();
    QVERIFY2(box->frameGeometry().height() <= screen.height(),
             qPrintable(QString::number(box->frameGeometry().height())));
    QVERIFY(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    ok->click();
    QVERIFY(closed);
}

void MessageBoxesTest::questionsAreAnsweredInTurn_data()
{
    QTest::addColumn<QString>("reply"); // the button clicked, or "close" for the close box
    QTest::addColumn<bool>("yes");
    QTest::newRow("Да") << "Да" << true;
    QTest::newRow("Нет") << "Нет" << false;
    QTest::newRow("closed: no") << "close" << false;
}

void MessageBoxesTest::questionsAreAnsweredInTurn()
{
    QFETCH(QString, reply);
    QFETCH(bool, yes);
    ui::MessageBoxes boxes;
    QStringList answers;
    boxes.show(QStringLiteral("Не удалось загрузить персонажа из файла «a.acs»."));
    boxes.ask(QStringLiteral("Заменить его?"), [&](bool answer) {
        answers << (answer ? QStringLiteral("yes") : QStringLiteral("no"));
    });
    // The same text as the question, as a message: not taken for a repeat of it.
    boxes.show(QStringLiteral("Заменить его?"));

    QMessageBox* box = openBox();
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY(closeTheBox()); // the question waits for the message before it
    box = openBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Заменить его?"));
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("Да"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("Нет"));
    QVERIFY(answers.isEmpty());
    if (reply == u"close")
        box->close();
    else
        box->button(reply == u"Да" ? QMessageBox::Yes : QMessageBox::No)->click();

    QCOMPARE(answers, QStringList{yes ? QStringLiteral("yes") : QStringLiteral("no")});
    box = openBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Заменить его?"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY(closeTheBox());
    QVERIFY(!boxes.showing());
    QCOMPARE(answers.size(), 1);
}

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
