/*
 * Walks the given paths or listed pieces one at a time, measuring them with the shared crew and
 * keeping running totals for the progress. Each Starting call gets the totals of the entries
 * before it, so the first sees zeros.
 */
#include "Intake.h"

namespace sortiva {

void Intake::TakeIn(const std::vector<std::string>& paths, const IntakeRequest& request,
                    const std::function<void(std::vector<ItemPiece>)>& take)
{
    ByteCount measured = 0;
    std::uint64_t files = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (progress_)
            progress_->Starting(i + 1, paths.size(), paths[i], measured, files);
        std::vector<ItemPiece> pieces = SplitItem(paths[i], request.Split, request.GroupSize,
                                                  request.Target, progress_, &crew_);
        // The totals must be taken before the pieces are moved into take. Sizes saturate, so a
        // huge sum stays at the limit instead of wrapping to a small one.
        for (const ItemPiece& piece : pieces) {
            measured = SaturatingAdd(measured, piece.Measure.Size);
            files += piece.Measure.Files;
        }
        take(std::move(pieces));
    }
}

std::vector<ItemMeasure> Intake::Remeasure(const std::vector<ListedPiece>& pieces,
                                           const Medium& medium)
{
    std::vector<ItemMeasure> measures;
    measures.reserve(pieces.size());
    ByteCount measured = 0;
    std::uint64_t files = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const ListedPiece& piece = pieces[i];
        if (progress_)
            progress_->Starting(i + 1, pieces.size(), piece.Path, measured, files);
        // Exactly one measure is added per piece, so index i of the result belongs to pieces[i].
        measures.push_back(MeasurePiece(piece.Path, piece.Kept, medium, progress_, &crew_));
        measured = SaturatingAdd(measured, measures.back().Size);
        files += measures.back().Files;
    }
    return measures;
}

} // namespace sortiva
