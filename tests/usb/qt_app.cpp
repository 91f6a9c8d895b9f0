// The program always has an application object; the serial code relies on it.

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class QtApp final : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[10] = "tests_usb";
    char *argv_[2] = { name_, nullptr };
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] testing::Environment *const qt_app = testing::AddGlobalTestEnvironment(new QtApp);

} // namespace
