// A user's day at the register, at random but reproducible: after every command the
// lists the worker last posted are what a fresh connection reads from tlg.db, whatever
// the command changed, whatever another program wrote before it, and when another
// program's lock refused it. The loaders are the reference, order included.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "db/loaders.h"
#include "db_fixture.h"
#include "lock_injector.h"

namespace {

using namespace test;

// The command deck holds 52 cards and the other one 23, so 100 steps go through the first once in
// full and through the second four times. With fewer than 52 steps a kind might not come up, and
// the checks at the end of the test would fail.
constexpr int steps_per_seed = 100;

// What the user does; each kind has a weight in the deck it is drawn from.
enum class Command {
    add_worker,
    add_namesake,
    rename_worker,
    delete_worker,
    add_card,
    move_card,
    delete_card,
    download,
    download_again,
    add_event,
    correct_event,
    delete_recorder_event,
    restore_event,
    delete_correction,
    delete_hand_event,
    add_device,
    delete_device,
    rename_device,
    // Not a kind but the number of kinds, used to size the arrays; it has to stay last.
    count
};
// Indexed by Command, so the order has to follow the enum. A name left out would not stop the
// build: the array would end in a null pointer.
constexpr std::array<const char *, static_cast<std::size_t>(Command::count)> command_names
    = { "adding a worker", "adding a namesake", "renaming a worker", "deleting a worker", "adding a card",
          "moving a card", "deleting a card", "a download", "a download of the same records again", "adding an event",
          "correcting an event", "deleting a recorder event", "restoring a deleted event", "deleting a correction",
          "deleting a hand-entered event", "adding a recorder", "deleting a recorder", "renaming a recorder" };

// What happens around the command.
enum class Around {
    // Has to stay first: the final check starts at index 1 to leave it out, as steps with nothing
    // around them are not counted.
    nothing,
    lock,
    other_renames_worker,
    other_adds_worker,
    other_moves_card,
    other_deletes_card,
    other_adds_event,
    other_moves_event,
    other_deletes_event,
    count
};
constexpr std::array<const char *, static_cast<std::size_t>(Around::count)> around_names
    = { "nothing", "another program's lock", "another program renaming a worker", "another program adding a worker",
          "another program moving a card", "another program deleting a card", "another program adding an event",
          "another program moving an event", "another program deleting an event" };

// mt19937's output is the same everywhere, and the picks below use only it, so a seed
// replays the same sequence on any standard library.
class Dice {
public:
    explicit Dice(unsigned seed)
        : rng_(seed)
    {
    }
    // Takes the remainder, so n has to be above 0 and the result lies in 0 to n - 1. The slight
    // bias does no harm here; std::uniform_int_distribution may give different picks on different
    // libraries.
    std::size_t below(std::size_t n) { return rng_() % n; }
    bool one_in(std::size_t n) { return below(n) == 0; }
    // Returns a reference into the list, which has to be non-empty and outlive the use of the
    // result.
    template <typename T> const T &pick(const std::vector<T> &from) { return from[below(from.size())]; }

private:
    std::mt19937 rng_;
};

// Every kind comes round in each pass through the deck, so that a sequence of any seed
// holds them all.
template <typename Kind> class Deck {
public:
    // A weight of 3 puts three cards of that kind in the deck. Setting next_ to the size makes the
    // deck look used up, so the first draw shuffles it.
    explicit Deck(std::vector<std::pair<Kind, int>> weights)
    {
        for (const auto &[kind, weight] : weights)
            cards_.insert(cards_.end(), static_cast<std::size_t>(weight), kind);
        next_ = cards_.size();
    }
    Kind draw(Dice &dice)
    {
        // A Fisher-Yates shuffle, written out because the order std::shuffle produces is left to
        // the library. It starts only after the last card, which gives each kind its full weight
        // in every pass. The deck has to hold at least one card, as size() - 1 would wrap round on
        // an empty one.
        if (next_ == cards_.size()) {
            for (std::size_t i = cards_.size() - 1; i > 0; --i)
                std::swap(cards_[i], cards_[dice.below(i + 1)]);
            next_ = 0;
        }
        return cards_[next_++];
    }

private:
    std::vector<Kind> cards_;
    std::size_t next_ = 0;
};

// Four first and four last names make only 16 full names, so namesakes also arise without being
// asked for.
const std::vector<std::string> first_names { "Jan", "Anna", "Ewa", "Piotr" };
const std::vector<std::string> last_names { "Kowalski", "Nowak", "Lis", "Wójcik" };
const std::vector<std::string> positions { "", "Spawacz", "Kierowca" };
const std::vector<std::string> departments { "", "Produkcja", "Transport" };
// Seven tokens serve cards and readings alike, so a card may be added twice and a reading may
// carry a token no card has yet.
const std::vector<std::string> tokens { "00000000A1", "00000000A2", "00000000A3", "00000000A4", "00000000A5",
    "00000000A6", "00000000A7" };
const std::vector<std::string> macs { "AA:BB", "CC:DD", "EE:FF" };
const std::vector<std::string> aliases { "", "Hala", "Brama", "Biuro" };
const std::vector<std::int32_t> models { 710, 720, 0 };
const std::vector<std::string> markers { "Start", "Stop" };

// Few moments, so that events often share one.
std::string minute(Dice &dice, int day)
{
    // Six hours by four minutes are 24 moments a day. The seconds are left to the caller.
    static const std::vector<int> hours { 6, 7, 8, 12, 15, 16 };
    static const std::vector<int> minutes { 0, 15, 30, 58 };
    return fmt::format("2024-03-{:02}T{:02}:{:02}", day, dice.pick(hours), dice.pick(minutes));
}

tlg::DeviceEventRow reading(Dice &dice)
{
    // The day is one of 4 to 7 March and the seconds are 00 or 10. Hand-entered events use only
    // 00, so about half the readings can fall on the same moment as one of them.
    return { minute(dice, 4 + static_cast<int>(dice.below(4))) + (dice.one_in(2) ? ":00Z" : ":10Z"), dice.pick(markers),
        "RFID", dice.pick(tokens) };
}

std::string name_of(const db::Worker &w)
{
    return tlg::display_name(w.first_name, w.last_name);
}

std::string text_of(const std::optional<std::int64_t> &v)
{
    return v ? std::to_string(*v) : "NULL";
}

// These overloads have to stand above first_difference. The template finds describe() by ordinary
// lookup where it is written, and argument-dependent lookup would search the namespaces of
// std::string and the db types, not this one.
std::string describe(const std::string &name)
{
    return tlg::quoted(name);
}
std::string describe(const db::Worker &w)
{
    return fmt::format("worker {} {} {} position {} department {} cards [{}]", w.id, tlg::quoted(w.first_name),
        tlg::quoted(w.last_name), tlg::quoted(w.position), tlg::quoted(w.department), fmt::join(w.temp_tokens, ", "));
}
std::string describe(const db::Card &c)
{
    return fmt::format("card {} {} worker {} {}", c.id, c.token, text_of(c.worker_id),
        c.worker_name ? tlg::quoted(*c.worker_name) : std::string("NULL"));
}
std::string describe(const db::EventRecord &e)
{
    return fmt::format("event {} card {} worker {} named worker {} {} {} {} source {} {} token {} model {}", e.id,
        text_of(e.card_id), text_of(e.worker_id), text_of(e.named_worker_id), e.occurred_at, e.event_type,
        e.event_marker, tlg::quoted(e.event_source), tlg::quoted(e.worker_name), tlg::quoted(e.token), e.model_number);
}
std::string describe(const db::DeviceEntry &d)
{
    return fmt::format(
        "recorder {} alias {} model {} connected {}", d.mac, tlg::quoted(d.alias), d.model_number, d.connected);
}

// Where the worker's list first parts from the file's, told as both records. Only size(),
// [] and == are used, so that any list type with a vector's reading interface will do.
template <typename Shown, typename Read>
std::optional<std::string> first_difference(const char *list, const Shown &shown, const Read &file)
{
    const std::size_t shown_size = shown.size(), file_size = file.size();
    // Compares the common part first. A record missing from the middle is therefore told as a
    // difference at its place, with the record that took it, and not as missing.
    for (std::size_t i = 0; i < shown_size && i < file_size; ++i)
        if (!(shown[i] == file[i]))
            return fmt::format(
                "{}[{}] differs\n  shown: {}\n  file:  {}", list, i, describe(shown[i]), describe(file[i]));
    if (shown_size > file_size)
        return fmt::format("{}: {} shown, {} in the file; the first one too many: {}", list, shown_size, file_size,
            describe(shown[file_size]));
    if (file_size > shown_size)
        return fmt::format("{}: {} shown, {} in the file; the first one missing: {}", list, shown_size, file_size,
            describe(file[shown_size]));
    return std::nullopt;
}

// tlg.db as a fresh connection reads it, with what the user picks from.
struct FileState {
    std::vector<std::string> names;
    db::Records records;
    // Keyed by display name, so namesakes share one entry with the cards of all of them.
    db::TokensByName tokens;
    std::vector<db::DeviceEntry> devices;
    std::set<std::int64_t> corrections; // hand-made rows that correct another
};

struct Step {
    std::string what;
    db::DbCommand command;
};

class ListsMatchFile : public DbWorkerTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        // A refused command is told within this, not after the default five seconds.
        busy_timeout = std::chrono::milliseconds(20);
        // Both the timeout and the injector are in place before start(): the injector watches the
        // connection the worker opens, and watching() below confirms that it does. Without that
        // the lock steps could not be made.
        injector = std::make_unique<LockInjector>(db_path.string());
        start();
        ASSERT_TRUE(injector->watching());
    }
    void TearDown() override
    {
        // The watched connection closes before the injector goes.
        DbWorkerTest::TearDown();
        injector.reset();
    }

    // Four workers, two of them namesakes, each of these with a card; two recorders and a day's readings.
    void seed_register()
    {
        // The recorders are added first because the day's readings name AA:BB as their source.
        run(db::AddDevice { "AA:BB", 720 });
        run(db::AddDevice { "CC:DD", 710 });
        run(db::AddWorker { "Jan", "Kowalski", "Spawacz", "Produkcja" });
        run(db::AddWorker { "Jan", "Kowalski", "Kierowca", "Transport" });
        run(db::AddWorker { "Anna", "Nowak", "", "" });
        run(db::AddWorker { "Ewa", "Lis", "", "Produkcja" });
        run(db::AddCard { "00000000A1", std::string("Jan Kowalski") });
        // Added without an owner, since a name would give it to the first Jan; the update below
        // hands it to the second by the higher id.
        run(db::AddCard { "00000000A2", std::nullopt });
        run(db::AddCard { "00000000A3", std::string("Anna Nowak") });
        // A name gives the first namesake; the second one's card was given by another program.
        raw().exec("UPDATE cards SET worker_id = (SELECT MAX(id) FROM workers WHERE first_name = 'Jan') "
                   "WHERE token = '00000000A2'");
        // Two cards share each of the times 07:58:00 and 16:00:00, so the order of events at one
        // moment is tested from the start.
        const db::SaveDeviceEvents day { 720,
            { { "2024-03-04T07:58:00Z", "Start", "RFID", "00000000A1" },
                { "2024-03-04T07:58:00Z", "Start", "RFID", "00000000A2" },
                { "2024-03-04T08:00:10Z", "Start", "RFID", "00000000A3" },
                { "2024-03-04T16:00:00Z", "Stop", "RFID", "00000000A1" },
                { "2024-03-04T16:00:00Z", "Stop", "RFID", "00000000A2" },
                { "2024-03-04T16:15:10Z", "Stop", "RFID", "00000000A3" } },
            "AA:BB" };
        // Keeps batches non-empty from here on, which download_again relies on when it picks one.
        batches.push_back(day);
        run(day);
    }

    // ASSERT macros need a function that returns void, so the result goes through a parameter and
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE. All four loads have to succeed before
    // anything is moved into out.
    void read_file(FileState &out)
    {
        // Fresh each time: nothing the test or the worker read before is reused.
        auto connection = db::open_read_only(db_path.string());
        ASSERT_TRUE(connection.has_value()) << connection.error();
        auto &c = **connection;
        auto names = db::load_worker_names(c);
        ASSERT_TRUE(names.has_value()) << names.error();
        auto records = db::load_records(c);
        ASSERT_TRUE(records.has_value()) << records.error();
        auto by_name = db::load_tokens_by_worker_name(c);
        ASSERT_TRUE(by_name.has_value()) << by_name.error();
        auto devices = db::load_devices(c);
        ASSERT_TRUE(devices.has_value()) << devices.error();
        out.names = std::move(*names);
        out.records = std::move(*records);
        out.tokens = std::move(*by_name);
        out.devices = std::move(*devices);
        // The same FileState is filled again after each step, so ids from the step before have to
        // go.
        out.corrections.clear();
        // Corrections look like hand-entered events in the lists, both with source APP; the
        // reference to another event tells them apart.
        SQLite::Statement q(c, "SELECT id FROM events WHERE event_source = 'APP' AND based_on_event_id IS NOT NULL");
        while (q.executeStep())
            out.corrections.insert(q.getColumn(0).getInt64());
    }

    ::testing::AssertionResult lists_match(const FileState &file)
    {
        const auto shown = state();
        // All four comparisons are made, but only the first difference is reported, in the order
        // names, workers, cards, events.
        for (const auto &difference : { first_difference("names", shown.names, file.names),
                 first_difference("workers", shown.workers, file.records.workers),
                 first_difference("cards", shown.cards, file.records.cards),
                 first_difference("events", shown.events, file.records.events) })
            if (difference)
                return ::testing::AssertionFailure() << *difference;
        return ::testing::AssertionSuccess();
    }

    // The recorders list the step posted, if it posted one.
    ::testing::AssertionResult devices_match(const FileState &file)
    {
        // Goes from the newest note backwards and compares only the last list posted. A step that
        // posted none passes without a comparison.
        const auto notes = sink->notes();
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (const auto *posted = std::get_if<DevicesNote>(&*it)) {
                if (auto difference = first_difference("recorders", posted->devices, file.devices))
                    return ::testing::AssertionFailure() << *difference;
                break;
            }
        return ::testing::AssertionSuccess();
    }

    // The cards the worker names for a worker's name: a namesake's included, a stranger's none.
    ::testing::AssertionResult tokens_match(const FileState &file)
    {
        // "Nikt Taki" cannot be in the register, as neither part is in the lists names are made
        // from. It is asked for about one time in eight, and whenever the file has no names,
        // because pick() needs a non-empty list.
        const std::string name = file.names.empty() || dice.one_in(8) ? "Nikt Taki" : dice.pick(file.names);
        const auto it = file.tokens.find(name);
        const std::vector<std::string> expected = it == file.tokens.end() ? std::vector<std::string> {} : it->second;
        // This sends a command of its own, which brings further notes; the test therefore calls it
        // after the other comparisons.
        for (const auto &note : run(db::LoadWorkerTokens { name }))
            if (const auto *posted = std::get_if<TokensNote>(&note)) {
                if (posted->tokens == expected)
                    return ::testing::AssertionSuccess();
                return ::testing::AssertionFailure() << fmt::format("cards of {}: shown [{}], in the file [{}]",
                           tlg::quoted(name), fmt::join(posted->tokens, ", "), fmt::join(expected, ", "));
            }
        return ::testing::AssertionFailure() << "no cards posted for " << tlg::quoted(name);
    }

    // The command, sent while another program holds the file; let go once the worker said so.
    void refused_by_lock(db::DbCommand command)
    {
        injector->arm(0);
        // Sent without run(), because the test has to act between the refusal and the end of the
        // exchange, letting go of the lock.
        ASSERT_TRUE(tx.send(std::move(command)).has_value());
        // The probe follows the command in the queue, so its TokensNote shows that the worker is
        // done with the command, whether or not it met the lock.
        ASSERT_TRUE(tx.send(db::LoadWorkerTokens { "__probe__" }).has_value());
        bool answered = false, spoke = false;
        // Gives up after 400 waits of 25 ms, ten seconds in all. Each turn looks through the notes
        // again from the first, which is harmless because the flags only change from false to
        // true.
        const auto wait = [&](auto until) {
            for (int i = 0; i < 400 && !until(); ++i) {
                sink->wait_for(sink->size() + 1, std::chrono::milliseconds(25));
                for (const auto &note : sink->notes()) {
                    answered |= std::holds_alternative<TokensNote>(note);
                    spoke |= std::holds_alternative<UserErrorNote>(note);
                }
            }
        };
        // Ends early in one of two ways: the refusal was told while the lock is held, or the probe
        // was answered, which means there is nothing left to wait for.
        wait([&] { return answered || (spoke && injector->holds_lock()); });
        // Has to be read before release(), after which it would no longer tell whether the lock
        // met the command.
        const bool held = injector->holds_lock();
        injector->release();
        EXPECT_TRUE(held) << "the lock never met the command";
        EXPECT_TRUE(spoke) << "the refusal was not told";
        if (held)
            ++around_hits[static_cast<std::size_t>(Around::lock)];
        // The probe's answer must not pass for the next command's.
        wait([&] { return answered; });
        ASSERT_TRUE(answered) << "the database worker did not answer after the lock was let go";
        // Runs with the lock gone, so that the comparison after the step follows a command that
        // could reach the file.
        run(db::Refresh {});
    }

    // The pointers lead into file.records.events and are valid only until the next read_file()
    // replaces it.
    std::vector<const db::EventRecord *> events_where(
        const FileState &file, const std::function<bool(const db::EventRecord &)> &keep)
    {
        std::vector<const db::EventRecord *> out;
        for (std::size_t i = 0; i < file.records.events.size(); ++i)
            if (keep(file.records.events[i]))
                out.push_back(&file.records.events[i]);
        return out;
    }

    // The command of `kind`, on what the file holds; a kind with nothing to act on gives way
    // to one that makes something.
    Step user_command(Command kind, const FileState &file)
    {
        const auto &workers = file.records.workers;
        const auto &cards = file.records.cards;
        const auto picked_event = [&](auto keep) -> const db::EventRecord * {
            const auto found = events_where(file, keep);
            return found.empty() ? nullptr : dice.pick(found);
        };
        // Counts the kind that is carried out. When a kind gives way, the call for the other kind
        // counts that one, so the totals show what took place and not what was drawn.
        const auto hit = [&](Command k, std::string what, db::DbCommand command) {
            ++command_hits[static_cast<std::size_t>(k)];
            return Step { std::move(what), std::move(command) };
        };
        // Giving way ends after two redirections at most, for example restore_event to
        // delete_recorder_event to download. Adding a worker, a card or a recorder and downloading
        // need nothing in the file, and a change to the fallbacks must not form a circle.
        switch (kind) {
        case Command::add_worker: {
            db::AddWorker c { dice.pick(first_names), dice.pick(last_names), dice.pick(positions),
                dice.pick(departments) };
            return hit(kind, fmt::format("adding {} {}", c.first_name, c.last_name), c);
        }
        case Command::add_namesake: {
            if (workers.empty())
                return user_command(Command::add_worker, file);
            const auto &w = dice.pick(workers);
            db::AddWorker c { w.first_name, w.last_name, dice.pick(positions), dice.pick(departments) };
            return hit(kind, fmt::format("adding a namesake of worker {}", w.id), c);
        }
        case Command::rename_worker: {
            if (workers.empty())
                return user_command(Command::add_worker, file);
            const auto &w = dice.pick(workers);
            // One time in three the new name is that of a worker on file, which makes a namesake
            // or, if the same worker is picked, changes nothing in the name.
            std::string new_name = dice.one_in(3) ? name_of(dice.pick(workers))
                                                  : tlg::display_name(dice.pick(first_names), dice.pick(last_names));
            // Position and department go along with the old name, as a name alone does not tell
            // namesakes apart.
            db::EditWorker c { name_of(w), w.position, w.department, new_name,
                dice.one_in(4) ? dice.pick(positions) : w.position, w.department };
            return hit(kind, fmt::format("renaming worker {} to {}", w.id, new_name), c);
        }
        case Command::delete_worker: {
            // Deletes only from a register of four or more, so the steps after it still find
            // workers to act on.
            if (workers.size() < 4)
                return user_command(Command::add_worker, file);
            const auto &w = dice.pick(workers);
            return hit(kind, fmt::format("deleting worker {}", w.id),
                db::DeleteWorker { name_of(w), w.position, w.department });
        }
        case Command::add_card: {
            std::optional<std::string> owner;
            if (!workers.empty() && !dice.one_in(3))
                owner = name_of(dice.pick(workers));
            db::AddCard c { dice.pick(tokens), owner };
            return hit(kind, fmt::format("adding card {} for {}", c.token, tlg::debug_optional(owner)), c);
        }
        case Command::move_card: {
            if (cards.empty() || workers.empty())
                return user_command(Command::add_card, file);
            const auto &card = dice.pick(cards);
            std::vector<db::Worker> others;
            // Leaves out the present holder. For a card without one every worker qualifies, since
            // an empty optional equals no id.
            for (const auto &w : workers)
                if (std::optional(w.id) != card.worker_id)
                    others.push_back(w);
            std::optional<std::string> to;
            if (!others.empty() && !dice.one_in(6))
                to = name_of(dice.pick(others));
            return hit(kind, fmt::format("moving card {} to {}", card.token, tlg::debug_optional(to)),
                db::AssignCard { card.token, to });
        }
        case Command::delete_card: {
            if (cards.size() < 3)
                return user_command(Command::add_card, file);
            const auto &card = dice.pick(cards);
            return hit(kind, fmt::format("deleting card {}", card.token), db::DeleteCard { card.token });
        }
        case Command::download: {
            db::SaveDeviceEvents c { 720, {}, "00:00" }; // now and then a recorder nobody added
            if (!file.devices.empty() && !dice.one_in(8)) {
                const auto &d = dice.pick(file.devices);
                c = { d.model_number, {}, d.mac };
            }
            // One to four records. The batch is kept afterwards so that it can be sent again.
            for (std::size_t n = 1 + dice.below(4); n > 0; --n)
                c.events.push_back(reading(dice));
            batches.push_back(c);
            return hit(kind, fmt::format("downloading {} records from {}", c.events.size(), c.mac), c);
        }
        case Command::download_again: {
            // A copy, so an added record does not change the stored batch. Half the time the batch
            // goes out as it was stored, which makes every record in it a repeat.
            auto c = dice.pick(batches);
            if (dice.one_in(2))
                c.events.push_back(reading(dice));
            return hit(kind, fmt::format("downloading {} records from {} again", c.events.size(), c.mac), c);
        }
        case Command::add_event: {
            if (workers.empty())
                return user_command(Command::add_worker, file);
            const auto &w = dice.pick(workers);
            // An empty token makes an event tied to the worker alone.
            std::string token;
            if (!w.temp_tokens.empty() && dice.one_in(2))
                token = dice.pick(w.temp_tokens);
            db::AddEvent c { dice.pick(markers), name_of(w), token, "RFID",
                minute(dice, 4 + static_cast<int>(dice.below(4))) + ":00Z" };
            return hit(kind, fmt::format("adding an event of worker {} card {} at {}", w.id, token, c.occurred_at), c);
        }
        case Command::correct_event: {
            const auto *e = picked_event(
                [](const db::EventRecord &e) { return e.event_source == "USB" || e.event_source == "APP"; });
            if (!e)
                return user_command(Command::download, file);
            // Characters 8 and 9 of occurred_at are the day, 05 in 2024-03-05T07:58:00Z, so the
            // new time stays on the same day.
            db::EditEvent c { e->id, e->worker_name, e->token, e->event_type,
                minute(dice, std::stoi(e->occurred_at.substr(8, 2))) + ":00Z", e->event_marker };
            if (dice.one_in(4))
                c.event_marker = e->event_marker == "Start" ? "Stop" : "Start";
            // Unless the marker was switched above, this sends the event exactly as it is listed.
            if (dice.one_in(8))
                c.occurred_at = e->occurred_at; // saved unchanged
            return hit(kind, fmt::format("correcting event {} to {} {}", e->id, c.occurred_at, c.event_marker), c);
        }
        case Command::delete_recorder_event: {
            const auto *e = picked_event([](const db::EventRecord &e) { return e.event_source == "USB"; });
            if (!e)
                return user_command(Command::download, file);
            return hit(kind, fmt::format("deleting recorder event {}", e->id), db::DeleteEvent { e->id });
        }
        case Command::restore_event: {
            const auto *e = picked_event([](const db::EventRecord &e) { return e.event_source == "DELETED"; });
            if (!e)
                return user_command(Command::delete_recorder_event, file);
            // The same command both deletes and restores: sent for an event already marked
            // DELETED, it brings the event back.
            return hit(kind, fmt::format("restoring event {}", e->id), db::DeleteEvent { e->id });
        }
        case Command::delete_correction: {
            const auto *e = picked_event([&](const db::EventRecord &e) { return file.corrections.count(e.id) > 0; });
            if (!e)
                return user_command(Command::correct_event, file);
            return hit(kind, fmt::format("deleting correction {}", e->id), db::DeleteEvent { e->id });
        }
        case Command::delete_hand_event: {
            const auto *e = picked_event(
                [&](const db::EventRecord &e) { return e.event_source == "APP" && file.corrections.count(e.id) == 0; });
            if (!e)
                return user_command(Command::add_event, file);
            return hit(kind, fmt::format("deleting hand-entered event {}", e->id), db::DeleteEvent { e->id });
        }
        case Command::add_device: {
            db::AddDevice c { dice.pick(macs), dice.pick(models) };
            return hit(kind, fmt::format("adding recorder {} model {}", c.mac, c.model_number), c);
        }
        case Command::delete_device: {
            if (file.devices.size() < 2)
                return user_command(Command::add_device, file);
            const auto &d = dice.pick(file.devices);
            return hit(kind, fmt::format("deleting recorder {}", d.mac), db::DeleteDevice { d.mac });
        }
        case Command::rename_device: {
            if (file.devices.empty())
                return user_command(Command::add_device, file);
            db::RenameDevice c { dice.pick(file.devices).mac, dice.pick(aliases) };
            return hit(kind, fmt::format("naming recorder {} {}", c.mac, tlg::quoted(c.alias)), c);
        }
        case Command::count:
            break;
        }
        // Reached only for count, which no deck holds.
        return { "nothing", db::Refresh {} };
    }

    // Another program's write through its own connection, between two commands.
    std::string other_program_writes(Around kind, const FileState &file)
    {
        const auto &workers = file.records.workers;
        const auto &cards = file.records.cards;
        const auto &events = file.records.events;
        // Counted before it is known whether there is a row to act on; the fallback at the end
        // takes this back and counts an added worker instead. For other_adds_worker, which goes
        // there through default, +1, -1 and +1 leave one hit.
        ++around_hits[static_cast<std::size_t>(kind)];
        switch (kind) {
        case Around::other_renames_worker:
            if (!workers.empty()) {
                const auto &w = dice.pick(workers);
                SQLite::Statement q(raw(), "UPDATE workers SET first_name = ?1, last_name = ?2 WHERE id = ?3");
                q.bind(1, dice.pick(first_names));
                q.bind(2, dice.pick(last_names));
                q.bind(3, w.id);
                q.exec();
                return fmt::format("another program renames worker {}", w.id);
            }
            break;
        case Around::other_moves_card:
            if (!cards.empty() && !workers.empty()) {
                const auto &card = dice.pick(cards);
                const auto &w = dice.pick(workers);
                SQLite::Statement q(raw(), "UPDATE cards SET worker_id = ?1 WHERE id = ?2");
                q.bind(1, w.id);
                q.bind(2, card.id);
                q.exec();
                return fmt::format("another program gives card {} to worker {}", card.token, w.id);
            }
            break;
        case Around::other_deletes_card:
            if (!cards.empty()) {
                const auto &card = dice.pick(cards);
                SQLite::Statement q(raw(), "DELETE FROM cards WHERE id = ?1");
                q.bind(1, card.id);
                q.exec();
                return fmt::format("another program deletes card {}", card.token);
            }
            break;
        case Around::other_adds_event:
            if (!cards.empty()) {
                const auto &card = dice.pick(cards);
                const auto row = reading(dice);
                // OR IGNORE turns a row that would break a uniqueness or NOT NULL rule into no
                // change, where an error would end the test. The same holds for the update of an
                // event's time below.
                SQLite::Statement q(raw(),
                    "INSERT OR IGNORE INTO events (card_id, device_id, occurred_at, event_type, event_marker, "
                    "event_source) VALUES (?1, (SELECT MIN(id) FROM devices), ?2, 'RFID', ?3, 'USB')");
                q.bind(1, card.id);
                q.bind(2, row.occurred_at);
                q.bind(3, row.action);
                q.exec();
                return fmt::format("another program adds a reading of card {} at {}", card.token, row.occurred_at);
            }
            break;
        case Around::other_moves_event:
            if (events.size() > 0) {
                const auto &e = events[dice.below(events.size())];
                const auto moment = reading(dice).occurred_at;
                SQLite::Statement q(raw(), "UPDATE OR IGNORE events SET occurred_at = ?1 WHERE id = ?2");
                q.bind(1, moment);
                q.bind(2, e.id);
                q.exec();
                return fmt::format("another program moves event {} to {}", e.id, moment);
            }
            break;
        case Around::other_deletes_event:
            if (events.size() > 0) {
                const auto &e = events[dice.below(events.size())];
                SQLite::Statement q(raw(), "DELETE FROM events WHERE id = ?1");
                q.bind(1, e.id);
                q.exec();
                return fmt::format("another program deletes event {}", e.id);
            }
            break;
        default:
            break;
        }
        --around_hits[static_cast<std::size_t>(kind)];
        ++around_hits[static_cast<std::size_t>(Around::other_adds_worker)];
        SQLite::Statement q(
            raw(), "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, '', 'Magazyn')");
        q.bind(1, dice.pick(first_names));
        q.bind(2, dice.pick(last_names));
        q.exec();
        return "another program adds a worker";
    }

    std::unique_ptr<LockInjector> injector;
    // GoogleTest builds a new fixture for each seed, so the dice, the batches and the counts all
    // start afresh.
    Dice dice { GetParam() };
    std::vector<db::SaveDeviceEvents> batches;
    std::array<int, static_cast<std::size_t>(Command::count)> command_hits {};
    std::array<int, static_cast<std::size_t>(Around::count)> around_hits {};
};

TEST_P(ListsMatchFile, AfterEveryCommandTheListsAreTheFiles)
{
    SCOPED_TRACE(fmt::format("seed {}", GetParam()));
    // The weights add up to 52. Each kind is dealt in the first 52 steps, but may give way to
    // another when the file has nothing for it, so kinds that depend on rarer rows, such as
    // deleted events, need weights that leave several chances.
    Deck<Command> commands({ { Command::add_worker, 3 }, { Command::add_namesake, 2 }, { Command::rename_worker, 3 },
        { Command::delete_worker, 2 }, { Command::add_card, 3 }, { Command::move_card, 4 }, { Command::delete_card, 1 },
        { Command::download, 5 }, { Command::download_again, 3 }, { Command::add_event, 4 },
        { Command::correct_event, 5 }, { Command::delete_recorder_event, 4 }, { Command::restore_event, 3 },
        { Command::delete_correction, 3 }, { Command::delete_hand_event, 2 }, { Command::add_device, 2 },
        { Command::delete_device, 1 }, { Command::rename_device, 2 } });
    Deck<Around> around({ { Around::nothing, 14 }, { Around::lock, 2 }, { Around::other_renames_worker, 1 },
        { Around::other_adds_worker, 1 }, { Around::other_moves_card, 1 }, { Around::other_deletes_card, 1 },
        { Around::other_adds_event, 1 }, { Around::other_moves_event, 1 }, { Around::other_deletes_event, 1 } });

    seed_register();
    FileState file;
    ASSERT_NO_FATAL_FAILURE(read_file(file));
    ASSERT_TRUE(lists_match(file)) << "after the start";

    for (int step = 0; step < steps_per_seed; ++step) {
        // Drawn before the command, so the other program's write, if there is one, is in the file
        // by the time the command is sent.
        const auto meanwhile = around.draw(dice);
        std::string what;
        // The user acts on the lists as they were shown, before the other program wrote.
        if (meanwhile != Around::nothing && meanwhile != Around::lock)
            what = other_program_writes(meanwhile, file) + ", then ";
        // file still holds what was read after the last step, so the command may name a worker,
        // card or event that the other program has just changed or deleted.
        auto next = user_command(commands.draw(dice), file);
        what += next.what;
        if (meanwhile == Around::lock)
            what += ", refused by another program's lock";
        SCOPED_TRACE(fmt::format("step {}: {}", step, what));

        // Empties the sink so that devices_match() sees only notes of this step.
        sink->clear();
        if (meanwhile == Around::lock)
            ASSERT_NO_FATAL_FAILURE(refused_by_lock(std::move(next.command)));
        else
            run(std::move(next.command));
        ASSERT_NO_FATAL_FAILURE(read_file(file));
        ASSERT_TRUE(lists_match(file));
        ASSERT_TRUE(devices_match(file));
        ASSERT_TRUE(tokens_match(file));
    }

    // The sequence did what it claims: every kind of step met something to act on.
    for (std::size_t k = 0; k < command_hits.size(); ++k)
        EXPECT_GT(command_hits[k], 0) << command_names[k] << " never happened";
    for (std::size_t k = 1; k < around_hits.size(); ++k)
        EXPECT_GT(around_hits[k], 0) << around_names[k] << " never happened";
}

// Each seed runs as a test of its own; a new one has to bring every kind of step at least once in
// 100 steps to pass.
INSTANTIATE_TEST_SUITE_P(Seeds, ListsMatchFile, ::testing::Values(7u, 2024u, 90210u));

} // namespace
