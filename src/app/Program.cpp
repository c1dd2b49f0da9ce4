#include "Program.h"

#include "ErrorGuard.h"
#include "SessionEnd.h"
#include "TrayIcon.h"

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
      m_form(std::make_unique<ui::TForm1>(m_state))
{
    m_options = std::make_unique<settings::Options>(m_state, m_catalogue, *m_form, m_store,
                                                    m_autostart, m_config.executablePath);
    m_commandMenu = std::make_unique<behaviour::CommandMenu>(m_state, m_catalogue, *m_config.clock);
    m_watchdog = std::make_unique<behaviour::IdleWatchdog>(
        m_state, [this] { m_options->SaveOptions(); }, this);
    m_appearance = std::make_unique<behaviour::Appearance>(m_state, *m_config.agent, m_catalogue,
                                                           *m_options, *m_commandMenu, *m_form,
                                                           *m_config.waiter);
    m_form->setCommandMenu(m_commandMenu.get());
    m_form2 = std::make_unique<ui::TForm2>(m_state, m_config.coin, m_form.get());
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(500);
    connectEvents();
}

Program::~Program() = default;

void Program::connectEvents()
{
    ui::TForm1& form = *m_form;
    form.setCloseGate([this] { return m_state.CloseAllowed; });
    connect(&form, &ui::TForm1::FormClose, this, &Program::FormClose);
    connect(&form, &ui::TForm1::Button2Click, this, &Program::Button2Click);
    connect(&form.tray(), &ui::TrayIcon::exitRequested, this, &Program::ExitClick);
    connect(&form, &ui::TForm1::ComboBox1Change, this,
            [this](int index) { guarded([&] { m_appearance->SwitchTo(index); }); });
    connect(&form, &ui::TForm1::Edit1Change, this, [this](const QString& text) {
        guarded([&] {
            const QString corrected = m_watchdog->Edit1Change(text);
            if (corrected != text)
                m_form->setPeriodText(corrected);
        });
    });
    auto saveWhenStarted = [this] {
        if (m_state.Started)
            guarded([&] { m_options->SaveOptions(); });
    };
    connect(&form, &ui::TForm1::greetingChanged, this, saveWhenStarted);
    connect(&form, &ui::TForm1::autostartClicked, this, saveWhenStarted);
    connect(&form, &ui::TForm1::helpClicked, this, &Program::openHelp);
    connect(&form, &ui::TForm1::Button1Click, this, &Program::Button1Click);
    connect(&form, &ui::TForm1::creditClicked, this, [this] {
        m_form->AlphaBlendFadeOut();
        QDesktopServices::openUrl(QUrl(AuthorSite));
        m_form->AlphaBlendFadeIn();
    });
    connect(&m_timer1, &QTimer::timeout, this, &Program::Timer1Timer);

    agent::Agent& agent = *m_config.agent;
    connect(&agent, &agent::Agent::Command, this, [this](const agent::UserInputPtr& input) {
        guarded([&] { m_commandMenu->Agent1Command(input); });
    });
    connect(&agent, &agent::Agent::Hide, this, &Program::Agent1Hide);
    connect(&agent, &agent::Agent::DblClick, this, [this](const QString&, int button) {
        if (button == 1)
            m_form->toggleWindow();
    });
    connect(&agent, &agent::Agent::DragComplete, this,
            [this] { guarded([&] { m_options->SavePosition(); }); });

    if (m_config.watchSessionEnd) {
        m_sessionEnd = std::make_unique<SessionEnd>();
        // The session is ending: close as the dismiss button does, agreeing to end, and leave
        // every event loop, also one of a message box still waiting for an answer.
        connect(m_sessionEnd.get(), &SessionEnd::ending, this, [this] {
            Button2Click();
            QCoreApplication::exit(0);
        });
    }
}

bool Program::FormCreate()
{
    if (!m_instance.acquire())
        return false;

    m_form->setHints(QStringLiteral("Период, после которого любое самостоятельно выполняемое\n\r"
                                    "действие простаивающего помощника будет сбрасываться"),
                     QStringLiteral("Перейти на сайт автора программы\n\r") + AuthorSite);
    m_state.ProgramFolder = withoutTrailingSeparator(m_config.programFolder);
    m_form->LoadHelpIcon();

    bool scanned = false;
    guarded([&] {
        m_catalogue = characters::ScanCharacterFiles(m_state, *m_config.agent, m_store);
        scanned = true;
    });
    m_form->setCharacterNames(m_catalogue.DisplayName);
    if (scanned && m_catalogue.size() == 0) {
        reportError(QStringLiteral("Файлы помощников не найдены в папке с программой!"));
        return false;
    }
    if (scanned) {
        guarded([&] {
            m_options->LoadOptions();
            m_appearance->LoadCharacter();
            m_timer1.start();
        });
    }
    m_form->show();
    return true;
}

void Program::Timer1Timer()
{
    if (m_state.HideOnFirstTick) {
        m_form->WindowToIcon();
        m_state.HideOnFirstTick = false;
        m_state.Started = true;
        m_watchdog->startCounting();
    }
    m_form->tray().add();
}

void Program::Button2Click()
{
    m_state.CloseAllowed = true;
    m_form->close();
}

void Program::Agent1Hide()
{
    if (m_state.Switching)
        return;
    m_state.CloseAllowed = true;
    // Closed from the event loop, not from inside the engine that raised the event: closing
    // unloads the character whose code is still on the stack.
    QTimer::singleShot(0, m_form.get(), [this] { m_form->close(); });
    m_state.Switching = false;
}

void Program::FormClose()
{
    m_timer1.stop();
    m_form->AlphaBlendFadeOut();
    // After a failed start-up or switch there may be no character to send away.
    if (m_appearance->characterLoaded())
        guarded([&] { m_appearance->UnloadCharacter(); });
    emit finished();
}

void Program::Button1Click()
{
    m_form2->showNames();
    m_form2->move(m_form->geometry().center() - m_form2->rect().center());
    m_form->AlphaBlendFadeOut();
    m_form2->exec();
    // Saved and shown again after a rename and after a cancel alike.
    guarded([&] {
        m_options->SaveOptions();
        m_form->SetCaptions();
    });
    m_form->AlphaBlendFadeIn();
}

void Program::openHelp()
{
    m_form->AlphaBlendFadeOut();
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_state.ProgramFolder + QStringLiteral("/Help.htm")));
    m_form->AlphaBlendFadeIn();
}

} // namespace app
