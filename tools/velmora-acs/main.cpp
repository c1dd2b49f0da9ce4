// velmora-acs: inspects, renders and checks character files.

#include "Command.h"
#include "ToolSupport.h"
#include "acs/Error.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>

namespace {

// Runs one subcommand, named by the first argument, through a fixed table that gives each command
// its name, usage line, one-line summary, long help and handler. main answers --help before
// building any application object, then creates a QApplication only for "play" and a
// QCoreApplication otherwise. It takes the program and command names off the argument list and
// passes the rest to the handler. The exit status is the handler's own, 2 for usage problems (no
// command, an unknown command, a UsageError) and 1 for any other std::exception. Table order is
// the order the usage text lists the commands.
constexpr tool::Command Commands[] = {
    {"info", "FILE [--lang ID]", "describe the character",
     "Prints the character's names and descriptions, version, GUID, size, flags, voice,\n"
     "balloon, palette, states, and every animation (frames, duration, return) and sound\n"
     "(codec, rate, channels).\n"
     "  --lang ID   the language of the names, decimal or 0x... (default 0x0409, English)\n"
     "Exit status 1 when an animation or a sound cannot be read.\n",
     tool::runInfo},
    {"render", "FILE ANIMATION FRAME -o OUT.png [--mouth N]", "draw one frame",
     "Composes frame FRAME (counted from 0) of ANIMATION and writes it as an RGBA PNG.\n"
     "  -o OUT.png   the picture to write\n"
     "  --mouth N    draw the frame's mouth overlay N, as while the character speaks\n",
     tool::runRender},
    {"strip", "FILE ANIMATION -o OUT.png", "draw all frames side by side",
     "Composes every frame of ANIMATION and writes them side by side, in order, as one PNG.\n"
     "  -o OUT.png   the picture to write\n",
     tool::runStrip},
    {"hashes", "FILE", "SHA-256 of every decoded image",
     "One line per image: INDEX WIDTH HEIGHT SHA256 of its decoded palette indices (rows\n"
     "top-down, no padding); INDEX 0 0 none for an empty image.\n",
     tool::runHashes},
    {"check", "FILE", "decode everything and list problems",
     "Decodes every animation, image, region and sound and lists the problems, each with its\n"
     "error code, and as notes what players skip (an image index beyond the list, a missing\n"
     "return animation, stray bytes after a sound, a codec that cannot be decoded).\n"
     "Exit status 0 only for a file without problems.\n",
     tool::runCheck},
    {"sound", "FILE INDEX -o OUT.wav", "write a sound, decoded, as 16-bit PCM",
     "Decodes sound INDEX (counted from 0; any codec libavcodec knows) and writes it as a\n"
     "16-bit PCM WAVE file of the same rate and channels.\n"
     "  -o OUT.wav   the sound file to write\n",
     tool::runSound},
    {"check-description", "CHARACTER.acs DESCRIPTION.txt",
     "list what in a description file will not work with the character",
     "Reads the description file as the program does and lists, with line numbers, lines\n"
     "that are not text, animations the character lacks (in line 2 or in scripts), malformed\n"
     "scripts and empty captions. Exit status 0 only when nothing is found.\n",
     tool::runCheckDescription},
    {"play", "FILE [--at X,Y] [--speak TEXT] [--hold] [--no-idle] ANIMATION...",
     "show the character and play animations through the engine",
     "Shows the character on the X display, plays the animations in order, speaks TEXT,\n"
     "then hides it and ends.\n"
     "  --at X,Y       the top-left corner (default: where the program first places one)\n"
     "  --speak TEXT   say TEXT in the balloon (and aloud) after the animations\n"
     "  --hold         stay until hidden from the character's menu\n"
     "  --no-idle      with --hold: no idle animations\n",
     tool::runPlay},
    {"speak", "FILE TEXT -o OUT.wav",
     "the character's voice into a WAVE file, with word and mouth times",
     "Says TEXT (speech markup allowed) in the character's voice into a WAVE file and prints\n"
     "the timeline, one event a line: \"MS word WORD\" and \"MS mouth KIND\".\n"
     "  -o OUT.wav   the sound file to write\n",
     tool::runSpeak},
    {"extract", "FILE DIR", "the character as a folder: character.json, PNGs and WAVs",
     "Writes the character into DIR: character.json (everything but pixels and sounds),\n"
     "images/NNNN.png (indexed with the character's palette) and sounds/NNNN.wav (as stored).\n",
     tool::runExtract},
    {"build", "DIR -o FILE", "a character file from a folder that extract wrote",
     "Builds a character file from a folder as extract writes it. A PNG in other colours is\n"
     "mapped to the palette (with a warning); a refusal names the entry or the file.\n"
     "  -o FILE   the character file to write\n",
     tool::runBuild},
};

// printUsage prints this note between the command list and the closing hint, so its trailing
// newline puts the hint on a line of its own.
constexpr auto LimitsNote =
    "info, render, strip, hashes, check, sound and extract also take the reader's\n"
    "limits: --max-image-bytes N, --max-string-units N, --max-sound-bytes N\n";

// The stream is a parameter because the same text goes to stdout when help is asked for, and to
// stderr when the command is missing or unknown.
void printUsage(std::FILE* stream)
{
    std::fprintf(stream, "usage: velmora-acs COMMAND ARGUMENTS...\n"
                         "Inspects, draws, checks, plays, takes apart and builds character "
                         "files (.acs).\n\ncommands:\n");
    for (const auto& command : Commands)
        std::fprintf(stream, "  velmora-acs %s %s\n      %s\n", command.name, command.usage,
                     command.summary);
    std::fprintf(stream, "%s`velmora-acs COMMAND --help` tells more of one command.\n", LimitsNote);
}

void printCommandHelp(const tool::Command& command)
{
    // The summaries have no final full stop, so the format adds one and a blank line; each help
    // text supplies its own trailing newline.
    std::printf("usage: velmora-acs %s %s\n%s.\n\n%s", command.name, command.usage, command.summary,
                command.help);
}

bool asksForHelp(const char* argument)
{
    // Only exact matches count, so something like "-help" is treated as an ordinary argument.
    return qstrcmp(argument, "--help") == 0 || qstrcmp(argument, "-h") == 0;
}

const tool::Command* findCommand(const char* name)
{
    // A linear search with exact comparison, so "check" never matches "check-description". The
    // table's names are unique, so at most one entry can match.
    for (const auto& command : Commands)
        if (qstrcmp(name, command.name) == 0)
            return &command;
    return nullptr;
}

void printError(const char* message)
{
    std::fprintf(stderr, "velmora-acs: %s\n", message);
}

} // namespace

int main(int argc, char** argv)
{
    // Help is answered before any application object exists: `play --help` needs no display.
    if (argc > 1 && asksForHelp(argv[1])) {
        printUsage(stdout);
        return 0;
    }
    // Only the second argument is checked: "render --help" prints the command's help, but "render
    // FILE --help" reaches the handler. An unknown name falls through and is reported below with
    // status 2.
    if (argc > 2 && asksForHelp(argv[2])) {
        if (const tool::Command* command = findCommand(argv[1])) {
            printCommandHelp(*command);
            return 0;
        }
    }
    // Only "play" opens windows; the other subcommands run without a display.
    const bool gui = argc > 1 && qstrcmp(argv[1], "play") == 0;
    // The object must exist before QCoreApplication::arguments() is called. Holding it through a
    // base-class pointer lets one variable own either kind.
    const std::unique_ptr<QCoreApplication> app =
        gui ? std::make_unique<QApplication>(argc, argv)
            : std::make_unique<QCoreApplication>(argc, argv);
    // The arguments are read back from the application rather than from argv, because QApplication
    // may have removed Qt's own options.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // Reached only when argc is 1, since any longer call leaves the command name in the list.
    if (args.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    // The qPrintable buffer lives only for this full expression. The result is a pointer into the
    // static table, so it stays valid.
    const tool::Command* command = findCommand(qPrintable(name));
    if (!command) {
        printError(qPrintable(QStringLiteral("unknown command \"%1\"").arg(name)));
        printUsage(stderr);
        return 2;
    }
    try {
        // The handler sees only what follows the command. For example, "velmora-acs render a.acs
        // Idle 0 -o x.png" passes ["a.acs", "Idle", "0", "-o", "x.png"].
        return command->run(args);
    } catch (const tool::UsageError& error) {
        printError(error.what());
        // After the message, the command's usage line is repeated so the correct form is shown.
        std::fprintf(stderr, "usage: velmora-acs %s %s\n", command->name, command->usage);
        return 2;
    } catch (const std::exception& error) {
        // Other failures, such as an unreadable file, exit 1 without the usage line.
        printError(error.what());
        return 1;
    }
}
