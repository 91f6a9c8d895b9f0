// The real serial side: QSerialPort used blocking on the recorder thread, and
// the port list with USB ids from QSerialPortInfo.

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QSerialPortInfo>

#include "usb/platform.h"

namespace usb {
namespace {

using Clock = std::chrono::steady_clock;

// Time left until a deadline, in whole milliseconds and never negative, because Qt's wait calls
// take a negative time-out as "wait forever". A remainder under 1 ms is cut to 0, so the deadline
// counts as passed.
int ms_left(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

class QtSerialLink final : public SerialLink {
public:
    explicit QtSerialLink(std::unique_ptr<QSerialPort> port)
        : port_(std::move(port))
    {
    }
    ~QtSerialLink() override { port_->close(); }

    tl::expected<void, std::string> write(
        std::span<const std::uint8_t> bytes, std::chrono::milliseconds limit, std::stop_token stop) override
    {
        const auto until = Clock::now() + limit;
        const auto n = port_->write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
        // QSerialPort only queues the bytes here; the loop below is what makes them leave.
        if (n != static_cast<qint64>(bytes.size()))
            return tl::unexpected(port_->errorString().toStdString());
        // Waits in slices of at most 200 ms so a stop request is noticed between them. With a 5000
        // ms limit, a slice that times out just goes round again; another port error ends the
        // write at once.
        while (port_->bytesToWrite() > 0) {
            const int left = ms_left(until);
            if (left == 0)
                return tl::unexpected(std::string("Operation timed out"));
            if (stop.stop_requested())
                return tl::unexpected(std::string("stop requested"));
            if (!port_->waitForBytesWritten(std::min(left, 200)) && port_->error() != QSerialPort::TimeoutError)
                return tl::unexpected(port_->errorString().toStdString());
        }
        return {};
    }

    tl::expected<std::size_t, std::string> read(
        std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
    {
        // Bytes already buffered are returned without waiting. Otherwise the first arrival ends
        // the wait, so a read can be short: 64 bytes asked for and 20 arrived gives 20, and the
        // caller must loop for the rest.
        if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(static_cast<int>(timeout.count()))) {
            if (port_->error() == QSerialPort::TimeoutError) {
                port_->clearError();
                return std::size_t { 0 };
            }
            return tl::unexpected(port_->errorString().toStdString());
        }
        const auto n = port_->read(reinterpret_cast<char *>(buffer.data()), static_cast<qint64>(buffer.size()));
        if (n < 0)
            return tl::unexpected(port_->errorString().toStdString());
        return static_cast<std::size_t>(n);
    }

    void discard_input() override
    {
        // Drops the port's input buffers, then takes whatever the port object still holds, so that
        // old bytes are not read as the start of a later reply.
        port_->clear(QSerialPort::Input);
        port_->readAll();
    }

private:
    std::unique_ptr<QSerialPort> port_;
};

} // namespace

// Must run on the thread that will use the port: constructing a QEventLoop gives the calling
// thread its dispatcher. The loop itself is never run.
std::shared_ptr<void> prepare_serial_thread()
{
    if (!QCoreApplication::instance())
        return {};
    return std::make_shared<QEventLoop>();
}

std::vector<SerialPortEntry> system_serial_ports()
{
    std::vector<SerialPortEntry> out;
    for (const auto &info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry e;
        e.name = info.systemLocation().toStdString();
        e.has_usb_ids = info.hasVendorIdentifier() && info.hasProductIdentifier();
        e.vendor_id = info.vendorIdentifier();
        e.product_id = info.productIdentifier();
        out.push_back(std::move(e));
    }
    return out;
}

tl::expected<std::unique_ptr<SerialLink>, std::string> open_qt_serial(const std::string &name)
{
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromStdString(name));
    if (!port->open(QIODevice::ReadWrite))
        return tl::unexpected(port->errorString().toStdString());
    const bool ok = port->setBaudRate(1000000) && port->setDataBits(QSerialPort::Data8)
        && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop)
        && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        // The text is copied before close(), which resets the device's error string.
        auto text = port->errorString().toStdString();
        port->close();
        return tl::unexpected(std::move(text));
    }
    return std::make_unique<QtSerialLink>(std::move(port));
}

} // namespace usb
