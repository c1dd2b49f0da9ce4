// The settings window and the rename dialog on their own (offscreen): fading, the greeting
// editor, the rename dialog's button and remarks.

#include "AssistantState.h"
#include "TForm1.h"
#include "TForm2.h"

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
    ui::TForm1 form(state);
    form.AlphaBlendFadeOut();
    QCOMPARE(form.opacity(), 105);
    form.AlphaBlendFadeOut(); // twice in a row: stays dimmed, not darker
    QCOMPARE(form.opacity(), 105);
    form.AlphaBlendFadeIn();
    QCOMPARE(form.opacity(), 255);
    QVERIFY(state.FadingIn);
    form.AlphaBlendFadeIn(); // already bright: stops on the first tick
    QCOMPARE(form.opacity(), 255);
}

void SettingsWindowTest::enterAddsNoLineBreak()
{
    app::AssistantState state;
    ui::TForm1 form(state);
    form.show();
    QTest::keyClicks(form.RichEdit1, QStringLiteral("Hello"));
    QTest::keyClick(form.RichEdit1, Qt::Key_Return);
    QTest::keyClick(form.RichEdit1, Qt::Key_Enter);
    QTest::keyClicks(form.RichEdit1, QStringLiteral("!"));
    QCOMPARE(form.greetingText(), QStringLiteral("Hello!"));
}

void SettingsWindowTest::placeholderReplacesTheSelection()
{
    app::AssistantState state;
    ui::TForm1 form(state);
    form.setGreetingText(QStringLiteral("Привет, друг!"));
    QTextCursor cursor = form.RichEdit1->textCursor();
    cursor.setPosition(8);
    cursor.setPosition(12, QTextCursor::KeepAnchor); // "друг"
    form.RichEdit1->setTextCursor(cursor);
    const QList<QAction*> actions = form.PopupMenu1->actions();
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
    ui::TForm2 dialog(state, [] { return 0; });
    dialog.showNames();
    dialog.Edit1->setText(nominative);
    dialog.Edit2->setText(accusative);
    QTEST(dialog.Button1->isEnabled(), "enabled");
}

void SettingsWindowTest::renameKeepsNamesAsTyped()
{
    app::AssistantState state;
    ui::TForm2 dialog(state);
    dialog.showNames();
    dialog.Edit1->setText(QStringLiteral(" Филин "));
    dialog.Edit2->setText(QStringLiteral(" Филина "));
    // Without a character nothing is said, but the names are taken.
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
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
    ui::TForm2 dialog(state);
    dialog.showNames();
    dialog.Edit1->setText(QStringLiteral("Филин"));
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    QCOMPARE(state.NominativeName, QStringLiteral("Сова"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
