// A new version on the update server: offered when the program starts,
// downloaded, checked and applied; the program ends through its orderly
// exit and the executable it was started from is the new program.

#include <QQuickItem>

#include <gtest/gtest.h>

#include "app_update_data.h"
#include "desk.h"
#include "office.h"
#include "ui_globals.h"

namespace journey {
namespace {

TEST(Journey, UpdateApplied)
{
    Office office("update");
    EXPECT_EQ(run_program({ office.executable.string() }), std::make_pair(0, std::string("old\n")));
    const auto release = office.path("release.bin");
    std::filesystem::copy_file(PROBE_NEW, release);
    office.site->publish("4.0.2", 7, release);

    const int status = office.run([&](Desk &desk) {
        UiGlobals &g = desk.globals();
        // No settings yet: updates are looked for at start.
        QObject *offer = desk.popup("update_dialog");
        desk.wait(
            "the offer", [&] { return Desk::text_of(desk.find("update_version_text", offer)).contains("4.0.2"); });
        desk.shot("update_offered");

        desk.click("update_download_button", offer);
        desk.wait("the verified download", [&] { return g.app_update_data()->downloaded(); });
        EXPECT_TRUE(std::filesystem::exists(office.path("tmp/app_update.exe")));
        desk.shot("update_downloaded");

        desk.expect_exit();
        desk.click("update_restart_button", offer);
    });
    EXPECT_EQ(status, 0) << "the orderly exit";
    EXPECT_EQ(run_program({ office.executable.string() }), std::make_pair(0, std::string("new\n")))
        << "the program started next time is the new one";
    EXPECT_FALSE(std::filesystem::exists(office.path("tmp/app_update.exe")));
    EXPECT_EQ(office.site->server().count("/manifest.json"), 1u);
    EXPECT_EQ(office.site->server().count("/files/app.bin"), 1u);
    EXPECT_EQ(office.log().find("Failed to apply update"), std::string::npos);
}

} // namespace
} // namespace journey
