// Number lists of the command lines.
#include "tools/common/ranges.h"

#include <cstdio>

namespace {

// Writers, drawing indexes and the like are a few dozen numbers at most; a longer range is a
// mistake, and one up to INT_MAX would overflow the count.
constexpr long long MOST_NUMBERS = 100000;

}  // namespace

parse_result<std::vector<int>> parse_ranges(const std::vector<std::string>& items)
{
    parse_result<std::vector<int>> result;
    for (const std::string& item : items) {
        int first, last;
        char dash;
        if (sscanf(item.c_str(), "%d%c%d", &first, &dash, &last) == 3 && dash == '-') {
            if (static_cast<long long>(last) - first >= MOST_NUMBERS) {
                result.error = line_error("", 0, "range \"" + item + "\" is too long");
                return result;
            }
            for (int v = first; v <= last; ++v)
                result.value.push_back(v);
        } else if (sscanf(item.c_str(), "%d", &first) == 1) {
            result.value.push_back(first);
        } else {
            result.error = line_error("", 0, "bad number or range \"" + item + "\"");
            return result;
        }
    }
    return result;
}
