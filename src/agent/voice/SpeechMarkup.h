#pragma once
// Speech markup as character scripts write it inside spoken text:
//   \Pau=N\  pause N ms            \Spd=N\  speed, words per minute
//   \Pit=N\  base pitch in Hz      \Vol=N\  volume, 0 to 65535
//   \Emp\    stress the next word  \Rst\    back to the voice's own settings
//   \Chr="Normal"|"Monotone"|"Whisper"\    speaking style
//   \Map="spoken"="shown"\         say one text while the balloon shows another
// Only these tag names are read (letter case ignored); any other backslash text, and a known
// tag whose value does not parse, stays in the text as typed (a greeting may hold a path).

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace agent::voice {

enum class SpeakingStyle
{
    Normal,
    Monotone,
    Whisper
};

// Settings the markup changes; unset values mean "the voice's own".
struct Prosody
{
    std::optional<int> speedWpm;
    std::optional<int> pitchHz;
    std::optional<int> volume; // 0 to 65535
    SpeakingStyle style = SpeakingStyle::Normal;
    bool emphasis = false; // this piece is one stressed word
    bool operator==(const Prosody&) const = default;
};

// A stretch of text spoken with one set of settings, or a pause.
struct SpeechPiece
{
    QString spoken;  // what the voice says
    QString shown;   // what the balloon shows for it (differs only for \Map\)
    int pauseMs = 0; // a pause piece has no text
    Prosody prosody;
    bool mapped() const { return spoken != shown; }
    bool operator==(const SpeechPiece&) const = default;
};

struct MarkedSpeech
{
    std::vector<SpeechPiece> pieces;
    QString shownText() const;  // the balloon's whole text: the markup taken out
    QString spokenText() const; // everything the voice says, pauses left out
};

MarkedSpeech parseSpeechMarkup(QStringView text);

} // namespace agent::voice
