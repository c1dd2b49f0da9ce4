#pragma once
// Character files dropped onto the program's windows, taken into the user's characters folder
// one after another: a file the program cannot use is refused with the reason the start-up
// gives, a file that would replace one of the same name is copied only when the user agrees,
// and once the files are in, the user is offered the last one that can be used (or told why
// the chooser will not show it, when the program folder holds a character of its name). The folder
// watch then brings the new files into the chooser; the switch goes through the assistant as
// the chooser's does. One question at a time, answered later: nothing waits in a nested event
// loop.

#include "characters/CharacterInstaller.h"

#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace behaviour {
class Assistant;
}

namespace app {

class DroppedCharacters : public QObject
{
    Q_OBJECT
public:
    // Asks the user a yes-or-no question; `answered` is called later with the answer.
    using Ask =
        std::function<void(const QString& question, std::function<void(bool yes)> answered)>;

    DroppedCharacters(characters::CharacterInstaller installer, behaviour::Assistant& assistant,
                      Ask ask, QObject* parent = nullptr);

    // Files dropped while questions about earlier ones are open are taken after them.
    void take(const QStringList& files);

private:
    void takeNext();
    void install(const characters::InstallPlan& plan);
    // The offer to switch to the last usable file, once the chooser shows it.
    void offer();
    // The entry of the offered file in the assistant's catalogue, or -1 while the catalogue
    // does not show it yet.
    int offeredEntry() const;

    characters::CharacterInstaller m_installer;
    behaviour::Assistant& m_assistant;
    Ask m_ask;
    QStringList m_waiting;
    bool m_asking = false;
    std::optional<characters::InstallPlan> m_offered;
    QMetaObject::Connection m_catalogueWait;
};

} // namespace app
