// SPDX-License-Identifier: MIT
#pragma once

// The built program run as a user runs it, for the tests that start it: its
// process, an X server of the test's own (Xvfb) and xdotool on it.
#include "common/Fixtures.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include <signal.h>
#include <sys/prctl.h>

namespace vornet::test {

// The longest wait for any one thing to happen: the program may run with
// sanitizers, on a machine busy with the other tests.
inline constexpr int StepTimeoutMs = 30000;
inline constexpr int ToolTimeoutMs = 20000;

// A child of the test dies with it, even when the test itself is killed.
inline void dieWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// Xvfb on a display it chooses itself (-displayfd), so that tests running at
// the same time never share one. -noreset: a server resets when its last
// client leaves, and a client that comes while it does can fail to connect;
// the program's second start comes just after its first run has left. What the server says goes
// to a log file, which no full pipe can stop.
class XServer
{
public:
    ~XServer() { stop(); }

    bool start(const QString &program, const QString &logFile, QString *error)
    {
        mLogFile = logFile;
        dieWithTheTest(mProcess);
        mProcess.setStandardErrorFile(logFile);
        mProcess.start(program,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-noreset") });
        if (!mProcess.waitForStarted(StepTimeoutMs)) {
            *error = QStringLiteral("Xvfb did not start: ") + mProcess.errorString();
            return false;
        }
        QByteArray said;
        const QDeadlineTimer deadline(StepTimeoutMs);
        while (!said.contains('\n') && !deadline.hasExpired()
            && mProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            said += mProcess.readAllStandardOutput();
        bool isNumber = false;
        const int number = said.trimmed().toInt(&isNumber);
        if (!said.contains('\n') || !isNumber) {
            *error = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(said) + log();
            return false;
        }
        mDisplay = QLatin1Char(':') + QString::number(number);
        return true;
    }
    void stop() { stopProcess(mProcess); }
    QString display() const { return mDisplay; }
    QString log() const
    {
        return QStringLiteral("\nXvfb %1; it said:\n%2")
            .arg(mProcess.state() == QProcess::NotRunning ? QStringLiteral("has ended")
                                                          : QStringLiteral("runs"),
                QString::fromLocal8Bit(readFile(mLogFile)));
    }

private:
    QProcess mProcess;
    QString mDisplay;
    QString mLogFile;
};

// One run of the program; its output goes to a log file, so that it never
// waits on a full pipe and a sanitizer's report can be shown.
class ProgramRun
{
public:
    ~ProgramRun() { stopProcess(mProcess); }

    bool start(const QString &program, const QProcessEnvironment &environment, const QString &folder,
        const QString &logFile, const QStringList &arguments = {})
    {
        mLogFile = logFile;
        dieWithTheTest(mProcess);
        mProcess.setProcessEnvironment(environment);
        mProcess.setWorkingDirectory(folder);
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        mProcess.setStandardOutputFile(logFile);
        mProcess.setStandardInputFile(QProcess::nullDevice());
        mProcess.start(program, arguments);
        return mProcess.waitForStarted(StepTimeoutMs);
    }
    qint64 pid() const { return mProcess.processId(); }
    bool waitForExit() { return mProcess.waitForFinished(StepTimeoutMs); }
    bool exitedCleanly() const
    {
        return mProcess.state() == QProcess::NotRunning && mProcess.exitStatus() == QProcess::NormalExit
            && mProcess.exitCode() == 0;
    }
    QString report() const
    {
        return QStringLiteral("exit status %1, code %2; its output:\n%3")
            .arg(int(mProcess.exitStatus()))
            .arg(mProcess.exitCode())
            .arg(QString::fromLocal8Bit(readFile(mLogFile)));
    }

private:
    QProcess mProcess;
    QString mLogFile;
};

// The environment of the program on the test's X server: the xcb platform on
// that display, unscaled (controls are found by their pixels), and below
// root the home, settings (config), trash (data), journal (state) and
// runtime folders of the test's own.
inline QProcessEnvironment programEnvironment(const QString &display, const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The suite runs on the offscreen platform; the program here runs on X.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const char *scaling : { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI" })
        environment.remove(QLatin1String(scaling));
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    // The space totals are written with the locale's decimal separator.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The texts are the program's own: a LANGUAGE of the session would come
    // before LC_ALL for Qt.
    environment.remove(QStringLiteral("LANGUAGE"));
    return environment;
}

// xdotool and ImageMagick's import on the test's display.
class Desktop
{
public:
    QString xdotool;
    QString import;
    QProcessEnvironment environment;

    // xdotool's output, or a null array when it failed. "search" that finds
    // nothing fails too; for it that is an empty answer.
    QByteArray xdo(const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(xdotool, arguments);
        if (!process.waitForFinished(ToolTimeoutMs)) {
            stopProcess(process);
            return {};
        }
        const QByteArray out = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return {};
        return out.isNull() ? QByteArray("") : out;
    }

    QStringList windows(const QStringList &criteria) const
    {
        QStringList found;
        const QByteArray out
            = xdo(QStringList { QStringLiteral("search"), QStringLiteral("--onlyvisible") } + criteria);
        for (const QByteArray &line : out.split('\n'))
            if (!line.trimmed().isEmpty())
                found << QString::fromLatin1(line.trimmed());
        return found;
    }
    QString windowNamed(const QString &pattern) const
    {
        const QStringList found = windows({ QStringLiteral("--name"), pattern });
        return found.size() == 1 ? found.first() : QString();
    }
    // Every visible window of a process: its windows, dialogs and popups.
    QStringList windowsOf(qint64 pid) const
    {
        return windows({ QStringLiteral("--pid"), QString::number(pid) });
    }

    QRect geometry(const QString &window) const
    {
        QMap<QString, int> values;
        const QByteArray out
            = xdo({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> parts = line.split('=');
            if (parts.size() == 2)
                values[QString::fromLatin1(parts[0])] = parts[1].toInt();
        }
        if (!values.contains(QStringLiteral("WIDTH")))
            return {};
        return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
            values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    }

    bool click(const QString &window, const QPoint &at) const
    {
        return !xdo(
            { QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") })
                    .isNull();
    }
    bool pointAt(const QString &window, const QPoint &at) const
    {
        return !xdo({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                        QString::number(at.x()), QString::number(at.y()) })
                    .isNull();
    }
    bool focus(const QString &window) const
    {
        return !xdo({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window }).isNull();
    }
    bool keys(const QStringList &names) const
    {
        return !xdo(
            QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60") } + names)
                    .isNull();
    }
    bool type(const QString &text) const
    {
        return !xdo({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text })
                    .isNull();
    }

    QImage grab(const QString &window) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(import, { QStringLiteral("-window"), window, QStringLiteral("png:-") });
        if (!process.waitForFinished(ToolTimeoutMs)) {
            stopProcess(process);
            return {};
        }
        return QImage::fromData(process.readAllStandardOutput(), "PNG");
    }
};

} // namespace vornet::test
