#pragma once
// What the program asked of the character and what the engine told it, one line at a time, for
// authors of description files and for the end-to-end tests. Attached only when VELMORA_TRACE
// names a file; without it nothing is connected and nothing is written.
//
// Every line is "<ms> <kind> <details>", milliseconds counted from the trace's start on the
// program's monotonic clock; text arguments are in double quotes with \\, \", \n, \r and \t
// escaped. Each call of the engine is written as it returns, with its arguments:
//
//   120 call Load "/opt/velmora/Owl.acs" -> #1   (a call that returns a request: its number)
//   121 call Play "Show" -> #3                   (also Speak, Show "fast"/"", Hide "fast"/"")
//   122 call Play "Fly" -> error "..."           (a call the engine refused, with its message)
//   130 call SetLeft 824                         (also SetTop)
//   131 call Commands.RemoveAll
//   131 call Commands.Add "Think+Explain" "Подумать" false true true  (name, caption, voice,
//                                                                       enabled, visible)
//   132 call SetSpeechAloud true                 (also SetSoundEffects)
//   2480 end #3 done                             (also: interrupted, failed)
//   2490 event Shown                             (the character's window painted its first
//                                                 frame since it was shown)
//   5000 event MenuShown "Подумать" - "Скрыть"   (the character's menu opened: its captions,
//                                                 - for a separator)
//   5012 event Command "Think+Explain"           (the chosen command's script)
//   6000 call Stop #7                            (the request to stop; none for no request)
//   9000 event Hide user                         (also: program)
//   9100 event DblClick 1                        (the mouse button)
//   9300 event DragComplete 812 640              (the character's new left and top)
//   9400 call Unload "Owl"                       (the character's own name)
//   9400 state switching                         (started, switching, departing, running,
//                                                 closing, finished)
//   100 refused "/opt/velmora/Cut.acs: ..."      (a character file left out at start-up, the
//                                                 cause in English)
//   9500 message "Не удалось ..."                (a message box opened for the user, its text)
//   9600 window away                             (the settings window was put away; also:
//                                                 shown)

#include "agent/Agent.h"
#include "core/Clock.h"

#include <QHash>
#include <QIODevice>
#include <QObject>
#include <memory>

namespace behaviour {
class Assistant;
}

namespace app {

class Trace : public QObject
{
    Q_OBJECT
public:
    // Writes to `output` (open for writing) from now on. Made before the program, so that an
    // event's line comes before the lines of what the program does about it.
    Trace(std::unique_ptr<QIODevice> output, const core::Clock& clock, agent::Agent& agent,
          QObject* parent = nullptr);
    ~Trace() override;

    // A trace appending to the file VELMORA_TRACE names; null when it is not set. A file that
    // cannot be opened is said on the standard error, and the program runs without a trace.
    static std::unique_ptr<Trace> fromEnvironment(const core::Clock& clock, agent::Agent& agent);

    // Follows the assistant's transitions.
    void observe(behaviour::Assistant& assistant);

    // A message box opened with this text.
    void message(const QString& text);
    // The settings window came up, or was put away (to the tray, or minimised without one).
    void window(bool shown);

    // A text argument as the trace writes it: quoted, with its special characters escaped.
    static QString quoted(const QString& text);

private:
    void write(const QString& text);
    void onCall(const agent::Call& call);
    void onFinished(const agent::RequestPtr& request);
    QString argument(const QVariant& value) const;
    int number(const agent::RequestPtr& request);

    std::unique_ptr<QIODevice> m_output;
    const core::Clock& m_clock;
    agent::Agent& m_agent;
    const int64_t m_start;
    struct Loaded
    {
        QString name; // the character's own name
        QMetaObject::Connection finished;
    };
    QHash<QString, Loaded> m_loaded; // by character ID
    struct Numbered
    {
        std::weak_ptr<agent::Request> request; // an address may be reused once it is gone
        int number = 0;
    };
    QHash<const agent::Request*, Numbered> m_numbers; // requests still held by someone
    qsizetype m_pruneAt = 64;
    int m_lastNumber = 0;
};

} // namespace app
