// How the tool programs take a parser's answer: the value, or the parser's one line on standard
// output and status -1, as every fatal error of theirs ends.
#pragma once

#include <utility>

#include "pen/text_input.h"
#include "recognition/fatal.h"

template <typename T>
T parsed_or_exit(parse_result<T> result)
{
    if (!result.ok())
        fatalf("%s\n", result.error->message.c_str());
    return std::move(result.value);
}
