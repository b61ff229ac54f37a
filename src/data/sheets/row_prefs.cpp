/*
 * Looks up each persisted row value in the installed store, or in in-memory maps while none is
 * installed, and converts UTC times to and from the text they are stored as. The store is chosen
 * anew on every access, so handles created before a store is installed use it from then on. A time
 * is formatted when set and parsed again at each read.
 */
#include "data/sheets/row_prefs.h"

#include <fmt/format.h>

#include <cstdio>
#include <map>

namespace tidewind {

namespace {

class MemoryRowPrefStore : public IRowPrefStore {
public:
    std::optional<int> GetInt(const std::string& key) override {
        auto it = ints.find(key);
        return it == ints.end() ? std::nullopt : std::optional<int>(it->second);
    }
    void SetInt(const std::string& key, int value) override { ints[key] = value; }
    std::optional<std::string> GetString(const std::string& key) override {
        auto it = texts.find(key);
        return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void SetString(const std::string& key, const std::string& value) override { texts[key] = value; }

    std::map<std::string, int> ints;
    std::map<std::string, std::string> texts;
};

MemoryRowPrefStore& Memory() {
    static MemoryRowPrefStore store;
    return store;
}

IRowPrefStore* g_store = nullptr;

}  // namespace

IRowPrefStore& RowPrefs() {
    return g_store ? *g_store : Memory();
}

// The store is not owned, so the caller must keep it alive until another call replaces it.
// Installing one leaves the in-memory values where they are.
void SetRowPrefStore(IRowPrefStore* store) {
    g_store = store;
    if (!store) {
        Memory().ints.clear();
        Memory().texts.clear();
    }
}

UtcTime MinUtcTime() {
    using namespace std::chrono;
    return UtcTime(sys_days(year(1) / January / 1));
}

std::string FormatUtcTime(UtcTime t) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the time of day non-negative for dates before 1970.
    auto day = floor<days>(t);
    year_month_day ymd(day);
    hh_mm_ss hms(t - day);
    // Microseconds times ten fill the seven fractional digits: 250000 becomes 2500000.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}+00:00", int(ymd.year()),
                       unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(), hms.minutes().count(),
                       hms.seconds().count(), hms.subseconds().count() * 10);
}

std::optional<UtcTime> ParseUtcTime(const std::string& text) {
    using namespace std::chrono;
    int y, mo, d, h, mi, s, n = 0;
    char frac[16] = {0};
    char sign = '+';
    int oh = 0, om = 0;
    // The count excludes %n, so a full match gives 10; n must then equal the text length, which
    // refuses trailing characters.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%15[0-9]%c%d:%d%n", &y, &mo, &d, &h, &mi, &s, frac,
                    &sign, &oh, &om, &n) < 10 ||
        static_cast<size_t>(n) != text.size() || (sign != '+' && sign != '-'))
        return std::nullopt;
    year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    std::string f(frac);
    // Pads or cuts to microseconds: "5" becomes "500000", "1234567" becomes "123456".
    f.resize(6, '0');
    auto offset = minutes(oh * 60 + om) * (sign == '-' ? -1 : 1);
    // Subtracting the offset gives UTC: 12:00 at +02:00 is 10:00.
    return UtcTime(sys_days(ymd)) + hours(h) + minutes(mi) + seconds(s) + microseconds(std::stoi(f)) - offset;
}

UtcTime RowPrefTime::Value() const {
    auto text = RowPrefs().GetString(_key);
    if (!text) return _default;
    // unreadable text reads as now
    if (auto t = ParseUtcTime(*text)) return *t;
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

}  // namespace tidewind
