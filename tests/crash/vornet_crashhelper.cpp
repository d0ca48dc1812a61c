// SPDX-License-Identifier: MIT
// Runs one file operation of the program so that a test can kill it midway:
//   vornet_crashhelper copy <source> <destination> [hidden]
//   vornet_crashhelper move <source> <destination> [hidden]
//   vornet_crashhelper save <settings file> <top>
// "hidden" makes the copy go through a hidden temporary name, as on file
// systems without unnamed temporary files. "save" loads the settings file,
// sets the window's top to <top> and saves it. The lines "started" and
// "finished" are written (and flushed) right before the operation begins and
// right after it ended; the exit code is 0 when it was done, 1 when it
// failed, 2 for a wrong command line.
#include "common/CountingFaultInjector.h"
#include "common/Fixtures.h"
#include "files/FileServices.h"
#include "state/SettingsStore.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace vornet;

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

int fileOperation(bool move, const QString &source, const QString &destination, bool hidden)
{
    files::FileServices files(test::TestTemporaryPrefix);
    test::CountingFaultInjector injector;
    if (hidden) {
        injector.failAlways(files::FaultInjector::Call::OpenTmpFile, EOPNOTSUPP);
        files.setFaultInjector(&injector);
    }
    say("started\n");
    const files::FileOutcome outcome
        = move ? files.moveFile(source, destination) : files.copyFile(source, destination);
    say("finished\n");
    if (!outcome.ok()) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(outcome.errorText));
        return 1;
    }
    return 0;
}

int saveSettings(const QString &path, int top)
{
    state::SettingsStore store(path, QLatin1Char('.'));
    state::Settings settings = store.load().settings;
    settings.Top = top;
    say("started\n");
    const state::SettingsStore::SaveOutcome outcome = store.save(settings);
    say("finished\n");
    if (outcome.result != state::SettingsStore::SaveResult::Saved) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && (std::strcmp(argv[1], "copy") == 0 || std::strcmp(argv[1], "move") == 0)) {
        const bool hidden = argc >= 5 && std::strcmp(argv[4], "hidden") == 0;
        return fileOperation(std::strcmp(argv[1], "move") == 0, QString::fromLocal8Bit(argv[2]),
            QString::fromLocal8Bit(argv[3]), hidden);
    }
    if (argc == 4 && std::strcmp(argv[1], "save") == 0)
        return saveSettings(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: %s copy|move <source> <destination> [hidden] | save <settings file> <top>\n",
        argv[0]);
    return 2;
}
