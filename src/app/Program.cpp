#include "app/Program.h"

#include "core/ErrorGuard.h"
#include "app/SessionEnd.h"
#include "ui/TrayIcon.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace app {

namespace {

const QString AuthorSite = QStringLiteral("https://velmora.org");

QString withoutTrailingSeparator(const QString& folder)
{
    QString result = QDir::cleanPath(folder);
    if (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

} // namespace

Program::Program(const ProgramOptions& options, QObject* parent)
    : QObject(parent), m_config(options), m_instance(CharacterId),
      m_form(std::make_unique<ui::SettingsWindow>(m_state))
{
    m_options = std::make_unique<settings::Options>(m_state, m_catalogue, *m_form, m_store,
                                                    m_autostart, m_config.executablePath);
    m_commandMenu = std::make_unique<behaviour::CommandMenu>(m_state, m_catalogue, *m_config.clock);
    m_watchdog = std::make_unique<behaviour::IdleWatchdog>(
        m_state, [this] { m_options->save(); }, this);
    m_appearance = std::make_unique<behaviour::Appearance>(m_state, *m_config.agent, m_catalogue,
                                                           *m_options, *m_commandMenu, *m_form,
                                                           *m_config.waiter);
    m_form->setCommandMenu(m_commandMenu.get());
    m_renameDialog = std::make_unique<ui::RenameDialog>(m_state, m_config.coin, m_form.get());
    m_startupTimer.setSingleShot(true);
    m_startupTimer.setInterval(500);
    connectEvents();
}

Program::~Program() = default;

void Program::connectEvents()
{
    ui::SettingsWindow& form = *m_form;
    form.setCloseGate([this] { return m_state.CloseAllowed; });
    connect(&form, &ui::SettingsWindow::closing, this, &Program::onClosing);
    connect(&form, &ui::SettingsWindow::dismiss, this, &Program::dismiss);
    connect(&form.tray(), &ui::TrayIcon::exitRequested, this, &Program::dismiss);
    connect(&form, &ui::SettingsWindow::characterChosen, this,
            [this](int index) { guarded([&] { m_appearance->switchTo(index); }); });
    connect(&form, &ui::SettingsWindow::idlePeriodEdited, this, [this](const QString& text) {
        guarded([&] {
            const QString corrected = m_watchdog->idlePeriodEdited(text);
            if (corrected != text)
                m_form->setPeriodText(corrected);
        });
    });
    auto saveWhenStarted = [this] {
        if (m_state.Started)
            guarded([&] { m_options->save(); });
    };
    connect(&form, &ui::SettingsWindow::greetingChanged, this, saveWhenStarted);
    connect(&form, &ui::SettingsWindow::autostartClicked, this, saveWhenStarted);
    connect(&form, &ui::SettingsWindow::helpClicked, this, &Program::openHelp);
    connect(&form, &ui::SettingsWindow::renameRequested, this, &Program::openRenameDialog);
    connect(&form, &ui::SettingsWindow::creditClicked, this, [this] {
        m_form->fadeOut();
        QDesktopServices::openUrl(QUrl(AuthorSite));
        m_form->fadeIn();
    });
    connect(&m_startupTimer, &QTimer::timeout, this, &Program::tick);

    agent::Agent& agent = *m_config.agent;
    connect(&agent, &agent::Agent::Command, this, [this](const agent::UserInputPtr& input) {
        guarded([&] { m_commandMenu->runCommand(input); });
    });
    connect(&agent, &agent::Agent::Hide, this, &Program::onCharacterHidden);
    connect(&agent, &agent::Agent::DblClick, this, [this](const QString&, int button) {
        if (button == 1)
            m_form->toggleWindow();
    });
    connect(&agent, &agent::Agent::DragComplete, this,
            [this] { guarded([&] { m_options->savePosition(); }); });

    if (m_config.watchSessionEnd) {
        m_sessionEnd = std::make_unique<SessionEnd>();
        // The session is ending: close as the dismiss button does, agreeing to end, and leave
        // every event loop, also one of a message box still waiting for an answer.
        connect(m_sessionEnd.get(), &SessionEnd::ending, this, [this] {
            dismiss();
            QCoreApplication::exit(0);
        });
    }
}

bool Program::start()
{
    if (!m_instance.acquire())
        return false;

    m_form->setHints(QStringLiteral("Период, после которого любое самостоятельно выполняемое\n\r"
                                    "действие простаивающего помощника будет сбрасываться"),
                     QStringLiteral("Перейти на сайт автора программы\n\r") + AuthorSite);
    m_state.ProgramFolder = withoutTrailingSeparator(m_config.programFolder);
    m_form->loadHelpIcon();

    bool scanned = false;
    guarded([&] {
        m_catalogue = characters::scanCharacterFiles(m_state, *m_config.agent, m_store);
        scanned = true;
    });
    m_form->setCharacterNames(m_catalogue.DisplayName);
    if (scanned && m_catalogue.size() == 0) {
        reportError(QStringLiteral("Файлы помощников не найдены в папке с программой!"));
        return false;
    }
    if (scanned) {
        guarded([&] {
            m_options->loadProgramSettings();
            m_appearance->loadCharacter();
            m_startupTimer.start();
        });
    }
    m_form->show();
    return true;
}

void Program::tick()
{
    if (m_state.HideOnFirstTick) {
        m_form->hideToTray();
        m_state.HideOnFirstTick = false;
        m_state.Started = true;
        m_watchdog->startCounting();
    }
    m_form->tray().add();
}

void Program::dismiss()
{
    m_state.CloseAllowed = true;
    m_form->close();
}

void Program::onCharacterHidden()
{
    if (m_state.Switching)
        return;
    m_state.CloseAllowed = true;
    // Closed from the event loop, not from inside the engine that raised the event: closing
    // unloads the character whose code is still on the stack.
    QTimer::singleShot(0, m_form.get(), [this] { m_form->close(); });
    m_state.Switching = false;
}

void Program::onClosing()
{
    m_startupTimer.stop();
    m_form->fadeOut();
    // After a failed start-up or switch there may be no character to send away.
    if (m_appearance->characterLoaded())
        guarded([&] { m_appearance->sendAway(); });
    emit finished();
}

void Program::openRenameDialog()
{
    m_renameDialog->showNames();
    m_renameDialog->move(m_form->geometry().center() - m_renameDialog->rect().center());
    m_form->fadeOut();
    m_renameDialog->exec();
    // Saved and shown again after a rename and after a cancel alike.
    guarded([&] {
        m_options->save();
        m_form->updateCaptions();
    });
    m_form->fadeIn();
}

void Program::openHelp()
{
    m_form->fadeOut();
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_state.ProgramFolder + QStringLiteral("/Help.htm")));
    m_form->fadeIn();
}

} // namespace app
