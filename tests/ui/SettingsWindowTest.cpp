// The settings window and the rename dialog on their own (offscreen): fading on the clock, the
// greeting editor, the period field, what the window shows without reporting it back, and the
// rename dialog's button, and names of any length and content in the window and the tray menu.

#include "ui/SettingsWindow.h"

#include "core/Clock.h"
#include "core/MenuCaption.h"
#include "settings/StoredSettings.h"
#include "ui/PeriodValidator.h"
#include "ui/RenameDialog.h"
#include "ui/TrayIcon.h"
#include "ui/WindowFade.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>

// Qt Test runs these slots in the order they are declared, each _data slot feeding the slot of the
// same name. So putAwayFollowsTheWindowManager runs after the screen-reader test, even though its
// data slot comes earlier.
class SettingsWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void fading_data();
    void fading();
    void aNewFadeEndsTheOldOne();
    void enterAddsNoLineBreakAndTabMovesOn();
    void placeholderReplacesTheSelection();
    void greetingTakesNoMoreThanIsKept_data();
    void greetingTakesNoMoreThanIsKept();
    void periodRules_data();
    void periodRules();
    void periodField_data();
    void periodField();
    void shownValuesAreNotReportedBack();
    void takesOnlyCharacterFilesDropped_data();
    void takesOnlyCharacterFilesDropped();
    void closeBoxAsksTheProgram();
    void putAwayFollowsTheWindowManager_data();
    void fixedSizeWindowsAskForTheirButtons_data();
    void fixedSizeWindowsAskForTheirButtons();
    void everyControlIsNamedForScreenReaders();
    void putAwayFollowsTheWindowManager();
    void renameButtonNeedsBothNames_data();
    void renameButtonNeedsBothNames();
    void renameKeepsNamesAsTyped();
    void renameOpensOnTheNominativeName();
    void silverUnderLabelsAndFields_data();
    void silverUnderLabelsAndFields();
    void startAtLoginNamesTheLogin();
    void creditFitsItsWidth();
    void creditTooltipIsReadable_data();
    void creditTooltipIsReadable();
    void creditOpensTheSiteOnLeftClickOnly_data();
    void creditOpensTheSiteOnLeftClickOnly();
    void tooltipsKeepTwoCleanLines();
    void namesOfAnyLength_data();
    void namesOfAnyLength();
};

namespace {

// The face colour that the window's labels and fields must sit on; it is compared with a tolerance
// of 4 per channel.
const QColor Silver(0xC0, 0xC0, 0xC0);

// Tooltips may be rich text for long names; converting them to plain text lets the tests compare
// them with the caption as written.
QString plainToolTip(const QString& toolTip)
{
    return QTextDocumentFragment::fromHtml(toolTip).toPlainText();
}

// What a button or menu shows of its text: "&&" is one "&".
QString shownCaption(QString text)
{
    // Worked example: "R&&D" gives "R&D", the text the user sees.
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Whether a lone "&" makes the next letter a mnemonic: an "&" in a name must not.
bool marksMnemonic(const QString& text)
{
    // Removing every doubled "&&" first leaves a lone "&" only where a mnemonic is marked: "R&&D"
    // passes, while "R&D" does not.
    return QString(text).remove(QStringLiteral("&&")).contains(u'&');
}

// Relative luminance of an sRGB colour, from 0 for black to 1 for white.
double luminance(QColor c)
{
    // Linearises one channel. For 192, v = 0.753, which is above 0.03928, so ((0.753 + 0.055) /
    // 1.055)^2.4 ≈ 0.527; that is also Silver's luminance, since the three weights add up to 1.
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The tooltip's background is its most frequent colour, its text the colour farthest from
// it in luminance; the result is their contrast ratio and whether the text is the darker.
std::pair<double, bool> textContrast(const QImage& image)
{
    // Alpha is masked off so that one colour at different opacities is counted once.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb background = 0;
    int most = 0;
    // A colour must strictly beat the count so far, so among equally frequent colours the first in
    // map order, the lowest RGB value, wins.
    for (const auto& [colour, count] : counts)
        if (count > most)
            std::tie(background, most) = std::pair(colour, count);
    const double backgroundLuminance = luminance(QColor(background));
    // Starting at 1.0 means an image of one colour gives a ratio of 1 and darker false, which
    // fails both checks in creditTooltipIsReadable.
    double ratio = 1.0;
    bool darker = false;
    for (const auto& [colour, count] : counts) {
        const double l = luminance(QColor(colour));
        // Contrast ratio of the lighter to the darker, each plus 0.05: black text on Silver gives
        // (0.527 + 0.05) / (0 + 0.05) ≈ 11.5.
        const double r =
            (std::max(l, backgroundLuminance) + 0.05) / (std::min(l, backgroundLuminance) + 0.05);
        if (r > ratio) {
            ratio = r;
            // darker follows the colour of greatest contrast, which is taken as the text, and is
            // true when that colour is darker than the background.
            darker = l < backgroundLuminance;
        }
    }
    return {ratio, darker};
}

} // namespace

void SettingsWindowTest::fading_data()
{
    // Each letter starts one fade, after the previous fade has run to its end.
    QTest::addColumn<QString>("fades");    // o: out, i: in
    QTest::addColumn<QList<int>>("steps"); // the opacity on each 50 ms tick
    // A fade out steps down by 50 per tick from 255 to 105, and 105 is reported once more on the
    // tick that ends it.
    QTest::newRow("out") << "o" << QList<int>{205, 155, 105, 105};
    // A second fade out, starting at 105, has nowhere to go and reports 105 once.
    QTest::newRow("out twice stays dimmed") << "oo" << QList<int>{205, 155, 105, 105, 105};
    QTest::newRow("out and in") << "oi" << QList<int>{205, 155, 105, 105, 155, 205, 255, 255};
    // Already at 255, a fade in reports the current opacity once and ends.
    QTest::newRow("in when bright stops on the first tick") << "i" << QList<int>{255};
}

void SettingsWindowTest::fading()
{
    QFETCH(QString, fades);
    QFETCH(QList<int>, steps);
    core::ManualClock clock;
    QList<int> seen;
    // Every opacity the fade reports is recorded in order; the fades run on a manual clock, so no
    // real time passes.
    ui::WindowFade fade(clock, [&](int opacity) { seen << opacity; });
    int ended = 0;
    for (const QChar f : fades) {
        if (f == u'o')
            fade.fadeOut([&] { ++ended; });
        else
            fade.fadeIn([&] { ++ended; });
        // Advancing exactly one step at a time lets each tick run and report before the next one.
        while (fade.running())
            clock.advance(ui::WindowFade::StepMs);
    }
    QCOMPARE(seen, steps);
    // Each fade's callback must run exactly once, including fades that change nothing.
    QCOMPARE(ended, fades.size());
    QCOMPARE(clock.pendingCount(), size_t(0)); // nothing runs once it is done
}

void SettingsWindowTest::aNewFadeEndsTheOldOne()
{
    core::ManualClock clock;
    ui::WindowFade fade(clock, [](int) {});
    bool firstEnded = false;
    fade.fadeOut([&] { firstEnded = true; });
    clock.advance(ui::WindowFade::StepMs);
    // Starting a fade in after one tick of a fade out must finish the fade out's callback rather
    // than drop it.
    fade.fadeIn({});
    QVERIFY(firstEnded); // nobody waiting for the first fade is left waiting
    // 1000 ms is twenty 50 ms ticks, more than the climb from 205 back to full opacity needs.
    clock.advance(1000);
    QCOMPARE(fade.opacity(), 255);
}

void SettingsWindowTest::enterAddsNoLineBreakAndTabMovesOn()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QSignalSpy edited(&window, &ui::SettingsWindow::greetingEdited);
    QTest::keyClicks(window.greetingEdit, QStringLiteral("Hello"));
    // Both Return and the keypad Enter are sent, since each is a separate key the editor must
    // refuse as a line break.
    QTest::keyClick(window.greetingEdit, Qt::Key_Return);
    QTest::keyClick(window.greetingEdit, Qt::Key_Enter);
    // Tab must move the focus on instead of inserting a tab character.
    QTest::keyClick(window.greetingEdit, Qt::Key_Tab);
    // keyClicks sends to the editor directly, whatever has the focus. So "!" lands after "Hello",
    // which shows that none of the three keys left anything behind.
    QTest::keyClicks(window.greetingEdit, QStringLiteral("!"));
    QCOMPARE(window.greetingEdit->toPlainText(), QStringLiteral("Hello!"));
    // greetingEdited carries the whole text after an edit; the last report must be the final text.
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("Hello!"));
}

void SettingsWindowTest::placeholderReplacesTheSelection()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.showGreeting(QStringLiteral("Привет, друг!"));
    QTextCursor cursor = window.greetingEdit->textCursor();
    // "Привет, " is eight characters, so positions 8 to 12 select "друг".
    cursor.setPosition(8);
    cursor.setPosition(12, QTextCursor::KeepAnchor); // "друг"
    window.greetingEdit->setTextCursor(cursor);
    const QList<QAction*> actions = window.greetingMenu->actions();
    // The fifth action inserts the accusative placeholder and the fourth inserts the nominative
    // one.
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[4]->text(), QStringLiteral("Вставить имя в винительном падеже"));
    // The placeholder replaces the selection and leaves the caret after it.
    actions[4]->trigger();
    QCOMPARE(window.greetingEdit->toPlainText(), QStringLiteral("Привет, %ИМЯ-В%!"));
    // With nothing selected, the placeholder goes in at the caret, right after the one just
    // inserted.
    actions[3]->trigger(); // at the caret
    QCOMPARE(window.greetingEdit->toPlainText(), QStringLiteral("Привет, %ИМЯ-В%%ИМЯ-И%!"));
}

void SettingsWindowTest::greetingTakesNoMoreThanIsKept_data()
{
    QTest::addColumn<qsizetype>("before"); // letters in the field, all selected when "selected"
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("how"); // paste, type, placeholder
    QTest::addColumn<qsizetype>("after");
    // max is the greeting length the settings keep; every row except the last must end exactly at
    // it.
    constexpr qsizetype max = settings::MaxGreetingLength;
    QTest::newRow("a long paste into an empty field") << qsizetype{0} << false << "paste" << max;
    QTest::newRow("a paste into a nearly full field") << max - 3 << false << "paste" << max;
    QTest::newRow("a paste over a selection") << max << true << "paste" << max;
    QTest::newRow("typing at the limit") << max << false << "type" << max;
    // A seven-character placeholder put into a field two short of the limit still leaves exactly
    // max characters.
    QTest::newRow("a placeholder at the limit") << max - 2 << false << "placeholder" << max;
    // Five letters plus one typed gives six, well under the limit.
    QTest::newRow("below the limit") << qsizetype{5} << false << "type" << qsizetype{6};
}

// A pasted text without spaces, however long, is cut to what the program keeps and broken
// anywhere, so the field never lays out megabytes as one word.
void SettingsWindowTest::greetingTakesNoMoreThanIsKept()
{
    QFETCH(qsizetype, before);
    QFETCH(bool, selected);
    QFETCH(QString, how);
    QFETCH(qsizetype, after);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    // The field is filled through showGreeting, which reports nothing, so the spy created
    // afterwards sees only the edit under test.
    window.showGreeting(QString(before, u'ж'));
    // The caret goes to the end, so pastes and keys append to the existing letters.
    window.greetingEdit->moveCursor(QTextCursor::End);
    if (selected)
        window.greetingEdit->selectAll();
    QSignalSpy edited(&window, &ui::SettingsWindow::greetingEdited);
    if (how == u"paste") {
        // The clipboard holds twice the limit, so a paste always brings more than fits.
        QGuiApplication::clipboard()->setText(QString(2 * settings::MaxGreetingLength, u'Ы'));
        window.greetingEdit->paste();
    } else if (how == u"type") {
        QTest::keyClicks(window.greetingEdit, QStringLiteral("y"));
    } else {
        window.greetingMenu->actions()[3]->trigger();
    }
    QCOMPARE(window.greetingEdit->toPlainText().size(), after);
    // Typing at the limit may change nothing and report nothing, so the report is checked only
    // when one came.
    if (!edited.isEmpty())
        QCOMPARE(edited.last().at(0).toString().size(), after);
    // Breaking anywhere, not only at spaces, keeps a long run of letters without spaces from
    // becoming one unbreakable line.
    QCOMPARE(window.greetingEdit->wordWrapMode(), QTextOption::WrapAnywhere);
}

void SettingsWindowTest::periodRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("period");
    // An empty field is a valid period of 0, which turns the feature off; an empty optional means
    // the text is refused.
    QTest::newRow("empty is off") << QString() << std::optional<int>(0);
    QTest::newRow("leading zero") << "042" << std::optional<int>(42);
    QTest::newRow("largest") << "999" << std::optional<int>(999);
    // Four digits are refused outright rather than capped to 999.
    QTest::newRow("too long for the settings") << "1000" << std::optional<int>();
    QTest::newRow("letter") << "1x" << std::optional<int>();
    // A sign would be stored as a negative dword that the settings reader calls damaged.
    QTest::newRow("minus") << "-5" << std::optional<int>();
    QTest::newRow("plus") << "+5" << std::optional<int>();
    // A leading space is refused too, so the text must consist of digits only.
    QTest::newRow("spaces") << " 5" << std::optional<int>();
}

void SettingsWindowTest::periodRules()
{
    QFETCH(QString, text);
    // QTEST compares the parsed value with the "period" column of the current row.
    QTEST(ui::PeriodValidator::parse(text), "period");
}

void SettingsWindowTest::periodField_data()
{
    QTest::addColumn<QString>("typed");
    // When it is not empty, pasted replaces all the text typed before it.
    QTest::addColumn<QString>("pasted"); // over the whole text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("reported");
    QTest::newRow("digits") << "42"
                            << ""
                            << "42" << 42;
    // Typed letters are dropped and the digits around them are kept.
    QTest::newRow("letters are not typed") << "4a2"
                                           << ""
                                           << "42" << 42;
    // Only the first three of the five typed digits are taken.
    QTest::newRow("at most three") << "12345"
                                   << ""
                                   << "123" << 123;
    QTest::newRow("minus is not typed") << "-5"
                                        << ""
                                        << "5" << 5;
    // Pasted digits keep their leading zero on screen but report the value 42.
    QTest::newRow("pasted digits") << "7"
                                   << "042"
                                   << "042" << 42;
    // A refused paste leaves the typed "7" and its report as they were.
    QTest::newRow("pasted negative number is refused") << "7"
                                                       << "-5"
                                                       << "7" << 7;
    QTest::newRow("pasted number with spaces is refused") << "7"
                                                          << " 12 "
                                                          << "7" << 7;
}

void SettingsWindowTest::periodField()
{
    QFETCH(QString, typed);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QSignalSpy edited(&window, &ui::SettingsWindow::idlePeriodEdited);
    // Each accepted key reports the new value, so every row has at least one report for last() to
    // read.
    QTest::keyClicks(window.idlePeriodEdit, typed);
    QFETCH(QString, pasted);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        window.idlePeriodEdit->selectAll();
        window.idlePeriodEdit->paste();
    }
    QTEST(window.idlePeriodEdit->text(), "text");
    QTEST(edited.last().at(0).toInt(), "reported");
    // Pasted text that is not a number clears the field: the period is 0.
    window.idlePeriodEdit->setText(QStringLiteral("1x"));
    QCOMPARE(window.idlePeriodEdit->text(), QString());
    QCOMPARE(edited.last().at(0).toInt(), 0);
}

void SettingsWindowTest::shownValuesAreNotReportedBack()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    QSignalSpy period(&window, &ui::SettingsWindow::idlePeriodEdited);
    QSignalSpy greeting(&window, &ui::SettingsWindow::greetingEdited);
    QSignalSpy login(&window, &ui::SettingsWindow::startAtLoginClicked);
    // The show setters fill the controls for the program without emitting any of the edited
    // signals spied on above.
    window.showIdlePeriod(30);
    window.showGreeting(QStringLiteral("Привет"));
    window.showStartAtLogin(true);
    QCOMPARE(window.idlePeriodEdit->text(), QStringLiteral("30"));
    QVERIFY(window.autostartBox->isChecked());
    // A period of 0 shows as an empty field, the reverse of an empty field parsing to 0.
    window.showIdlePeriod(0);
    QCOMPARE(window.idlePeriodEdit->text(), QString());
    QVERIFY(period.isEmpty() && greeting.isEmpty() && login.isEmpty());

    window.setCharacterNames({QStringLiteral("Owl"), QStringLiteral("Cat")});
    // showNames puts the nominative name into the chooser item at the given index and selects it,
    // while the buttons use the accusative.
    window.showNames(1, {QStringLiteral("Кошка"), QStringLiteral("Кошку")});
    QCOMPARE(window.characterChooser->itemText(1), QStringLiteral("Кошка"));
    QCOMPARE(window.characterChooser->currentIndex(), 1);
    QCOMPARE(window.renameButton->text(), QStringLiteral("Переименовать Кошку"));
    QCOMPARE(window.dismissButton->text(), QStringLiteral("Прогнать Кошку с рабочего стола"));
}

void SettingsWindowTest::closeBoxAsksTheProgram()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QSignalSpy asked(&window, &ui::SettingsWindow::closeRequested);
    // close() returns false because the window refuses the close itself and only emits
    // closeRequested.
    QVERIFY(!window.close());
    QCOMPARE(asked.size(), 1);
    QVERIFY(window.isVisible()); // what happens is the program's decision
}

void SettingsWindowTest::putAwayFollowsTheWindowManager_data()
{
    // How the window is put away; whether the window manager has put it on the screen first.
    QTest::addColumn<QString>("how");
    // Whether the window has been exposed, and appeared emitted, before it is put away.
    QTest::addColumn<bool>("onScreenFirst");
    // Whether a tray icon is available; without one, the window stays on the taskbar, minimised.
    QTest::addColumn<bool>("tray");
    QTest::newRow("hidden before the window manager shows it") << "hide" << false << true;
    QTest::newRow("hidden once on the screen") << "hide" << true << true;
    QTest::newRow("minimised before the window manager shows it") << "hide" << false << false;
    QTest::newRow("minimised by the window manager") << "minimise" << true << true;
    QTest::newRow("minimised by the window manager, no tray") << "minimise" << true << false;
}

void SettingsWindowTest::putAwayFollowsTheWindowManager()
{
    QFETCH(QString, how);
    QFETCH(bool, onScreenFirst);
    QFETCH(bool, tray);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.setTrayAvailable(tray);
    QSignalSpy appeared(&window, &ui::SettingsWindow::appeared);
    window.show();
    if (onScreenFirst) {
        // Waiting for exposure lets appeared fire first, so the window is put away only after it
        // has been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(appeared.size(), 1);
    }
    if (how == u"hide") {
        window.hideToTray();
    } else {
        // Setting the minimised state imitates the window manager's own minimise button.
        window.setWindowState(Qt::WindowMinimized);
        // The window manager's minimise is taken in before the window is hidden.
        QCOMPARE(window.isVisible(), true);
    }
    if (!onScreenFirst) {
        // Hiding now would leave the window manager a frame to show later: it waits.
        QVERIFY(window.isVisible());
        QVERIFY(!window.inTray());
        // Exposure still comes, and appeared fires once, before the deferred hide takes effect.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(appeared.size(), 1);
    }
    // The move into the tray finishes later through the event loop, so the check polls until it
    // does.
    QTRY_VERIFY(window.inTray());
    QCoreApplication::processEvents();
    // Hidden into the tray; without one minimised on the taskbar, never out of reach.
    QCOMPARE(window.isVisible(), !tray);
    if (!tray)
        QVERIFY(window.isMinimized());

    // Coming back from the tray clears both the tray state and any minimised state.
    window.showFromTray();
    QVERIFY(!window.inTray());
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}

void SettingsWindowTest::fixedSizeWindowsAskForTheirButtons_data()
{
    QTest::addColumn<bool>("settingsWindow"); // else the rename dialog
    QTest::addColumn<bool>("minimise");
    // Minimising the settings window hides it to the tray.
    QTest::newRow("settings window") << true << true;
    QTest::newRow("rename dialog") << false << false;
}

void SettingsWindowTest::fixedSizeWindowsAskForTheirButtons()
{
    QFETCH(bool, settingsWindow);
    QFETCH(bool, minimise);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    ui::RenameDialog dialog;
    // The flags are read from the widget under test without showing it.
    const Qt::WindowFlags flags = settingsWindow ? window.windowFlags() : dialog.windowFlags();
    // Only the buttons asked for: window managers that honour the hints show no others.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), minimise);
    // Neither window asks for a maximise button.
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

void SettingsWindowTest::everyControlIsNamedForScreenReaders()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    ui::RenameDialog dialog;
    QStringList groupTitles;
    // Group titles are collected so that no control merely repeats the name of the frame it sits
    // in.
    for (const QGroupBox* box : window.findChildren<QGroupBox*>())
        groupTitles << box->title().trimmed();
    QAccessibleInterface* windowInterface = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(windowInterface);
    // The settings window presents itself to assistive technology as a dialog.
    QCOMPARE(windowInterface->role(), QAccessible::Dialog);

    int controls = 0;
    for (QWidget* top : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&dialog)}) {
        for (QWidget* control : top->findChildren<QWidget*>()) {
            if (control->focusPolicy() == Qt::NoFocus || control->window() != top)
                continue; // not a control, or one of a popup's
            ++controls;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            QVERIFY(face);
            const QString name = face->text(QAccessible::Name);
            const QString what = QString::fromLatin1(control->metaObject()->className());
            QVERIFY2(!name.isEmpty(), qPrintable(what + QStringLiteral(" has no name")));
            // A control named only after its group would tell a screen reader user nothing new.
            QVERIFY2(!groupTitles.contains(name.trimmed()),
                     qPrintable(what + QStringLiteral(" is named after its group: ") + name));
        }
    }
    // Adding or removing a focusable control in either window changes this count.
    QCOMPARE(controls, 7 + 4); // the window's seven, the dialog's two fields and two buttons

    // Fields are named by their labels, which take the focus to them.
    for (QWidget* field :
         {static_cast<QWidget*>(window.characterChooser),
          static_cast<QWidget*>(window.idlePeriodEdit), static_cast<QWidget*>(window.greetingEdit),
          static_cast<QWidget*>(dialog.nominativeEdit),
          static_cast<QWidget*>(dialog.accusativeEdit)}) {
        const auto labels = field->window()->findChildren<QLabel*>();
        // Each field needs a label whose buddy it is, so the label names the field and its
        // mnemonic moves the focus there.
        QVERIFY2(std::any_of(labels.begin(), labels.end(),
                             [field](const QLabel* l) { return l->buddy() == field; }),
                 qPrintable(field->accessibleName()));
    }
    // The hints are the descriptions.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(window.helpButton)->text(QAccessible::Description),
        window.helpButton->toolTip());
    // The period field's tooltip spans two lines; its description is the same text with the line
    // break turned into a space.
    QCOMPARE(window.idlePeriodEdit->accessibleDescription(),
             window.idlePeriodEdit->toolTip().replace(u'\n', u' '));
}

void SettingsWindowTest::renameButtonNeedsBothNames_data()
{
    QTest::addColumn<QString>("nominative");
    QTest::addColumn<QString>("accusative");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both") << QStringLiteral("Сова") << QStringLiteral("Сову") << true;
    QTest::newRow("nominative empty") << QString() << QStringLiteral("Сову") << false;
    QTest::newRow("accusative empty") << QStringLiteral("Сова") << QString() << false;
    // Text of only spaces counts as empty for the button.
    QTest::newRow("spaces alone count as empty")
        << QStringLiteral("   ") << QStringLiteral("Сову") << false;
}

void SettingsWindowTest::renameButtonNeedsBothNames()
{
    QFETCH(QString, nominative);
    QFETCH(QString, accusative);
    ui::RenameDialog dialog;
    dialog.showNames({nominative, accusative});
    // QTEST compares the button's state with the "enabled" column.
    QTEST(dialog.renameButton->isEnabled(), "enabled");
}

void SettingsWindowTest::renameKeepsNamesAsTyped()
{
    ui::RenameDialog dialog;
    dialog.showNames({QStringLiteral("Сова"), QStringLiteral("Сову")});
    // Spaces around the names are kept on accept, even though a name of spaces alone disables the
    // button.
    dialog.nominativeEdit->setText(QStringLiteral(" Филин "));
    dialog.accusativeEdit->setText(QStringLiteral(" Филина "));
    // Clicking the enabled rename button accepts the dialog.
    QTest::mouseClick(dialog.renameButton, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.names(),
             (core::AssistantNames{QStringLiteral(" Филин "), QStringLiteral(" Филина ")}));
}

// Opened again after the accusative field was used, typing still replaces the nominative.
void SettingsWindowTest::renameOpensOnTheNominativeName()
{
    ui::RenameDialog dialog;
    dialog.showNames({QStringLiteral("Сова"), QStringLiteral("Сову")});
    dialog.show();
    // Focusing and selecting in the second field leaves state that the next showNames must reset.
    dialog.accusativeEdit->setFocus();
    dialog.accusativeEdit->selectAll();
    dialog.hide();

    dialog.showNames({QStringLiteral("Сова"), QStringLiteral("Сову")});
    dialog.show();
    // Reopening puts the focus back on the nominative field with its whole text selected.
    QCOMPARE(dialog.focusWidget(), dialog.nominativeEdit);
    QCOMPARE(dialog.nominativeEdit->selectedText(), QStringLiteral("Сова"));
    QVERIFY(!dialog.accusativeEdit->hasSelectedText());
    // Typing into the focused field replaces the selected "Сова" and leaves the accusative
    // untouched.
    QTest::keyClicks(dialog.focusWidget(), QStringLiteral("Filin"));
    QCOMPARE(dialog.names(),
             (core::AssistantNames{QStringLiteral("Filin"), QStringLiteral("Сову")}));
}

void SettingsWindowTest::silverUnderLabelsAndFields_data()
{
    QTest::addColumn<QString>("what");
    // Each row names a label by its visible text, or "period" or "greeting" for a field.
    QTest::newRow("assistant frame, under its label") << "Выберите персонажа:";
    QTest::newRow("idle frame, under its label") << "Не давать простаивать более";
    QTest::newRow("idle frame, under the unit") << "сек.";
    QTest::newRow("appearance frame, under its label") << "Ниже можно ввести текст приветствия:";
    QTest::newRow("period field") << "period";
    QTest::newRow("greeting editor") << "greeting";
}

void SettingsWindowTest::silverUnderLabelsAndFields()
{
    QFETCH(QString, what);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    // Fields are picked by the row's keyword; a label whose text matches, found below, takes the
    // widget's place.
    QWidget* widget = what == u"period"     ? static_cast<QWidget*>(window.idlePeriodEdit)
                      : what == u"greeting" ? window.greetingEdit->viewport()
                                            : nullptr;
    // Labels are compared without their "&", so a mnemonic mark does not hide a match.
    for (QLabel* l : window.findChildren<QLabel*>())
        if (QString(l->text()).remove(u'&') == what) // without its mnemonic's mark
            widget = l;
    QVERIFY(widget);
    // Away from text and frame lines: a label's top right corner, a field's right end.
    const QPoint inside = widget->mapTo(
        &window, qobject_cast<QLabel*>(widget) ? QPoint(widget->width() - 1, 0)
                                               : QPoint(widget->width() - 5, widget->height() / 2));
    // Silver, give or take the shade a style lays over a frame's inside.
    const QColor seen(window.grab().toImage().pixel(inside));
    // Up to 4 off in each channel is accepted, so a channel of C0 may read anywhere from BC to C4.
    QVERIFY2(std::abs(seen.red() - Silver.red()) <= 4 &&
                 std::abs(seen.green() - Silver.green()) <= 4 &&
                 std::abs(seen.blue() - Silver.blue()) <= 4,
             qPrintable(seen.name()));
}

void SettingsWindowTest::startAtLoginNamesTheLogin()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    QCOMPARE(window.autostartBox->text(), QStringLiteral("Показать помощника при входе в систему"));
}

void SettingsWindowTest::creditFitsItsWidth()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    // The credit label keeps a fixed width of 205 pixels.
    QCOMPARE(window.creditLabel->width(), 205);
    const QFontMetrics metrics(window.creditLabel->font());
    // The text must fit the label's width in the label's own font, so it is never clipped.
    QVERIFY2(metrics.horizontalAdvance(window.creditLabel->text()) <= 205,
             qPrintable(QString::number(metrics.horizontalAdvance(window.creditLabel->text()))));
    // One pixel of slack is allowed between the font's line height and the label height.
    QVERIFY(metrics.height() <= window.creditLabel->height() + 1);
}

void SettingsWindowTest::creditTooltipIsReadable_data()
{
    QTest::addColumn<bool>("hovered");
    QTest::newRow("yellow label") << false;
    QTest::newRow("label under the mouse") << true;
}

void SettingsWindowTest::creditTooltipIsReadable()
{
    QFETCH(bool, hovered);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (hovered) {
        // The enter event makes the label act as if under the mouse, to check that its hover look
        // also leaves the tooltip readable.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5),
                          window.creditLabel->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(window.creditLabel, &enter);
    }
    // The tooltip is shown directly, without waiting for the hover delay.
    QToolTip::showText(window.creditLabel->mapToGlobal(QPoint(5, 5)), window.creditLabel->toolTip(),
                       window.creditLabel);
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    QVERIFY(tip);
    const auto [ratio, darker] = textContrast(tip->grab().toImage());
    // The tooltip is hidden before the checks, so a failed check does not leave it on screen.
    QToolTip::hideText();
    // The ratio between text and background must be at least 4.5, with the text the darker of the
    // two.
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    QVERIFY(darker);
}

void SettingsWindowTest::creditOpensTheSiteOnLeftClickOnly_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("opened");
    // Only the left button requests the site; the others must emit nothing.
    QTest::newRow("left") << Qt::LeftButton << 1;
    QTest::newRow("right") << Qt::RightButton << 0;
    QTest::newRow("middle") << Qt::MiddleButton << 0;
}

void SettingsWindowTest::creditOpensTheSiteOnLeftClickOnly()
{
    QFETCH(Qt::MouseButton, button);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QSignalSpy site(&window, &ui::SettingsWindow::siteRequested);
    QTest::mouseClick(window.creditLabel, button);
    QTEST(int(site.size()), "opened");
}

void SettingsWindowTest::tooltipsKeepTwoCleanLines()
{
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    for (const QWidget* w : {static_cast<QWidget*>(window.idlePeriodEdit),
                             static_cast<QWidget*>(window.creditLabel)}) {
        // Each of these tooltips is two lines separated by one newline.
        const QStringList lines = w->toolTip().split(u'\n');
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            // A line starting with a letter rules out empty lines and leading spaces; a printable
            // last character rules out a line ending in a control character such as a carriage
            // return.
            QVERIFY2(!line.isEmpty() && line.front().isLetter() && line.back().isPrint(),
                     qPrintable(line));
        }
    }
}

void SettingsWindowTest::takesOnlyCharacterFilesDropped_data()
{
    QTest::addColumn<QStringList>("urls");
    // "window" drops onto the window itself, and "greeting" onto the greeting editor's viewport.
    QTest::addColumn<QString>("onto"); // window or greeting
    // The local paths expected in charactersDropped, empty when nothing is taken.
    QTest::addColumn<QStringList>("taken");
    const QString merlin = QStringLiteral("file:///home/u/Загрузки/Merlin.acs");
    QTest::newRow("a character file") << QStringList{merlin} << "window"
                                      << QStringList{QStringLiteral("/home/u/Загрузки/Merlin.acs")};
    // The suffix is matched without regard to case.
    QTest::newRow("suffix in capitals, onto the greeting")
        << QStringList{QStringLiteral("file:///c/GENIE.ACS")} << "greeting"
        << QStringList{QStringLiteral("/c/GENIE.ACS")};
    // Other files are left out, and the character files are kept in their order.
    QTest::newRow("character files among others")
        << QStringList{QStringLiteral("file:///c/notes.txt"), merlin,
                       QStringLiteral("file:///c/a.acs")}
        << "window"
        << QStringList{QStringLiteral("/home/u/Загрузки/Merlin.acs"), QStringLiteral("/c/a.acs")};
    QTest::newRow("a description file")
        << QStringList{QStringLiteral("file:///c/Merlin.txt")} << "window" << QStringList();
    // On the greeting, a drop with no character file is left to the editor, which takes in its
    // text.
    QTest::newRow("a text onto the greeting: typed in")
        << QStringList{QStringLiteral("file:///c/Merlin.txt")} << "greeting" << QStringList();
    // Only local files are taken.
    QTest::newRow("not a local file")
        << QStringList{QStringLiteral("https://example.org/a.acs")} << "window" << QStringList();
    // A file name that starts with a dot is not taken, and neither is a name made of the suffix
    // alone.
    QTest::newRow("a hidden file")
        << QStringList{QStringLiteral("file:///c/.a.acs")} << "window" << QStringList();
    QTest::newRow("only the suffix")
        << QStringList{QStringLiteral("file:///c/.acs")} << "window" << QStringList();
}

void SettingsWindowTest::takesOnlyCharacterFilesDropped()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, onto);
    QFETCH(QStringList, taken);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy dropped(&window, &ui::SettingsWindow::charactersDropped);
    QMimeData data;
    QList<QUrl> list;
    for (const QString& url : urls)
        list << QUrl(url);
    data.setUrls(list);
    // The text is set too, so a drop refused as files can still reach the greeting editor as text.
    data.setText(urls.join(u'\n')); // file managers add the names as text
    // The greeting drop goes to the viewport, since that is the widget that receives drag events
    // for a text edit.
    QObject* target = onto == u"greeting" ? static_cast<QObject*>(window.greetingEdit->viewport())
                                          : static_cast<QObject*>(&window);
    const QPoint at =
        onto == u"greeting" ? window.greetingEdit->viewport()->rect().center() : QPoint(4, 4);

    // A file manager proposes a move: a character is taken as a copy, never moved.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // The proposed action is a move, which the window must turn into a copy.
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(target, &enter);
    // On the window, a drag with no character file is refused at the enter event, so no drop is
    // sent.
    if (taken.isEmpty() && onto == u"window") {
        QVERIFY(!enter.isAccepted()); // no drop cursor
        return;
    }
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(target, &drop);
    if (taken.isEmpty()) {
        QCOMPARE(dropped.size(), 0);
        // The editor's own drop handling inserted the dropped text, and no characters were
        // reported.
        QVERIFY(!window.greetingEdit->toPlainText().isEmpty()); // the field's own drop
        return;
    }
    // The action is changed to a copy on both the enter event and the drop.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(dropped.size(), 1);
    // A single report carries all the taken paths, rather than one report per file.
    QCOMPARE(dropped[0][0].toStringList(), taken);
    // A character drop that is taken must not also put the file names into the greeting.
    QVERIFY(window.greetingEdit->toPlainText().isEmpty());
}

// namesOfAnyLength below is defined after this macro, but it was declared in the class, so Qt Test
// still runs it.
QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"

void SettingsWindowTest::namesOfAnyLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("ordinary") << QStringLiteral("Кошку") << false;
    // Characters that could be taken as path separators must reach the captions unchanged.
    QTest::newRow("slashes and backslashes") << QStringLiteral("А/Б\\В\\") << false;
    // Text that looks like a placeholder is shown as written, not replaced.
    QTest::newRow("placeholders") << QStringLiteral("%ИМЯ-И%%имя-в%") << false;
    // A single "&" must not become a mnemonic, and the tags must show as text.
    QTest::newRow("ampersand and markup") << QStringLiteral("R&D <b>x</b>") << false;
    // Ten thousand letters without a space, far wider than any caption, so every caption is
    // shortened.
    QTest::newRow("10,000 characters") << QString(10000, u'Щ') << true;
    // Eleven characters repeated a thousand times, 11,000 in all, mixing spaces, tags and a
    // trailing "&" into a name that must be shortened.
    QTest::newRow("10,000 characters with spaces and markup")
        << QStringLiteral("<i>Ж ж</i>&").repeated(1000) << true;
}

// A name of any length leaves the window as it is and fits each caption that carries it; a
// shortened caption shows its start and end, and the whole one in its tooltip.
void SettingsWindowTest::namesOfAnyLength()
{
    QFETCH(QString, name);
    QFETCH(bool, shortened);
    core::ManualClock clock;
    ui::SettingsWindow window(clock);
    // The long name goes into item 0 through setCharacterNames and into item 1 through showNames,
    // so both paths are checked.
    window.setCharacterNames({name, QStringLiteral("Owl")});
    window.showNames(1, {name, name});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    // The window frame must fit within the screen's width.
    QCOMPARE(window.frameGeometry().width() <= screen.width(), true);
    // The window keeps its fixed size of 273 by 337, whatever the name.
    QCOMPARE(window.size(), QSize(273, 337));

    const auto checkButton = [&](QPushButton* button, const QString& caption) {
        // Each "&" of the name must be doubled in the button text, so none turns the next letter
        // into a mnemonic.
        QVERIFY(!marksMnemonic(button->text()));
        const QString shown = shownCaption(button->text());
        // The shown caption must be narrower than the button, so no text is clipped.
        QVERIFY2(button->fontMetrics().horizontalAdvance(shown) < button->width(),
                 qPrintable(shown.left(80)));
        // An unshortened caption needs no tooltip and is allowed only for rows marked as not
        // shortened.
        if (shown == caption) {
            QVERIFY(button->toolTip().isEmpty());
            QVERIFY(!shortened);
            return;
        }
        // A shortened caption carries the ellipsis U+2026 where text was cut.
        QVERIFY(shown.contains(QChar(0x2026)));
        // The first nine characters survive: "Переимено" for the rename button and "Прогнать " for
        // the dismiss button.
        QVERIFY(shown.startsWith(caption.left(9)));
        // The tooltip holds the whole caption; once converted to plain text, it must equal the
        // caption.
        QCOMPARE(plainToolTip(button->toolTip()), caption);
    };
    checkButton(window.renameButton, QStringLiteral("Переименовать ") + name);
    checkButton(window.dismissButton,
                QStringLiteral("Прогнать ") + name + QStringLiteral(" с рабочего стола"));
    if (shortened)
        QVERIFY(window.dismissButton->text().endsWith(QStringLiteral(" с рабочего стола")));

    // Both chooser items, the one set at the start and the one set with the names.
    const QFontMetrics itemMetrics = window.characterChooser->view()->fontMetrics();
    // captionLimit depends on the font and the screen; the same kind of bound is applied to the
    // chooser items and to the tray menu.
    const int limit = core::captionLimit(itemMetrics, window.screen());
    for (int index : {0, 1}) {
        const QString item = window.characterChooser->itemText(index);
        const QString toolTip =
            window.characterChooser->itemData(index, Qt::ToolTipRole).toString();
        QVERIFY(itemMetrics.horizontalAdvance(item) <= limit);
        // A shortened name shows differently in the item and puts the whole name in the item's
        // tooltip; an ordinary name shows as is, with no tooltip.
        QCOMPARE(item == name, !shortened);
        QCOMPARE(toolTip.isEmpty(), !shortened);
        if (shortened)
            QCOMPARE(plainToolTip(toolTip), name);
    }
    QCOMPARE(window.characterChooser->currentIndex(), 1);
    window.characterChooser->showPopup();
    const QWidget* popup = window.characterChooser->view()->window();
    QVERIFY(popup->isVisible());
    // The open list may be at most 100 pixels wider than the item limit.
    QVERIFY2(popup->width() <= limit + 100, qPrintable(QString::number(popup->width())));
    window.characterChooser->hidePopup();

    // The tray menu's last item, fitted to the menu when it opens, as last set before that.
    ui::TrayIcon tray;
    const QString exitCaption = QStringLiteral("Прогнать ") + name;
    // A long caption replaced before the menu opens must leave no trace: the menu shows whatever
    // was set last.
    tray.setExitCaption(QStringLiteral("Прогнать ") + QString(200, u'Ж'));
    tray.setExitCaption(exitCaption);
    QMenu& menu = tray.menu();
    // The caption is fitted when the menu opens, so the menu is popped up before its text is read.
    menu.popup(screen.topLeft());
    QVERIFY(!marksMnemonic(tray.dismissAction->text()));
    const QString shown = shownCaption(tray.dismissAction->text());
    QVERIFY(menu.fontMetrics().horizontalAdvance(shown) <=
            core::captionLimit(menu.fontMetrics(), menu.screen()));
    QCOMPARE(shown == exitCaption, !shortened);
    if (shortened) {
        // The menu must show action tooltips, or the whole caption of a shortened item could not
        // be seen.
        QVERIFY(menu.toolTipsVisible());
        QVERIFY(shown.startsWith(QStringLiteral("Прогнать ")));
        QCOMPARE(plainToolTip(tray.dismissAction->toolTip()), exitCaption);
    }
    // The menu stays within half the screen width plus 100 pixels.
    QVERIFY(menu.width() <= screen.width() / 2 + 100);
    menu.hide();
    // A short name afterwards: whole again, without the old tooltip.
    tray.setExitCaption(QStringLiteral("Прогнать Сову"));
    QCOMPARE(tray.dismissAction->text(), QStringLiteral("Прогнать Сову"));
    // A QAction with no tooltip of its own reports its text as its tooltip, so equality here shows
    // the long caption's tooltip was cleared.
    QCOMPARE(tray.dismissAction->toolTip(), QStringLiteral("Прогнать Сову")); // Qt's own
}
