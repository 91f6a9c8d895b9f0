#pragma once
// Reading the recorder's event memory and decoding its 16-byte records.

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "common/device_event_row.h"
#include "usb/link.h"

namespace usb {

// The raw trace of exchanged event blocks ("Send Buf: ", "Read buf: "),
// written through an 8192-byte buffer.
class TraceFile {
public:
    static tl::expected<std::unique_ptr<TraceFile>, std::string> create(const std::string &path);
    tl::expected<void, std::string> line(std::string_view head, std::span<const std::uint8_t> bytes);
    tl::expected<void, std::string> flush();

    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

private:
    explicit TraceFile(int fd);
    tl::expected<void, std::string> write_out(std::size_t size);
    int fd_ = -1;
    std::string buffer_;
};

// One record (16 bytes) to a row; errors name the field out of range.
tl::expected<tlg::DeviceEventRow, std::string> decode_record(std::span<const std::uint8_t> record);

// The two records at bytes 1..16 and 17..32 of a data reply.
tl::expected<std::array<tlg::DeviceEventRow, 2>, std::string> decode_event_record(std::span<const std::uint8_t> reply);

// The whole event memory from address 0 until the recorder marks its end.
tl::expected<std::vector<tlg::DeviceEventRow>, std::string> read_events(Link &link, const Io &io, TraceFile *trace);

} // namespace usb
