#pragma once
// The settings window: the user chooses the character, sets its idle period and start at
// login, edits the greeting and dismisses the assistant. It owns the controls and reports what
// the user does; the program's logic answers through the handlers it connects.

#include "core/AssistantState.h"
#include "settings/Options.h"
#include "behaviour/WindowHost.h"

#include <QWidget>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace behaviour {
class CommandMenu;
}

namespace ui {

class TrayIcon;

class SettingsWindow : public QWidget, public settings::OptionsControls, public behaviour::WindowHost
{
    Q_OBJECT
public:
    explicit SettingsWindow(app::AssistantState& state, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    void setCommandMenu(behaviour::CommandMenu* menu) { m_commandMenu = menu; }

    // settings::OptionsControls
    bool autostartChecked() const override;
    void setAutostartChecked(bool on) override;
    QString greetingText() const override;
    void setGreetingText(const QString& text) override;
    void setPeriodText(const QString& text) override;
    void selectCharacter(int index) override;
    QSize screenSize() const override;

    // behaviour::WindowHost
    void updateCaptions() override;
    void fadeOut() override;
    void fadeIn() override;
    void setWindowEnabled(bool enabled) override;

    void setCharacterNames(const QStringList& displayNames);
    // Draws the help icon on the help button's 24 × 24 glyph.
    void loadHelpIcon();
    void setHints(const QString& periodHint, const QString& creditHint);

    // Hides the window to the tray, or shows it again.
    void hideToTray();
    void showFromTray();
    void toggleWindow();

    // The close gate: while it answers false, closing only hides the window to the tray.
    void setCloseGate(std::function<bool()> gate) { m_closeGate = std::move(gate); }

    int opacity() const { return m_opacity; }
    TrayIcon& tray() { return *m_tray; }

    // The controls, named as the program speaks of them.
    QComboBox* characterChooser = nullptr;
    QToolButton* helpButton = nullptr;
    QLineEdit* idlePeriodEdit = nullptr;
    QPushButton* renameButton = nullptr;
    QCheckBox* autostartBox = nullptr;
    QPlainTextEdit* greetingEdit = nullptr;
    QPushButton* dismissButton = nullptr;
    QLabel* creditLabel = nullptr;
    QMenu* greetingMenu = nullptr; // the greeting editor's menu
    QTimer fadeTimer;               // fading

signals:
    void characterChosen(int index);
    void idlePeriodEdited(const QString& text);
    void greetingChanged();
    void autostartClicked();
    void renameRequested();
    void dismiss();
    void helpClicked();
    void creditClicked();
    void windowShownChanged(bool shown); // tray menu follows the window
    // The window is really closing (the gate let it through).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildGreetingMenu();
    void fade(bool in);
    void fadeStep();

    app::AssistantState& m_state;
    behaviour::CommandMenu* m_commandMenu = nullptr;
    TrayIcon* m_tray = nullptr; // PopupMenu2 and the icon, owned as a child
    std::function<bool()> m_closeGate;
    bool m_closing = false;
    int m_opacity = 255;
};

} // namespace ui
