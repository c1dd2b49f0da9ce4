// The settings window and the rename dialog on their own (offscreen): fading on the clock, the
// greeting editor, the period field, what the window shows without reporting it back, and the
// rename dialog's button.

#include "agent/Clock.h"
#include "ui/RenameDialog.h"
#include "ui/SettingsWindow.h"
#include "ui/WindowFade.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class SettingsWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void fading_data();
    void fading();
    void aNewFadeEndsTheOldOne();
    void enterAddsNoLineBreakAndTabMovesOn();
    void placeholderReplacesTheSelection();
    void periodField_data();
    void periodField();
    void shownValuesAreNotReportedBack();
    void closeBoxAsksTheProgram();
    void renameButtonNeedsBothNames_data();
    void renameButtonNeedsBothNames();
    void renameKeepsNamesAsTyped();
};

void SettingsWindowTest::fading_data()
{
    QTest::addColumn<QString>("fades");     // o: out, i: in
    QTest::addColumn<QList<int>>("steps");  // the opacity on each 50 ms tick
    QTest::newRow("out") << "o" << QList<int>{205, 155, 105, 105};
    QTest::newRow("out twice stays dimmed") << "oo" << QList<int>{205, 155, 105, 105, 105};
    QTest::newRow("out and in") << "oi"
                                << QList<int>{205, 155, 105, 105, 155, 205, 255, 255};
    QTest::newRow("in when bright stops on the first tick") << "i" << QList<int>{255};
}

void SettingsWindowTest::fading()
{
    QFETCH(QString, fades);
    QFETCH(QList<int>, steps);
    agent::ManualClock clock;
    QList<int> seen;
    ui::WindowFade fade(clock, [&](int opacity) { seen << opacity; });
    int ended = 0;
    for (const QChar f : fades) {
        if (f == u'o')
            fade.fadeOut([&] { ++ended; });
        else
            fade.fadeIn([&] { ++ended; });
        while (fade.running())
            clock.advance(ui::WindowFade::StepMs);
    }
    QCOMPARE(seen, steps);
    QCOMPARE(ended, fades.size());
    QCOMPARE(clock.pendingCount(), size_t(0)); // nothing runs once it is done
}

void SettingsWindowTest::aNewFadeEndsTheOldOne()
{
    agent::ManualClock clock;
    ui::WindowFade fade(clock, [](int) {});
    bool firstEnded = false;
    fade.fadeOut([&] { firstEnded = true; });
    clock.advance(ui::WindowFade::StepMs);
    fade.fadeIn({});
    QVERIFY(firstEnded); // nobody waiting for the first fade is left waiting
    clock.advance(1000);
    QCOMPARE(fade.opacity(), 255);
}

void SettingsWindowTest::enterAddsNoLineBreakAndTabMovesOn()
{
    agent::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QSignalSpy edited(&window, &ui::SettingsWindow::greetingEdited);
    QTest::keyClicks(window.greetingEdit, QStringLiteral("Hello"));
    QTest::keyClick(window.greetingEdit, Qt::Key_Return);
    QTest::keyClick(window.greetingEdit, Qt::Key_Enter);
    QTest::keyClick(window.greetingEdit, Qt::Key_Tab);
    QTest::keyClicks(window.greetingEdit, QStringLiteral("!"));
    QCOMPARE(window.greetingEdit->toPlainText(), QStringLiteral("Hello!"));
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("Hello!"));
}

void SettingsWindowTest::placeholderReplacesTheSelection()
{
    agent::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.showGreeting(QStringLiteral("Привет, друг!"));
    QTextCursor cursor = window.greetingEdit->textCursor();
    cursor.setPosition(8);
    cursor.setPosition(12, QTextCursor::KeepAnchor); // "друг"
    window.greetingEdit->setTextCursor(cursor);
    const QList<QAction*> actions = window.greetingMenu->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[4]->text(), QStringLiteral("Вставить имя в винительном падеже"));
    actions[4]->trigger();
    QCOMPARE(window.greetingEdit->toPlainText(), QStringLiteral("Привет, %ИМЯ-В%!"));
    actions[3]->trigger(); // at the caret
    QCOMPARE(window.greetingEdit->toPlainText(), QStringLiteral("Привет, %ИМЯ-В%%ИМЯ-И%!"));
}

void SettingsWindowTest::periodField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("reported");
    QTest::newRow("digits") << "42" << "42" << 42;
    QTest::newRow("letters are not typed") << "4a2" << "42" << 42;
    QTest::newRow("at most three") << "12345" << "123" << 123;
}

void SettingsWindowTest::periodField()
{
    QFETCH(QString, typed);
    agent::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QSignalSpy edited(&window, &ui::SettingsWindow::idlePeriodEdited);
    QTest::keyClicks(window.idlePeriodEdit, typed);
    QTEST(window.idlePeriodEdit->text(), "text");
    QTEST(edited.last().at(0).toInt(), "reported");
    // Pasted text that is not a number clears the field: the period is 0.
    window.idlePeriodEdit->setText(QStringLiteral("1x"));
    QCOMPARE(window.idlePeriodEdit->text(), QString());
    QCOMPARE(edited.last().at(0).toInt(), 0);
}

void SettingsWindowTest::shownValuesAreNotReportedBack()
{
    agent::ManualClock clock;
    ui::SettingsWindow window(clock);
    QSignalSpy period(&window, &ui::SettingsWindow::idlePeriodEdited);
    QSignalSpy greeting(&window, &ui::SettingsWindow::greetingEdited);
    QSignalSpy login(&window, &ui::SettingsWindow::startAtLoginClicked);
    window.showIdlePeriod(30);
    window.showGreeting(QStringLiteral("Привет"));
    window.showStartAtLogin(true);
    QCOMPARE(window.idlePeriodEdit->text(), QStringLiteral("30"));
    QVERIFY(window.autostartBox->isChecked());
    window.showIdlePeriod(0);
    QCOMPARE(window.idlePeriodEdit->text(), QString());
    QVERIFY(period.isEmpty() && greeting.isEmpty() && login.isEmpty());

    window.setCharacterNames({QStringLiteral("Owl"), QStringLiteral("Cat")});
    window.showNames(1, {QStringLiteral("Кошка"), QStringLiteral("Кошку")});
    QCOMPARE(window.characterChooser->itemText(1), QStringLiteral("Кошка"));
    QCOMPARE(window.characterChooser->currentIndex(), 1);
    QCOMPARE(window.renameButton->text(), QStringLiteral("Переименовать Кошку"));
    QCOMPARE(window.dismissButton->text(), QStringLiteral("Прогнать Кошку с рабочего стола"));
}

void SettingsWindowTest::closeBoxAsksTheProgram()
{
    agent::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QSignalSpy asked(&window, &ui::SettingsWindow::closeRequested);
    QVERIFY(!window.close());
    QCOMPARE(asked.size(), 1);
    QVERIFY(window.isVisible()); // what happens is the program's decision
}

void SettingsWindowTest::renameButtonNeedsBothNames_data()
{
    QTest::addColumn<QString>("nominative");
    QTest::addColumn<QString>("accusative");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both") << QStringLiteral("Сова") << QStringLiteral("Сову") << true;
    QTest::newRow("nominative empty") << QString() << QStringLiteral("Сову") << false;
    QTest::newRow("accusative empty") << QStringLiteral("Сова") << QString() << false;
    QTest::newRow("spaces alone count as empty") << QStringLiteral("   ") << QStringLiteral("Сову") << false;
}

void SettingsWindowTest::renameButtonNeedsBothNames()
{
    QFETCH(QString, nominative);
    QFETCH(QString, accusative);
    ui::RenameDialog dialog;
    dialog.showNames({nominative, accusative});
    QTEST(dialog.renameButton->isEnabled(), "enabled");
}

void SettingsWindowTest::renameKeepsNamesAsTyped()
{
    ui::RenameDialog dialog;
    dialog.showNames({QStringLiteral("Сова"), QStringLiteral("Сову")});
    dialog.nominativeEdit->setText(QStringLiteral(" Филин "));
    dialog.accusativeEdit->setText(QStringLiteral(" Филина "));
    QTest::mouseClick(dialog.renameButton, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.names(), (core::AssistantNames{QStringLiteral(" Филин "), QStringLiteral(" Филина ")}));
}

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
