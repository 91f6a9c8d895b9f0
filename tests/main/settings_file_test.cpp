/*
 * Checks how settings are loaded and saved and how a picked company logo is copied, against real
 * files in temporary folders. Loading must give complete defaults for a file it cannot accept, and
 * must leave that file as it was. Saving and logo copying must replace the old file in full or
 * keep it in full, with no more than one fixed temporary name left by a cut. To cut a write short,
 * helpers fork a child under a file size limit, and the parent then inspects the folder both
 * processes share. Pipes, devices, folders and oversized files must be refused quickly.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "main/settings_file.h"

namespace {

// Each test gets a folder of its own, removed with the fixture, and settings.json does not exist
// there until the test makes it.
class SettingsFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    // Opening for writing empties an existing file, so each call sets the whole content. A failed
    // assertion here ends only this helper, not the test that called it.
    void write(const QByteArray &bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array both for a missing file and for an empty one.
    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    const db::Settings s = shell::load_settings(path());
    EXPECT_EQ(s, db::Settings {});
    EXPECT_TRUE(s.auto_update && s.count_break && s.count_remote);
    EXPECT_EQ(s.break_time, 15);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsFileTest, DefectiveFilesGiveAllDefaults)
{
    // A complete, valid text whose values differ from the defaults where the test looks, so a load
    // that fell back to defaults is visible.
    const QByteArray full = R"({"auto_update":false,"company_name":"A","company_addr":"B","company_tin":"C",)"
                            R"("company_logo":"L","count_break":false,"count_remote":false,"break_time":30})";
    // Each case spoils one thing and leaves the rest readable, because a single defect must
    // discard the whole text: auto_update is false in the first case, yet the default true is
    // expected. The replacements work on copies, so the full text stays intact for the check after
    // the loop.
    const QByteArray cases[] = {
        R"({"auto_update":false,"company_name":"A","company_addr":"B","company_tin":"C",)"
        R"("company_logo":"L","count_break":false,"count_remote":false})", // break_time missing
        QByteArray(full).replace("30", "15.5"),
        QByteArray("\xEF\xBB\xBF") + full, // byte-order mark
        full.left(full.size() / 2), // cut short by a failed write
        QByteArray(full).replace("\"A\"", "\"\xC3\x28\""), // invalid UTF-8
        QByteArray(),
    };
    for (const auto &bytes : cases) {
        write(bytes);
        EXPECT_EQ(shell::load_settings(path()), db::Settings {}) << bytes.toStdString();
        EXPECT_EQ(read(), bytes) << "loading must never repair the file";
    }
    // The unspoiled text does load, which shows that the defects above caused the defaults.
    write(full);
    const auto s = shell::load_settings(path());
    EXPECT_FALSE(s.auto_update);
    EXPECT_EQ(s.company_logo, "L");
    EXPECT_EQ(s.break_time, 30);
}

TEST_F(SettingsFileTest, WhatIsNotASmallRegularFileGivesDefaultsWithoutWaiting)
{
    const QByteArray full = R"({"auto_update":false,"company_name":"A","company_addr":"B","company_tin":"C",)"
                            R"("company_logo":"L","count_break":false,"count_remote":false,"break_time":30})";
    const std::string p = path().toStdString();
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here.
    const auto make_fifo = [&] { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    // Reading /dev/zero never reaches an end, so a loader that reads until the end of the file
    // would not return.
    const auto link_zero = [&] { std::filesystem::create_symlink("/dev/zero", p); };
    const auto make_dir = [&] { std::filesystem::create_directory(p); };
    // Valid settings, but blank padding takes the file past 1 MiB.
    const auto oversized = [&] { write(full + QByteArray(1024 * 1024, ' ')); };
    for (const auto &arrange : { std::function<void()>(make_fifo), std::function<void()>(link_zero),
             std::function<void()>(make_dir), std::function<void()>(oversized) }) {
        // The arrangements leave a pipe, a link, a folder or a file under the same name, so the
        // name is cleared first. For the link, only the link itself is removed.
        std::filesystem::remove_all(p);
        arrange();
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(shell::load_settings(path()), db::Settings {});
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    }
    std::filesystem::remove_all(p);
    // Blanks after the text are accepted when the file stays small, so it was the size and not the
    // padding that ruled out the oversized file.
    write(full + QByteArray(1000, ' '));
    EXPECT_EQ(shell::load_settings(path()).break_time, 30);
}

TEST_F(SettingsFileTest, SaveRoundTripsAndDropsUnknownMembers)
{
    // In this raw string the backslashes reach the file as JSON escapes: the name contains real
    // quotes after loading, and the address a real line break. The language member is one the
    // settings do not have.
    write(R"({"language":"pl","auto_update":true,"company_name":"Zakład \"Łódź\"","company_addr":"ul. Długa 1\n",)"
          R"("company_tin":"123","company_logo":"company_image.png","count_break":true,"count_remote":false,)"
          R"("break_time":-5})");
    db::Settings s = shell::load_settings(path());
    // A negative break time is kept as it is, neither clamped nor taken as a defect.
    EXPECT_EQ(s.break_time, -5);
    EXPECT_EQ(s.company_name, "Zakład \"Łódź\"");
    ASSERT_TRUE(shell::save_settings(s, path()));
    const QByteArray saved = read();
    EXPECT_FALSE(saved.contains("language"));
    EXPECT_TRUE(saved.contains("\"break_time\":-5"));
    // Loading the saved text gives equal settings, so the quotes, the line break and the Polish
    // letters survive being escaped and written again.
    EXPECT_EQ(shell::load_settings(path()), s);

    ASSERT_TRUE(shell::save_settings(db::Settings {}, path()));
    // The default settings as compact JSON, without spaces or a final newline, take 146 bytes; an
    // added member or a change of layout alters the count.
    EXPECT_EQ(read().size(), 146);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("settings.json") })
        << "no temporary file is left behind";
}

TEST_F(SettingsFileTest, SaveFailsWhereNoFileCanBeWritten)
{
    // The parent folder does not exist, and saving is expected to fail rather than create it.
    EXPECT_FALSE(shell::save_settings(db::Settings {}, dir.filePath(QStringLiteral("missing/settings.json"))));
    // A folder now holds the file's name, so the new file cannot take its place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("settings.json")));
    EXPECT_FALSE(shell::save_settings(db::Settings {}, path()));
    EXPECT_EQ(shell::load_settings(path()), db::Settings {});
}

// Runs `save` in a child process whose files may not grow past `limit` bytes,
// with SIGXFSZ ignored, so the write fails with EFBIG for root too. Gives the
// child's exit status: 0 when the save succeeded, 1 when it failed.
int save_in_child_with_size_limit(rlim_t limit, const std::function<bool()> &save)
{
    // The limit is set in a child because it applies to a whole process, and once the hard limit
    // is lowered an ordinary process cannot raise it again.
    const pid_t child = ::fork();
    // The child must not return from this block: _exit ends it without running the fixture's
    // destructor, which would remove the folder the parent still needs. Status 2 means the limit
    // could not be set, so it is not mistaken for a failed save.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small { limit, limit };
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            ::_exit(2);
        ::_exit(save() ? 0 : 1);
    }
    int status = 0;
    // A fork or wait that fails, or a child ended by a signal, gives -1, which matches none of the
    // statuses the tests expect.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(SettingsFileTest, FailedSaveKeepsTheOldFile)
{
    const db::Settings old { false, "Old", "", "", "", true, true, 10 };
    ASSERT_TRUE(shell::save_settings(old, path()));
    const QByteArray old_bytes = read();
    db::Settings changed = old;
    // The name alone is 4096 bytes, four times the limit of 1024 used below.
    changed.company_name = std::string(4096, 'N');
    // The new text cannot be written in full: the save fails and says so.
    EXPECT_EQ(save_in_child_with_size_limit(1024,
                  [&] {
                      // True stands for the unwanted outcomes, a save that succeeded or an error
                      // without text. The expected status 1 therefore proves both that the save
                      // failed and that it gave a reason.
                      const auto saved = shell::save_settings(changed, path());
                      return saved.has_value() || saved.error().isEmpty();
                  }),
        1);
    // Comparing the bytes as well as the loaded values shows that the old file was not even
    // rewritten.
    EXPECT_EQ(read(), old_bytes);
    EXPECT_EQ(shell::load_settings(path()), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("settings.json") })
        << "the failed save leaves no temporary file";
    // Under the same limit a text that fits is saved: the limit is what failed it.
    db::Settings small = old;
    small.company_name = "New";
    EXPECT_EQ(save_in_child_with_size_limit(1024, [&] { return shell::save_settings(small, path()).has_value(); }), 0);
    EXPECT_EQ(shell::load_settings(path()), small);
}

TEST_F(SettingsFileTest, TheTemporaryFileHasOneFixedNameAndIsReplaced)
{
    const QString temp = shell::settings_temp_path(path());
    EXPECT_EQ(temp, dir.filePath(QStringLiteral("settings.json.tmp")));
    const db::Settings old { false, "Old", "", "", "", true, true, -10 };
    ASSERT_TRUE(shell::save_settings(old, path()));
    // What a save killed before its rename leaves: a partly written temporary file,
    // or a link planted under its name, which must not be followed.
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    // The first round leaves a cut-off regular file under the temporary name, the second a link to
    // a file outside the settings.
    for (const bool as_link : { false, true }) {
        if (as_link) {
            // Creates an empty file: the unnamed QFile closes it at the end of the statement.
            QFile(outside).open(QIODevice::WriteOnly);
            ASSERT_TRUE(QFile::link(outside, temp));
        } else {
            QFile f(temp);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(R"({"auto_update":tr)");
        }
        db::Settings next = old;
        next.company_name = as_link ? "After a link" : "After a kill";
        ASSERT_TRUE(shell::save_settings(next, path()));
        EXPECT_EQ(shell::load_settings(path()), next);
        // The existence check follows links and would miss one with no target, so the next line
        // asks about the link itself.
        EXPECT_FALSE(QFileInfo::exists(temp));
        EXPECT_FALSE(QFileInfo(temp).isSymLink());
    }
    QFile rest(outside);
    ASSERT_TRUE(rest.open(QIODevice::ReadOnly));
    // Had the save written through the link, the settings text would be in here.
    EXPECT_EQ(rest.readAll(), QByteArray()) << "the planted link's target is untouched";
    rest.close();
    // Removed so that the listing below has to contain settings.json and nothing else.
    QFile::remove(outside);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { QStringLiteral("settings.json") });
    EXPECT_EQ(shell::load_settings(path()).break_time, -10);
}

TEST_F(SettingsFileTest, SaveKeepsTheFilesPermissions)
{
    ASSERT_TRUE(shell::save_settings(db::Settings {}, path()));
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    // The second save puts new content in place of a file narrowed to its owner, and must not
    // widen it to the default permissions of a new file.
    db::Settings next;
    next.company_name = "X";
    ASSERT_TRUE(shell::save_settings(next, path()));
    // Qt reports the current user's rights in the 0x0700 bits besides the owner's in 0x7000. The
    // mask leaves those out and keeps owner, group and others, so 0x6000 is expected: owner read
    // and write.
    EXPECT_EQ(QFile::permissions(path()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
}

// A picked file with this content in the folder `src`.
QString make_file(const QTemporaryDir &src, const QString &name, const QByteArray &content)
{
    QFile f(src.filePath(name));
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded and the test goes on.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
}

TEST(PickedExtension, KeepsCaseAndNeedsANonLeadingDot)
{
    // The extension is what follows the last dot of the file's own name. The dot in the folder
    // /a.b does not count, and neither does one that starts the name or ends it.
    struct Case {
        const char *path;
        const char *ext;
    } cases[] = {
        { "/tmp/logo.PNG", "PNG" },
        { "photo.tar.jpeg", "jpeg" },
        { "/a.b/noext", "" },
        { "/x/.hidden", "" },
        { "trailing.", "" },
        { "C.d/e.jpg", "jpg" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(shell::picked_extension(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
}

TEST(CompanyLogo, CopiesUnderTheFixedNameAndLeavesEarlierCopies)
{
    QTemporaryDir src, work;
    const auto make = [&](const QString &name, const QByteArray &content) { return make_file(src, name, content); };
    const auto png = make(QStringLiteral("logo.PNG"), "png-bytes");
    const auto jpg = make(QStringLiteral("photo.jpg"), "jpg-bytes");
    // The copy takes the picked file's extension with its case unchanged, so PNG and jpg give two
    // different names and the first copy stays beside the second.
    EXPECT_EQ(shell::copy_company_logo(png, work.path()), QStringLiteral("company_image.PNG"));
    EXPECT_EQ(shell::copy_company_logo(jpg, work.path()), QStringLiteral("company_image.jpg"));
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("company_image.PNG"))));
    // A second pick replaces the copy of the same name.
    const auto jpg2 = make(QStringLiteral("other.jpg"), "newer");
    ASSERT_TRUE(shell::copy_company_logo(jpg2, work.path()));
    QFile copy(work.filePath(QStringLiteral("company_image.jpg")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "newer");

    // Three picks that must be refused: a name without an extension, a file that does not exist,
    // and the current copy, where source and target are the same file.
    EXPECT_FALSE(shell::copy_company_logo(make(QStringLiteral("noext"), "x"), work.path()));
    EXPECT_FALSE(shell::copy_company_logo(src.filePath(QStringLiteral("missing.png")), work.path()));
    EXPECT_FALSE(shell::copy_company_logo(work.filePath(QStringLiteral("company_image.jpg")), work.path()))
        << "the copy itself cannot be picked";
    // Read again after the refusals, since a copy that opened its target before checking the
    // source would have emptied it.
    QFile again(work.filePath(QStringLiteral("company_image.jpg")));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "newer");
}

} // namespace

namespace {

TEST(CompanyLogo, OnlyARegularNonEmptyFileReplacesTheLogo)
{
    QTemporaryDir src, work;
    const auto at = [&](const char *name) { return src.filePath(QString::fromLatin1(name)).toStdString(); };
    {
        QFile f(src.filePath(QStringLiteral("good.png")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old-logo");
    }
    ASSERT_TRUE(shell::copy_company_logo(src.filePath(QStringLiteral("good.png")), work.path()));
    ASSERT_EQ(::mkfifo(at("pipe.png").c_str(), 0600), 0);
    // Links to devices: /dev/null reads as empty at once, while /dev/zero never ends.
    std::filesystem::create_symlink("/dev/null", at("device.png"));
    std::filesystem::create_symlink("/dev/zero", at("zero.png"));
    {
        QFile(src.filePath(QStringLiteral("empty.png"))).open(QIODevice::WriteOnly);
    }
    std::filesystem::create_directory(at("folder.png"));
    {
        QFile f(src.filePath(QStringLiteral("huge.png")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30)); // sparse: 1 GiB claimed, nothing stored
    }
    // Every name ends in .png, so a copy wrongly made would land on company_image.png, the very
    // file checked after each pick.
    for (const char *name : { "pipe.png", "device.png", "zero.png", "empty.png", "folder.png", "huge.png" }) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(shell::copy_company_logo(src.filePath(QString::fromLatin1(name)), work.path())) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << name;
        QFile logo(work.filePath(QStringLiteral("company_image.png")));
        ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
        EXPECT_EQ(logo.readAll(), "old-logo") << name;
        // Hidden files are listed too, so a temporary file left by a refused pick would show.
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("company_image.png") })
            << name;
    }
}

// Runs a logo copy in a child process whose files may not grow past `limit`
// bytes. With `killed`, a write past it ends the child (as a kill or a power
// cut part-way through would); otherwise it fails with EFBIG. Gives the
// child's exit status, or the signal that ended it plus 128.
int copy_logo_in_child(rlim_t limit, bool killed, const QString &picked, const QString &folder)
{
    const pid_t child = ::fork();
    // As in the settings helper, the child ends through _exit, and status 2 means that the limit
    // was not set.
    if (child == 0) {
        ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        const rlimit small { limit, limit };
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            ::_exit(2);
        ::_exit(shell::copy_company_logo(picked, folder) ? 0 : 1);
    }
    int status = 0;
    // Unlike the settings helper, this does not turn an end by signal into -1, since the killed
    // case expects one.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    // On x86 Linux SIGXFSZ is 25, so a killed copy gives 153, well clear of the child's own
    // statuses 0 to 2.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(CompanyLogo, ACopyCutShortLeavesOneFixedTemporaryFileThatTheNextCopyReplaces)
{
    QTemporaryDir src, work;
    const auto make = [&](const QString &name, const QByteArray &content) { return make_file(src, name, content); };
    const auto logo = [&](const char *name) {
        QFile f(work.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto files = [&] { return QDir(work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    ASSERT_TRUE(shell::copy_company_logo(make(QStringLiteral("old.png"), "old-logo"), work.path()));
    // At 64 KiB the picked file is 64 times the 1024-byte limit, so the write is cut long before
    // its end.
    const auto big = make(QStringLiteral("big.png"), QByteArray(64 * 1024, 'b'));
    const QString temp = QString::fromLatin1(shell::logo_temp_name);

    // Cut off part-way, twice: one fixed name is left, never a second file.
    for (int cut = 0; cut < 2; ++cut) {
        EXPECT_EQ(copy_logo_in_child(1024, true, big, work.path()), 128 + SIGXFSZ);
        // The second round starts with the first one's leftover in place and must end with the
        // same two names.
        EXPECT_EQ(files(), (QStringList { temp, QStringLiteral("company_image.png") }));
        EXPECT_EQ(logo("company_image.png"), "old-logo");
    }
    // The next copy, of another extension too, replaces what the cut one left.
    EXPECT_EQ(shell::copy_company_logo(make(QStringLiteral("new.jpg"), "jpg-logo"), work.path()),
        QStringLiteral("company_image.jpg"));
    // The temporary name is gone, and the png stays because the new logo has another extension.
    EXPECT_EQ(files(), (QStringList { QStringLiteral("company_image.jpg"), QStringLiteral("company_image.png") }));
    EXPECT_EQ(logo("company_image.jpg"), "jpg-logo");
    // A copy that fails (a full disk) keeps the earlier logo and leaves nothing.
    EXPECT_EQ(copy_logo_in_child(1024, false, big, work.path()), 1);
    EXPECT_EQ(files(), (QStringList { QStringLiteral("company_image.jpg"), QStringLiteral("company_image.png") }));
    // The failed pick was a png, so this is the logo it would have replaced.
    EXPECT_EQ(logo("company_image.png"), "old-logo");
}

} // namespace
