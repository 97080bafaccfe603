/*
 * Turns a word into a double through a string stream, refusing leftovers.
 */
#include "recognition/number_text.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

bool read_finite_double(std::string_view word, double& value)
{
    // The stream itself would accept a leading plus.
    if (word.empty() || word[0] == '+')
        return false;
    std::istringstream in{std::string(word)};
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(value);
}
