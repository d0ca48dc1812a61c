// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/ModalForm.h"
#include "imaging/ImageInfo.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vornet::controls {
class BevelPanel;
class ImageView;
} // namespace vornet::controls
namespace vornet::files {
class FileServices;
}

namespace vornet {

// "Duplicate Filename Encountered": the incoming and the existing picture
// side by side; closes with 7 (Delete), 6 (Overwrite), 4 (Rename) or 2 (the
// close box). No button is a default or cancel button: Enter and Escape
// choose nothing. The new name in Edit2 is kept from one showing to the next.
// Until the existing picture is decoded its figures are blank and Delete,
// Rename and Overwrite are disabled: nothing is chosen before both pictures
// could be seen. The close box always works.
class TOverForm : public ModalForm
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 311;
    static constexpr int ShortClientHeight = 229; // without the rename row
    static constexpr int TallClientHeight = 301; // with it
    // The rename row's text for a name the target already holds, translated.
    static constexpr const char *InUse = QT_TR_NOOP("ALREADY IN USE");

    explicit TOverForm(const files::FileServices &files, QWidget *parent = nullptr);

    // The incoming view takes a copy of the main preview's picture (no
    // decoding); the preview's size and resolution are shown for it, and
    // incomingName is the name the rename row shows as the current one.
    void takeIncoming(const controls::ImageView &preview, const QString &incomingName);
    // Decodes the existing file into the second view on a worker; it shows
    // when it is there. Meanwhile it drives the main window's gauge and busy
    // state, as every shown picture's decoding does.
    void loadExisting(const QString &path);
    // The existing picture is still being decoded.
    bool loadingExisting() const;
    // Both files hold the same bytes: the overlays say so.
    void setIdentical(bool identical);
    // Centred on the main window's outer frame, halving toward zero.
    void centreOn(const QRect &mainFrame);
    // The hidden field holding the target folder.
    void setTargetDirectory(const QString &directory);
    // The new-name field.
    QString newName() const;

    void done(int result) override;

public Q_SLOTS:
    void Button2Click();
    void Edit2Change();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void FormClose();
    void setTallForm(bool tall);
    // The existing picture's figures, and the choices once it is there.
    void showExisting();

    const files::FileServices &mFiles;
    imaging::ImageInfo mIncomingInfo;
    QString mIncomingName;

    // The controls, by their names (also their objectNames).
    controls::BevelPanel *Panel1 = nullptr;
    controls::ImageView *PMultiImage1 = nullptr;
    controls::BevelPanel *Panel2 = nullptr;
    controls::ImageView *PMultiImage2 = nullptr;
    controls::BevelPanel *Panel3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    controls::BevelPanel *Panel4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    controls::BevelPanel *Panel5 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    controls::BevelPanel *Panel6 = nullptr;
    QPushButton *Button3 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label7 = nullptr;
};

} // namespace vornet
