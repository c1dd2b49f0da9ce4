/*
 * Decides, before the application object exists, whether the program ends at once. The help and
 * version arguments are answered first, and then the environment is checked for the X display that
 * the windows need. installQtTranslation adds Qt's own Russian texts later, and that translator
 * lives as a child of the application.
 */
#include "app/Launch.h"

#include "core/Version.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace app {

namespace {

const QString Help = QStringLiteral(
    "Использование: velmora [--help | --version]\n"
    "\n"
    "Velmora — анимированный помощник на рабочем столе. Персонажи — файлы .acs в папке\n"
    "программы и в $XDG_DATA_HOME/velmora/characters (обычно ~/.local/share/velmora/characters);\n"
    "окно настроек открывается значком в области уведомлений.\n"
    "\n"
    "  -h, --help     показать эту справку и выйти\n"
    "  --version      показать версию и выйти\n"
    "\n"
    "Переменная окружения VELMORA_TRACE=ФАЙЛ: дописывать в ФАЙЛ, что программа просит\n"
    "у персонажа и что он отвечает.\n");

const QString NoXServer = QStringLiteral(
    "Velmora: для работы нужен X-сервер, а его нет: переменная DISPLAY не задана. Запустите "
    "программу в графическом сеансе.\nVelmora needs an X display; DISPLAY is not set.\n");

const QString NoXWayland = QStringLiteral(
    "Velmora: нужен X-сервер (XWayland), а в этом сеансе Wayland его нет: DISPLAY не задан.\n"
    "Velmora needs an X display (XWayland); this Wayland session has none (DISPLAY is not "
    "set).\n");

} // namespace

LaunchEnvironment LaunchEnvironment::fromProcess()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
}

std::optional<EarlyExit> answerBeforeStart(const QStringList& arguments,
                                           const LaunchEnvironment& environment)
{
    // mid(1) skips the program's name. The first matching argument wins, so "--version --help"
    // prints the version, and other arguments are ignored.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == u"--help" || argument == u"-h")
            return EarlyExit{0, Help, {}};
        if (argument == u"--version")
            return EarlyExit{
                0, QStringLiteral("Velmora %1\n").arg(QLatin1StringView(core::ProgramVersion)), {}};
    }
    // The program's windows use X11 (under Wayland through XWayland), unless a platform is
    // chosen that needs no display.
    const bool x11 = environment.platform.isEmpty() || environment.platform.startsWith("xcb");
    // Example: QT_QPA_PLATFORM "xcb" with DISPLAY empty exits with status 1, while "offscreen"
    // starts with no display.
    if (x11 && environment.display.isEmpty()) {
        // The XWayland text is used only when no platform is chosen and WAYLAND_DISPLAY is set.
        const bool waylandOnly = environment.platform.isEmpty() && !environment.wayland.isEmpty();
        return EarlyExit{1, {}, waylandOnly ? NoXWayland : NoXServer};
    }
    return std::nullopt;
}

bool installQtTranslation(QCoreApplication& application)
{
    auto translator = std::make_unique<QTranslator>();
    // If either the load or the install fails, false is returned and the unique_ptr deletes the
    // translator.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    // Ownership passes to the application, so the translator is deleted with it.
    translator.release()->setParent(&application); // it stays for the run
    return true;
}

} // namespace app
