// The message boxes: one at a time, and what waits for all of them to be closed (the program's
// end after a message on the way out).
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

class MessageBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    void whenAllClosed_data();
    void whenAllClosed();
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

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
