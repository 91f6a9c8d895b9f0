/*
 * Answers QML's calendar questions through the tlg date functions.
 */
#include "calendar.h"

#include "common/time_text.h"

int Calendar::days_in_month(int month, int year) const
{
    // Month 0 or 13 gives 0 without asking tlg.
    return month >= 1 && month <= 12 ? tlg::days_in_month(month, year) : 0;
}

bool Calendar::is_valid_date(int day, int month, int year) const
{
    return tlg::is_valid_date(tlg::Date { day, month, year });
}

DateValue Calendar::today() const
{
    return DateValue::from(tlg::today_utc());
}
