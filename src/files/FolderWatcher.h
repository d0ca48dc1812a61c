// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace vornet::files {

// Tells when the entries of one folder may have changed: a name came, went
// or was renamed, or the folder itself was removed, renamed or unmounted.
// Through inotify, on the folder's bytes (so a name that is not UTF-8 is
// watched too, see FileNames.h).
//
// changed() comes at most once for all the events read in one go. The names
// that came and went since the last takeChanges() are kept, in the order the
// system told them, until too many have come to be worth keeping. Names that
// begin with "." (hidden, never listed: the program's own temporary files
// among them) are left out.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    struct Changes
    {
        QStringList came; // made, or renamed or moved to
        QStringList went; // removed, or renamed or moved away
        // Anything may have changed: the folder itself went, or more was
        // told than is kept, or the system's queue of events ran over.
        bool unknown = false;
        bool isEmpty() const { return came.isEmpty() && went.isEmpty() && !unknown; }
    };
    static constexpr qsizetype MaxKeptNames = 10000;

    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Watches that folder instead of the one before. The same folder again
    // is a no-op while its watch holds; one whose watch has ended (it was
    // removed, or renamed away) is watched afresh. False with the system's
    // reason when it cannot be watched (no such folder, the system's limit
    // of watches reached): nothing is watched then.
    bool watch(const QString &folder, QString *errorText = nullptr);
    // Watches nothing.
    void stop();
    QString folder() const { return mFolder; }
    bool isWatching() const { return mWatch >= 0; }
    // What was told since the last call, and forgets it.
    Changes takeChanges();

Q_SIGNALS:
    void changed();

private:
    void readEvents();

    int mFd = -1;
    int mWatch = -1;
    QString mFolder;
    QSocketNotifier *mNotifier = nullptr;
    Changes mChanges;
};

} // namespace vornet::files
