#pragma once
// The subcommands of velmora-acs. Each lives in its own source file; main.cpp lists them in
// one table. A new subcommand is one more file and one more table row.

#include <QStringList>

namespace tool {

struct Command
{
    const char* name;
    const char* usage; // arguments after the subcommand name
    const char* summary;
    const char* help; // what `velmora-acs NAME --help` adds: the arguments, options and output
    int (*run)(const QStringList& args); // arguments after the subcommand name
};

int runInfo(const QStringList& args);
int runRender(const QStringList& args);
int runStrip(const QStringList& args);
int runHashes(const QStringList& args);
int runCheck(const QStringList& args);
int runSound(const QStringList& args);
int runCheckDescription(const QStringList& args); // on the program's description reader
int runPlay(const QStringList& args);             // PlayCommand.cpp, on the character engine
int runSpeak(const QStringList& args);            // SpeakCommand.cpp, on espeak-ng
int runExtract(const QStringList& args);          // ExtractCommand.cpp
int runBuild(const QStringList& args);            // BuildCommand.cpp

} // namespace tool
