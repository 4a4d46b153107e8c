#include "mediahost/smart_rule.h"

#include <algorithm>
#include <iterator>

#include "platform/text_fold.h"

namespace mediahost {

namespace {

struct Rule {
    std::string field;
    bool contains = false;
    std::string value;  // folded
};

bool parseRule(const std::string& rule, Rule& out) {
    const size_t space = rule.find(' ');
    if (space == std::string::npos)
        return false;
    out.field = foldCase(rule.substr(0, space));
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
    static const char* fields[] = {"name",  "artist",   "album",   "albumartist", "composer",
                                   "genre", "grouping", "comment", "year"};
    return std::find_if(std::begin(fields), std::end(fields),
                        [&](const char* f) { return out.field == f; }) != std::end(fields);
}

std::string ruleField(const Rule& r, const TrackInfo& info) {
    if (r.field == "name")
        return info.name;
    if (r.field == "artist")
        return info.artist;
    if (r.field == "album")
        return info.album;
    if (r.field == "albumartist")
        return info.albumArtist;
    if (r.field == "composer")
        return info.composer;
    if (r.field == "genre")
        return info.genre;
    if (r.field == "grouping")
        return info.grouping;
    if (r.field == "comment")
        return info.comment;
    return std::to_string(info.year);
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
