// Record decoding and whole-memory downloads from the in-process simulator.

#include <filesystem>
#include <random>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "recorder_sim.h"
#include "sim_hid.h"
#include "sim_pty.h"
#include "usb/event_download.h"
#include "usb/registers.h"

namespace {

// Times three paths of the USB code: decoding prepared replies in memory, downloading the whole
// event memory over a simulated HID link, and reading the registers over a pty. The decode run
// needs no recorder, while the other two build a simulated one and reach it through a usb::Link.
// Setup stays outside the timed loops, except that the HID run opens its link anew for each
// download. A failed step skips its benchmark with the error text.
constexpr std::size_t record_count = 100000;

// Each reply carries two 16-byte records behind its first byte, at offsets 1 and 17, so 100000
// records make 50000 replies; an odd count would lose one record.
std::vector<usb::Reply> random_replies(std::size_t records)
{
    // The fixed seed gives each run of the same build the same bytes, so timings stay comparable.
    std::mt19937 rng(7);
    auto pick
        = [&](int lo, int hi) { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    std::vector<usb::Reply> replies(records / 2);
    for (auto &r : replies) {
        r[0] = 0xF0;
        for (int k = 0; k < 2; ++k) {
            // Days stop at 28 so that each drawn day exists in whichever month is drawn with it.
            const auto rec
                = sim::record(pick(0xFC, 0xFE), pick(0, 59), pick(0, 59), pick(0, 23), pick(1, 28), pick(1, 12),
                    pick(20, 30), { pick(0, 255), pick(0, 255), pick(0, 255), pick(0, 255), pick(0, 255) }, pick(0, 4));
            std::copy(rec.begin(), rec.end(), r.begin() + 1 + 16 * k);
        }
    }
    return replies;
}

void BM_DecodeRecords(benchmark::State &state)
{
    const auto replies = random_replies(record_count);
    for (auto _ : state) {
        std::vector<tlg::DeviceEventRow> rows;
        // Reserved for two rows from each reply, so the loop does not time regrowth; the one
        // allocation is still timed.
        rows.reserve(record_count);
        for (const auto &r : replies) {
            auto pair = usb::decode_event_record(r);
            if (!pair) {
                state.SkipWithError(pair.error().c_str());
                return;
            }
            rows.insert(rows.end(), pair->begin(), pair->end());
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * record_count));
}
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMillisecond);

// Every block of the event memory (0 .. 0x200000, 65536 transactions of 64
// bytes), over the HID transport with the log.txt trace, as the worker runs it.
void BM_DownloadFullMemoryHid(benchmark::State &state)
{
    auto recorder = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    recorder->set_memory_end(sim::MemoryEnd::endless);
    const auto trace_path = (std::filesystem::temp_directory_path() / "bench_usb_log.txt").string();
    auto trace = usb::TraceFile::create(trace_path);
    usb::Timings timings;
    std::stop_source stop;
    const usb::Io io { timings, stop.get_token() };
    std::size_t rows = 0;
    for (auto _ : state) {
        usb::Link link;
        link.kind = usb::LinkKind::hid_new;
        link.hid = sim::open_sim_hid(recorder);
        // Without a trace file the download still runs, with a null trace.
        auto got = usb::read_events(link, io, trace ? trace->get() : nullptr);
        if (!got) {
            state.SkipWithError(got.error().c_str());
            return;
        }
        rows = got->size();
    }
    const auto transactions = usb::reg::event_memory_end / usb::reg::event_block_len;
    state.counters["rows"] = static_cast<double>(rows);
    // Invariant rate and invert together give seconds per transaction: 65536 transactions in
    // 6.5536 s would show as 100 µs. With no UseRealTime, the time is this thread's CPU time.
    state.counters["per_transaction"] = benchmark::Counter(
        static_cast<double>(transactions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * transactions));
    std::filesystem::remove(trace_path);
}
BENCHMARK(BM_DownloadFullMemoryHid)->Unit(benchmark::kMillisecond)->Iterations(3);

// One register read over a pty through QSerialPort and the simulator's thread.
void BM_SerialRegisterRead(benchmark::State &state)
{
    auto recorder = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    // Declared before the port and the link, so it is destroyed after them and the pty outlives
    // its user.
    sim::PtyRecorder pty(recorder);
    auto port = usb::open_qt_serial(pty.path());
    if (!port) {
        state.SkipWithError(port.error().c_str());
        return;
    }
    usb::Link link;
    link.kind = usb::LinkKind::cdc;
    link.serial = std::move(*port);
    link.serial_timeout = std::chrono::milliseconds(2000);
    usb::Timings timings;
    std::stop_source stop;
    const usb::Io io { timings, stop.get_token() };
    for (auto _ : state) {
        auto block = usb::read_registers(link, io);
        if (!block) {
            state.SkipWithError(block.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(block->data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SerialRegisterRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the benchmarks run, since the serial one uses
    // QSerialPort.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
