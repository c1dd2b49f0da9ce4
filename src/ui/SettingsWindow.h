#pragma once
// The settings window: the user chooses the character, sets its idle period and start at
// login, edits the greeting, renames and dismisses the assistant. It owns the controls, says
// what the user does through its signals, and shows what it is told; it keeps no settings of
// its own. The assistant's transitions dim it and switch its input off through the program.
// Character files dropped anywhere on it are reported (as a copy), not typed into its fields.

#include "core/Clock.h"
#include "core/Names.h"
#include "ui/WindowFade.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace ui {

class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(core::Clock& clock, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // What the window shows; none of these reports back as an edit of the user's.
    void setCharacterNames(const QStringList& displayNames);
    void selectCharacter(int index);
    // The current character's names: its chooser item, the two buttons.
    void showNames(int index, const core::AssistantNames& names);
    void showIdlePeriod(int seconds);
    void showGreeting(const QString& text);
    void showStartAtLogin(bool on);
    // Draws the help icon on the help button's 24 × 24 glyph.
    void loadHelpIcon();

    // Puts the window away: hidden to the tray, or minimised where the desktop has no tray,
    // so that it is never hidden out of reach. A window the window manager has not put on
    // the screen yet is put away once it has: hiding it before would leave the window
    // manager an empty frame. showFromTray() brings it back.
    void hideToTray();
    void showFromTray();
    void toggleWindow();
    // Hidden or minimised: what the window is, not what was last asked of it.
    bool inTray() const { return m_inTray; }
    // Whether a tray holds the icon; losing it brings a hidden window back, minimised.
    void setTrayAvailable(bool available);

    // The assistant's transitions (through the program, which is their window host): the
    // window dims and brightens, calling `done` at the end, and refuses input meanwhile.
    void fadeOut(std::function<void()> done);
    void fadeIn(std::function<void()> done);
    void setInputEnabled(bool enabled);
    int opacity() const { return m_fade.opacity(); }

    QComboBox* characterChooser = nullptr;
    QToolButton* helpButton = nullptr;
    QLineEdit* idlePeriodEdit = nullptr;
    QPushButton* renameButton = nullptr;
    QCheckBox* autostartBox = nullptr;
    QPlainTextEdit* greetingEdit = nullptr;
    QPushButton* dismissButton = nullptr;
    QLabel* creditLabel = nullptr;
    QMenu* greetingMenu = nullptr;

signals:
    void characterChosen(int index);
    void idlePeriodEdited(int seconds);
    void greetingEdited(const QString& text);
    void startAtLoginClicked(bool on);
    void renameRequested();
    void dismissRequested();
    void helpRequested();
    void siteRequested();
    void closeRequested(); // the close box, or any other request to close the window
    void windowShownChanged(bool shown);
    void appeared(); // the window manager has put the shown window on the screen
    void charactersDropped(const QStringList& characterFiles);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildGreetingMenu();
    void setChooserItem(int index, const QString& name);
    void onIdlePeriodText(const QString& text);
    void setPutAway(bool putAway);
    void putAway();
    void putAwayMinimised();
    void onExposed();
    // A drag over one of the fields that take text: taken when it brings character files.
    bool takeCharacterDrop(QObject* field, QEvent* event);

    WindowFade m_fade;
    bool m_inTray = false;
    bool m_trayAvailable = true;
    bool m_putAwayWhenOnScreen = false;
    // Put on the screen by the window manager since the program last showed the window.
    bool m_managed = false;
    bool m_watchingHandle = false;
};

} // namespace ui
