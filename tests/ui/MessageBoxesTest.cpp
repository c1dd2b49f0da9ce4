// A message with a long list behind its details button stays within the screen, its button in
// reach, with the details shown or not.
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
    void longDetailsFitTheScreen_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("15 files") << 15;
        QTest::newRow("40 files") << 40;
        QTest::newRow("1000 files") << 1000;
    }

    void longDetailsFitTheScreen()
    {
        QFETCH(int, lines);
        QStringList details;
        for (int i = 0; i < lines; ++i)
            details
                << QStringLiteral("«character%1.acs»: файл обрывается раньше, чем должен.").arg(i);
        ui::MessageBoxes boxes;
        bool closed = false;
        boxes.show(QStringLiteral("Не удалось использовать %1 файлов персонажей из папки «/c».")
                       .arg(lines),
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
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
