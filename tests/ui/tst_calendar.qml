import QtQuick
import QtTest
import AppWindow

// Date values built in QML reach the globals field by field.
TestCase {
    name: "Calendar"

    function init() {
        failOnWarning(/.?/)
    }

    function test_date_value_round_trip() {
        EventsData.filter_date_from = Calendar.date(29, 2, 2024)
        compare(EventsData.filter_date_from.day, 29)
        compare(EventsData.filter_date_from.month, 2)
        compare(EventsData.filter_date_from.year, 2024)
        // A single field written through the property.
        ReportsData.report_date_to.day = 15
        compare(ReportsData.report_date_to.day, 15)
        compare(ReportsData.report_date_to.month, 1)
    }

    function test_gregorian_checks_data() {
        return [
            { tag: "leap February", day: 29, month: 2, year: 2024, days: 29, valid: true },
            { tag: "common February", day: 29, month: 2, year: 2023, days: 28, valid: false },
            { tag: "century", day: 29, month: 2, year: 1900, days: 28, valid: false },
            { tag: "400 years", day: 29, month: 2, year: 2000, days: 29, valid: true },
            { tag: "31 April", day: 31, month: 4, year: 2024, days: 30, valid: false },
            { tag: "month 13", day: 1, month: 13, year: 2024, days: 0, valid: false },
            { tag: "day 0", day: 0, month: 1, year: 2024, days: 31, valid: false },
        ]
    }

    function test_gregorian_checks(data) {
        compare(Calendar.days_in_month(data.month, data.year), data.days)
        compare(Calendar.is_valid_date(data.day, data.month, data.year), data.valid)
    }

    function test_today_is_a_valid_date() {
        const t = Calendar.today()
        verify(Calendar.is_valid_date(t.day, t.month, t.year))
        verify(t.year >= 2024)
    }
}
