/*
 * Builds the program around the assistant. The constructor makes the assistant with this object as
 * its window host and connects the agent's events. start takes the single-instance lock and starts
 * the assistant. ensureWindows builds the settings window, the tray icon and the dropped-file
 * handling lazily, first when the character shows. Window signals go to the assistant, and the
 * assistant's changes go back to the windows. Four flags order start-up: the windows are shown
 * once, and the settings window is put away once both start-up has ended and WindowAtStartMs has
 * passed.
 */
#include "app/Program.h"

#include "agent/Engine.h"
#include "app/SessionEnd.h"
#include "characters/Catalogue.h"
#include "core/ErrorGuard.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace app {

namespace {

// The tray menu's item that sends the assistant away.
QString exitCaption(const core::AssistantNames& names)
{
    return QStringLiteral("Прогнать ") + names.accusative;
}

QString withoutTrailingSeparator(const QString& folder)
{
    QString result = QDir::cleanPath(folder);
    // size() > 1 keeps the root "/" as it is. "/opt/app/" becomes "/opt/app", so appending
    // "/Help.htm" gives a single separator.
    if (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

} // namespace

QString commandPath(const QString& executablePath)
{
    const QFileInfo executable(executablePath);
    // Example: "PREFIX/libexec/NAME/NAME" gives "PREFIX/libexec/NAME/../../bin/NAME", that is
    // "PREFIX/bin/NAME".
    const QFileInfo command(executable.absolutePath() + QStringLiteral("/../../bin/") +
                            executable.fileName());
    // The command is used only when it is a link resolving to this same executable; otherwise the
    // given path comes back unchanged.
    if (command.isSymLink() && command.canonicalFilePath() == executable.canonicalFilePath())
        return QDir::cleanPath(command.absoluteFilePath());
    return executablePath;
}

Program::Program(const ProgramOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_instance(core::CharacterId),
      m_settings(m_store, m_autostart, options.executablePath),
      m_urlOpener(*options.clock, options.urlHandler)
{
    // The assistant is built in the body, after m_settings, and gets this object as its window
    // host.
    m_assistant = std::make_unique<behaviour::Assistant>(behaviour::Assistant::Services{
        *options.agent, *options.clock, m_settings, *this, options.coin});
    connectAssistant();
    // Tests can turn this off, so no session watcher is made.
    if (options.watchSessionEnd) {
        m_sessionEnd = std::make_unique<SessionEnd>();
        connect(m_sessionEnd.get(), &SessionEnd::ending, this, &Program::endSession);
    }
}

Program::~Program() = default;

ui::SettingsWindow& Program::window()
{
    ensureWindows();
    return *m_window;
}

ui::TrayIcon& Program::tray()
{
    ensureWindows();
    return *m_tray;
}

ui::RenameDialog& Program::renameDialog()
{
    if (!m_renameDialog) {
        // Going through window() builds the windows first when needed, since the dialog is
        // parented to the settings window.
        m_renameDialog = std::make_unique<ui::RenameDialog>(&window());
        connect(m_renameDialog.get(), &QDialog::finished, this, &Program::onRenameDialogFinished);
    }
    return *m_renameDialog;
}

void Program::ensureWindows()
{
    if (m_window)
        return;
    // Their text and pictures bring in fonts and image decoders, which the character's first
    // frame does not need. So does every window's icon (the character's and the balloon's
    // included: window managers and panels show it instead of a generic one), which the
    // windows already there take up too.
    QApplication::setWindowIcon(ui::pictures::applicationIcon());
    m_window = std::make_unique<ui::SettingsWindow>(*m_options.clock);
    m_tray = std::make_unique<ui::TrayIcon>();
    m_window->loadHelpIcon();
    // This comes after m_tray exists, because trayAvailable may ask the tray icon.
    m_window->setTrayAvailable(trayAvailable());
    // What the assistant holds is shown before anything is connected, so these first values go
    // only to the windows.
    showAssistantInWindows();
    connectUserRequests();
    followAssistantInWindows();
    // Character files dropped onto the settings window or the character.
    m_droppedCharacters = std::make_unique<app::DroppedCharacters>(
        characters::CharacterInstaller(characters::userCharacterFolder(),
                                       m_options.agent->engine().languageId()),
        *m_assistant,
        m_options.ask ? m_options.ask : [](const QString&, auto answered) { answered(false); });
    // Drops come from the settings window and from the character. Without an ask function in the
    // options, every question is answered no at once, so replacements are skipped and no switch is
    // offered.
    connect(m_window.get(), &ui::SettingsWindow::charactersDropped, m_droppedCharacters.get(),
            &app::DroppedCharacters::take);
    // The agent's first argument is ignored; its file list joins the same queue as the window's
    // drops.
    connect(m_options.agent, &agent::Agent::FilesDropped, m_droppedCharacters.get(),
            [this](const QString&, const QStringList& files) { m_droppedCharacters->take(files); });
}

void Program::showAssistantInWindows()
{
    const behaviour::Assistant& assistant = *m_assistant;
    ui::SettingsWindow& window = *m_window;
    window.showStartAtLogin(assistant.startAtLogin());
    window.showGreeting(assistant.greeting());
    window.showIdlePeriod(assistant.idlePeriod());
    // No names yet when no character has come so far. Shown before the chooser's items, which
    // tell entries of the same name apart where the plain name would not.
    if (assistant.names() != core::AssistantNames{}) {
        window.showNames(assistant.currentIndex(), assistant.names());
        m_tray->setExitCaption(exitCaption(assistant.names()));
    }
    // The names go in before the selection, because the index refers to these items.
    window.setCharacterNames(characters::displayNames(assistant.catalogue()));
    window.selectCharacter(assistant.currentIndex());
}

void Program::connectUserRequests()
{
    ui::SettingsWindow& window = *m_window;
    behaviour::Assistant& assistant = *m_assistant;
    connect(&window, &ui::SettingsWindow::characterChosen, &assistant,
            &behaviour::Assistant::switchTo);
    connect(&window, &ui::SettingsWindow::idlePeriodEdited, &assistant,
            &behaviour::Assistant::setIdlePeriod);
    connect(&window, &ui::SettingsWindow::greetingEdited, &assistant,
            &behaviour::Assistant::setGreeting);
    connect(&window, &ui::SettingsWindow::startAtLoginClicked, &assistant,
            &behaviour::Assistant::setStartAtLogin);
    connect(&window, &ui::SettingsWindow::dismissRequested, &assistant,
            &behaviour::Assistant::dismiss);
    connect(&window, &ui::SettingsWindow::renameRequested, this, &Program::openRenameDialog);
    connect(&window, &ui::SettingsWindow::closeRequested, this, &Program::onCloseRequested);
    connect(&window, &ui::SettingsWindow::helpRequested, this, [this] {
        // The help page is taken from the program folder, which is cleaned so the path has one
        // separator.
        openInBrowser(QUrl::fromLocalFile(withoutTrailingSeparator(m_options.programFolder) +
                                          QStringLiteral("/Help.htm")));
    });
    connect(&window, &ui::SettingsWindow::siteRequested, this,
            [this] { openInBrowser(QUrl(core::AuthorSite)); });
    connect(&window, &ui::SettingsWindow::windowShownChanged, m_tray.get(),
            &ui::TrayIcon::setWindowShown);
    connect(&window, &ui::SettingsWindow::windowShownChanged, this, &Program::windowShownChanged);

    connect(m_tray.get(), &ui::TrayIcon::toggleRequested, &window,
            &ui::SettingsWindow::toggleWindow);
    connect(m_tray.get(), &ui::TrayIcon::siteRequested, this,
            [this] { openInBrowser(QUrl(core::AuthorSite)); });
    connect(m_tray.get(), &ui::TrayIcon::exitRequested, &assistant, &behaviour::Assistant::dismiss);
    connect(m_tray.get(), &ui::TrayIcon::availabilityChanged, &window,
            [this] { m_window->setTrayAvailable(trayAvailable()); });

    // Only a double-click reported with button 1 toggles the window.
    connect(m_options.agent, &agent::Agent::DblClick, &window, [this](const QString&, int button) {
        if (button == 1)
            m_window->toggleWindow();
    });
}

void Program::followAssistantInWindows()
{
    behaviour::Assistant& assistant = *m_assistant;
    ui::SettingsWindow& window = *m_window;
    // From here on the windows follow the assistant's signals, after the first state was shown in
    // showAssistantInWindows.
    connect(&assistant, &behaviour::Assistant::catalogueChanged, &window,
            &ui::SettingsWindow::setCharacterNames);
    connect(&assistant, &behaviour::Assistant::currentChanged, &window,
            &ui::SettingsWindow::selectCharacter);
    connect(&assistant, &behaviour::Assistant::namesChanged, &window,
            &ui::SettingsWindow::showNames);
    connect(&assistant, &behaviour::Assistant::namesChanged, m_tray.get(),
            [this](int, const core::AssistantNames& names) {
                m_tray->setExitCaption(exitCaption(names));
            });
    connect(&assistant, &behaviour::Assistant::idlePeriodChanged, &window,
            &ui::SettingsWindow::showIdlePeriod);
    connect(&assistant, &behaviour::Assistant::greetingChanged, &window,
            &ui::SettingsWindow::showGreeting);
    connect(&assistant, &behaviour::Assistant::startAtLoginChanged, &window,
            &ui::SettingsWindow::showStartAtLogin);
}

void Program::connectAssistant()
{
    behaviour::Assistant& assistant = *m_assistant;
    agent::Agent& agent = *m_options.agent;
    // A null input from the agent is ignored.
    connect(&agent, &agent::Agent::Command, &assistant, [this](const agent::UserInputPtr& input) {
        if (input)
            m_assistant->runCommand(input->Name);
    });
    connect(&agent, &agent::Agent::DragComplete, &assistant, &behaviour::Assistant::savePosition);
    // Windows that are already shown make showWindowsAtStart return at once. Setting
    // m_startupEnded before the call lets the window be put away now if it has already been up
    // long enough.
    connect(&assistant, &behaviour::Assistant::startupFinished, this, [this] {
        showWindowsAtStart(); // the character's first frame may not have come yet
        m_tray->add();
        m_startupEnded = true;
        putWindowAwayAfterStart();
    });
    connect(&assistant, &behaviour::Assistant::finished, this, [this] {
        // Both are checked, because the assistant can finish before the windows were ever built.
        if (m_renameDialog)
            m_renameDialog->hide();
        if (m_tray)
            m_tray->remove();
        emit finished();
    });
}

bool Program::start()
{
    // When another instance holds the lock, it is asked to show its window and nothing else here
    // is touched.
    if (!m_instance.acquire()) {
        m_instance.askToShow();
        return false;
    }
    connect(&m_instance, &SingleInstance::showRequested, this, &Program::showOnRequest);
    m_assistant->start(
        {withoutTrailingSeparator(m_options.programFolder), characters::userCharacterFolder()});
    // The character comes first: the windows follow its first frame.
    if (m_assistant->hasCharacter())
        connect(m_options.agent, &agent::Agent::Shown, this, &Program::showWindowsAtStart,
                Qt::SingleShotConnection);
    else
        QMetaObject::invokeMethod(this, &Program::showWindowsAtStart, Qt::QueuedConnection);
    // If the character never paints, the queued call still builds the windows on the next turn of
    // the event loop.
    return true;
}

void Program::showWindowsAtStart()
{
    // This is reached from the agent's Shown signal, from the queued call and from
    // startupFinished; only the first call acts.
    if (m_windowsShownAtStart)
        return;
    m_windowsShownAtStart = true;
    ensureWindows();
    // Without any character the program only says so and ends when the message is closed.
    if (m_assistant->catalogue().isEmpty())
        return;
    // Counted from when the window manager has put the window on the screen, which may be
    // long after the program asked for it on a busy desktop.
    connect(
        m_window.get(), &ui::SettingsWindow::appeared, this,
        [this] {
            // The timer starts at appearance. Example: if start-up ends 200 ms after appearance,
            // the window is put away at 500 ms; if it ends at 800 ms, the window is put away then.
            m_windowAtStart = m_options.clock->schedule(WindowAtStartMs, [this] {
                m_windowUpLongEnough = true;
                putWindowAwayAfterStart();
            });
        },
        Qt::SingleShotConnection);
    m_window->show();
}

void Program::putWindowAwayAfterStart()
{
    // Whichever of the two conditions comes last puts the window away, and only once.
    if (m_startupEnded && m_windowUpLongEnough && !m_windowPutAwayAfterStart) {
        m_windowPutAwayAfterStart = true;
        m_window->hideToTray();
    }
}

bool Program::trayAvailable() const
{
    // A function from the options takes precedence over asking the tray icon.
    return m_options.trayAvailable ? m_options.trayAvailable() : m_tray->isAvailable();
}

void Program::showOnRequest()
{
    using Transition = behaviour::Assistant::Transition;
    const Transition transition = m_assistant->transition();
    if (m_assistant->catalogue().isEmpty() || transition == Transition::Closing ||
        transition == Transition::Finished)
        return;                       // nothing to set, or the program is ending
    // Setting the flag stops putWindowAwayAfterStart from hiding the window the user asked for.
    m_windowPutAwayAfterStart = true; // asked for: start-up does not put it away
    window().showFromTray();
}

void Program::onCloseRequested()
{
    // Without a tray icon (start-up failed before it was added) hiding would leave an
    // invisible program behind: closing then ends it.
    if (!m_assistant->startupEnded() && !m_assistant->hasCharacter())
        m_assistant->dismiss();
    else
        m_window->hideToTray();
}

void Program::openRenameDialog()
{
    // The dialog opens only while the assistant is in no transition.
    if (m_assistant->transition() != behaviour::Assistant::Transition::None)
        return;
    ui::RenameDialog& dialog = renameDialog();
    dialog.showNames(m_assistant->names());
    // This centres the dialog over the settings window.
    dialog.move(m_window->geometry().center() - dialog.rect().center());
    // show(), not open(): open() would make it modal to the settings window alone.
    m_window->fadeOut([this] { m_renameDialog->show(); });
}

void Program::onRenameDialogFinished(int result)
{
    if (m_assistant->transition() == behaviour::Assistant::Transition::Closing ||
        m_assistant->transition() == behaviour::Assistant::Transition::Finished)
        return; // the program is ending; nothing to rename or brighten
    // Accepted renames with the dialog's names; any other result keeps the current names, and both
    // cases fade the window back in.
    if (result == QDialog::Accepted)
        m_assistant->rename(m_renameDialog->names());
    else
        m_assistant->keepNames();
    m_window->fadeIn({});
}

void Program::openInBrowser(const QUrl& url)
{
    // The URL is opened only once the window has faded out, and the window fades back in right
    // after.
    m_window->fadeOut([this, url] {
        m_urlOpener.open(url);
        m_window->fadeIn({});
    });
}

void Program::endSession()
{
    // The signal goes out before the assistant is dismissed or the rename dialog is closed.
    emit sessionEnding();
    m_assistant->dismiss();
    if (m_renameDialog)
        m_renameDialog->reject();
}

// Going through window() means a transition that comes before the windows builds them first; the
// same holds for fadeIn and setInputEnabled.
void Program::fadeOut(std::function<void()> done)
{
    window().fadeOut(std::move(done));
}

void Program::fadeIn(std::function<void()> done)
{
    window().fadeIn(std::move(done));
}

void Program::setInputEnabled(bool enabled)
{
    window().setInputEnabled(enabled);
}

agent::Desktop Program::desktop() const
{
    return agent::currentDesktop();
}

} // namespace app
