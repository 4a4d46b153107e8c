/*
 * Parses a rule into the field it names, a whole-value or substring test, and a case-folded value,
 * then compares that value with the track's folded field. Text fields are reached through the
 * member pointers in kRuleFields. Year is not in the table and is compared as its decimal text.
 */
#include "mediahost/smart_rule.h"

#include <algorithm>
#include <iterator>

#include "platform/text_fold.h"

namespace mediahost {
namespace {

// The text fields a rule may name; "year" is the one number.
struct RuleField {
    const char* name;
    std::string TrackInfo::*member;
};
constexpr RuleField kRuleFields[] = {
    {"name", &TrackInfo::name},         {"artist", &TrackInfo::artist},
    {"album", &TrackInfo::album},       {"albumartist", &TrackInfo::albumArtist},
    {"composer", &TrackInfo::composer}, {"genre", &TrackInfo::genre},
    {"grouping", &TrackInfo::grouping}, {"comment", &TrackInfo::comment},
};
constexpr const char* kYear = "year";

struct Rule {
    const RuleField* field = nullptr;  // null: the year
    bool contains = false;
    std::string value;  // folded
};

// Only the first space splits off the field, so the value may hold spaces. The "is " and "contains
// " keywords must be lower case, since rest is not folded before they are matched. For example,
// "Genre is Jazz" gives the field genre and the value "jazz". A field that is neither in the table
// nor year makes the rule invalid.
bool parseRule(const std::string& rule, Rule& out) {
    const size_t space = rule.find(' ');
    if (space == std::string::npos)
        return false;
    const std::string field = foldCase(rule.substr(0, space));
    const std::string rest = rule.substr(space + 1);
    if (rest.rfind("is ", 0) == 0) {
        out.contains = false;
        out.value = foldCase(rest.substr(3));
    } else if (rest.rfind("contains ", 0) == 0) {
        out.contains = true;
        out.value = foldCase(rest.substr(9));
    } else {
        return false;
    }
    const auto named = std::find_if(std::begin(kRuleFields), std::end(kRuleFields),
                                    [&](const RuleField& f) { return field == f.name; });
    out.field = named != std::end(kRuleFields) ? named : nullptr;
    return out.field != nullptr || field == kYear;
}

std::string ruleField(const Rule& r, const TrackInfo& info) {
    // Because year compares as text, "year is 1999" matches only 1999, and "year contains 19"
    // matches any year whose digits include 19.
    return r.field != nullptr ? info.*r.field->member : std::to_string(info.year);
}

}  // namespace

bool smartRuleValid(const std::string& rule) {
    Rule r;
    return parseRule(rule, r);
}

bool smartRuleMatches(const std::string& rule, const TrackInfo& info) {
    if (rule.empty())
        return true;
    Rule r;
    if (!parseRule(rule, r))
        return false;
    const std::string value = foldCase(ruleField(r, info));
    return r.contains ? value.find(r.value) != std::string::npos : value == r.value;
}

}  // namespace mediahost
