/*
 * Builds a Zip archive from a list of entries by planning units of file data, having a pool
 * compress them and writing the results in order. The plan and the main loop walk the entries in
 * the same order, so the pool's next result has to belong to units[nextUnit]. Each result taken
 * therefore advances nextUnit by exactly one, and an entry without data takes none.
 */
#include "front_end/mksfx/archive_builder.h"

#include "front_end/mksfx/archive_writer.h"
#include "front_end/mksfx/builder_failure.h"
#include "front_end/mksfx/compression_pool.h"
#include "front_end/mksfx/progress_line.h"
#include "file_system/platform.h"

namespace sfx {

namespace {

// Every file with data in units: whole up to the threshold, else in pieces.
std::vector<DataUnit> plannedUnits(const std::vector<SourceEntry>& entries) {
    std::vector<DataUnit> units;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t size = entries[i].size;
        if (entries[i].folder || size == 0) continue;
        if (size <= kPieceThreshold) {
            units.push_back({i, 0, size, true, true});
            continue;
        }
        const std::uint64_t piece = pieceLength(size);
        // A file of 5.5 MiB gives five pieces of 1 MiB and a last one of 0.5 MiB; at 5 MiB
        // exactly, the fifth is full and still marked last.
        for (std::uint64_t at = 0; at < size; at += piece)
            units.push_back({i, at, std::min(piece, size - at), false, size - at <= piece});
    }
    return units;
}

}  // namespace

std::uint64_t pieceLength(std::uint64_t size) {
    // The division rounds up without adding to size, which could overflow. 5,000 MiB would need
    // 5,000 pieces of 1 MiB, above the 4,000 allowed, so the piece doubles to 2 MiB and gives
    // 2,500.
    std::uint64_t piece = kSmallestPiece;
    while (size / piece + (size % piece != 0) > kMostPieces) piece <<= 1;
    return piece;
}

BuildTotals writeArchive(const std::vector<SourceEntry>& entries, const BuildSettings& settings,
                         io::random::File& file) {
    BuildTotals totals;
    std::size_t files = 0;
    for (const SourceEntry& entry : entries) {
        totals.bytesIn += entry.size;
        files += entry.folder ? 0 : 1;
    }
    const std::vector<DataUnit> units = plannedUnits(entries);
    CompressionPool pool(entries, units, settings.level, settings.workers, kFlightBudget, settings.password);
    ArchiveWriter writer(file, {settings.level, settings.utcDosTimes, settings.password != nullptr});
    ProgressLine progress(files, totals.bytesIn);
    const std::uint16_t method = settings.level == 0 ? format::zip::kMethodStored : format::zip::kMethodDeflated;
    std::size_t nextUnit = 0, filesDone = 0;
    std::uint64_t bytesDone = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SourceEntry& entry = entries[i];
        if (io::platform::interrupted()) fail("interrupted");
        // The plan skips folders and empty files, so the next unit then belongs to a later entry
        // or there is none left.
        if (nextUnit == units.size() || units[nextUnit].entry != i) {
            // A folder, or an empty file (encrypted all the same).
            const bool encrypted = settings.password != nullptr && !entry.folder;
            // The CRC-32 of no data is 0.
            writer.writeWhole(entry, format::zip::kMethodStored, 0,
                              encrypted ? EntryEncryption::encryptWhole(*settings.password, {})
                                        : std::vector<std::uint8_t>());
        } else if (units[nextUnit].whole) {
            const UnitResult result = pool.next();
            if (!result.failure.empty()) fail(result.failure);
            // The unit's own outcome decides the method here, since its data is complete before
            // the entry is written.
            writer.writeWhole(entry, result.stored ? format::zip::kMethodStored : method, result.crc32, result.data);
            bytesDone += units[nextUnit++].length;
        } else {
            // The method is fixed before any piece has been taken from the pool, so it follows the
            // level alone.
            writer.beginPieced(entry, method,
                               settings.password ? std::make_unique<EntryEncryption>(*settings.password) : nullptr);
            for (bool last = false; !last; ++nextUnit) {
                UnitResult result = pool.next();
                if (!result.failure.empty()) fail(result.failure);
                writer.writePiece(result.data, result.crc32, units[nextUnit].length);
                bytesDone += units[nextUnit].length;
                // Read before the loop's increment, which also runs after the last piece and
                // leaves nextUnit at the next entry's data.
                last = units[nextUnit].last;
                progress.update(filesDone, bytesDone);
            }
            writer.endPieced(method == format::zip::kMethodDeflated);
        }
        filesDone += entry.folder ? 0 : 1;
        progress.update(filesDone, bytesDone);
    }
    totals.bytesOut = writer.finish();
    return totals;
}

}  // namespace sfx
