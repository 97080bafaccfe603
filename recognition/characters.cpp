// The labels of the characters, their lookup and the folded classes.
#include "recognition/characters.h"

#include <cstring>

const char char_table[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int char_index(char label)
{
    // strchr also finds the terminating zero, which would give '\0' the index 62, so it is
    // excluded first.
    const char* at = label != '\0' ? strchr(char_table, label) : nullptr;
    return at != nullptr ? static_cast<int>(at - char_table) : -1;
}

char folded_label(char label)
{
    if (label == '0' || label == 'o' || label == 'O')
        return 'O';
    if (label >= 'a' && label <= 'z')
        return static_cast<char>(label - 'a' + 'A');
    return label;
}

int folded_index(int c)
{
    // For example 36 is 'a', which folds to 'A' and gives 10; 0 gives 24, the index of 'O'.
    return char_index(folded_label(char_table[c]));
}
