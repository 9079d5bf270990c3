/*
 * Compresses a byte stream into one raw deflate stream, splitting the input into blocks that can
 * be compressed in parallel. Written bytes gather in the current block; a full one is submitted,
 * compressed by the writer itself or by a worker thread, and collected strictly in submission
 * order, which appends its output and folds its CRC into the total. Output goes to the given
 * stream or, without one, into memory chunks. The stream is complete only after finish(), and the
 * first exception caught while writing or finishing is kept and rethrown by later calls.
 */
#include "export/zip/CompressingStream.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <zlib.h>

namespace wtarvel {

namespace {

int zlibLevel(CompressionLevel level) {
    switch (level) {
    case CompressionLevel::None:
        return Z_NO_COMPRESSION;
    case CompressionLevel::Fastest:
        return Z_BEST_SPEED;
    case CompressionLevel::Maximum:
        return Z_BEST_COMPRESSION;
    // A value matching no case would leave the switch too, and so also end at level 6.
    case CompressionLevel::Default:
        break;
    }
    return 6; // what Z_DEFAULT_COMPRESSION stands for
}

// How far back deflate can refer: 2^15 bytes, matching the 15 window bits given to deflateInit2. A
// longer dictionary would gain nothing.
constexpr std::size_t Window = 32768;
// Output chunks start small, for the many small parts, and double up to a
// size that wastes little at the end of a large one.
constexpr std::size_t FirstChunk = 65536;
constexpr std::size_t LargestChunk = 4194304;
constexpr unsigned MaxThreads = 256;
// Blocks handed out per thread before the writer waits.
constexpr std::size_t BlocksPerThread = 2;

[[noreturn]] void throwZlibError(int result) {
    // Running out of memory inside zlib surfaces as the same exception type as a failed vector
    // allocation.
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    throw std::runtime_error("Compression error " + std::to_string(result));
}

} // namespace

struct CompressingStream::Block {
    std::size_t number = 0;
    bool last = false;
    // The dictionary (the input before the block), then the block's input.
    std::vector<std::uint8_t> input;
    // Length of the prefix of input that only primes the compressor. These bytes belong to earlier
    // blocks, so length() leaves them out of the CRC and of the block-full test.
    std::size_t dictionary = 0;
    // Filled by the compressing thread.
    std::vector<std::uint8_t> output;
    std::uint32_t crc = 0;
    std::exception_ptr failure;
    bool done = false; // guarded by the workers' mutex once handed out

    std::size_t length() const { return input.size() - dictionary; }
};

// A raw deflater (no zlib wrapper) that compresses one block at a time.
struct CompressingStream::Deflater {
    z_stream stream{};

    explicit Deflater(int level) {
        const int result = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (result != Z_OK)
            throwZlibError(result);
    }
    ~Deflater() { deflateEnd(&stream); }
    // zlib's internal state points back to its z_stream, so a copy would not work and would free
    // the same state twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void compress(Block& block) {
        const std::uint8_t* data = block.input.data() + block.dictionary;
        const std::size_t length = block.length();
        block.crc = static_cast<std::uint32_t>(::crc32_z(0, data, length));
        // A reset keeps the allocated state and the level, so one Deflater serves many blocks. The
        // dictionary has to be set after it and before the first deflate() call.
        int result = deflateReset(&stream);
        if (result != Z_OK)
            throwZlibError(result);
        if (block.dictionary > 0) {
            // Lets matches reach back into the preceding input. The dictionary is not written to
            // the output; a reader has already decoded those bytes when it gets to this block.
            result = deflateSetDictionary(&stream, block.input.data(),
                                          static_cast<uInt>(block.dictionary));
            if (result != Z_OK)
                throwZlibError(result);
        }
        // A sync flush ends the output on a byte boundary without marking the end of the stream,
        // so the next block's output can follow directly. Only the last block writes the end
        // marker.
        const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
        // An estimate meant to hold everything in one pass; if it falls short, the loop doubles
        // the buffer and goes on from produced.
        block.output.resize(deflateBound(&stream, static_cast<uLong>(length)) + 64);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(length);
        std::size_t produced = 0;
        for (;;) {
            if (produced == block.output.size())
                block.output.resize(block.output.size() * 2);
            stream.next_out = block.output.data() + produced;
            stream.avail_out = static_cast<uInt>(block.output.size() - produced);
            result = deflate(&stream, flush);
            produced = block.output.size() - stream.avail_out;
            if (result == Z_STREAM_END)
                break;
            // Z_BUF_ERROR only says that no progress was possible, so it is left to the checks on
            // remaining input and room.
            if (result != Z_OK && result != Z_BUF_ERROR)
                throwZlibError(result);
            // A flush is complete once all input is taken and room is left.
            if (flush != Z_FINISH && stream.avail_in == 0 && stream.avail_out > 0)
                break;
        }
        block.output.resize(produced);
    }
};

// The compressing threads of one stream and the blocks waiting for them.
struct CompressingStream::Workers {
    // Guards queue, stopping and the done flag of each block handed out.
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    // Not owning: the stream's inFlight_ keeps the blocks alive until they are collected.
    std::deque<Block*> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    void run(int level, const std::function<void(std::size_t)>& beforeBlock) {
        std::unique_ptr<Deflater> deflater;
        for (;;) {
            Block* block = nullptr;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [&] { return stopping || !queue.empty(); });
                // Stopping wins over waiting work, so blocks still queued are abandoned. finish()
                // therefore collects every block before it stops the threads.
                if (stopping)
                    return;
                block = queue.front();
                queue.pop_front();
            }
            try {
                // Runs on the worker thread without the lock, so several threads may call the hook
                // at once. If it throws, that counts as a failure of this block.
                if (beforeBlock)
                    beforeBlock(block->number);
                if (!deflater)
                    deflater = std::make_unique<Deflater>(level);
                deflater->compress(*block);
            } catch (...) {
                // An exception leaving a thread function would terminate the program, so it
                // travels in the block and is rethrown on the writer's thread.
                block->failure = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                // The worker must not touch the block after this, since the writer may collect and
                // destroy it as soon as it sees the flag.
                block->done = true;
            }
            done.notify_all();
        }
    }
};

unsigned CompressingStream::defaultThreads() {
    if (const char* value = std::getenv("WTARVEL_DEFLATE_THREADS")) {
        const std::string_view text(value);
        unsigned count = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
        // The whole text must be a positive number: "8" gives 8 and "1000" is cut to 256, while
        // "0", "8x" or an overflowing number falls through to the hardware count, which may be
        // reported as 0 and is then raised to 1.
        if (result.ec == std::errc() && result.ptr == text.data() + text.size() && count > 0)
            return std::min(count, MaxThreads);
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, MaxThreads);
}

CompressingStream::CompressingStream(CompressionLevel level, DeflateTuning tuning)
    : level_(zlibLevel(level)),
      threads_(tuning.threads > 0 ? std::min(tuning.threads, MaxThreads) : defaultThreads()),
      beforeBlock_(std::move(tuning.beforeBlock)) {
    startBlock({});
}

CompressingStream::CompressingStream(Stream& output, CompressionLevel level, DeflateTuning tuning)
    : CompressingStream(level, std::move(tuning)) {
    // Only the pointer is kept, so the output must outlive all writing and finishing.
    output_ = &output;
}

CompressingStream::~CompressingStream() {
    // Does not finish the stream: input not yet collected is dropped. The threads must be joined
    // before the blocks and members they use are destroyed.
    stopWorkers();
}

void CompressingStream::write(const void* data, std::size_t count) {
    if (failure_)
        std::rethrow_exception(failure_);
    if (finished_)
        throw std::runtime_error("CompressingStream is finished and cannot be written to");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    try {
        while (count > 0) {
            const std::size_t chunk = std::min(count, BlockSize - current_->length());
            current_->input.insert(current_->input.end(), bytes, bytes + chunk);
            total_ += chunk;
            bytes += chunk;
            count -= chunk;
            // Submitting as soon as the block is full means each pass of the loop starts with room
            // in current_.
            if (current_->length() == BlockSize)
                submit(false);
        }
    } catch (...) {
        failure_ = std::current_exception();
        stopWorkers();
        throw;
    }
}

void CompressingStream::finish() {
    if (failure_)
        std::rethrow_exception(failure_);
    if (finished_)
        return;
    try {
        // The last block may be empty, when nothing was written or the input ended exactly on a
        // block boundary. It is still needed to end the deflate stream. No new current block
        // follows it.
        submit(true);
        while (!inFlight_.empty())
            collectFirst(true);
    } catch (...) {
        failure_ = std::current_exception();
        stopWorkers();
        throw;
    }
    stopWorkers();
    deflater_.reset();
    finished_ = true;
}

void CompressingStream::startBlock(std::span<const std::uint8_t> dictionary) {
    auto block = std::make_unique<Block>();
    block->input.reserve(dictionary.size() + BlockSize);
    block->input.assign(dictionary.begin(), dictionary.end());
    block->dictionary = dictionary.size();
    current_ = std::move(block);
}

void CompressingStream::submit(bool last) {
    std::unique_ptr<Block> block = std::move(current_);
    block->number = blocks_++;
    block->last = last;
    if (!last) {
        // The tail is copied into the next block before this one is handed out, so blocks share no
        // data and need not wait for each other.
        const std::size_t keep = std::min(Window, block->input.size());
        startBlock(std::span(block->input).last(keep));
    }
    // One thread, or a part that fits one block: the writer compresses it.
    if (threads_ == 1 || (last && !workers_)) {
        if (beforeBlock_)
            beforeBlock_(block->number);
        if (!deflater_)
            deflater_ = std::make_unique<Deflater>(level_);
        deflater_->compress(*block);
        block->done = true;
        inFlight_.push_back(std::move(block));
        while (!inFlight_.empty() && collectFirst(false)) {
        }
        return;
    }
    if (!workers_) {
        workers_ = std::make_unique<Workers>();
        workers_->threads.reserve(threads_);
        Workers* workers = workers_.get();
        // The threads read level_ and beforeBlock_ through this, so the stream must stay in place
        // and those members unchanged until stopWorkers() has joined them.
        for (unsigned i = 0; i < threads_; ++i)
            workers->threads.emplace_back([this, workers] { workers->run(level_, beforeBlock_); });
    }
    // Finished blocks are collected as they come; too many unfinished ones
    // hold the writer up.
    while (!inFlight_.empty() && collectFirst(inFlight_.size() >= BlocksPerThread * threads_)) {
    }
    {
        std::lock_guard lock(workers_->mutex);
        workers_->queue.push_back(block.get());
    }
    // Submission order is kept here, whichever thread finishes first. With 4 threads the loop
    // above waits while 8 blocks are in flight and leaves at most 7, so this push makes at most 8.
    inFlight_.push_back(std::move(block));
    workers_->work.notify_one();
}

// Takes the oldest block only, even if later ones are done. Returns false only when not waiting
// and that block is unfinished; the caller must make sure inFlight_ is not empty.
bool CompressingStream::collectFirst(bool wait) {
    Block& block = *inFlight_.front();
    if (workers_) {
        std::unique_lock lock(workers_->mutex);
        if (wait)
            workers_->done.wait(lock, [&] { return block.done; });
        else if (!block.done)
            return false;
    }
    // No lock is needed from here on: done was seen under the mutex, after the worker's last write
    // to the block.
    if (block.failure)
        std::rethrow_exception(block.failure);
    append(block.output.data(), block.output.size());
    const auto length = static_cast<z_off_t>(block.length());
    // Combining needs the uncompressed length of the second part, without its dictionary.
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, block.crc, length));
    inFlight_.pop_front();
    return true;
}

// Does nothing if no workers exist, so repeated calls are harmless. A block already being
// compressed is completed before its thread can be joined.
void CompressingStream::stopWorkers() noexcept {
    if (!workers_)
        return;
    {
        std::lock_guard lock(workers_->mutex);
        workers_->stopping = true;
    }
    workers_->work.notify_all();
    for (std::thread& thread : workers_->threads)
        thread.join();
    workers_.reset();
}

void CompressingStream::append(const std::uint8_t* data, std::size_t count) {
    if (output_) {
        output_->write(data, count);
        deflatedSize_ += count;
        return;
    }
    while (count > 0) {
        // The last piece is the filled part of the last chunk, and chunkCapacity_ is that chunk's
        // size. Chunks are never reallocated, so earlier pieces stay valid. Capacities run 65536,
        // 131072 and so on, reaching 4194304 at the seventh chunk; a first append of 100000 bytes
        // puts 65536 in the first chunk and 34464 in the second.
        if (pieces_.empty() || pieces_.back().size() == chunkCapacity_) {
            chunkCapacity_ =
                chunks_.empty() ? FirstChunk : std::min(chunkCapacity_ * 2, LargestChunk);
            chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(chunkCapacity_));
            pieces_.emplace_back(chunks_.back().get(), 0);
        }
        std::span<const std::uint8_t>& piece = pieces_.back();
        const std::size_t n = std::min(count, chunkCapacity_ - piece.size());
        std::memcpy(chunks_.back().get() + piece.size(), data, n);
        piece = {piece.data(), piece.size() + n};
        deflatedSize_ += n;
        data += n;
        count -= n;
    }
}

} // namespace wtarvel
