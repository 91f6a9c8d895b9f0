/*
 * Downloads the recorder's event memory block by block, decodes each 32-byte block into two rows
 * and can log the raw HID exchange to a trace file. read_events picks the HID or serial reader by
 * link, and both walk the same addresses, pass replies to decode_event_record and stop at an end
 * mark or at the end of event memory. Replies are fetched with the helpers of the link code, under
 * one time limit for each block. A stop request or a link error discards the rows gathered so far
 * and returns the error text.
 */
#include "usb/event_download.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "common/logging.h"
#include "common/regular_file.h"
#include "common/time_text.h"
#include "usb/registers.h"

namespace usb {
namespace {

// A block of 32 bytes holds two of these, so a full memory of 0x200000 bytes takes 65536 requests
// and yields 131072 rows.
constexpr std::size_t record_size = 16;

std::shared_ptr<spdlog::logger> logger()
{
    return tlg::logging::get(tlg::logging::usb);
}

// Maps byte 0 of a record. The results are string literals, so the returned pointers stay valid
// for the whole run.
const char *kind_name(std::uint8_t code)
{
    switch (code) {
    case 0xFC:
        return "PowerON";
    case 0xFD:
        return "Date";
    case 0xFE:
        return "RFID";
    default:
        return "Unknown";
    }
}

// Maps byte 14 of a record; 0 and values above 4 give "NA" and do not fail the record.
const char *action_name(std::uint8_t code)
{
    switch (code) {
    case 1:
        return "Start";
    case 2:
        return "Stop";
    case 3:
        return "Remote";
    case 4:
        return "Break";
    default:
        return "NA";
    }
}

// The registers begin where the event memory ends: a recorder whose memory is
// full to its last block has nothing more to give.
std::vector<tlg::DeviceEventRow> memory_read_to_its_end(std::vector<tlg::DeviceEventRow> rows)
{
    logger()->debug("Event memory read up to 0x{:06x}", reg::event_memory_end);
    return rows;
}

// Sends one read request per block and polls for its reply. In contrast to the serial reader, a
// block that does not decode ends the download with an error.
tl::expected<std::vector<tlg::DeviceEventRow>, std::string> read_events_hid(Link &link, const Io &io, TraceFile *trace)
{
    std::vector<tlg::DeviceEventRow> rows;
    for (std::uint32_t address = 0; address < reg::event_memory_end; address += reg::event_block_len) {
        if (io.stop.stop_requested())
            return tl::unexpected(std::string("stop requested"));
        // Set before the write, so sending and all polling for this block share one limit.
        const auto until = Clock::now() + io.timings.transaction_limit;
        const auto report = hid_report(read_frame(address, reg::event_block_len));
        logger()->debug("Send buf {}", byte_list(report));
        auto written = link.hid->write(report);
        if (!written)
            return tl::unexpected(written.error());
        logger()->debug("bytes written {}", *written);

        Reply reply {};
        while (true) {
            if (io.stop.stop_requested())
                return tl::unexpected(std::string("stop requested"));
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left <= std::chrono::milliseconds(0))
                return tl::unexpected(fmt::format("no reply within {} ms", io.timings.transaction_limit.count()));
            // Waiting in slices lets a stop request be noticed between reads. A result of 0 bytes
            // means the slice passed quietly, and the loop tries again.
            auto n = hid_read_once(link, reply, std::min(left, io.timings.read_slice));
            if (!n)
                return tl::unexpected(n.error());
            if (*n == 0)
                continue;
            logger()->debug("Read buf {}", byte_list(reply));
            // A not_ready reply is dropped and the next report is awaited; the request is not sent
            // again.
            if (reply[0] != code::not_ready)
                break;
        }
        // Traced before the reply is judged, so the reply that ends the download is in the trace
        // as well. A failed trace write aborts the download.
        if (trace) {
            auto traced = trace->line("Send Buf: ", report).and_then([&] { return trace->line("Read buf: ", reply); });
            if (!traced)
                return tl::unexpected(traced.error());
        }
        // Reading past the stored events is a normal end here: the rows so far are the result, not
        // an error.
        if (reply[0] == code::read_error)
            return rows;
        auto pair = decode_event_record(reply);
        if (!pair)
            return tl::unexpected(pair.error());
        rows.insert(rows.end(), pair->begin(), pair->end());
        // Byte 1 of the reply is the kind byte of the first record. The test comes after the
        // insert, so the pair of this last block is kept.
        if (reply[1] == 0xFF)
            return rows;
        logger()->debug("Read buf {}", byte_list(reply));
    }
    return memory_read_to_its_end(std::move(rows));
}

// Takes the same walk over the serial port, without a trace. Sending goes through send_frame,
// which also empties the port's input first.
tl::expected<std::vector<tlg::DeviceEventRow>, std::string> read_events_cdc(Link &link, const Io &io)
{
    std::vector<tlg::DeviceEventRow> rows;
    for (std::uint32_t address = 0; address < reg::event_memory_end; address += reg::event_block_len) {
        if (io.stop.stop_requested())
            return tl::unexpected(std::string("stop requested"));
        const auto until = Clock::now() + io.timings.transaction_limit;
        const auto frame = read_frame(address, reg::event_block_len);
        auto sent = send_frame(link, frame, io);
        if (!sent)
            return tl::unexpected(sent.error());
        logger()->debug("Wrote Command");

        // One whole 64-byte reply, however the port splits it; a quiet port
        // is waited out until the transaction's limit.
        Reply reply {};
        while (true) {
            auto got = read_serial_frame(link, io, until);
            if (got) {
                reply = *got;
                logger()->debug("Read: {}", byte_list(reply));
                break;
            }
            // timed_out marks only a spell of silence, which is waited out. A stop request, the
            // transaction limit and port errors come with it false and end the download.
            if (!got.error().timed_out)
                return tl::unexpected(got.error().text);
            logger()->debug("Read timeout");
        }
        // An all-zero reply ends the download just as read_error does, and neither block is
        // decoded.
        if (std::all_of(reply.begin(), reply.end(), [](auto b) { return b == 0; }) || reply[0] == code::read_error)
            return rows;
        // A block that fails to decode adds no rows, not even its valid half, and the walk goes
        // on; the 0xFF test below still applies to it.
        if (auto pair = decode_event_record(reply))
            rows.insert(rows.end(), pair->begin(), pair->end());
        if (reply[1] == 0xFF)
            return rows;
        logger()->debug("Send Buf: {}", byte_list(frame));
        logger()->debug("Read buf: {}", byte_list(reply));
    }
    return memory_read_to_its_end(std::move(rows));
}

} // namespace

namespace {
// Both the fill level that triggers a write and the unit in which line() writes.
constexpr std::size_t trace_buffer_size = 8192;
}

// Takes over the descriptor, which the destructor closes. The doubled reserve leaves room for a
// nearly full buffer plus a line of up to 8192 bytes without reallocating.
TraceFile::TraceFile(int fd)
    : fd_(fd)
{
    buffer_.reserve(trace_buffer_size * 2);
}

// The buffer must be written out before the descriptor is closed. A write error is dropped, as a
// destructor has no way to return it.
TraceFile::~TraceFile()
{
    (void)flush();
    ::close(fd_);
}

// Close-on-exec, so that a program we start (a report viewer) never holds it.
tl::expected<std::unique_ptr<TraceFile>, std::string> TraceFile::create(const std::string &path)
{
    // O_TRUNC empties an existing trace at the same path, so each download that creates one starts
    // afresh.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return tl::unexpected(fmt::format("cannot create {}", path));
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TraceFile>(new TraceFile(fd));
}

// Writes the first size bytes and keeps the rest. On failure the whole buffer is dropped, so a
// later flush does not try the same text again.
tl::expected<void, std::string> TraceFile::write_out(std::size_t size)
{
    if (!tlg::write_all(fd_, buffer_.data(), size)) {
        buffer_.clear();
        return tl::unexpected(std::string("cannot write the trace file"));
    }
    buffer_.erase(0, size);
    return {};
}

tl::expected<void, std::string> TraceFile::line(std::string_view head, std::span<const std::uint8_t> bytes)
{
    buffer_ += head;
    buffer_ += byte_list(bytes);
    buffer_ += '\n';
    // Only whole multiples of 8192 are written: with 8300 bytes buffered, 8192 go out and 108 stay
    // for the next call or flush.
    if (buffer_.size() >= trace_buffer_size)
        return write_out(buffer_.size() / trace_buffer_size * trace_buffer_size);
    return {};
}

tl::expected<void, std::string> TraceFile::flush()
{
    return write_out(buffer_.size());
}

// Fields are plain binary, not BCD: bytes 1 to 6 of 05 1E 0C 0F 06 18 give 2024-06-15T12:30:05Z.
// Bytes 7 to 11 become the token as ten hex digits.
tl::expected<tlg::DeviceEventRow, std::string> decode_record(std::span<const std::uint8_t> r)
{
    if (r.size() < record_size)
        return tl::unexpected(fmt::format("record too short: {} bytes", r.size()));
    const int second = r[1], minute = r[2], hour = r[3], day = r[4], month = r[5], year = 2000 + r[6];
    // The month is checked before it is passed to days_in_month for the day's upper limit.
    if (month < 1 || month > 12)
        return tl::unexpected(fmt::format("month out of range: {}", month));
    if (day < 1 || day > tlg::days_in_month(month, year))
        return tl::unexpected(fmt::format("day out of range: {}", day));
    if (hour > 23)
        return tl::unexpected(fmt::format("hour out of range: {}", hour));
    if (minute > 59)
        return tl::unexpected(fmt::format("minute out of range: {}", minute));
    if (second > 59)
        return tl::unexpected(fmt::format("second out of range: {}", second));
    tlg::DeviceEventRow row;
    row.token = hex_text(r.subspan(7, 5));
    row.occurred_at = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, hour, minute, second);
    row.action = action_name(r[14]);
    row.kind = kind_name(r[0]);
    logger()->debug("Event DateTime: {} rfid {}", row.occurred_at, row.token);
    return row;
}

// Needs 33 bytes, the code byte and two records. The result is both rows or an error: one bad
// record rejects its neighbour too.
tl::expected<std::array<tlg::DeviceEventRow, 2>, std::string> decode_event_record(std::span<const std::uint8_t> reply)
{
    if (reply.size() < 1 + 2 * record_size)
        return tl::unexpected(fmt::format("event reply too short: {} bytes", reply.size()));
    auto first = decode_record(reply.subspan(1, record_size));
    if (!first)
        return tl::unexpected(first.error());
    auto second = decode_record(reply.subspan(1 + record_size, record_size));
    if (!second)
        return tl::unexpected(second.error());
    return std::array { std::move(*first), std::move(*second) };
}

tl::expected<std::vector<tlg::DeviceEventRow>, std::string> read_events(Link &link, const Io &io, TraceFile *trace)
{
    auto rows = link.is_hid()        ? read_events_hid(link, io, trace)
        : link.kind == LinkKind::cdc ? read_events_cdc(link, io)
                                     : tl::unexpected(std::string("no recorder connected"));
    // Flushed after failed downloads as well, so the exchange leading up to an error reaches the
    // file. A flush error does not cost the caller the rows.
    if (trace)
        (void)trace->flush();
    return rows;
}

} // namespace usb
