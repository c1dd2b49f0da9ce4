// The settings window and the rename dialog on their own (offscreen): fading, the greeting
// editor, the rename dialog's button and remarks.

#include "core/AssistantState.h"
#include "ui/SettingsWindow.h"
#include "ui/RenameDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

class SettingsWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void fading();
    void enterAddsNoLineBreak();
    void placeholderReplacesTheSelection();
    void renameButtonNeedsBothNames_data();
    void renameButtonNeedsBothNames();
    void renameKeepsNamesAsTyped();
    void cancelChangesNothing();
};

void SettingsWindowTest::fading()
{
    app::AssistantState state;
    ui::SettingsWindow form(state);
    form.fadeOut();
    QCOMPARE(form.opacity(), 105);
    form.fadeOut(); // twice in a row: stays dimmed, not darker
    QCOMPARE(form.opacity(), 105);
    form.fadeIn();
    QCOMPARE(form.opacity(), 255);
    QVERIFY(state.FadingIn);
    form.fadeIn(); // already bright: stops on the first tick
    QCOMPARE(form.opacity(), 255);
}

void SettingsWindowTest::enterAddsNoLineBreak()
{
    app::AssistantState state;
    ui::SettingsWindow form(state);
    form.show();
    QTest::keyClicks(form.greetingEdit, QStringLiteral("Hello"));
    QTest::keyClick(form.greetingEdit, Qt::Key_Return);
    QTest::keyClick(form.greetingEdit, Qt::Key_Enter);
    QTest::keyClicks(form.greetingEdit, QStringLiteral("!"));
    QCOMPARE(form.greetingText(), QStringLiteral("Hello!"));
}

void SettingsWindowTest::placeholderReplacesTheSelection()
{
    app::AssistantState state;
    ui::SettingsWindow form(state);
    form.setGreetingText(QStringLiteral("Привет, друг!"));
    QTextCursor cursor = form.greetingEdit->textCursor();
    cursor.setPosition(8);
    cursor.setPosition(12, QTextCursor::KeepAnchor); // "друг"
    form.greetingEdit->setTextCursor(cursor);
    const QList<QAction*> actions = form.greetingMenu->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[4]->text(), QStringLiteral("Вставить имя в винительном падеже"));
    actions[4]->trigger();
    QCOMPARE(form.greetingText(), QStringLiteral("Привет, %ИМЯ-В%!"));
    actions[3]->trigger(); // at the caret
    QCOMPARE(form.greetingText(), QStringLiteral("Привет, %ИМЯ-В%%ИМЯ-И%!"));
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
    app::AssistantState state;
    ui::RenameDialog dialog(state, [] { return 0; });
    dialog.showNames();
    dialog.nominativeEdit->setText(nominative);
    dialog.accusativeEdit->setText(accusative);
    QTEST(dialog.renameButton->isEnabled(), "enabled");
}

void SettingsWindowTest::renameKeepsNamesAsTyped()
{
    app::AssistantState state;
    ui::RenameDialog dialog(state);
    dialog.showNames();
    dialog.nominativeEdit->setText(QStringLiteral(" Филин "));
    dialog.accusativeEdit->setText(QStringLiteral(" Филина "));
    // Without a character nothing is said, but the names are taken.
    QTest::mouseClick(dialog.renameButton, Qt::LeftButton);
    QCOMPARE(state.NominativeName, QStringLiteral(" Филин "));
    QCOMPARE(state.AccusativeName, QStringLiteral(" Филина "));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!state.LastRequest);
}

void SettingsWindowTest::cancelChangesNothing()
{
    app::AssistantState state;
    state.NominativeName = QStringLiteral("Сова");
    state.AccusativeName = QStringLiteral("Сову");
    ui::RenameDialog dialog(state);
    dialog.showNames();
    dialog.nominativeEdit->setText(QStringLiteral("Филин"));
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    QCOMPARE(state.NominativeName, QStringLiteral("Сова"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
