// Every refusal of a worker file names the file's line where the faulty record
// starts, however the lines of the file are ended or broken.

#include <gtest/gtest.h>

#include "db_fixture.h"

namespace {

using namespace test;

// No line ending is included, since each case ends the header in its own way.
const std::string header = "id,firstName,lastName,position,department,temp_tokens";
const std::string bom = "\xEF\xBB\xBF";

class ImportLines : public DbWorkerTest {
protected:
    // Jan gives dump() a row that a refused import could lose or double.
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        start();
        run(db::AddWorker { "Jan", "Kowalski", "", "" });
    }
};

TEST_F(ImportLines, EveryRefusalNamesTheLineWhereTheFaultyRecordStarts)
{
    // The opening words depend on what failed: a file that cannot be read as its form gets one of
    // these two, chosen by extension, while a readable file with an unfit name gets a third
    // opening and the rule about names at the end.
    const std::string workers_file = "Nie udało się wczytać pliku pracowników: ";
    const std::string legacy_file = "Nie udało się wczytać pliku danych pracowników: ";
    const std::string names_rule = ". Imię i nazwisko muszą być pojedynczymi słowami; rejestr pracowników nie został "
                                   "zmieniony.";
    struct Case {
        const char *name;
        std::string text;
        std::string told;
    } cases[] = {
        // The legacy worker data file.
        { "blank lines.txt", "Imie,Nazwisko,Karta\n\n\nAnna,Nowak\n",
            legacy_file
                + "w wierszu 4 pliku liczba pól to 2, a każdy wiersz musi mieć ich tyle co pierwszy (3) i co "
                  "najmniej 3" },
        { "quoted break.txt", "Imie,Nazwisko,Karta\n\nJan,Kowalski,01\n\"Anna\nMaria\",Nowak\n",
            legacy_file
                + "w wierszu 4 pliku liczba pól to 2, a każdy wiersz musi mieć ich tyle co pierwszy (3) i co "
                  "najmniej 3" },
        { "cr only.txt", "Imie,Nazwisko,Karta\rJan,Kowalski,01\r\rAnna,Kot\xC3,02\r",
            legacy_file + "w wierszu 4 pliku tekst nie jest zapisany w UTF-8" },
        { "crlf.txt", "Imie,Nazwisko,Karta\r\n\r\nJan,Kowalski,01\r\n\"Anna\r\nMaria\",Nowak,02\r\n",
            "Nie zaimportowano pracowników: w wierszu 4 pliku imię \"Anna\\r\\nMaria\" zawiera spację" + names_rule },
        { "bom.txt", bom + "Imie,Nazwisko,Karta\nJan,Kowalski,01\n\nAnna,Nowak,02,x\n",
            legacy_file
                + "w wierszu 4 pliku liczba pól to 4, a każdy wiersz musi mieć ich tyle co pierwszy (3) i co "
                  "najmniej 3" },
        { "open quote.txt", "Imie,Nazwisko,Karta\nJan,Kowalski,01\n\n\"Anna,Nowak,02\nOla,Mała,03\n",
            legacy_file
                + "w wierszu 4 pliku zapis CSV jest błędny: cudzysłów bez pary albo znak po cudzysłowie "
                  "zamykającym pole" },
        { "stray quote.txt", "Imie,Nazwisko,Karta\r\n\r\nJan,Kow\"alski,01\r\n",
            legacy_file
                + "w wierszu 3 pliku zapis CSV jest błędny: cudzysłów bez pary albo znak po cudzysłowie "
                  "zamykającym pole" },
        // The workers file.
        { "blank lines.csv", header + "\n\n1,Jan,Kowalski,,,\n\n2,Ewa\xC3,Lis,,,\n",
            workers_file + "w wierszu 5 pliku tekst nie jest zapisany w UTF-8" },
        { "quoted break.csv", header + "\n1,Jan,Kowalski,\"Magazynier\nstarszy\",,\n2,Ewa\n",
            workers_file + "w wierszu 4 pliku brakuje kolumny lastName" },
        // The record's first field spans lines 2 and 3: the record starts on line 2.
        { "first field broken.csv",
            "firstName,lastName,id,position,department,temp_tokens\n\"Anna\nMaria\",Nowak,1,,,\n",
            "Nie zaimportowano pracowników: w wierszu 2 pliku imię \"Anna\\nMaria\" zawiera spację" + names_rule },
        { "cr only.csv", header + "\r1,Jan,Kowalski,,,\r\r\"x\r1\",Ewa,Lis,,,\r",
            workers_file + "w wierszu 4 pliku id \"x\\r1\" nie jest liczbą" },
        { "crlf.csv", header + "\r\n1,Jan,Kowalski,,,\r\n\r\n\r\n2,\"Ewa\",Lis\"\",,,\r\n",
            workers_file
                + "w wierszu 5 pliku zapis CSV jest błędny: cudzysłów bez pary albo znak po cudzysłowie "
                  "zamykającym pole" },
        { "bom.csv", bom + "\r\n" + "id,firstName,lastName,position,temp_tokens\r\n1,Jan,Kowalski,,\r\n",
            workers_file + "w wierszu 2 pliku w nagłówku brakuje kolumny department" },
        { "header twice.csv", "\n\nid,id,firstName,lastName,position,department,temp_tokens\n",
            workers_file + "w wierszu 3 pliku nagłówek podaje kolumnę id dwa razy" },
    };
    // Taken once, before the loop, so a change left behind by one case would show in that case and
    // in those after it.
    const auto rows = dump();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.path() / c.name, c.text);
        std::vector<std::string> told;
        for (const auto &n : run(db::ImportWorkers { (dir.path() / c.name).string() }))
            if (auto e = std::get_if<UserErrorNote>(&n))
                told.push_back(e->text);
        // The local list holds every error text of this import, so comparing it with a list of one
        // also rules out a second message.
        EXPECT_EQ(told, std::vector<std::string> { c.told });
        EXPECT_EQ(dump(), rows);
    }
}

} // namespace
