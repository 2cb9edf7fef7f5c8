#pragma once

#include "FolderSplit.h"
#include "ItemSize.h"
#include "MeasureCrew.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sortiva {

// What a front asks of the intake of dropped or given paths.
struct IntakeRequest {
    // Folders that do not fit GroupSize, or hold a file the medium cannot
    // store, stand for their contents (SplitItem).
    bool Split = false;
    ByteCount GroupSize = 0;
    // Sizes are the room items take on it (ItemMeasure::OnMedium); the
    // default, no medium, keeps them the plain lengths.
    Medium Target;
};

// The progress of an intake: the walk's (MeasureProgress), and each path as
// it begins.
class IntakeProgress : public MeasureProgress {
public:
    // The path `number` (from 1) of `count` begins, after `measured` bytes
    // and `files` files of the paths before it.
    virtual void Starting(std::size_t number, std::size_t count, const std::string& path,
                          ByteCount measured, std::uint64_t files) = 0;
};

// A piece of the table to measure again: its path, and the bytes at its end
// kept under the group folder (ItemPaths::Kept).
struct ListedPiece {
    std::string Path;
    std::uint32_t Kept = 0;
};

// The one intake of both fronts: measuring, splitting the folders that do
// not fit and sizing items on the medium, by the threads of one crew for
// the whole intake. Each front turns the pieces into its own table and
// says in its own way what could not be read in full (ItemMeasure::Complete)
// and what the medium cannot store (HoldsUnstorable).
class Intake {
public:
    explicit Intake(IntakeProgress* progress = nullptr) : progress_(progress) {}

    // The pieces each of `paths` stands for, measured, one call of `take`
    // per path in their order, so that a front can store each path's pieces
    // before the next is measured.
    void TakeIn(const std::vector<std::string>& paths, const IntakeRequest& request,
                const std::function<void(std::vector<ItemPiece>)>& take);

    // Pieces listed earlier, measured again for `medium`, in their order:
    // their room counts the folders of their kept paths, as TakeIn's does.
    [[nodiscard]] std::vector<ItemMeasure> Remeasure(const std::vector<ListedPiece>& pieces,
                                                     const Medium& medium);

private:
    IntakeProgress* progress_;
    MeasureCrew crew_;
};

} // namespace sortiva
