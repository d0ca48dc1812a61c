// SPDX-License-Identifier: MIT
#include "TOverForm.h"

#include "actions/PathText.h"
#include "controls/BevelPanel.h"
#include "controls/Fonts.h"
#include "controls/ImageView.h"
#include "controls/Labels.h"
#include "dialogs/FormControls.h"
#include "files/FileNames.h"
#include "files/FileServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vornet {

namespace {

using controls::BevelPanel;
using controls::makeLabel;
using controls::setLabelText;

// Shows an incoming picture beside the one already stored under its name and ends with the user's
// choice to delete, overwrite or rename. The caller first hands over both pictures with
// takeIncoming() and loadExisting() and the folder with setTargetDirectory(); showEvent() then
// turns the stored figures into the size and resolution lines. Renaming takes two steps: Button2
// only unfolds the lower row, and BitBtn1 in that row ends the dialog. Edit2Change() checks each
// new name against the target folder.
BevelPanel *makePanel(QWidget *parent, const char *name, const QRect &geometry, BevelPanel::Bevel outer,
    BevelPanel::Bevel inner = BevelPanel::Bevel::None)
{
    auto *panel = new BevelPanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(geometry);
    panel->setOuterBevel(outer);
    panel->setInnerBevel(inner);
    return panel;
}

// A black frame holding a view set like the main preview, with its overlay
// text in the corner.
controls::ImageView *makeView(BevelPanel *frame, const char *name, const QString &overlay)
{
    frame->setColor(Qt::black);
    auto *view = new controls::ImageView(frame);
    view->setObjectName(QLatin1String(name));
    // Leaves 4 pixels on each side, as 4 + 141 + 4 is the 149 of the frame.
    view->setGeometry(4, 4, 141, 141);
    view->setOverlayFont(controls::pixelFont(QStringLiteral("Arial"), 12, true));
    view->setOverlayPosition(QPoint(7, 0));
    view->setOverlayText(overlay);
    return view;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then press
    // it; a stray Enter must not choose Delete or Overwrite.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TOverForm::TOverForm(const files::FileServices &files, QWidget *parent)
    : ModalForm(Border::ToolWindow, parent)
    , mFiles(files)
{
    setObjectName(QStringLiteral("OverForm"));
    setWindowTitle(tr("Duplicate Filename Encountered"));

    using Bevel = BevelPanel::Bevel;
    Panel1 = makePanel(this, "Panel1", QRect(4, 4, 149, 149), Bevel::Lowered);
    PMultiImage1 = makeView(Panel1, "PMultiImage1", tr("New Image"));
    Panel2 = makePanel(this, "Panel2", QRect(156, 4, 149, 149), Bevel::Lowered);
    PMultiImage2 = makeView(Panel2, "PMultiImage2", tr("Old Image"));

    const QFont arial = controls::pixelFont(QStringLiteral("Arial"), 11);
    Panel3 = makePanel(this, "Panel3", QRect(4, 156, 149, 37), Bevel::Raised, Bevel::Lowered);
    Label1 = makeLabel(Panel3, "Label1", tr("File Size:"), 8, 4, arial);
    Label2 = makeLabel(Panel3, "Label2", tr("Resolution:"), 8, 20, arial);
    Panel4 = makePanel(this, "Panel4", QRect(156, 156, 149, 37), Bevel::Raised, Bevel::Lowered);
    Label5 = makeLabel(Panel4, "Label5", tr("File Size:"), 8, 4, arial);
    Label6 = makeLabel(Panel4, "Label6", tr("Resolution:"), 8, 20, arial);

    Panel5 = makePanel(this, "Panel5", QRect(4, 196, 149, 29), Bevel::Lowered);
    Button1 = makeButton(Panel5, "Button1", tr("Delete"), QRect(4, 4, 69, 21));
    Button2 = makeButton(Panel5, "Button2", tr("Rename"), QRect(76, 4, 69, 21));
    Panel6 = makePanel(this, "Panel6", QRect(156, 196, 149, 29), Bevel::Lowered);
    Button3 = makeButton(Panel6, "Button3", tr("Overwrite"), QRect(4, 4, 141, 21));

    Label3 = makeLabel(this, "Label3", tr("Current Filename"), 4, 232);
    Label4 = makeLabel(this, "Label4", tr("New Filename"), 156, 232);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(4, 244, 149, 21);
    Edit1->setReadOnly(true);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(156, 244, 149, 21);
    BitBtn1 = makeBitmapButton(this, "BitBtn1", tr("Rename"), retryGlyph(), QRect(116, 272, 75, 25));
    BitBtn1->setAutoDefault(false);
    Label7 = makeLabel(this, "Label7", QString(), 8, 280);
    Label7->hide();

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);

    connect(Button1, &QPushButton::clicked, this, [this] { done(ModalResult::No); });
    connect(Button2, &QPushButton::clicked, this, &TOverForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] { done(ModalResult::Yes); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(ModalResult::Retry); });
    connect(Edit2, &QLineEdit::textChanged, this, &TOverForm::Edit2Change);
    connect(PMultiImage2, &controls::ImageView::loaded, this, &TOverForm::showExisting);

    setTallForm(false);
}

// The info and the name are kept because they are used later: FormActivate() reads the info at the
// next showing, Button2Click() the name when the rename row opens.
void TOverForm::takeIncoming(const controls::ImageView &preview, const QString &incomingName)
{
    PMultiImage1->copyPictureFrom(preview);
    mIncomingInfo = preview.info();
    mIncomingName = incomingName;
}

void TOverForm::loadExisting(const QString &path)
{
    PMultiImage2->setFileName(path);
    showExisting();
}

bool TOverForm::loadingExisting() const
{
    return PMultiImage2->isLoading();
}

void TOverForm::setIdentical(bool identical)
{
    // The size lines and the caption stay: a longer size line would not fit.
    PMultiImage1->setOverlayText(identical ? tr("New Image (identical)") : tr("New Image"));
    PMultiImage2->setOverlayText(identical ? tr("Old Image (identical)") : tr("Old Image"));
}

void TOverForm::centreOn(const QRect &mainFrame)
{
    const QSize frame = outerSize();
    // Each half is rounded by itself. A main frame 800 wide at left 0 and a dialog frame 319 wide
    // give 400 - 159 = 241, where halving the difference would give 240.
    move(mainFrame.left() + mainFrame.width() / 2 - frame.width() / 2,
        mainFrame.top() + mainFrame.height() / 2 - frame.height() / 2);
}

void TOverForm::setTargetDirectory(const QString &directory)
{
    Label7->setText(directory);
    Label7->adjustSize();
}

QString TOverForm::newName() const
{
    // Handed over as typed, without trimming, and possibly empty.
    return Edit2->text();
}

void TOverForm::setTallForm(bool tall)
{
    // The rename row is hidden, not only cut off, so that Tab cannot reach
    // an edit the user does not see.
    for (QWidget *w : std::initializer_list<QWidget *> { Label3, Label4, Edit1, Edit2, BitBtn1 })
        w->setVisible(tall);
    // QRect::bottom() is top + height - 1, so + 1 reaches the edge below the control and + 4 adds
    // the margin. Short: Panel5 at 196, 29 high, gives 224 + 1 + 4 = 229. Tall: BitBtn1 at 272, 25
    // high, gives 296 + 1 + 4 = 301. ShortClientHeight and TallClientHeight are not read here, so
    // moving either control means changing them too.
    const int height = tall ? BitBtn1->geometry().bottom() + 1 + 4 : Panel5->geometry().bottom() + 1 + 4;
    setClientSize(ClientWidth, height);
}

void TOverForm::FormActivate()
{
    setTallForm(false);
    setLabelText(Label1,
        tr("File size: ") + QString::number(mIncomingInfo.fileSize) + tr(" bytes"));
    setLabelText(Label2,
        tr("Resolution: ") + QString::number(mIncomingInfo.width) + QStringLiteral(" x ")
            + QString::number(mIncomingInfo.height));
    showExisting();
}

void TOverForm::showExisting()
{
    const bool loading = PMultiImage2->isLoading();
    const imaging::ImageInfo existing = PMultiImage2->info();
    setLabelText(Label5,
        tr("File size: ")
            + (loading ? QString() : QString::number(existing.fileSize) + tr(" bytes")));
    setLabelText(Label6,
        tr("Resolution: ")
            + (loading ? QString()
                       : QString::number(existing.width) + QStringLiteral(" x ")
                        + QString::number(existing.height)));
    for (QPushButton *choice : { Button1, Button2, Button3 })
        choice->setEnabled(!loading);
    // Shown with its buttons disabled, the dialog had nothing to focus.
    if (!loading && isVisible() && !focusWidget())
        Button1->setFocus();
}

void TOverForm::Button2Click()
{
    setTallForm(true);
    // Read-only: the name as it shows, bytes that are not UTF-8 as U+FFFD.
    Edit1->setText(files::displayName(mIncomingName));
}

void TOverForm::Edit2Change()
{
    const QString inUse = tr(InUse);
    // Setting the text runs this handler once more, before the line below.
    if (mFiles.fileExists(actions::joinPath(Label7->text(), Edit2->text())))
        Edit2->setText(inUse);
    BitBtn1->setEnabled(Edit2->text() != inUse);
}

void TOverForm::FormClose()
{
    setTallForm(false);
    // Closed before the existing picture came (the close box, a signal to
    // end): it is no longer wanted.
    PMultiImage2->stopLoading();
}

void TOverForm::done(int result)
{
    // Every way of closing comes through here, the close box included.
    FormClose();
    ModalForm::done(result);
}

void TOverForm::showEvent(QShowEvent *event)
{
    // Each showing; coming back to the dialog from another program shows
    // nothing anew and so does not count.
    if (!event->spontaneous())
        FormActivate();
    ModalForm::showEvent(event);
}

} // namespace vornet
