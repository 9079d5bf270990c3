#pragma once

#include "export/stream/Stream.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace wtarvel {

// The four steps of the compression scale; a package part always uses Default.
enum class CompressionLevel { None, Fastest, Default, Maximum };

// How a CompressingStream spreads its work; the defaults suit the program.
struct DeflateTuning {
    // Compressing threads; 0 takes WTARVEL_DEFLATE_THREADS from the
    // environment if it holds a positive number, else one per processor.
    unsigned threads = 0;
    // Called with each block's number (from 0) just before the block is
    // compressed, on the thread that compresses it; what it throws reaches
    // the writer as the block's failure. For tests.
    std::function<void(std::size_t)> beforeBlock;
};

// An output-only stream that deflates one package part as it is written and
// counts its uncompressed size and CRC-32 on the way, so that no part is ever
// held uncompressed in memory. The raw deflate output (no zlib wrapper, as
// the archive stores it) collects in memory until finish(), in chunks that
// are never moved or copied: a sheet of a million rows deflates to tens of
// megabytes, and a growing buffer would hold them twice while it moves.
// ZipPackageWriter finishes the stream and stores it.
//
// The input is cut into blocks of BlockSize bytes that worker threads deflate
// side by side, each primed with the 32 KiB of input before it and ended with
// a sync flush, so that the pieces join into one deflate stream. The cuts
// depend on the input alone: the output is the same with any thread count.
// A few blocks at most are in flight; write() waits when they are all busy.
// A block's failure comes back from write() or finish(), and no thread
// outlives the stream.
class CompressingStream : public Stream {
  public:
    // The input of one compressed block.
    static constexpr std::size_t BlockSize = 524288;

    explicit CompressingStream(CompressionLevel level = CompressionLevel::Default,
                               DeflateTuning tuning = {});
    // The deflate output goes to `output` as it is made, in order, instead of
    // collecting in memory: deflated() stays empty. The output's errors come
    // back from write() and finish().
    CompressingStream(Stream& output, CompressionLevel level, DeflateTuning tuning = {});
    ~CompressingStream() override;

    // Throws std::runtime_error once the stream is finished, and again the
    // failure of a block once one failed.
    void write(const void* data, std::size_t count) override;
    // read() and seek() are refused with NotSupportedError("CompressingStream").
    std::int64_t position() const override { return static_cast<std::int64_t>(total_); }
    std::int64_t size() const override { return static_cast<std::int64_t>(total_); }
    const char* className() const override { return "CompressingStream"; }

    // Compresses the last block, collects every block into the buffer and
    // ends the workers. A second call does nothing.
    void finish();
    bool isFinished() const { return finished_; }

    // CRC-32 of the input; complete after finish().
    std::uint32_t crc32() const { return crc_; }
    // The raw deflate output so far, as pieces to be taken in order;
    // complete after finish().
    const std::vector<std::span<const std::uint8_t>>& deflated() const { return pieces_; }
    std::size_t deflatedSize() const { return deflatedSize_; }

    // The thread count a stream takes when its tuning names none.
    static unsigned defaultThreads();

  private:
    struct Block;
    struct Deflater;
    struct Workers;

    void startBlock(std::span<const std::uint8_t> dictionary);
    void submit(bool last);
    bool collectFirst(bool wait);
    void stopWorkers() noexcept;
    void append(const std::uint8_t* data, std::size_t count);

    int level_;
    unsigned threads_;
    Stream* output_ = nullptr; // where the deflate output goes; null: kept here
    std::function<void(std::size_t)> beforeBlock_;
    std::unique_ptr<Block> current_;
    std::deque<std::unique_ptr<Block>> inFlight_;
    std::unique_ptr<Deflater> deflater_; // the writer's own, for blocks not handed out
    std::unique_ptr<Workers> workers_;
    std::size_t blocks_ = 0;
    std::exception_ptr failure_;
    bool finished_ = false;
    std::uint32_t crc_ = 0;
    std::uint64_t total_ = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::vector<std::span<const std::uint8_t>> pieces_; // the used part of each chunk
    std::size_t chunkCapacity_ = 0;                     // of the last chunk
    std::size_t deflatedSize_ = 0;
};

} // namespace wtarvel
