// Texts fitted to a width (pad/text_fit.h).
#include "pad/text_fit.h"

namespace {

constexpr const char* ELLIPSIS = "...";

// The longest start of text that fits width with "..." after it (a word cut where it must).
std::string shortened(const std::string& text, double width, const text_measure& measure)
{
    if (measure(text) <= width)
        return text;
    std::string kept = text;
    while (!kept.empty() && measure(kept + ELLIPSIS) > width)
        kept.pop_back();
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    return kept + ELLIPSIS;
}

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string::npos ? text.size() : space;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}  // namespace

std::vector<std::string> fit_lines(const std::string& text, double width, size_t max_lines,
                                   const text_measure& measure)
{
    // Every paragraph (a line of the text) wrapped on its own; a word wider than the width is a
    // line of its own, shortened.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line;
        for (const std::string& word : words_of(text.substr(at, end - at))) {
            const std::string longer = line.empty() ? word : line + " " + word;
            if (measure(longer) <= width) {
                line = longer;
                continue;
            }
            if (!line.empty())
                lines.push_back(line);
            line = measure(word) <= width ? word : std::string();
            if (line.empty())
                lines.push_back(shortened(word, width, measure));
        }
        if (!line.empty())
            lines.push_back(line);
        at = end + 1;
    }
    // More lines than there is room for: the last one takes the rest, shortened.
    if (max_lines > 0 && lines.size() > max_lines) {
        std::string rest;
        for (size_t k = max_lines - 1; k < lines.size(); ++k)
            rest += (rest.empty() ? "" : " ") + lines[k];
        lines.resize(max_lines - 1);
        lines.push_back(shortened(rest, width, measure));
    }
    if (max_lines == 0)
        lines.clear();
    return lines;
}

std::string fit_text(const std::string& text, double width, size_t max_lines, const text_measure& measure)
{
    std::string joined;
    for (const std::string& line : fit_lines(text, width, max_lines, measure))
        joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}
