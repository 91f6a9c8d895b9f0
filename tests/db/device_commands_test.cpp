// Recorders: registration with the identified model, aliases, removal.

#include <gtest/gtest.h>

#include "db_fixture.h"
#include "log_capture.h"

namespace {

using namespace test;

class DeviceCommands : public DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        start();
    }
    std::vector<db::DeviceEntry> posted(const std::vector<Note> &own)
    {
        // Takes the first recorder list among the command's posts. When there is none it records a
        // failure and returns an empty list, so a test that expects an empty list still fails.
        for (const auto &n : own)
            if (auto d = std::get_if<DevicesNote>(&n))
                return d->devices;
        ADD_FAILURE() << "no recorder list posted";
        return {};
    }
};

TEST_F(DeviceCommands, AddStoresTheIdentifiedModelAndKeepsAnExistingRow)
{
    LogCapture log;
    struct Case {
        std::string mac;
        std::int32_t model;
        std::int32_t stored;
    } cases[] = { { "AA:01", 710, 710 }, { "AA:02", 720, 720 }, { "AA:03", 0, 720 }, { "AA:01", 720, 710 } };
    // The cases share one register and depend on their order: model 0 is stored as 720, and the
    // second AA:01, sent with 720, keeps the 710 of the first.
    for (const auto &c : cases) {
        const auto list = posted(run(db::AddDevice { c.mac, c.model }));
        auto it = std::find_if(list.begin(), list.end(), [&](const auto &d) { return d.mac == c.mac; });
        ASSERT_NE(it, list.end());
        EXPECT_EQ(it->model_number, c.stored) << c.mac;
        EXPECT_EQ(it->alias, "");
        EXPECT_EQ(it->connected, 0);
    }
    // AA:01 has now been added three times, yet the list holds only AA:01, AA:02 and AA:03.
    EXPECT_EQ(posted(run(db::AddDevice { "AA:01", 710 })).size(), 3u);
    EXPECT_TRUE(log.contains("[INFO] test"));
    EXPECT_TRUE(log.contains("[INFO] Device AA:01"));
}

TEST_F(DeviceCommands, RenameRefusesAnAliasAnotherRecorderHas)
{
    run(db::AddDevice { "AA:01", 720 });
    run(db::AddDevice { "AA:02", 720 });
    run(db::RenameDevice { "AA:01", "Hala" });
    LogCapture log;
    // alias_01 and alias_02 are what both recorders should hold after the row has run, and each
    // row starts from the result of the one before.
    struct Case {
        std::string mac, alias;
        std::string alias_01, alias_02;
    } cases[] = {
        { "AA:02", "Hala", "Hala", "" }, // taken by the other one: refused
        { "AA:01", "Hala", "Hala", "" }, // its own alias again: allowed
        { "AA:02", "hala", "Hala", "hala" }, // case differs: allowed
        { "AA:01", "", "", "hala" }, // empty: nobody else has it
        { "AA:02", "", "", "hala" }, // now AA:01 has the empty alias
        { "ZZ:99", "Biuro", "", "hala" }, // unknown MAC: nothing changes
    };
    for (const auto &c : cases) {
        const auto list = posted(run(db::RenameDevice { c.mac, c.alias }));
        ASSERT_EQ(list.size(), 2u);
        // Relies on the list giving AA:01 first and AA:02 second.
        EXPECT_EQ(list[0].alias, c.alias_01) << c.mac << " " << c.alias;
        EXPECT_EQ(list[1].alias, c.alias_02) << c.mac << " " << c.alias;
    }
    EXPECT_TRUE(log.contains("[INFO] Alias 'Hala' already in use by another device, skipping"));
}

TEST_F(DeviceCommands, DeleteTakesTheRecordersEventsWithIt)
{
    run(db::AddDevice { "AA:01", 720 });
    run(db::SaveDeviceEvents { 720, { { "2024-03-05T07:58:00Z", "Start", "RFID", "00000000AB" } }, "AA:01" });
    // Makes sure the event was stored; otherwise finding no events after the removal would prove
    // nothing.
    ASSERT_EQ(state().events.size(), 1u);
    LogCapture log;
    EXPECT_TRUE(posted(run(db::DeleteDevice { "AA:01" })).empty());
    EXPECT_TRUE(state().events.empty());
    // An unknown MAC still has to be answered with a list, since posted() fails the test when none
    // arrives.
    EXPECT_TRUE(posted(run(db::DeleteDevice { "NOT:THERE" })).empty());
    EXPECT_TRUE(log.contains("[INFO] try remove device NOT:THERE"));
}

} // namespace
