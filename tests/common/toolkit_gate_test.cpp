#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "common/toolkit_gate.h"

namespace {

TEST(ToolkitGate, UsesAreGivenWhileOpenAndRefusedOnceClosed)
{
    tlg::ToolkitGate gate;
    {
        auto first = gate.enter();
        auto second = gate.enter(); // several workers at once
        EXPECT_TRUE(first && second);
        EXPECT_TRUE(gate.is_open());
    }
    gate.close();
    EXPECT_FALSE(gate.is_open());
    EXPECT_FALSE(gate.enter());
    gate.close(); // closing twice waits for nothing
}

// The worker holds its use until it sees the gate closing, as a report
// checks between its steps: close must say so first and only then wait,
// and may not return while the use is still held.
TEST(ToolkitGate, CloseTellsAUseInProgressAndWaitsForItToLeave)
{
    tlg::ToolkitGate gate;
    std::atomic<bool> entered = false, left = false;
    std::thread worker([&] {
        auto use = gate.enter();
        ASSERT_TRUE(use);
        entered = true;
        while (gate.is_open())
            std::this_thread::yield();
        left = true;
    });
    while (!entered)
        std::this_thread::yield();
    gate.close();
    EXPECT_TRUE(left) << "close returned while the use was held";
    worker.join();
}

} // namespace
