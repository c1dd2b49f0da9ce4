#pragma once
// What the program settles before its application object exists: the answers to --help and
// --version (nothing else starts, no lock is taken), and a session without the X display its
// windows need, where Qt would abort. Then Qt's own texts (dialog buttons) in Russian.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// The variables that choose Qt's window system.
struct LaunchEnvironment
{
    QByteArray platform; // QT_QPA_PLATFORM
    QByteArray display;  // DISPLAY
    QByteArray wayland;  // WAYLAND_DISPLAY
    static LaunchEnvironment fromProcess();
};

// The program ends before it starts, with this status and these texts.
struct EarlyExit
{
    int status = 0;
    QString output; // for the standard output
    QString error;  // for the standard error
};

// `arguments` as the program got them, its name first. Nothing: the program starts.
std::optional<EarlyExit> answerBeforeStart(const QStringList& arguments,
                                           const LaunchEnvironment& environment);

// Loads Qt's Russian translation into `application`; false when it is not installed.
bool installQtTranslation(QCoreApplication& application);

} // namespace app
