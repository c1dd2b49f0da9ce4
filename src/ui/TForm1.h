#pragma once
// The settings window: the user chooses the character, sets its idle period and start at
// login, edits the greeting and dismisses the assistant. It owns the controls and reports what
// the user does; the program's logic answers through the handlers it connects.

#include "AssistantState.h"
#include "Options.h"
#include "WindowHost.h"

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

class TForm1 : public QWidget, public settings::OptionsControls, public behaviour::WindowHost
{
    Q_OBJECT
public:
    explicit TForm1(app::AssistantState& state, QWidget* parent = nullptr);
    ~TForm1() override;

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
    void SetCaptions() override;
    void AlphaBlendFadeOut() override;
    void AlphaBlendFadeIn() override;
    void setWindowEnabled(bool enabled) override;

    void setCharacterNames(const QStringList& displayNames);
    // Draws the help icon on the help button's 24 × 24 glyph.
    void LoadHelpIcon();
    void setHints(const QString& periodHint, const QString& creditHint);

    // Hides the window to the tray, or shows it again.
    void WindowToIcon();
    void IconToWindow();
    void toggleWindow();

    // The close gate: while it answers false, closing only hides the window to the tray.
    void setCloseGate(std::function<bool()> gate) { m_closeGate = std::move(gate); }

    int opacity() const { return m_opacity; }
    TrayIcon& tray() { return *m_tray; }

    // The controls, named as the program speaks of them.
    QComboBox* ComboBox1 = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label2 = nullptr;
    QMenu* PopupMenu1 = nullptr; // the greeting editor's menu
    QTimer Timer2;               // fading

signals:
    void ComboBox1Change(int index);
    void Edit1Change(const QString& text);
    void greetingChanged();
    void autostartClicked();
    void Button1Click();
    void Button2Click();
    void helpClicked();
    void creditClicked();
    void windowShownChanged(bool shown); // tray menu follows the window
    // The window is really closing (the gate let it through).
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildGreetingMenu();
    void fade(bool in);
    void Timer2Timer();

    app::AssistantState& m_state;
    behaviour::CommandMenu* m_commandMenu = nullptr;
    TrayIcon* m_tray = nullptr; // PopupMenu2 and the icon, owned as a child
    std::function<bool()> m_closeGate;
    bool m_closing = false;
    int m_opacity = 255;
};

} // namespace ui
