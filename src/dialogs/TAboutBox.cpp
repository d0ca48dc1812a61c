// SPDX-License-Identifier: MIT
#include "TAboutBox.h"

#include "controls/BevelPanel.h"
#include "controls/DecoratedLabel.h"
#include "controls/Fonts.h"
#include "controls/Labels.h"
#include "dialogs/FormControls.h"
#include "files/FileNames.h"
#include "state/Counters.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace vornet {

using controls::makeLabel;
using controls::setLabelText;

TAboutBox::TAboutBox(QWidget *parent)
    : ModalForm(Border::Dialog, parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About Box"));
    setClientSize(ClientWidth, ClientHeight);

    Panel1 = new controls::BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, ClientWidth, 73);
    Panel1->setInnerBevel(controls::BevelPanel::Bevel::Lowered);

    LabelEffect1 = new controls::DecoratedLabel(tr("Vornet 1.25e (32 bit)"), Panel1);
    LabelEffect1->setObjectName(QStringLiteral("LabelEffect1"));
    LabelEffect1->setFont(controls::pixelFont(QStringLiteral("Arial"), 27, true));
    LabelEffect1->setFaceColor(Qt::blue);
    LabelEffect1->setHighlightColor(Qt::cyan); // aqua
    LabelEffect1->setShadowColor(QColor(0, 0, 128)); // navy
    LabelEffect1->setDepth(2);
    LabelEffect1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Across the top of the panel inside its bevels, whatever the text needs.
    LabelEffect1->setAutoSize(false);
    LabelEffect1->setGeometry(2, 2, 346, 32);

    Label2 = makeLabel(Panel1, "Label2", tr("Version Date: Jan. 1, 1997"), 181, 35);
    Label2->setFont(controls::pixelFont(QStringLiteral("Arial"), 13));
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(red);
    Label2->adjustSize();

    GroupBox1 = new QGroupBox(tr("Totals "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 73, ClientWidth, 76);
    Label1 = makeLabel(GroupBox1, "Label1", tr("Drive ? free space:"), 8, 16);
    Label5 = makeLabel(GroupBox1, "Label5", tr("Files deleted:"), 8, 40);
    Label6 = makeLabel(GroupBox1, "Label6", tr("MB deleted:"), 8, 56);
    Label7 = makeLabel(GroupBox1, "Label7", tr("Files transfered:"), 168, 40);
    Label8 = makeLabel(GroupBox1, "Label8", tr("MB transfered:"), 168, 56);
    setFrameOnCaption(GroupBox1);

    BitBtn1 = makeBitmapButton(this, "BitBtn1", tr("OK"), okGlyph(), QRect(140, 154, 75, 25));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(ModalResult::Ok); });
}

void TAboutBox::fill(const state::Counters &counters, const QString &drive, qint64 freeBytes)
{
    setLabelText(Label5, counters.filesDeletedText());
    setLabelText(Label6, counters.mbDeletedText());
    setLabelText(Label7, counters.totalFilesTransferredText());
    setLabelText(Label8, counters.mbTransferredText());

    const qint64 freeMB = freeBytes < 0 ? 0 : freeBytes / (1024 * 1024);
    const QString prefix = tr("Drive ");
    const QString figure = tr(": free space: ") + QString::number(freeMB) + QStringLiteral(" MB");
    const QString shownDrive = files::displayName(drive);
    const QString line = prefix + shownDrive + figure;
    setLabelText(Label1, line);
    // A mount point too long for the line (the frame's width less the
    // label's margin at each side) loses the middle of its path, so that its
    // end and the figure stay whole; the tooltip has the whole line.
    const int room = GroupBox1->width() - 2 * Label1->x();
    const QFontMetrics metrics = Label1->fontMetrics();
    int pathRoom = room - metrics.horizontalAdvance(prefix + figure);
    while (Label1->width() > room && pathRoom > 0) {
        setLabelText(Label1, prefix + metrics.elidedText(shownDrive, Qt::ElideMiddle, pathRoom) + figure);
        pathRoom -= Label1->width() - room;
    }
    Label1->setToolTip(Label1->text() == line ? QString() : line);
    mLow = freeMB < LowSpaceMB;
    QPalette palette = Label1->palette();
    palette.setColor(
        QPalette::WindowText, mLow ? QColor(Qt::red) : GroupBox1->palette().color(QPalette::WindowText));
    Label1->setPalette(palette);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Comes before the base call, which sets mShownBefore: at the first showing outerSize() must
    // still estimate the frame from the main window.
    centreOnScreen();
    ModalForm::showEvent(event);
}

} // namespace vornet
