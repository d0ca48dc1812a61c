// SPDX-License-Identifier: MIT
#pragma once

#include "actions/DuplicateResolver.h"
#include "actions/MainWindowView.h"
#include "actions/PathText.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <deque>
#include <functional>
#include <utility>

namespace vornet::test {

// A main window stand-in that lists a real folder, as the file list does:
// ordinary non-hidden files, sorted without regard to case.
class FolderView : public actions::MainWindowView
{
public:
    explicit FolderView(QString directory)
        : dir(std::move(directory))
    {
        // Reads the names without announcing a selection, so previewed stays empty and shown unset
        // until the first select(), reread or change call.
        relist();
    }

    int selectedIndex() const override { return selected; }
    void setSelectedIndex(int index) override
    {
        selected = (index >= 0 && index < names.size()) ? index : -1;
    }
    QString selectedFilePath() const override
    {
        return selected < 0 ? QString() : actions::joinPath(dir, names[selected]);
    }
    int indexOfFile(const QString &name) const override { return int(names.indexOf(name)); }
    QString currentDirectory() const override { return dir; }
    void rereadFileList() override
    {
        relist();
        ++rereads;
        FileListBox1Change();
    }
    void focusFileList() override { ++focusCalls; }
    void FileListBox1Change() override
    {
        const QString path = selectedFilePath();
        previewed << (path.isEmpty() ? QString() : actions::fileNamePart(path));
        // A name that names no file leaves the information as it was.
        const QFileInfo file(path);
        if (!path.isEmpty() && file.exists())
            info.fileSize = file.size();
        shown = files::FileStamp::of(path);
    }
    std::optional<files::FileStamp> shownFileStamp() const override { return shown; }
    imaging::ImageInfo previewInfo() const override { return info; }
    void setPreviewOverlayText(const QString &text) override { overlay = text; }
    state::GridCell targetGridCurrentCell() const override { return cell; }
    void setLabel4(const QString &text) override { label4 = text; }
    void setLabel6(const QString &text) override { label6 = text; }
    void setLabel7(const QString &text) override { label7 = text; }
    void setUndoCommand(const QString &text, bool enabled) override
    {
        undoText = text;
        undoEnabled = enabled;
    }

    // Selects a file by name as the user would, loading its preview.
    bool select(const QString &name)
    {
        // An unknown name clears the selection and still counts as a change, with an empty entry
        // in previewed, before false is returned.
        selected = int(names.indexOf(name));
        FileListBox1Change();
        return selected >= 0;
    }
    QString selectedName() const { return selected < 0 ? QString() : names[selected]; }

    QString dir;
    QStringList names;
    int selected = -1;
    imaging::ImageInfo info;
    QString overlay;
    state::GridCell cell;
    QString label4 = QStringLiteral("Space Saved:");
    QString label6 = QStringLiteral("K Transfered:");
    QString label7 = QStringLiteral("# Transfered:");
    QString undoText = QStringLiteral("Undo");
    bool undoEnabled = false;
    int rereads = 0;
    int focusCalls = 0;
    QStringList previewed;
    std::optional<files::FileStamp> shown;

private:
    void relist()
    {
        names = QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        // An old index could point at another file once the names have changed.
        selected = -1;
    }
};

// The duplicate-name dialog, answering from a script.
class ScriptedResolver : public actions::DuplicateResolver
{
public:
    explicit ScriptedResolver(FolderView &view)
        : mView(view)
    { }

    void answer(actions::DuplicateOutcome outcome, const QString &name = QString())
    {
        // Answers queue up in order, and each show() takes one from the front.
        script.emplace_back(outcome, name);
    }

    void prepare(const QString &existingFile, const QString &targetDirectory) override
    {
        prepared << existingFile;
        preparedDirs << targetDirectory;
        // Without this, newName() would still give the name from the previous dialog.
        mName = QString();
    }
    actions::DuplicateOutcome show() override
    {
        // Noted before whileShown runs, so what that callback does to the overlay is not recorded
        // for this showing.
        overlaysWhileShown << mView.overlay;
        // Comes before the script is looked at, so the callback can still call answer() for this
        // very showing.
        if (whileShown)
            whileShown();
        // An unscripted dialog cancels, and the name stays as prepare() left it.
        if (script.empty())
            return actions::DuplicateOutcome::Cancel;
        // Binds to a copy of the pair, which therefore outlives the pop_front() below.
        const auto [outcome, name] = script.front();
        script.pop_front();
        mName = name;
        return outcome;
    }
    QString newName() const override { return mName; }

    std::deque<std::pair<actions::DuplicateOutcome, QString>> script;
    QStringList prepared;
    QStringList preparedDirs;
    QStringList overlaysWhileShown;
    // Runs while the dialog is up, as another program might.
    std::function<void()> whileShown;

private:
    // Held by reference: the view must outlive the resolver.
    FolderView &mView;
    QString mName;
};

} // namespace vornet::test
