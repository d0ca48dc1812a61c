// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

namespace vornet::controls {

// A panel with up to two one-pixel bevels: an outer one along its edge and an
// inner one just inside it. A raised bevel is light at the top and left and
// dark at the bottom and right, a lowered one the other way round. The panel
// fills itself with its colour (the palette's window colour unless set).
class BevelPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    explicit BevelPanel(QWidget *parent = nullptr);

    void setOuterBevel(Bevel bevel);
    Bevel innerBevel() const { return mInner; }
    void setInnerBevel(Bevel bevel);

    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Bevel mOuter = Bevel::Raised;
    Bevel mInner = Bevel::None;
};

} // namespace vornet::controls
