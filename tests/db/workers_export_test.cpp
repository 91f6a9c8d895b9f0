// The workers export at a path that is a link, and into a folder that cannot
// take a file: the link stays, the user is told which folder failed.

#include <filesystem>

#include <gtest/gtest.h>

#include "db_fixture.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

// Puts one worker in the register before a test body runs, so a successful export has one known
// data row. Test files are named relative to the fixture's folder through at().
class WorkersExport : public DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        start();
        run(db::AddWorker { "Jan", "Kowalski", "Magazynier", "Logistyka" });
    }
    std::string at(const std::string &name) const { return (dir.path() / name).string(); }
    // Picks the texts of the UserErrorNote entries in order and ignores other notes. An empty
    // result means the user was told of no error.
    std::vector<std::string> user_errors(const std::vector<Note> &notes)
    {
        std::vector<std::string> out;
        for (const auto &n : notes)
            if (const auto *e = std::get_if<UserErrorNote>(&n))
                out.push_back(e->text);
        return out;
    }
};

TEST_F(WorkersExport, AtALinkTheLinkStaysAndItsTargetGetsTheExport)
{
    fs::create_directories(dir.path() / "exports");
    write_file(at("exports/workers.csv"), "earlier export");
    // The link's target is relative, so it resolves from the folder that holds the link, not from
    // the working directory.
    fs::create_symlink("exports/workers.csv", at("workers.csv"));
    EXPECT_EQ(user_errors(run(db::ExportWorkersCsv { at("workers.csv") })), std::vector<std::string> {});
    EXPECT_TRUE(fs::is_symlink(at("workers.csv")));
    EXPECT_EQ(fs::read_symlink(at("workers.csv")), fs::path("exports/workers.csv"));
    // Comparing the whole content proves "earlier export" was replaced, not appended to.
    EXPECT_EQ(read_file(at("exports/workers.csv")),
        "id,firstName,lastName,position,department,temp_tokens\n1,Jan,Kowalski,Magazynier,Logistyka\n");
}

TEST_F(WorkersExport, AFolderThatCannotTakeTheFileIsNamedToTheUser)
{
    write_file(at("plain"), "a file, not a folder");
    // `folder` is where the link points, not where the link lies. weakly_canonical() accepts
    // "missing" although nothing creates it.
    struct Case {
        const char *link;
        const char *points_at;
        std::string folder;
    } cases[] = {
        { "into-missing.csv", "missing/workers.csv", fs::weakly_canonical(at("missing")).string() },
        { "into-file.csv", "plain/workers.csv", fs::weakly_canonical(at("plain")).string() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.points_at, at(c.link));
        // The whole list is compared, so a second message would fail the case too.
        EXPECT_EQ(user_errors(run(db::ExportWorkersCsv { at(c.link) })),
            std::vector<std::string> {
                "Nie udało się zapisać pliku " + at(c.link) + ": nie można utworzyć pliku w folderze " + c.folder });
        EXPECT_TRUE(fs::is_symlink(at(c.link)));
        EXPECT_EQ(fs::read_symlink(at(c.link)), fs::path(c.points_at));
    }
    EXPECT_EQ(read_file(at("plain")), "a file, not a folder");
}

} // namespace
