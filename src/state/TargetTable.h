// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <array>

namespace vornet::state {

struct Settings;

// The name of a target slot that was never named.
inline constexpr QLatin1StringView NoTargetName("None");
// The directory text of a slot without a folder to file into; it names no
// directory (every directory the program uses is absolute).
inline constexpr QLatin1StringView UndefinedTargetDir("Undefined");

// The four targets (a name and a directory each) and whether filing moves.
// Slots are numbered 1 to 4.
class TargetTable
{
public:
    static constexpr int SlotCount = 4;

    // As a default Settings holds the targets.
    TargetTable();

    QString name(int slot) const;
    void setName(int slot, const QString &name);
    QString TargetDir(int slot) const;
    void setTargetDir(int slot, const QString &directory);
    bool MoveFiles() const { return mMoveFiles; }
    void setMoveFiles(bool move) { mMoveFiles = move; }

    void loadFrom(const Settings &settings);
    void saveTo(Settings &settings) const;

private:
    std::array<QString, SlotCount> mNames;
    std::array<QString, SlotCount> mDirs;
    bool mMoveFiles = false;
};

struct GridCell
{
    int column = 0;
    int row = 0;
    friend bool operator==(const GridCell &, const GridCell &) = default;
};

// The slot of a cell of the 2×2 target grid, column first: (1, 1) is slot 4.
int SlotOfCell(int column, int row);
GridCell TargetNameCell(int slot);

} // namespace vornet::state
