#include "tools/common/ranges.h"

#include <cstdio>

#include "recognition/fatal.h"

std::vector<int> parse_ranges(const std::vector<std::string>& items)
{
    std::vector<int> values;
    for (const std::string& item : items) {
        int first, last;
        char dash;
        if (sscanf(item.c_str(), "%d%c%d", &first, &dash, &last) == 3 && dash == '-') {
            for (int v = first; v <= last; ++v)
                values.push_back(v);
        } else if (sscanf(item.c_str(), "%d", &first) == 1) {
            values.push_back(first);
        } else {
            fatalf("bad number or range \"%s\"\n", item.c_str());
        }
    }
    return values;
}
