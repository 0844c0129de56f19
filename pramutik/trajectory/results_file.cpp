// Writing the integration results: the batch program's results file and the
// OEM.
//
// Every number with 20 significant digits: the decimal text differs from the
// extended value by at most half a unit of its 20th digit (5e-20 relative),
// about one unit in the last place of the 64-bit significand. The exponent form
// keeps the digit count the same for every magnitude and is of the form the
// system's number reader accepts (digits, '.', 'e', signed exponent).
#include "pramutik/trajectory/results_file.hpp"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "pramutik/base/number_text.hpp"

namespace pramutik {

namespace {

constexpr const char* LineEnd = "\r\n";

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's
// civil-date algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool LeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(long long y, unsigned m) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

bool Put(std::FILE* f, const std::string& text) {
    return std::fputs(text.c_str(), f) >= 0;
}

} // namespace

std::string FormatResultsNumber(extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.19Le", x);
    return text;
}

bool WriteResultsPreamble(std::FILE* f, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (!Put(f, line + LineEnd)) return false;
    return true;
}

bool WriteResultsRecord(std::FILE* f, extended t, const Vector3& r, const Vector3& v) {
    std::string text = FormatResultsNumber(t) + LineEnd;
    text += FormatResultsNumber(r[0]) + " " + FormatResultsNumber(r[1]) + " " +
            FormatResultsNumber(r[2]) + LineEnd;
    text += FormatResultsNumber(v[0]) + " " + FormatResultsNumber(v[1]) + " " +
            FormatResultsNumber(v[2]) + LineEnd;
    return Put(f, text);
}

bool WriteIncompleteNote(std::FILE* f, const std::string& note) { return Put(f, note + LineEnd); }

bool ParseCalendarEpoch(const std::string& text, CalendarEpoch& epoch) {
    long long y, mo, d, h, mi, s;
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return false;
    if (!DecimalField(text, 0, 4, y) || !DecimalField(text, 5, 2, mo) || !DecimalField(text, 8, 2, d) ||
        !DecimalField(text, 11, 2, h) || !DecimalField(text, 14, 2, mi) || !DecimalField(text, 17, 2, s))
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, static_cast<unsigned>(mo)) || h > 23 ||
        mi > 59 || s > 59)
        return false;
    extended fraction = 0;
    if (text.size() > 19) {
        if (text[19] != '.' || text.size() == 20) return false;
        extended scale = 0.1L;
        for (std::size_t k = 20; k < text.size(); ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            fraction += scale * static_cast<extended>(text[k] - '0');
            scale *= 0.1L;
        }
    }
    epoch.day = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    epoch.secondOfDay = static_cast<extended>(h * 3600 + mi * 60 + s) + fraction;
    return true;
}

namespace {

// The calendar day and the microsecond of the day of the epoch plus t seconds.
void EpochPlus(const CalendarEpoch& epoch, extended t, long long& y, unsigned& m, unsigned& d,
               long long& usOfDay) {
    // Microseconds from the epoch's midnight, as an integer from here on.
    const long long us = std::llroundl((epoch.secondOfDay + t) * 1e6L);
    constexpr long long usPerDay = 86400LL * 1000000LL;
    long long dayShift = us / usPerDay;
    usOfDay = us % usPerDay;
    if (usOfDay < 0) {
        usOfDay += usPerDay;
        --dayShift;
    }
    CivilFromDays(epoch.day + dayShift, y, m, d);
}

} // namespace

bool OemEpochInRange(const CalendarEpoch& epoch, extended t) {
    long long y, usOfDay;
    unsigned m, d;
    EpochPlus(epoch, t, y, m, d, usOfDay);
    return y >= 1 && y <= 9999;
}

std::string FormatEpochPlus(const CalendarEpoch& epoch, extended t) {
    long long y, usOfDay;
    unsigned m, d;
    EpochPlus(epoch, t, y, m, d, usOfDay);
    const long long sec = usOfDay / 1000000;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lld", y, m, d,
                  sec / 3600, (sec / 60) % 60, sec % 60, usOfDay % 1000000);
    return text;
}

bool WriteOemHeader(std::FILE* f, const OemHeader& header) {
    char created[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%S", &utc);
    std::string text = "CCSDS_OEM_VERS = 2.0\n";
    text += std::string("CREATION_DATE = ") + created + "\n";
    text += "ORIGINATOR = PRAMUTIK INTEGRATE\n\n";
    text += "META_START\n";
    text += "OBJECT_NAME = " + header.objectName + "\n";
    text += "OBJECT_ID = " + header.objectId + "\n";
    text += "CENTER_NAME = EARTH\n";
    text += "REF_FRAME = " + header.refFrame + "\n";
    text += "TIME_SYSTEM = " + header.timeSystem + "\n";
    text += "START_TIME = " + FormatEpochPlus(header.epoch, header.startTime) + "\n";
    text += "STOP_TIME = " + FormatEpochPlus(header.epoch, header.stopTime) + "\n";
    text += "META_STOP\n\n";
    for (const std::string& c : header.comments) text += "COMMENT " + c + "\n";
    return Put(f, text);
}

bool WriteOemRecord(std::FILE* f, const CalendarEpoch& epoch, extended t, const Vector3& r,
                    const Vector3& v) {
    char text[512];
    // 20 significant digits, as in the results file: the OEM carries the same
    // extended values, so both files give the same comparison.
    std::snprintf(text, sizeof text, "%s %.19Le %.19Le %.19Le %.19Le %.19Le %.19Le\n",
                  FormatEpochPlus(epoch, t).c_str(), r[0], r[1], r[2], v[0], v[1], v[2]);
    return Put(f, text);
}

} // namespace pramutik
