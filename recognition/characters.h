// The characters by label: where a label stands in char_table, and the classes the scoring of
// glyphon-batch and glyphon-select calls "folded".
#pragma once

// "0-9A-Za-z": the label of record c of a block of a sample file, and of row c of the tables.
extern const char char_table[];

// Index of label in char_table (0 .. 61: 0-9, A-Z, a-z), or -1 for any other byte, '\0' too.
int char_index(char label);

// The folded class of a label, the 35 classes of the UJI Pen Characters convention: a letter
// whatever its case, and 0, O and o as one class. The class is named by 'O' for those three, by
// the upper-case letter for a lower-case one, and by the label itself otherwise.
char folded_label(char label);

// The same for a character index: the index of its class's label.
int folded_index(int c);
