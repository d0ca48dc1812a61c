// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

namespace vornet::platform {
class FileServices;
class ImageView;
} // namespace vornet::platform

namespace vornet {

// "Duplicate Filename Encountered": the incoming and the existing picture
// side by side; closes with 7 (Delete), 6 (Overwrite), 4 (Rename) or 2.
class TOverForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOverForm(const platform::FileServices &files, QWidget *parent = nullptr);

    // The incoming view takes a copy of the main preview's picture (no
    // decoding); its size and resolution and the selected file's name are shown.
    void takeIncoming(const platform::ImageView &preview, const QString &incomingName);
    // Decodes the existing file into the second view (this drives the main
    // window's busy state through the progress callback).
    void loadExisting(const QString &path);
    // Centred on the main window's outer frame, halving toward zero.
    void centreOn(const QRect &mainFrame);
    // The hidden field holding the target folder.
    void setTargetDirectory(const QString &directory);
    // The new-name field.
    QString newName() const;

private:
    const platform::FileServices &mFiles;
    QString mTargetDirectory;
};

} // namespace vornet
